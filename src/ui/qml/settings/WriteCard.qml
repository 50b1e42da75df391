// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// What a write into the health store includes.
Card {
    id: card
    objectName: "writeCard"
    SectionLabel { text: qsTr("写入内容") }
    ToggleRow {
        objectName: "writeHeartRate"
        title: qsTr("写入心率序列"); subtitle: qsTr("每 10 秒一个采样点")
        isOn: AppSettings.writeHeartRate
        onToggled: on => AppSettings.writeHeartRate = on
    }
    ToggleRow {
        objectName: "writeSteps"
        title: qsTr("写入步数"); subtitle: qsTr("跑步与行走；骑行不写")
        isOn: AppSettings.writeSteps
        onToggled: on => AppSettings.writeSteps = on
    }
    ToggleRow {
        objectName: "writeRoute"
        title: qsTr("写入轨迹"); subtitle: qsTr("有坐标时写入运动路线")
        isOn: AppSettings.writeRoute
        onToggled: on => AppSettings.writeRoute = on
    }
}
