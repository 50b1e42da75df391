// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// Every shared component and toolkit control on one page, for the screenshots.
Rectangle {
    id: gallery
    color: Theme.bg

    property bool toggleOn: true
    property real sliderValue: 172
    property int stepperValue: 2
    property string segment: "track"
    property string menu: "b"

    // A small lapped loop, as the track shape draws.
    readonly property var loop: {
        const pts = []
        for (let i = 0; i <= 120; ++i) {
            const a = i / 120 * Math.PI * 2
            pts.push({ latitude: 30.2687 + 0.0009 * Math.sin(a), longitude: 120.1551 + 0.0016 * Math.cos(a) + 0.0004 * Math.cos(3 * a) })
        }
        return pts
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: gallery.width - 32
            spacing: 12

            Card {
                SectionLabel { text: "心率（Karvonen 心率储备）· 步频 · 体重" }
                KVRow { key: "平均心率"; value: "152 bpm"; accent: true }
                KVRow { key: "步数"; value: "6 012" }
                ToggleRow { title: "写入心率"; subtitle: "每 10 秒一个样本"; isOn: gallery.toggleOn; onToggled: on => gallery.toggleOn = on }
                ToggleRow { title: "写入步数"; isOn: false }
                ValueSlider { title: "步频"; display: gallery.sliderValue.toFixed(0) + " spm"; from: 120; to: 220; step: 1; value: gallery.sliderValue; onMoved: v => gallery.sliderValue = v }
            }
            Card {
                SectionLabel { text: "Stat tiles" }
                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    columnSpacing: 8
                    rowSpacing: 8
                    StatTile { label: "距离"; value: "6.00"; unit: "km" }
                    StatTile { label: "用时"; value: "35:00"; unit: "" }
                    StatTile { label: "配速"; value: "5'50\""; unit: "/km" }
                    StatTile { label: "能量"; value: "389"; unit: "kcal" }
                }
            }
            Card {
                SectionLabel { text: "Buttons" }
                PrimaryButton { title: "生成并写入「健康」"; systemImage: "heart.text.square" }
                PrimaryButton { title: "正在写入健康…"; systemImage: "heart.text.square"; isEnabled: false }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    GhostButton { title: "历史记录"; systemImage: "clock.arrow.circlepath" }
                    GhostButton { title: "清空预览"; systemImage: "arrow.counterclockwise"; tint: Theme.warn }
                }
                GhostButton { title: "不同意，退出"; systemImage: "xmark.circle"; tint: Theme.danger }
            }
            Card {
                SectionLabel { text: "Route sketch" }
                RouteSketch { Layout.preferredHeight: 150; points: gallery.loop }
                RouteSketch { Layout.preferredHeight: 60; points: [] }
            }
            Card {
                SectionLabel { text: "Toolkit" }
                SegmentedPicker {
                    title: "路线来源"
                    options: [{ value: "track", title: "田径场" }, { value: "paste", title: "粘贴坐标" }, { value: "library", title: "路线库" }, { value: "none", title: "不带路线" }]
                    selection: gallery.segment
                    onSelected: v => gallery.segment = v
                }
                MenuPicker {
                    title: "路线"
                    options: [{ value: "a", title: "西湖环线" }, { value: "b", title: "田径场 400m" }]
                    selection: gallery.menu
                    onSelected: v => gallery.menu = v
                }
                Stepper {
                    title: "每天条数"
                    value: gallery.stepperValue
                    from: 1
                    to: 10
                    onMoved: v => gallery.stepperValue = v
                    RowLayout {
                        width: parent.width
                        Text { text: "每天条数"; color: Theme.dim; font.pixelSize: 13 }
                        Item { Layout.fillWidth: true }
                        Text { text: gallery.stepperValue + " 条"; color: Theme.accent; font.pixelSize: 13; font.weight: Font.DemiBold; font.family: Theme.monoFamily }
                    }
                }
                RowLayout {
                    spacing: 10
                    DateField { title: "开始日期"; date: new Date(2024, 4, 1) }
                    DateTimeField { title: "开始时间"; date: new Date(2024, 4, 1, 7, 30) }
                }
                LinearProgress { value: 0.62 }
            }
        }
    }
}
