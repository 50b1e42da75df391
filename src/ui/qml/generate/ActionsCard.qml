// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The write to the health store, its outcome, and the history and clear actions.
Card {
    id: card

    required property GenerateModel model
    signal historyRequested()

    objectName: "actionCard"

    // The write button keeps its focus while it writes, read as unavailable; a consent dialog may
    // take the focus, so the focus it had comes back with the outcome, which shows right under it.
    property bool refocusAfterWrite: false
    // Ringed again only if it was ringed (a click's focus comes back without the ring).
    property int refocusReason: Qt.TabFocusReason
    Connections {
        target: card.model
        function onIsWritingChanged() {
            if (card.model.isWriting || !card.refocusAfterWrite)
                return
            card.refocusAfterWrite = false
            writeButton.forceActiveFocus(card.refocusReason)
            KeyboardFocus.revealItem(card.model.errorText !== "" ? errorLine : statusLine)
        }
    }
    PrimaryButton {
        id: writeButton
        objectName: "writeButton"
        systemImage: "heart.text.square"
        title: card.model.isWriting ? qsTr("正在写入健康…") : qsTr("生成并写入「健康」")
        busy: card.model.isWriting
        Accessible.description: "Ctrl+Enter"
        onClicked: {
            card.refocusAfterWrite = writeButton.activeFocus
            card.refocusReason = writeButton.visualFocus ? Qt.TabFocusReason : Qt.MouseFocusReason
            card.model.write()
        }
        Shortcut {
            sequences: ["Ctrl+Return", "Ctrl+Enter"]
            onActivated: writeButton.activate()
        }
    }
    Text {
        objectName: "healthUnavailable"
        visible: !card.model.healthAvailable
        Layout.fillWidth: true
        text: qsTr("这台设备没有健康数据源，写入会失败；代码路径不变。")
        Accessible.name: text
        color: Theme.warn
        font.pixelSize: 11
        wrapMode: Text.Wrap
    }
    Announcement {
        id: statusLine
        objectName: "statusText"
        text: card.model.statusText
        color: Theme.ok
        font.pixelSize: 12
    }
    Announcement {
        id: errorLine
        objectName: "errorText"
        alert: true
        text: Formatter.keepTail(card.model.errorText)
        color: Theme.danger
        font.pixelSize: 12
    }
    // A write that went through but could not be recorded on disk.
    StoreErrorLine {
        objectName: "historyWriteError"
        what: qsTr("历史记录没能保存：")
        hint: qsTr("改动先留在本次运行里，下次写入成功时一并保存。")
        error: HistoryStore.writeError
    }
    StoreErrorLine {
        objectName: "quotaWriteError"
        what: qsTr("今日计数没能保存：")
        error: QuotaStore.writeError
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        GhostButton {
            id: showHistoryButton
            objectName: "showHistory"
            // The pair shares the row evenly, unless a label of up to 180 px needs more of it.
            Layout.preferredWidth: 1
            Layout.minimumWidth: Math.min(implicitWidth, 180)
            title: qsTr("历史记录")
            Accessible.description: "Ctrl+H"
            Shortcut {
                sequence: "Ctrl+H"
                onActivated: showHistoryButton.activate()
            }
            systemImage: "clock.arrow.circlepath"
            tint: Theme.ink
            onClicked: card.historyRequested()
        }
        GhostButton {
            objectName: "clearPreview"
            // The pair shares the row evenly, unless a label of up to 180 px needs more of it.
            Layout.preferredWidth: 1
            Layout.minimumWidth: Math.min(implicitWidth, 180)
            title: qsTr("清空预览")
            systemImage: "arrow.counterclockwise"
            tint: Theme.ink
            onClicked: card.model.clearPreview()
        }
    }
}
