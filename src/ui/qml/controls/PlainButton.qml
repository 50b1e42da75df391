// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Paceloom.UI

// The base of every button-like control: operable by Return, Enter and Space, by the Press
// action of assistive technology (Qt 6.4 does not route that action to a Control's click), and
// marked with the focus ring while focused from the keyboard. `clicked` is its action.
// A control that shows a state is a PageTabButton (a tab, a segment) or a SelectableButton (a
// choice such as an activity tile).
AbstractButton {
    id: control

    // The corner radius of the ring around it.
    property real ringRadius: 8
    // Drawn and read as disabled, yet keeping the keyboard focus it has (Qt hands a disabled
    // item's focus to a nameless pane): a button busy with what it started. It takes no click,
    // key or action meanwhile.
    property bool shownDisabled: false

    // Does what a click does, when the button is enabled.
    function activate() {
        if (enabled && !shownDisabled)
            clicked()
    }

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: control.activate()
    Keys.onReturnPressed: control.activate()
    Keys.onEnterPressed: control.activate()
    Keys.onSpacePressed: (event) => { event.accepted = control.shownDisabled }

    MouseArea {
        anchors.fill: parent
        enabled: control.shownDisabled
        acceptedButtons: Qt.AllButtons
    }

    FocusRing {
        shown: control.visualFocus
        cornerRadius: control.ringRadius
    }
}
