// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// What the app has generated: totals, one card per entry, and deleting one or all. Shown as a
// sheet over the Generate screen; deleting here never touches the health database. Deleting one
// or all stays one step and can be undone for a few seconds.
Sheet {
    id: sheet
    objectName: "historyView"

    property QtObject history: HistoryStore

    // After a deletion is undone or let go: the entry now at `index`, else the toolbar.
    function focusEntry(index) {
        if (!sheet.opened)
            return
        if (entryList.count > 0) {
            const i = Math.max(0, Math.min(index, entryList.count - 1))
            entryList.positionViewAtIndex(i, ListView.Contain)
            const card = entryList.itemAtIndex(i)
            if (card) {
                card.focusDelete()
                return
            }
        }
        (entries.count > 0 ? clearButton : closeButton).forceActiveFocus(Qt.TabFocusReason)
    }
    function removeEntry(id, index) {
        if (!history)
            return
        history.remove(id)
        undoBar.offer(qsTr("已删除 1 条记录"), () => sheet.history.restoreRemoved(), () => Qt.callLater(sheet.focusEntry, index))
    }
    // Asked first: all of it goes at once.
    function askRemoveAll() {
        if (history && history.count > 0)
            clearQuestion.ask()
    }
    function removeAll() {
        if (!history || history.count === 0)
            return
        const count = history.count
        history.removeAll()
        undoBar.offer(qsTr("已清空 %n 条记录", "", count), () => sheet.history.restoreRemoved(), () => Qt.callLater(sheet.focusEntry, 0))
    }
    onClosed: undoBar.dismiss()
    onOpened: closeButton.forceActiveFocus(Qt.TabFocusReason)
    title: qsTr("历史记录")

    ConfirmQuestion {
        id: clearQuestion
        title: qsTr("清空全部 %n 条记录？", "", sheet.history ? sheet.history.count : 0)
        message: qsTr("删除记录不会删健康里的数据。清空后几秒内可以撤销。")
        confirmTitle: qsTr("清空")
        onConfirmed: sheet.removeAll()
    }

    HistoryListModel {
        id: entries
        objectName: "historyEntries"
        history: sheet.history
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Toolbar
        Item {
            objectName: "historyToolbar"
            Layout.fillWidth: true
            implicitHeight: 48
            PlainButton {
                id: closeButton
                objectName: "historyClose"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("关闭")
                padding: 4
                ringRadius: 6
                Accessible.description: "Esc"
                contentItem: Text { text: closeButton.text; color: Theme.accent; font.pixelSize: 15; Accessible.ignored: true }
                background: Item {}
                onClicked: sheet.close()
            }
            Text {
                anchors.centerIn: parent
                text: qsTr("历史记录")
                color: Theme.ink
                font.pixelSize: 16
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            PlainButton {
                id: clearButton
                objectName: "historyClear"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("清空")
                // Nothing to clear: no red call to do it.
                enabled: HistoryStore.count > 0
                padding: 4
                ringRadius: 6
                contentItem: Text { text: clearButton.text; color: clearButton.enabled ? Theme.danger : Theme.faint; font.pixelSize: 15; Accessible.ignored: true }
                background: Item {}
                onClicked: sheet.askRemoveAll()
            }
        }

        StoreErrorLine {
            objectName: "historyWriteError"
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 6
            what: qsTr("历史记录没能保存：")
            hint: qsTr("改动先留在本次运行里，下次写入成功时一并保存。")
            error: sheet.history ? sheet.history.writeError : ""
        }

        // A list view, so that of up to 500 entries only the cards in sight exist.
        ListView {
            id: entryList
            objectName: "historyScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 12
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: AppScrollBar {}
            model: entries

            header: ColumnLayout {
                width: entryList.width
                spacing: 0

                Item { implicitHeight: 8 }

                Card {
                    objectName: "historySummary"
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    SectionLabel { text: qsTr("统计") }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        StatTile { objectName: "statCount"; label: qsTr("记录"); value: String(entries.count); unit: qsTr("条", "history entries, after their count", entries.count) }
                        StatTile { objectName: "statWritten"; label: qsTr("成功"); value: String(entries.writtenCount); unit: qsTr("条", "history entries, after their count", entries.writtenCount) }
                        StatTile { objectName: "statFailed"; label: qsTr("失败"); value: String(entries.failedCount); unit: qsTr("条", "history entries, after their count", entries.failedCount) }
                    }
                    Text {
                        Accessible.name: text
                        text: qsTr("删除记录不会删健康里的数据。")
                        color: Theme.faint
                        font.pixelSize: 10
                    }
                }

                Item { implicitHeight: entryList.spacing }
            }

                    delegate: Card {
                        id: entryCard
                        required property int index
                        required property string entryId
                        required property string kindTitle
                        required property string symbol
                        required property bool wroteToHealth
                        required property string figures
                        required property string heartLine
                        required property string message
                        readonly property color badgeColor: wroteToHealth ? Theme.ok : Theme.danger
                        objectName: "historyEntry"
                        function focusDelete() { deleteButton.forceActiveFocus(Qt.TabFocusReason) }
                        x: 16
                        width: entryList.width - 32
                        // The entry as one sentence for assistive technology.
                        Accessible.role: Accessible.ListItem
                        Accessible.name: [kindTitle, badgeText.text, figures, heartLine, message].filter(s => s !== "").join(qsTr("，", "between the parts of one spoken entry"))

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 10
                            Rectangle {
                                objectName: "entryIcon"
                                Layout.alignment: Qt.AlignTop
                                implicitWidth: 31
                                implicitHeight: 31
                                radius: width / 2
                                color: Theme.surface2
                                readonly property color tint: entryCard.wroteToHealth ? Theme.accent : Theme.danger
                                SymbolIcon {
                                    anchors.centerIn: parent
                                    name: entryCard.symbol
                                    size: 15
                                    color: parent.tint
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignTop
                                spacing: 3
                                RowLayout {
                                    spacing: 6
                                    Text {
                                        Accessible.ignored: true
                                        text: entryCard.kindTitle
                                        color: Theme.ink
                                        font.pixelSize: 14
                                        font.weight: Font.DemiBold
                                    }
                                    Rectangle {
                                        objectName: "entryBadge"
                                        readonly property string text: badgeText.text
                                        implicitWidth: badgeText.implicitWidth + 12
                                        implicitHeight: badgeText.implicitHeight + 4
                                        radius: height / 2
                                        color: Qt.rgba(entryCard.badgeColor.r, entryCard.badgeColor.g, entryCard.badgeColor.b, 0.16)
                                        Text {
                                            id: badgeText
                                            Accessible.ignored: true
                                            anchors.centerIn: parent
                                            text: entryCard.wroteToHealth ? qsTr("已写入") : qsTr("未写入")
                                            color: entryCard.badgeColor
                                            font.pixelSize: 10
                                            font.weight: Font.Medium
                                        }
                                    }
                                }
                                Text {
                                    objectName: "entryFigures"
                                    Accessible.ignored: true
                                    Layout.fillWidth: true
                                    text: entryCard.figures
                                    color: Theme.dim
                                    font.pixelSize: 11
                                    font.family: Theme.monoFamily
                                    wrapMode: Text.Wrap
                                }
                                Text {
                                    objectName: "entryHeart"
                                    Accessible.ignored: true
                                    Layout.fillWidth: true
                                    text: entryCard.heartLine
                                    color: Theme.faint
                                    font.pixelSize: 11
                                    font.family: Theme.monoFamily
                                    wrapMode: Text.Wrap
                                }
                                Text {
                                    objectName: "entryMessage"
                                    Accessible.ignored: true
                                    Layout.fillWidth: true
                                    visible: entryCard.message !== ""
                                    text: entryCard.message
                                    color: Theme.warn
                                    font.pixelSize: 10
                                    wrapMode: Text.Wrap
                                }
                            }
                            PlainButton {
                                id: deleteButton
                                objectName: "entryDelete"
                                Layout.alignment: Qt.AlignTop
                                implicitWidth: 24
                                implicitHeight: 24
                                text: qsTr("删除")
                                ringRadius: 12
                                // Each entry's own: the kind and figures tell one 删除 from the next.
                                Accessible.name: qsTr("删除 %1").arg(entryCard.kindTitle + " " + entryCard.figures)
                                contentItem: SymbolIcon {
                                    name: "trash"
                                    size: 12
                                    color: deleteButton.hovered ? Theme.danger : Theme.faint
                                }
                                background: Item {}
                                onClicked: sheet.removeEntry(entryCard.entryId, entryCard.index)
                            }
                        }
                    }

            footer: ColumnLayout {
                width: entryList.width
                spacing: 0

                Card {
                    objectName: "historyEmpty"
                    visible: entries.count === 0
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Text {
                        Accessible.name: text
                        text: qsTr("还没有生成记录。")
                        color: Theme.faint
                        font.pixelSize: 13
                    }
                }

                Item { implicitHeight: 20 }
            }
        }
    }

    UndoBar {
        id: undoBar
    }
}
