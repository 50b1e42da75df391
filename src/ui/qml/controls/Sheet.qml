// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Paceloom.UI

// A page over the window, as a phone's sheet: the screens' column wide, nearly full height,
// dismissed by its own close button (call close()) or Esc. Children fill it.
Popup {
    id: sheet

    default property alias content: body.data
    // Its name for assistive technology.
    property string title

    parent: T.Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    width: parent ? Math.min(parent.width, Theme.columnMaxWidth) : 0
    height: parent ? parent.height - 16 : 0
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: 16
    padding: 0

    background: Rectangle {
        color: Theme.bg
        radius: Theme.radius
        border.color: Theme.line
        // Square off the bottom corners, which sit on the window's edge.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: Theme.radius
            color: Theme.bg
        }
    }
    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }

    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 400; to: 16; duration: 200; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "y"; to: sheet.parent ? sheet.parent.height : 400; duration: 160; easing.type: Easing.InCubic }
    }

    contentItem: Item {
        id: body
        Accessible.role: Accessible.Pane
        Accessible.name: sheet.title
    }
}
