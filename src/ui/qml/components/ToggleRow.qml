// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// A titled switch. It shows `isOn` and reports the user's change with `toggled(on)`; the owner
// writes the value back (so a binding to a store survives), e.g.
//   ToggleRow { isOn: settings.writeRoute; onToggled: on => settings.writeRoute = on }
Item {
    id: root

    property string title
    property string subtitle: ""
    property bool isOn: false
    signal toggled(bool on)

    Layout.fillWidth: true
    implicitWidth: labels.implicitWidth + 12 + toggle.implicitWidth
    implicitHeight: Math.max(labels.implicitHeight, toggle.implicitHeight)

    ColumnLayout {
        id: labels
        anchors.left: parent.left
        anchors.right: toggle.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: "title"
            Accessible.ignored: true
            Layout.fillWidth: true
            text: root.title
            color: Theme.ink
            font.pixelSize: 14
            font.weight: Font.Medium
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "subtitle"
            Accessible.ignored: true
            Layout.fillWidth: true
            visible: root.subtitle !== ""
            text: root.subtitle
            color: Theme.faint
            font.pixelSize: 11
            wrapMode: Text.Wrap
        }
    }

    Switch {
        id: toggle
        objectName: "switch"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        checked: root.isOn
        padding: 0
        implicitWidth: 46
        implicitHeight: 28
        focusPolicy: Qt.StrongFocus
        // Flips as a click does (Space, Return, assistive technology's Toggle or Press).
        function flip() {
            toggle.toggle()
            toggle.toggled()
        }
        Accessible.name: root.title
        Accessible.description: root.subtitle
        Accessible.checkable: true
        Accessible.checked: root.isOn
        Accessible.onToggleAction: toggle.flip()
        Accessible.onPressAction: toggle.flip()
        Keys.onReturnPressed: toggle.flip()
        Keys.onEnterPressed: toggle.flip()
        onToggled: {
            const on = checked
            // Show the owner's value again; it changes when the owner stores `on`.
            checked = Qt.binding(() => root.isOn)
            root.toggled(on)
        }

        indicator: Rectangle {
            x: 0
            y: 0
            implicitWidth: 46
            implicitHeight: 28
            radius: height / 2
            color: toggle.checked ? Theme.accent : Theme.surface2
            border.width: 1
            border.color: Theme.line
            Behavior on color { ColorAnimation { duration: 120 } }
            FocusRing { shown: toggle.visualFocus; cornerRadius: parent.radius }
            Rectangle {
                width: 22
                height: 22
                radius: 11
                y: 3
                x: toggle.checked ? parent.width - width - 3 : 3
                color: toggle.checked ? Theme.accentInk : Theme.dim
                Behavior on x { NumberAnimation { duration: 120 } }
            }
        }
        contentItem: Item {}
    }
}
