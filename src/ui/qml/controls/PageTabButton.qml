// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Paceloom.UI

// One tab of a tab bar or one segment of a segmented picker: `selected` says whether it is the
// current one. Assistive technology reads it as a page tab, checked or not, and its Press and
// Toggle actions select it as a click does; Return, Enter and Space too. The focus ring marks it
// while focused from the keyboard. `clicked` is its action; the owner changes `selected`.
TabButton {
    id: control

    property bool selected: false
    property real ringRadius: 8

    function activate() {
        if (enabled)
            clicked()
    }

    checked: selected
    onClicked: checked = Qt.binding(() => control.selected)
    autoExclusive: false
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    padding: 0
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
