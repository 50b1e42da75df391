// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The single-workout template every slot starts from.
Card {
    id: card

    required property BatchModel model

    objectName: "templateCard"
    SectionLabel { text: qsTr("单条模板") }
    ValueSlider {
        objectName: "durationSlider"
        title: qsTr("时长（分钟）"); from: 10; to: 180; step: 1
        value: card.model.durationMinutes
        display: Formatter.fixed(card.model.durationMinutes, 0) + " min"
        onMoved: v => card.model.durationMinutes = v
    }
    ValueSlider {
        objectName: "distanceSlider"
        title: qsTr("距离（km）"); from: 1; to: 40; step: 0.5
        value: card.model.distanceKm
        display: Formatter.fixed(card.model.distanceKm, 1) + " km"
        onMoved: v => card.model.distanceKm = v
    }
    HeartRateSliders {
        restBpm: card.model.restBpm
        maxBpm: card.model.maxBpm
        paceMaxSeconds: card.model.paceMaxSeconds
        onRestMoved: v => card.model.restBpm = v
        onMaxMoved: v => card.model.maxBpm = v
        onPaceMaxMoved: v => card.model.paceMaxSeconds = v
    }
    Text {
        objectName: "hrSummary"
        Layout.fillWidth: true
        text: card.model.hrSummary
        Accessible.name: text
        color: Theme.accent
        font.pixelSize: 11
        font.family: Theme.monoFamily
        wrapMode: Text.Wrap
    }
    ValueSlider {
        objectName: "weightSlider"
        title: qsTr("体重（kg）"); from: 40; to: 120; step: 0.5
        value: card.model.weightKg
        display: Formatter.fixed(card.model.weightKg, 1) + " kg"
        onMoved: v => card.model.weightKg = v
    }
}
