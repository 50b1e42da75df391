// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// Start and stop, the run's progress and its log.
Card {
    id: card

    required property BatchModel model
    signal startRequested()

    objectName: "runCard"

    // The start button hides while a run goes on and 中止 shows in its place: the focus moves
    // between them, and the run's last line (its totals) is said when it ends.
    Connections {
        target: card.model
        function onIsRunningChanged() {
            if (card.model.isRunning) {
                if (startButton.activeFocus)
                    stopButton.forceActiveFocus(startButton.visualFocus ? Qt.TabFocusReason : Qt.MouseFocusReason)
                return
            }
            if (stopButton.activeFocus)
                startButton.forceActiveFocus(stopButton.visualFocus ? Qt.TabFocusReason : Qt.MouseFocusReason)
            Qt.callLater(card.sayLastLine)
        }
    }
    function sayLastLine() {
        const last = logView.count > 0 ? logView.itemAt(logView.count - 1) : null
        if (last)
            ScreenReader.announce(last)
    }
    SectionLabel { text: qsTr("执行") }

    LinearProgress {
        objectName: "progressBar"
        visible: card.model.isRunning
        Accessible.name: qsTr("进度")
        value: card.model.progress
    }
    Text {
        objectName: "counts"
        visible: card.model.isRunning
        text: qsTr("%1 成功 / %2 失败 · 共 %3 条").arg(card.model.doneCount).arg(card.model.failCount).arg(card.model.totalRuns)
        Accessible.name: text
        color: Theme.dim
        font.pixelSize: 12
        font.family: Theme.monoFamily
    }
    GhostButton {
        id: stopButton
        objectName: "stopButton"
        visible: card.model.isRunning
        title: qsTr("中止")
        systemImage: "stop.fill"
        tint: Theme.danger
        onClicked: card.model.cancel()
    }

    PrimaryButton {
        id: startButton
        objectName: "startButton"
        visible: !card.model.isRunning
        title: qsTr("开始批量生成并写入")
        systemImage: "play.fill"
        Accessible.description: "Ctrl+Enter"
        onClicked: card.startRequested()
        Shortcut {
            sequences: ["Ctrl+Return", "Ctrl+Enter"]
            enabled: startButton.visible
            onActivated: startButton.activate()
        }
    }
    Text {
        objectName: "startHint"
        visible: !card.model.isRunning
        Layout.fillWidth: true
        text: qsTr("按日期范围与时间窗随机排点，逐条生成并写入健康；每天上限 %1 条。").arg(QuotaStore.dailyLimit)
        Accessible.name: text
        color: Theme.faint
        font.pixelSize: 11
        wrapMode: Text.Wrap
    }

    Rectangle {
        visible: logView.count > 0
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.line
    }
    // A stop of its own in the Tab order, so a keyboard user reaches (and scrolls to) the log.
    Item {
        id: logBox
        objectName: "log"
        visible: logView.count > 0
        Layout.fillWidth: true
        implicitHeight: logLines.implicitHeight
        activeFocusOnTab: true
        Accessible.role: Accessible.List
        Accessible.name: qsTr("日志")
        FocusRing { shown: logBox.activeFocus; cornerRadius: 4 }
        // A plain column, not a layout: lines come and go while a run goes on, and a wrapped line
        // changing its height inside a layout's arranging crashes Qt 6.4's layout engine.
        Column {
            id: logLines
            objectName: "logLines"
            width: parent.width
            spacing: 4
            Repeater {
                id: logView
                model: card.model.logModel
                // A failure is said as it comes.
                onItemAdded: (index, item) => {
                    if (item.isFailure)
                        Qt.callLater(ScreenReader.announce, item)
                }
                delegate: Text {
                    required property var model
                    readonly property bool isFailure: model.isFailure
                    objectName: "logLine"
                    width: logLines.width
                    // A count stays on the line of its unit ("1201 点" did not fit and left "点" alone).
                    text: model.text.replace(/(\d) (?=[点条个天])/g, "$1\u00a0")
                    Accessible.role: model.isFailure ? Accessible.AlertMessage : Accessible.StaticText
                    Accessible.name: model.text
                    color: model.isFailure ? Theme.danger : Theme.dim
                    font.pixelSize: 11
                    font.family: Theme.monoFamily
                    horizontalAlignment: Text.AlignLeft
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    Announcement {
        objectName: "errorText"
        alert: true
        text: card.model.errorText
        color: Theme.danger
        font.pixelSize: 12
    }
    // Workouts written but not recorded on disk.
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
}
