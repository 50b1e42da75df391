// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// What Paceloom is and where its data lives.
Card {
    id: card
    objectName: "aboutCard"
    SectionLabel { text: qsTr("关于") }
    KVRow { key: qsTr("版本"); value: "1.2.0 (3)" }
    KVRow { key: qsTr("数据范围"); value: qsTr("只写本机健康，不联网") }
    KVRow { key: qsTr("活动"); value: qsTr("户外跑步 / 室内跑步 / 户外行走 / 户外骑行") }
    KVRow { key: qsTr("卡路里"); value: qsTr("round(体重 × 公里 × 1.036/0.85/0.5)") }
    GhostButton {
        objectName: "resetButton"
        title: qsTr("恢复默认设置")
        systemImage: "arrow.counterclockwise"
        tint: Theme.warn
        onClicked: AppSettings.resetToDefaults()
    }
}
