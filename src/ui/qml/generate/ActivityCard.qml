// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The four activity kinds as tiles; the selected one is filled. "从记录导入…" fills the screen
// from a recorded workout.
Card {
    id: card

    required property GenerateModel model

    objectName: "activityCard"
    SectionLabel { text: qsTr("活动类型") }
    GridLayout {
        Layout.fillWidth: true
        columns: 2
        columnSpacing: 10
        rowSpacing: 10
        Repeater {
            model: card.model.kindOptions
            delegate: SelectableButton {
                id: tile
                required property var modelData
                readonly property bool isSelected: card.model.kind === modelData.value
                objectName: "kind_" + modelData.value
                Layout.fillWidth: true
                Layout.minimumWidth: 10
                Layout.preferredWidth: 1
                // A title or subtitle too long for a narrow tile wraps; the tiles of a row stay level.
                Layout.fillHeight: true
                text: modelData.title
                selected: isSelected
                ringRadius: 12
                Accessible.description: modelData.subtitle
                onClicked: card.model.kind = modelData.value
                implicitHeight: tileRow.implicitHeight + 18
                contentItem: Item {
                    RowLayout {
                        id: tileRow
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        Item {
                            implicitWidth: 22
                            implicitHeight: 16
                            SymbolIcon {
                                anchors.centerIn: parent
                                name: tile.modelData.symbol
                                size: 16
                                color: tile.isSelected ? Theme.accentInk : Theme.ink
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 1
                            Text {
                                Accessible.ignored: true
                                text: tile.modelData.title
                                color: tile.isSelected ? Theme.accentInk : Theme.ink
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                            }
                            Text {
                                Accessible.ignored: true
                                text: tile.modelData.subtitle
                                color: tile.isSelected ? Qt.rgba(Theme.accentInk.r, Theme.accentInk.g, Theme.accentInk.b, 0.7) : Theme.faint
                                font.pixelSize: 10
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
                background: Rectangle {
                    radius: 12
                    color: tile.isSelected ? Theme.accent : (tile.hovered ? Qt.lighter(Theme.surface2, 1.1) : Theme.surface2)
                }
            }
        }
    }
    GhostButton {
        objectName: "recordingButton"
        title: qsTr("从记录导入…")
        systemImage: "tray.and.arrow.down.fill"
        Accessible.description: qsTr("用一次真实运动的 FIT / TCX / GPX 文件填好类型、时长、距离、开始时刻、步频和路线")
        onClicked: card.openRecording()
    }
    Caption {
        objectName: "recordingSummary"
        visible: text !== ""
        text: card.model.recordingSummary
        color: card.model.recordingFailed ? Theme.warn : Theme.faint
        Accessible.role: Accessible.AlertMessage
    }

    // Made on first use: the dialog module stays out of the first frame.
    property QtObject recordingDialog: null
    function openRecording() {
        if (!recordingDialog) {
            const component = Qt.createComponent(Qt.resolvedUrl("RecordingDialog.qml"))
            recordingDialog = component.createObject(card, { model: card.model })
            if (!recordingDialog) {
                console.warn(component.errorString())
                return
            }
        }
        recordingDialog.open()
    }
}
