// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The least a window of this kind costs: a header, two sliders, a button, a switch and twelve
// labels in the app's Controls style and font.
ApplicationWindow {
    width: 430
    height: 900
    color: "#0b0d10"
    header: ToolBar {
        Label { text: "运动数据生成"; font.pixelSize: 19; font.bold: true; padding: 12 }
    }
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8
        Slider { Layout.fillWidth: true; from: 5; to: 300; value: 35 }
        Slider { Layout.fillWidth: true; from: 0.5; to: 80; value: 6 }
        Button { text: "生成并写入「健康」" }
        Switch { text: "写入心率" }
        Repeater {
            model: 12
            Label { required property int index; text: "第 " + (index + 1) + " km · 5:42 /km"; color: "#e8eaed" }
        }
        Item { Layout.fillHeight: true }
    }
}
