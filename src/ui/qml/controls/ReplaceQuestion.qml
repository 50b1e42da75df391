// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Paceloom.UI

// Asked before a save replaces a file, where the file dialog did not ask itself (Qt's own Quick
// dialog never does; the platform's does). `replace()` when the user replaces the file; closing
// any other way (取消, Esc) is `kept()`.
Popup {
    id: question
    objectName: "replaceConfirm"

    // The file that would be replaced, as a URL.
    property url target
    readonly property string targetName: {
        const path = decodeURIComponent(String(target))
        return path.substring(path.lastIndexOf("/") + 1)
    }
    signal replace()
    signal kept()

    property bool replacing: false
    function ask(file) {
        target = file
        replacing = false
        open()
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: T.Overlay.overlay
    width: Math.min(T.Overlay.overlay ? T.Overlay.overlay.width - 48 : 320, 380)
    padding: 18
    onOpened: keepButton.forceActiveFocus(Qt.TabFocusReason)
    onClosed: replacing ? replace() : kept()
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    background: Rectangle {
        color: Theme.surface
        radius: Theme.radius
        border.color: Theme.line
    }
    contentItem: ColumnLayout {
        spacing: 12
        Accessible.role: Accessible.Dialog
        Accessible.name: replaceTitle.text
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
                id: replaceTitle
                objectName: "replaceTitle"
                Accessible.role: Accessible.Heading
                Accessible.name: text
                Layout.fillWidth: true
                text: qsTr("「%1」已存在").arg(question.targetName)
                color: Theme.ink
                font.pixelSize: 15
                font.weight: Font.DemiBold
                // The whole name: which file is about to go matters here. A name longer than the
                // line breaks where it must; the words around it stay whole.
                wrapMode: Text.Wrap
            }
        }
        Text {
            Layout.fillWidth: true
            text: qsTr("替换它会覆盖原来的内容，无法撤销。要替换吗？")
            Accessible.name: text
            color: Theme.dim
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            GhostButton {
                id: keepButton
                objectName: "keepButton"
                // The pair shares the row evenly, unless a label of up to 180 px needs more of it.
                Layout.preferredWidth: 1
                Layout.minimumWidth: Math.min(implicitWidth, 180)
                title: qsTr("取消")
                tint: Theme.ink
                Accessible.description: "Esc"
                onClicked: question.close()
            }
            GhostButton {
                objectName: "replaceButton"
                // The pair shares the row evenly, unless a label of up to 180 px needs more of it.
                Layout.preferredWidth: 1
                Layout.minimumWidth: Math.min(implicitWidth, 180)
                title: qsTr("替换")
                systemImage: "arrow.triangle.2.circlepath"
                tint: Theme.danger
                onClicked: {
                    question.replacing = true
                    question.close()
                }
            }
        }
    }
}
