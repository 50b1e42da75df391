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
    HeartRateSliders {
        restBpm: AppSettings.restBpm
        maxBpm: AppSettings.maxBpm
        paceMaxSeconds: AppSettings.paceMaxSec
        onRestMoved: v => AppSettings.restBpm = v
        onMaxMoved: v => AppSettings.maxBpm = v
        onPaceMaxMoved: v => AppSettings.paceMaxSec = v
    }
    Text {
        objectName: "hrSummary"
        Layout.fillWidth: true
        text: AppSettings.hrSummary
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
