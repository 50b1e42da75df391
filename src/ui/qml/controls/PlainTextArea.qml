// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Paceloom.UI

// A multi-line field for lists of coordinates. Tab and Shift+Tab (also with Ctrl) move the focus
// on as in every other field, rather than typing a tab character, which such a list has no use
// for: a keyboard user is never caught in it.
TextArea {
    id: area

    Accessible.role: Accessible.EditableText
    Accessible.multiLine: true
    Keys.onPressed: event => {
        if (event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab)
            return
        const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
        const next = area.nextItemInFocusChain(forward)
        if (next && next !== area)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        event.accepted = true
    }
}
