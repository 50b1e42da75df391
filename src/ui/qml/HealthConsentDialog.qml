// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Paceloom.UI

// The desktop stand-in for the platform's health permission sheet. It opens while a write waits
// for a decision on types not yet decided; "允许" and "不允许" decide them all, closing the dialog
// (Esc, the close button) leaves them undecided and the write fails.
Popup {
    id: dialog
    objectName: "healthConsentDialog"

    property QtObject access: HealthAccess
    readonly property bool pending: access ? access.consentPending : false

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    width: parent ? Math.min(parent.width - 32, 400) : 360
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    padding: 18

    // The list as asked; kept while the dialog closes, so its rows never vanish mid-layout.
    property var shownTypes: []
    function sync() {
        if (pending) {
            shownTypes = access.consentTypes
            open()
        } else {
            close()
        }
    }
    onPendingChanged: sync()
    Component.onCompleted: sync()
    // 允许 takes the focus (Enter presses it); ringed only when the write was started from the
    // keyboard, not after a click.
    property bool askedFromKeyboard: false
    onAboutToShow: {
        const window = parent ? parent.Window.window : null
        const prior = window ? window.activeFocusItem : null
        // The write button is disabled while it writes, so the focus may have fallen to an item
        // that is no control: only a control focused by a click says the pointer asked.
        askedFromKeyboard = prior === null || prior.visualFocus !== false
    }
    // (A click's reason, not Other: focus given for no key or click is drawn, see KeyboardFocus.revealFocus.)
    onOpened: allowButton.forceActiveFocus(askedFromKeyboard ? Qt.TabFocusReason : Qt.MouseFocusReason)
    // Closed without an answer (Esc): the types stay undecided.
    onClosed: if (pending) access.dismissConsent()

    background: Rectangle {
        color: Theme.surface
        radius: Theme.radius
        border.color: Theme.line
    }
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }

    contentItem: ColumnLayout {
        spacing: 12
        Accessible.role: Accessible.Dialog
        Accessible.name: qsTr("「健康」数据访问")

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            SymbolIcon { name: "heart.circle"; size: 22; color: Theme.accent }
            Text {
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
                text: qsTr("「健康」数据访问")
                color: Theme.ink
                font.pixelSize: 17
                font.weight: Font.Bold
            }
            RoundIconButton {
                objectName: "consentClose"
                label: qsTr("关闭")
                symbol: "xmark"
                Accessible.description: "Esc"
                onClicked: dialog.close()
            }
        }

        Text {
            Layout.fillWidth: true
            text: Formatter.keepTail(qsTr("Paceloom 想把下列数据写入本机的「健康」数据库。你的选择记在健康数据库里，之后可以在「设置」里更改。"))
            Accessible.name: text
            color: Theme.dim
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: typeList.implicitHeight + 16
            radius: 12
            color: Theme.surface2
            ColumnLayout {
                id: typeList
                objectName: "consentTypes"
                x: 12
                y: 8
                width: parent.width - 24
                spacing: 8
                Repeater {
                    model: dialog.shownTypes
                    delegate: RowLayout {
                        required property var modelData
                        objectName: "consentType_" + modelData.identifier
                        Layout.fillWidth: true
                        spacing: 10
                        SymbolIcon { name: modelData.symbol; size: 16; color: Theme.accent }
                        Text {
                            Layout.fillWidth: true
                            Accessible.name: text
                            text: modelData.title
                            color: Theme.ink
                            font.pixelSize: 13
                        }
                    }
                }
            }
        }

        PrimaryButton {
            id: allowButton
            objectName: "consentAllow"
            title: qsTr("允许")
            systemImage: "checkmark"
            onClicked: dialog.access.answerConsent(true)
        }
        GhostButton {
            objectName: "consentDeny"
            title: qsTr("不允许")
            tint: Theme.danger
            onClicked: dialog.access.answerConsent(false)
        }
    }
}
