// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// Start time, duration and distance, with the average pace (or speed) they imply.
Card {
    id: card

    required property GenerateModel model
    // Distances are shown in the unit of the settings.
    property bool imperial: false
    required property var kindInfo
    readonly property string units: imperial ? "imperial" : "metric"
    readonly property string distanceUnit: Formatter.distanceSuffix(units)

    objectName: "timingCard"
    SectionLabel { text: qsTr("时间 · 时长 · 距离") }
    RowLayout {
        Layout.fillWidth: true
        Text { text: qsTr("开始时间"); color: Theme.dim; font.pixelSize: 13; Layout.fillWidth: true; Accessible.ignored: true }
        DateTimeField {
            objectName: "startDate"
            title: qsTr("开始时间")
            date: card.model.startDate
            onPicked: value => card.model.startDate = value
        }
    }
    ValueSlider {
        objectName: "durationSlider"
        title: qsTr("时长（分钟）")
        from: 5; to: 300; step: 1
        value: card.model.durationMinutes
        display: Formatter.fixed(value, 0) + " min"
        onMoved: v => card.model.durationMinutes = v
    }
    ValueSlider {
        objectName: "distanceSlider"
        title: qsTr("距离（%1）").arg(card.distanceUnit)
        from: 0.5; to: 80; step: 0.1
        value: card.model.distanceKm
        display: Formatter.distance(value * 1000, card.units) + " " + card.distanceUnit
        onMoved: v => card.model.distanceKm = v
    }
    RowLayout {
        objectName: "averageRow"
        Layout.fillWidth: true
        Accessible.role: Accessible.StaticText
        Accessible.name: averageLabel.text + " " + averageValue.text
        Text {
            id: averageLabel
            Accessible.ignored: true
            objectName: "averageLabel"
            text: card.kindInfo.showsPace ? qsTr("平均配速") : qsTr("平均时速")
            color: Theme.dim
            font.pixelSize: 12
            Layout.fillWidth: true
        }
        Text {
            id: averageValue
            Accessible.ignored: true
            objectName: "averageValue"
            text: card.kindInfo.showsPace ? Formatter.pace(card.model.planAveragePaceSecondsPerKm) + " /km"
                                            : Formatter.speed(card.model.planSpeedKmh, "metric") + " km/h"
            color: Theme.accent
            font.pixelSize: 13
            font.weight: Font.DemiBold
            font.family: Theme.monoFamily
        }
    }
    Caption { text: qsTr("配速由「时长 ÷ 距离」推得，不需要手填。") }
    Text {
        objectName: "paceWarning"
        visible: card.model.paceWarning !== ""
        text: card.model.paceWarning
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
        Layout.fillWidth: true
        color: Theme.warn
        font.pixelSize: 10
        wrapMode: Text.Wrap
    }
}
