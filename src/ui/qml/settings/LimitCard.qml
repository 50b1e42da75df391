// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// Today's count against the daily limit.
Card {
    id: card
    objectName: "limitCard"
    SectionLabel { text: qsTr("本地限流") }
    KVRow {
        objectName: "limitUsed"
        key: qsTr("今日已生成")
        value: QuotaStore.used + " / " + QuotaStore.dailyLimit
        accent: true
    }
    KVRow {
        objectName: "limitRemaining"
        key: qsTr("剩余")
        value: String(QuotaStore.remaining)
    }
    KVRow {
        objectName: "limitDay"
        key: qsTr("计数日期")
        value: QuotaStore.dayKey
    }
    Text {
        Layout.fillWidth: true
        text: qsTr("按自然日重置，记在本机设置文件；超了生成页会拦下来。")
        Accessible.name: text
        color: Theme.faint
        font.pixelSize: 10
        wrapMode: Text.Wrap
    }
}
