// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The desktop stand-in for the system's health data access settings: each type's decision, changeable here.
Card {
    id: card

    // The database's decisions, re-read whenever they change.
    readonly property var decisions: HealthAccess.shareDecisions
    property string accessError: ""

    function statusText(status) {
        switch (status) {
        case "sharingAuthorized": return qsTr("已允许写入")
        case "sharingDenied": return qsTr("已拒绝，写入时会被拒")
        default: return qsTr("尚未决定，下次写入时询问")
        }
    }
    function setShared(identifier, on) {
        accessError = HealthAccess.setShared(identifier, on)
    }

    objectName: "healthAccessCard"
    SectionLabel { text: qsTr("健康数据访问") }
    Repeater {
        model: card.decisions
        delegate: ToggleRow {
            required property var modelData
            objectName: "share_" + modelData.identifier
            title: modelData.title
            subtitle: card.statusText(modelData.status)
            isOn: modelData.status === "sharingAuthorized"
            onToggled: on => card.setShared(modelData.identifier, on)
        }
    }
    Text {
        objectName: "accessError"
        visible: card.accessError !== ""
        Layout.fillWidth: true
        text: card.accessError
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
        Accessible.ignored: text === ""
        color: Theme.danger
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        Accessible.role: Accessible.StaticText
        Accessible.name: qsTr("数据库文件") + " " + databasePath.text
        Text { text: qsTr("数据库文件"); color: Theme.dim; font.pixelSize: 12; Accessible.ignored: true }
        Text {
            id: databasePath
            Accessible.ignored: true
            objectName: "databasePath"
            Layout.fillWidth: true
            text: HealthAccess.databasePath
            color: Theme.ink
            font.pixelSize: 11
            font.family: Theme.monoFamily
            wrapMode: Text.WrapAnywhere
        }
    }
    GhostButton {
        objectName: "showDatabase"
        title: qsTr("在文件夹中显示")
        systemImage: "folder"
        tint: Theme.ink
        onClicked: FileTransfer.showInFolder(HealthAccess.databasePath)
    }
    Text {
        Layout.fillWidth: true
        text: qsTr("Paceloom 在本机「健康」数据库里的写入权限，改动立即生效；拒绝「体能训练」后写入会被拒绝。")
        Accessible.name: text
        color: Theme.faint
        font.pixelSize: 10
        wrapMode: Text.Wrap
    }
}
