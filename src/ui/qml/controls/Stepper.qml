// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// An integer stepper: the caller's label on the left (children), a −/+ pair on the right.
// It shows `value` and reports the user's change with `moved(value)`; the owner writes it back.
// Up/Down keys step too; focused from the keyboard, a number can be typed between − and +
// (Return or leaving takes it). Assistive technology steps it with Increase and Decrease and may
// set its value, which is reported like a step.
RowLayout {
    id: root

    default property alias label: labelArea.data
    property string title  // for assistive technology; the visible label is the children
    property int value: 0
    property int from: 0
    property int to: 100
    property int step: 1
    signal moved(int value)

    Layout.fillWidth: true
    spacing: 12

    Item {
        id: labelArea
        Layout.fillWidth: true
        implicitHeight: childrenRect.height
        implicitWidth: childrenRect.width
    }

    SpinBox {
        id: spin
        objectName: "spinBox"
        from: root.from
        to: root.to
        stepSize: root.step
        value: root.value
        editable: true
        // A click steps and leaves the focus where it was; the number is typed only after tabbing in.
        focusPolicy: Qt.TabFocus
        Accessible.name: root.title
        Accessible.onIncreaseAction: spin.stepBy(1)
        Accessible.onDecreaseAction: spin.stepBy(-1)
        // Qt 6.4 reads a Quick item's range from these names, not from `from` and `to`.
        readonly property int minimumValue: from
        readonly property int maximumValue: to
        // PageUp/PageDown step ten times (Up/Down once; Home and End move in the typed number).
        Keys.onPressed: event => {
            if (event.key === Qt.Key_PageUp)
                spin.stepBy(10)
            else if (event.key === Qt.Key_PageDown)
                spin.stepBy(-10)
            else
                return
            event.accepted = true
        }
        function stepBy(count) {
            const v = Math.min(to, Math.max(from, value + count * stepSize))
            if (v !== value) {
                value = v
                valueModified()
            }
        }
        onValueChanged: {
            ScreenReader.valueChanged(spin, value)
            Qt.callLater(adoptSetValue)
        }
        function adoptSetValue() {
            if (value === root.value || root.value < from || root.value > to)
                return
            const v = value
            value = Qt.binding(() => root.value)
            root.moved(v)
        }
        validator: IntValidator { bottom: spin.from; top: spin.to }
        inputMethodHints: Qt.ImhDigitsOnly
        // The number sits in the middle third, between the − and + it must not cover.
        padding: 0
        leftPadding: width / 3
        rightPadding: width / 3
        implicitWidth: 96
        implicitHeight: 32
        onValueModified: {
            const v = value
            value = Qt.binding(() => root.value)
            root.moved(v)
        }

        // The caller's label shows the value; the number shows here only while it has the focus.
        contentItem: TextInput {
            z: 2
            text: spin.displayText
            readOnly: !spin.editable
            activeFocusOnPress: false
            validator: spin.validator
            inputMethodHints: spin.inputMethodHints
            horizontalAlignment: Qt.AlignHCenter
            verticalAlignment: Qt.AlignVCenter
            color: activeFocus ? Theme.ink : "transparent"
            selectionColor: Theme.accent
            selectedTextColor: Theme.accentInk
            font.pixelSize: 13
            font.family: Theme.monoFamily
            onActiveFocusChanged: if (activeFocus) selectAll()
            // Return takes the typed number at once.
            onAccepted: {
                const v = spin.valueFromText(text, spin.locale)
                if (!isNaN(v) && v >= spin.from && v <= spin.to && v !== spin.value) {
                    spin.value = v
                    spin.valueModified()
                }
            }
            Rectangle {
                anchors.centerIn: parent
                z: -1
                width: parent.activeFocus ? Math.max(28, parent.contentWidth + 8) : 1
                height: parent.activeFocus ? 24 : 16
                radius: parent.activeFocus ? 6 : 0
                color: parent.activeFocus ? Theme.bg : Theme.line
            }
        }
        background: Rectangle {
            radius: height / 2
            color: Theme.surface2
            FocusRing { shown: spin.activeFocus && spin.focusReason !== Qt.MouseFocusReason; cornerRadius: parent.radius }
        }
        down.indicator: Item {
            objectName: "minus"
            x: 0
            width: spin.width / 3
            height: spin.height
            SymbolIcon {
                anchors.centerIn: parent
                name: "minus"
                size: 18
                color: spin.value > spin.from ? (spin.down.pressed ? Theme.accent : Theme.ink) : Theme.faint
            }
        }
        up.indicator: Item {
            objectName: "plus"
            x: spin.width * 2 / 3
            width: spin.width / 3
            height: spin.height
            SymbolIcon {
                anchors.centerIn: parent
                name: "plus"
                size: 18
                color: spin.value < spin.to ? (spin.up.pressed ? Theme.accent : Theme.ink) : Theme.faint
            }
        }
    }
}
