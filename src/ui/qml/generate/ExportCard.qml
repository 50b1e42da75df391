// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The export files of the preview, each with its share menu, each draggable out as a file.
Card {
    id: card

    required property GenerateModel model

    objectName: "exportCard"
    property string shareError: ""
    // What the last share action did, said to a screen reader.
    property string shareStatus: ""
    // The rows replace the button's hint: a keyboard user who asked for them lands on the first.
    property bool focusFirstRow: false
    property int firstRowReason: Qt.TabFocusReason
    SectionLabel { text: qsTr("导出文件") }
    GhostButton {
        objectName: "prepareExports"
        title: qsTr("生成导出文件")
        systemImage: "doc.badge.plus"
        tint: Theme.accent
        onClicked: {
            card.shareError = ""
            card.shareStatus = ""
            card.focusFirstRow = activeFocus
            card.firstRowReason = visualFocus ? Qt.TabFocusReason : Qt.MouseFocusReason
            card.model.prepareExports()
        }
    }
    Repeater {
        id: exportRows
        model: card.model.exports
        onItemAdded: (index, item) => {
            if (index === 0 && card.focusFirstRow) {
                card.focusFirstRow = false
                item.forceActiveFocus(card.firstRowReason)
            }
        }
        delegate: PlainButton {
            id: exportRow
            required property var modelData
            objectName: "exportRow"
            // A drag from here is a file this app just wrote: the window does not take it back as a route.
            readonly property bool isOwnExport: true
            Layout.fillWidth: true
            text: modelData.name
            ringRadius: 10
            Accessible.description: Formatter.dataSize(modelData.byteCount)
            // Opened under its row, wherever the pointer is.
            onClicked: share.popup(exportRow, 0, exportRow.height)
            padding: 0
            implicitHeight: rowContent.implicitHeight + 16
            contentItem: Item {
                RowLayout {
                    id: rowContent
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    SymbolIcon { name: "square.and.arrow.up"; size: 12; color: Theme.accent }
                    Text {
                        objectName: "exportName"
                        Accessible.ignored: true
                        Layout.fillWidth: true
                        text: exportRow.modelData.name
                        color: Theme.ink
                        font.pixelSize: 11
                        font.family: Theme.monoFamily
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                    }
                    Text {
                        objectName: "exportSize"
                        Accessible.ignored: true
                        text: Formatter.dataSize(exportRow.modelData.byteCount)
                        color: Theme.faint
                        font.pixelSize: 10
                        font.family: Theme.monoFamily
                    }
                }
            }
            background: Rectangle {
                radius: 10
                color: exportRow.hovered ? Qt.lighter(Theme.surface2, 1.1) : Theme.surface2
            }
            // Dragged out of the window as the file itself: into a file manager, a browser's upload
            // field, another app.
            DragHandler {
                objectName: "fileDrag"
                target: null
                onActiveChanged: if (active) FileTransfer.dragFile(exportRow, exportRow.modelData.path)
            }
            ShareMenu {
                id: share
                objectName: "shareMenu"
                filePath: exportRow.modelData.path
                fileName: exportRow.modelData.name
                onFailed: reason => {
                    card.shareStatus = ""
                    card.shareError = reason
                }
                onSaved: destination => {
                    card.shareError = ""
                    card.shareStatus = qsTr("已另存到 %1").arg(decodeURIComponent(String(destination).replace(/^file:\/\//, "")))
                }
                onCopied: {
                    card.shareError = ""
                    card.shareStatus = qsTr("已复制路径")
                }
            }
        }
    }
    Caption {
        objectName: "exportHint"
        visible: card.model.exports.length === 0
        text: Formatter.keepTail(qsTr("TCX / FIT / GPX 三份，纯本地拼装；点一行可另存到任意文件夹，或在文件夹中显示。"))
    }
    Announcement {
        objectName: "exportStatus"
        text: card.shareStatus
        color: Theme.ok
        font.pixelSize: 11
    }
    Announcement {
        objectName: "exportError"
        alert: true
        text: card.model.exportError !== "" ? card.model.exportError : card.shareError
        color: Theme.danger
        font.pixelSize: 11
    }
}
