// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The defaults a new workout starts from.
Card {
    id: card
    objectName: "defaultsCard"
    SectionLabel { text: qsTr("默认值") }
    ValueSlider {
        objectName: "defaultWeightSlider"
        title: qsTr("默认体重（kg）"); from: 40; to: 120; step: 0.5
        value: AppSettings.defaultWeightKg
        display: Formatter.fixed(AppSettings.defaultWeightKg, 1) + " kg"
        onMoved: v => AppSettings.defaultWeightKg = v
    }
    ValueSlider {
        objectName: "defaultPaceSlider"
        title: qsTr("默认配速（秒/公里）"); from: 180; to: 600; step: 5
        value: AppSettings.defaultPaceSecondsPerKm
        display: Formatter.pace(AppSettings.defaultPaceSecondsPerKm) + " /km"
        onMoved: v => AppSettings.defaultPaceSecondsPerKm = v
    }
    ValueSlider {
        objectName: "defaultDurationSlider"
        title: qsTr("默认时长（分钟）"); from: 10; to: 180; step: 1
        value: AppSettings.defaultDurationMinutes
        display: Formatter.fixed(AppSettings.defaultDurationMinutes, 0) + " min"
        onMoved: v => AppSettings.defaultDurationMinutes = v
    }
    ValueSlider {
        objectName: "defaultDistanceSlider"
        title: qsTr("默认距离（km）"); from: 1; to: 40; step: 0.5
        value: AppSettings.defaultDistanceKm
        display: Formatter.fixed(AppSettings.defaultDistanceKm, 1) + " km"
        onMoved: v => AppSettings.defaultDistanceKm = v
    }
    Stepper {
        objectName: "cadenceStepper"
        title: qsTr("默认步频")
        from: 120
        to: 220
        value: AppSettings.defaultCadence
        onMoved: v => AppSettings.defaultCadence = v
        RowLayout {
            width: parent.width
            Text { text: qsTr("默认步频"); color: Theme.dim; font.pixelSize: 13; Accessible.ignored: true }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "cadenceText"
                Accessible.ignored: true
                text: AppSettings.defaultCadence + " spm"
                color: Theme.accent
                font.pixelSize: 13
                font.weight: Font.DemiBold
                font.family: Theme.monoFamily
            }
        }
    }
    Text {
        Layout.fillWidth: true
        text: qsTr("默认值在打开「生成」页时带入；已改过的单条参数不会被覆盖。")
        Accessible.name: text
        color: Theme.faint
        font.pixelSize: 10
        wrapMode: Text.Wrap
    }
}
