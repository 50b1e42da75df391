// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The heart-rate model: resting and maximum heart rate and the pace at maximum effort.
Card {
    id: card
    objectName: "heartRateCard"
    SectionLabel { text: qsTr("心率模型（Karvonen 心率储备）") }
    ValueSlider {
        objectName: "restSlider"
        title: qsTr("静息心率（bpm）"); from: 35; to: 110; step: 1
        value: AppSettings.restBpm
        display: AppSettings.restBpm + " bpm"
        onMoved: v => AppSettings.restBpm = Formatter.roundedHalfAway(v)
    }
    ValueSlider {
        objectName: "maxSlider"
        title: qsTr("最高心率（bpm）"); from: 120; to: 230; step: 1
        value: AppSettings.maxBpm
        display: AppSettings.maxBpm + " bpm"
        onMoved: v => AppSettings.maxBpm = Formatter.roundedHalfAway(v)
    }
    ValueSlider {
        objectName: "paceMaxSlider"
        title: qsTr("最快 1 公里配速"); from: 150; to: 600; step: 5
        value: AppSettings.paceMaxSec
        display: Formatter.clock(AppSettings.paceMaxSec) + " /km"
        onMoved: v => AppSettings.paceMaxSec = Formatter.roundedHalfAway(v)
    }
    Text {
        objectName: "hrSummary"
        Layout.fillWidth: true
        text: InterfaceLanguage.language !== "" ? AppSettings.hrSummary : ""  // read again in a new language
        Accessible.name: text
        color: Theme.accent
        font.pixelSize: 12
        font.family: Theme.monoFamily
        wrapMode: Text.Wrap
    }
    Text {
        Layout.fillWidth: true
        text: Formatter.keepTail(qsTr("HRR = 最高 − 静息；%HRR = clamp(0.35 + 0.65 × (速度/最快配速速度)^0.8, 0.30, 1.00)；再叠热身 180 s、漂移 +3%/h、末段冲刺 90 s。"))
        Accessible.name: text
        color: Theme.faint
        font.pixelSize: 10
        wrapMode: Text.Wrap
    }
}
