// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The heart-rate profile (Karvonen reserve), cadence and body weight.
Card {
    id: card

    required property GenerateModel model
    required property var kindInfo

    objectName: "bodyCard"
    SectionLabel { text: qsTr("心率（Karvonen 心率储备）· 步频 · 体重") }
    HeartRateSliders {
        restBpm: card.model.restBpm
        maxBpm: card.model.maxBpm
        paceMaxSeconds: card.model.paceMaxSeconds
        onRestMoved: v => card.model.restBpm = v
        onMaxMoved: v => card.model.maxBpm = v
        onPaceMaxMoved: v => card.model.paceMaxSeconds = v
    }
    Text {
        objectName: "profileSummary"
        Layout.fillWidth: true
        text: card.model.hrSummary
        Accessible.name: text
        color: Theme.accent
        font.pixelSize: 11
        font.family: Theme.monoFamily
        wrapMode: Text.Wrap
    }
    ValueSlider {
        objectName: "cadenceSlider"
        visible: card.kindInfo.countsSteps
        title: qsTr("步频（步/分钟）")
        from: 120; to: 220; step: 1
        value: card.model.cadence
        display: Formatter.roundedHalfAway(value) + " spm"
        onMoved: v => card.model.cadence = v
    }
    ValueSlider {
        objectName: "weightSlider"
        title: qsTr("体重（kg，用于算卡路里）")
        from: 40; to: 120; step: 0.5
        value: card.model.weightKg
        display: Formatter.fixed(value, 1) + " kg"
        onMoved: v => card.model.weightKg = v
    }
}
