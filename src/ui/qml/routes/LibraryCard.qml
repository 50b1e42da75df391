// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Paceloom.UI

// The saved routes with their size; a tap opens the drawing, the row menu exports, the trash deletes.
Card {
    id: card

    required property RouteEditor editor
    // The library the editor saves into.
    property QtObject library
    // Which card's action last wrote the library: a failed write is shown there.
    property string libraryAction
    // The list scrolls inside the card beyond this height, so only the rows in sight exist.
    property real listMaxHeight: 480

    // `name` is the route's, for the undo bar; `fromKeyboard`: the delete button had the keyboard
    // focus, which then goes to the undo bar.
    signal removeRequested(string routeID, string name, bool fromKeyboard)

    objectName: "libraryCard"

    // After a deletion is undone or let go: the route's row, else the first one's.
    function focusRoute(routeID) {
        for (let i = 0; i < routeList.count; ++i) {
            let row = routeList.itemAtIndex(i)
            if (!row) {
                routeList.positionViewAtIndex(i, ListView.Contain)
                row = routeList.itemAtIndex(i)
            }
            if (row && row.routeID === routeID) {
                routeList.positionViewAtIndex(i, ListView.Contain)
                row.focusRow()
                return
            }
        }
        const first = routeList.itemAtIndex(0)
        if (first)
            first.focusRow()
    }

    RowLayout {
        Layout.fillWidth: true
        SectionLabel { text: qsTr("路线库") }
        Text {
            objectName: "routeCount"
            text: qsTr("%1 条").arg(card.library ? card.library.count : 0)
            color: Theme.faint
            font.pixelSize: 11
            font.family: Theme.monoFamily
            Accessible.name: text
        }
    }

    StoreErrorLine {
        objectName: "deleteWriteError"
        what: qsTr("路线库没能写入文件：")
        hint: qsTr("改动先留在本次运行里，下次写入成功时一并保存。")
        error: card.libraryAction === "delete" && card.library ? card.library.writeError : ""
    }

    // What the last "导出 GPX…" did.
    Text {
        id: exportStatus
        objectName: "exportStatus"
        property bool failed: false
        Layout.fillWidth: true
        visible: text !== ""
        color: failed ? Theme.danger : Theme.faint
        font.pixelSize: 11
        wrapMode: Text.Wrap
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }

    Text {
        objectName: "emptyText"
        Layout.fillWidth: true
        visible: !card.library || (card.library.loaded && card.library.count === 0)
        text: qsTr("还没有保存的路线。粘贴坐标后点「保存路线」，生成页就能选用它。")
        Accessible.name: text
        color: Theme.faint
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }

    ListView {
        id: routeList
        objectName: "routeList"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, card.listMaxHeight)
        spacing: 0
        visible: count > 0
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator {}
        model: RouteListModel {
            id: routeModel
            objectName: "routeModel"
            library: card.library
        }

            delegate: ColumnLayout {
                id: block
                required property string routeID
                required property string name
                required property int pointCount
                required property string distanceKmText
                required property var createdAt
                required property int index
                readonly property bool isSelected: card.editor.selectedID === routeID
                objectName: "route_" + index
                width: ListView.view.width
                spacing: 0
                function focusRow() { rowButton.forceActiveFocus(Qt.TabFocusReason) }
                // Tab goes through the rows in the order they show (newest first), not in the
                // order they were made: the rows are kept in that order among their siblings.
                function keepOrder() {
                    const before = routeList.itemAtIndex(index - 1)
                    const after = routeList.itemAtIndex(index + 1)
                    if (before)
                        KeyboardFocus.stackAfter(block, before)
                    if (after)
                        KeyboardFocus.stackAfter(after, block)
                }
                Component.onCompleted: Qt.callLater(keepOrder)
                onIndexChanged: Qt.callLater(keepOrder)

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    Layout.bottomMargin: 6
                    spacing: 8

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10

                        SelectableButton {
                            id: rowButton
                            objectName: "routeButton"
                            Layout.fillWidth: true
                            text: block.name
                            implicitHeight: rowLabel.implicitHeight
                            selected: block.isSelected
                            ringRadius: 6
                            Accessible.description: routeDetail.text
                            onClicked: card.editor.toggle(block.routeID)
                            contentItem: ColumnLayout {
                                id: rowLabel
                                spacing: 2
                                Text {
                                    objectName: "routeName"
                                    Accessible.ignored: true
                                    Layout.fillWidth: true
                                    text: block.name
                                    color: Theme.ink
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                }
                                Text {
                                    id: routeDetail
                                    objectName: "routeDetail"
                                    Accessible.ignored: true
                                    Layout.fillWidth: true
                                    text: qsTr("%1 点 · %2 km · %3").arg(block.pointCount).arg(block.distanceKmText)
                                          .arg(Formatter.dateTime(block.createdAt))
                                    color: Theme.faint
                                    font.pixelSize: 10
                                    font.family: Theme.monoFamily
                                    elide: Text.ElideRight
                                }
                            }
                            background: Item {}
                        }

                        PlainButton {
                            id: moreButton
                            objectName: "moreButton"
                            Layout.alignment: Qt.AlignVCenter
                            text: qsTr("更多")
                            padding: 6
                            ringRadius: width / 2
                            Accessible.name: qsTr("%1 的更多操作").arg(block.name)
                            onClicked: card.openRowMenu(block.routeID, moreButton)
                            contentItem: SymbolIcon {
                                name: "ellipsis"
                                size: 13
                                color: Theme.ink
                            }
                            background: Rectangle {
                                radius: width / 2
                                color: moreButton.down ? Qt.lighter(Theme.surface2, 1.3) : (moreButton.hovered ? Qt.lighter(Theme.surface2, 1.15) : Theme.surface2)
                            }
                        }

                        PlainButton {
                            id: deleteButton
                            objectName: "deleteButton"
                            Layout.alignment: Qt.AlignVCenter
                            text: qsTr("删除")
                            padding: 6
                            ringRadius: width / 2
                            Accessible.name: qsTr("删除 %1").arg(block.name)
                            onClicked: card.removeRequested(block.routeID, block.name, deleteButton.visualFocus)
                            contentItem: SymbolIcon {
                                name: "trash"
                                size: 13
                                color: Theme.danger
                            }
                            background: Rectangle {
                                radius: width / 2
                                color: deleteButton.down ? Qt.lighter(Theme.surface2, 1.3) : (deleteButton.hovered ? Qt.lighter(Theme.surface2, 1.15) : Theme.surface2)
                            }
                        }
                    }

                    // The drawing; its points are fetched only while it is open.
                    Loader {
                        objectName: "sketchLoader"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 130
                        active: block.isSelected
                        visible: active
                        sourceComponent: RouteSketch {
                            objectName: "routeSketch"
                            points: card.library ? card.library.routePoints(block.routeID) : []
                        }
                    }
                }

                Rectangle {
                    objectName: "divider"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    visible: block.index < routeList.count - 1
                    color: Theme.line
                }
            }
    }

    // One row menu for the list, opened under the row's button.
    function openRowMenu(routeID, button) {
        rowMenu.routeID = routeID
        // Its right edge under the button's, so it stays inside the column.
        rowMenu.popup(button, button.width - rowMenu.width, button.height)
    }
    function exportTo(file) {
        const reason = routeModel.exportGpx(rowMenu.routeID, file)
        exportStatus.failed = reason !== ""
        exportStatus.text = reason === "" ? qsTr("已导出到 %1").arg(decodeURIComponent(String(file)).replace(/^file:\/\//, ""))
                                          : qsTr("导出失败：%1").arg(reason)
    }

    Menu {
        id: rowMenu
        objectName: "rowMenu"
        property string routeID
        background: Rectangle {
            implicitWidth: 200
            color: Theme.surface
            radius: 10
            border.color: Theme.line
        }
        delegate: MenuItem {
            id: entry
            Accessible.role: Accessible.MenuItem
            Accessible.name: text
            Accessible.onPressAction: {
                if (entry.action)
                    entry.action.trigger(entry)
                rowMenu.close()
            }
            contentItem: Row {
                spacing: 8
                SymbolIcon {
                    name: entry.action ? entry.action.icon.name : ""
                    size: 15
                    color: Theme.accent
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    Accessible.ignored: true
                    text: entry.text
                    color: Theme.ink
                    font.pixelSize: 13
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            background: Rectangle {
                color: entry.highlighted ? Theme.surface2 : "transparent"
                radius: 6
                border.width: entry.visualFocus ? 2 : 0
                border.color: Theme.accent
            }
        }
        Action {
            objectName: "exportGpx"
            text: qsTr("导出 GPX…")
            icon.name: "square.and.arrow.up"
            onTriggered: {
                const folder = String(exportDialog.lastFolder) !== "" ? exportDialog.lastFolder : FileDialogs.homeFolder()
                exportDialog.currentFolder = folder
                exportDialog.selectedFile = String(folder).replace(/\/$/, "") + "/"
                    + encodeURIComponent(routeModel.gpxFileName(rowMenu.routeID))
                exportDialog.open()
            }
        }
    }

    FileDialog {
        id: exportDialog
        objectName: "exportDialog"
        property url lastFolder
        title: qsTr("导出 GPX")
        fileMode: FileDialog.SaveFile
        acceptLabel: qsTr("保存")
        rejectLabel: qsTr("取消")
        nameFilters: [qsTr("GPX 文件 (*.gpx)"), qsTr("所有文件 (*)")]
        defaultSuffix: "gpx"
        onAccepted: {
            const file = FileTransfer.chosenFile(selectedFile)
            lastFolder = String(file).substring(0, String(file).lastIndexOf("/"))
            // The platform's dialog has asked already; Qt's own does not.
            if (FileDialogs.isQuickDialog(exportDialog) && FileDialogs.fileExists(file))
                replaceQuestion.ask(file)
            else
                card.exportTo(file)
        }
    }

    ReplaceQuestion {
        id: replaceQuestion
        objectName: "exportReplaceConfirm"
        parent: card.parent
        onReplace: card.exportTo(target)
        onKept: {
            exportDialog.selectedFile = target
            exportDialog.open()
        }
    }
}
