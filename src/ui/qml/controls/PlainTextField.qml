// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Paceloom.UI

// A one-line text field in the app's look: a surface box with a focus ring.
TextField {
    id: field

    placeholderTextColor: Theme.faint
    color: Theme.ink
    selectionColor: Theme.accent
    selectedTextColor: Theme.accentInk
    font.pixelSize: 13
    leftPadding: 10
    rightPadding: 10
    topPadding: 9
    bottomPadding: 9
    background: Rectangle {
        radius: 10
        color: Theme.surface2
        FocusRing { shown: field.activeFocus; cornerRadius: 10 }
    }
}
