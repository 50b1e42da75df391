// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Paceloom.UI

// A choice among several shown as a button (an activity tile, a saved route): `selected` says
// whether it is the chosen one. Assistive technology reads it as a radio button, checked or not,
// and its Press and Toggle actions choose it as a click does; Return, Enter and Space too. The
// focus ring marks it while focused from the keyboard. `clicked` is its action; the owner changes
// `selected`.
RadioButton {
    id: control

    property bool selected: false
    property real ringRadius: 8

    function activate() {
        if (enabled)
            clicked()
    }

    // Shows the owner's choice, also after a click toggled it on its own.
    checked: selected
    onClicked: checked = Qt.binding(() => control.selected)
    autoExclusive: false
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: 0
    spacing: 0
    indicator: null
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onPressAction: control.activate()
    Accessible.onToggleAction: control.activate()
    Keys.onReturnPressed: control.activate()
    Keys.onEnterPressed: control.activate()

    FocusRing {
        shown: control.visualFocus
        cornerRadius: control.ringRadius
    }
}
