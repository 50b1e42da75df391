// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The few seconds after a deletion in which "撤销" brings it back, at the bottom of its parent:
// the deletion stays one step, and a stray Enter loses nothing. offer(text, undo) shows it;
// a later offer replaces the earlier one. It stays while it has the focus or the pointer, so
// nobody is timed out mid-reading; Ctrl+Z undoes while it shows.
Rectangle {
    id: bar
    objectName: "undoBar"

    property string message
    property var undoAction: null
    // How long it stays, in milliseconds.
    property int timeout: 6000
    readonly property bool shown: opacity > 0 && visible
    property bool showing: false

    function offer(text, action, takeFocus) {
        message = text
        undoAction = action
        showing = true
        hideTimer.restart()
        if (takeFocus)
            undoButton.forceActiveFocus(Qt.TabFocusReason)
    }
    function undo() {
        const action = undoAction
        dismiss()
        if (action)
            action()
    }
    function dismiss() {
        undoAction = null
        hideTimer.stop()
        showing = false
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
    visible: opacity > 0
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
