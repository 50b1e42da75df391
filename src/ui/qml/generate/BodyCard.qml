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
    ValueSlider {
        objectName: "restSlider"
        title: qsTr("静息心率（bpm）")
        from: 35; to: 110; step: 1
        value: card.model.restBpm
        display: Math.trunc(value) + " bpm"
        onMoved: v => card.model.restBpm = v
    }
    ValueSlider {
        objectName: "maxSlider"
        title: qsTr("最高心率（bpm）")
        from: 120; to: 230; step: 1
        value: card.model.maxBpm
        display: Math.trunc(value) + " bpm"
        onMoved: v => card.model.maxBpm = v
    }
    ValueSlider {
        objectName: "paceMaxSlider"
        title: qsTr("最快 1 公里配速")
        from: 150; to: 600; step: 5
        value: card.model.paceMaxSeconds
        display: Formatter.clock(value) + " /km"
        onMoved: v => card.model.paceMaxSeconds = v
    }
    Text {
        objectName: "profileSummary"
        Layout.fillWidth: true
        text: InterfaceLanguage.language !== "" ? card.model.hrSummary : ""  // read again in a new language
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
        display: Math.trunc(value) + " spm"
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
