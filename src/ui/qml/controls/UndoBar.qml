// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The few seconds after a deletion in which "撤销" brings it back, at the bottom of its parent:
// the deletion stays one step, and a stray Enter loses nothing. offer(text, undo, focusAfter)
// shows it, said by a screen reader, and takes the focus (the deleted thing's button is gone);
// a later offer replaces the earlier one. It stays while it has the focus or the pointer, so
// nobody is timed out mid-reading; Ctrl+Z undoes while it shows. After the undo it says
// "已撤销" and `focusAfter()` puts the focus back where it belongs (also when it goes away while
// it had the focus).
Rectangle {
    id: bar
    objectName: "undoBar"

    property string message
    property var undoAction: null
    // How long it stays, in milliseconds.
    property int timeout: 6000
    readonly property bool shown: visible
    property bool showing: false

    property var focusAfter: null
    function offer(text, action, focusAfterward) {
        message = text
        undoAction = action
        focusAfter = focusAfterward || null
        showing = true
        hideTimer.restart()
        undoButton.forceActiveFocus(Qt.TabFocusReason)
        Qt.callLater(say)
    }
    function undo() {
        const action = undoAction
        const refocus = focusAfter
        undoAction = null
        focusAfter = null
        if (action)
            action()
        // The outcome stays a moment, for the reader; the focus goes back to the list.
        message = qsTr("已撤销")
        hideTimer.restart()
        if (refocus)
            refocus()
        Qt.callLater(say)
    }
    function dismiss() {
        const refocus = undoButton.activeFocus ? focusAfter : null
        undoAction = null
        focusAfter = null
        hideTimer.stop()
        showing = false
        if (refocus)
            refocus()
    }
    function say() {
        if (showing)
            ScreenReader.announce(bar)
    }

    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 16
    width: Math.min(parent ? parent.width - 32 : 360, 420)
    implicitHeight: row.implicitHeight + 16
    radius: 12
    color: Theme.surface2
    border.color: Theme.line
    z: 100
    opacity: 0
    visible: showing || opacity > 0
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message
    Accessible.ignored: !shown

    states: State {
        when: bar.showing
        PropertyChanges { target: bar; opacity: 1 }
    }
    transitions: Transition {
        NumberAnimation { property: "opacity"; duration: 150 }
    }

    Timer {
        id: hideTimer
        interval: bar.timeout
        onTriggered: {
            if (undoButton.activeFocus || hover.hovered)
                restart()
            else
                bar.dismiss()
        }
    }
    HoverHandler { id: hover }
    Shortcut {
        sequences: [StandardKey.Undo]
        enabled: bar.shown && bar.undoAction !== null
        onActivated: bar.undo()
    }

    RowLayout {
        id: row
        x: 14
        y: 8
        width: bar.width - 22
        spacing: 10
        Text {
            objectName: "undoMessage"
            Layout.fillWidth: true
            text: bar.message
            color: Theme.ink
            font.pixelSize: 13
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        PlainButton {
            id: undoButton
            objectName: "undoButton"
            visible: bar.undoAction !== null
            text: qsTr("撤销")
            padding: 6
            ringRadius: 6
            Accessible.description: "Ctrl+Z"
            onClicked: bar.undo()
            contentItem: Text {
                text: undoButton.text
                color: Theme.accent
                font.pixelSize: 14
                font.weight: Font.DemiBold
                Accessible.ignored: true
            }
            background: Item {}
        }
    }
}
