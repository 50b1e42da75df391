// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Paceloom.UI

// Asked before an action that takes away much at once (清空). It opens on 取消, so a stray Enter
// loses nothing; `confirmed()` when the user confirms, closing any other way (取消, Esc) keeps all.
Popup {
    id: question
    objectName: "confirmQuestion"

    property string title
    property string message
    property string confirmTitle
    signal confirmed()

    property bool confirming: false
    function ask() {
        confirming = false
        open()
    }

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 320, 380)
    padding: 18
    onOpened: cancelButton.forceActiveFocus(Qt.TabFocusReason)
    onClosed: if (confirming) confirmed()
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    background: Rectangle {
        color: Theme.surface
        radius: Theme.radius
        border.color: Theme.line
    }
    contentItem: ColumnLayout {
        spacing: 12
        Accessible.role: Accessible.Dialog
        Accessible.name: question.title
        Accessible.description: question.message
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            SymbolIcon {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
                name: "exclamationmark.triangle"
                size: 18
                color: Theme.warn
            }
            Text {
                objectName: "confirmTitle"
                Accessible.role: Accessible.Heading
                Accessible.name: text
                Layout.fillWidth: true
                text: question.title
                color: Theme.ink
                font.pixelSize: 15
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
        }
        Text {
            Layout.fillWidth: true
            text: question.message
            Accessible.name: text
            color: Theme.dim
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            GhostButton {
                id: cancelButton
                objectName: "confirmCancel"
                title: qsTr("取消")
                tint: Theme.ink
                Accessible.description: "Esc"
                onClicked: question.close()
            }
            GhostButton {
                objectName: "confirmButton"
                title: question.confirmTitle
                systemImage: "trash"
                tint: Theme.danger
                onClicked: {
                    question.confirming = true
                    question.close()
                }
            }
        }
    }
}
