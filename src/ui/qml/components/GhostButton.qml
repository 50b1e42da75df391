// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// A secondary action: a full-width surface capsule with its label in `tint`. `clicked` is its action.
PlainButton {
    id: control

    property string title
    property string systemImage: ""
    property color tint: Theme.ink

    text: title
    Layout.fillWidth: true
    implicitWidth: label.implicitWidth + 28
    implicitHeight: label.implicitHeight + 22
    padding: 0
    ringRadius: height / 2

    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        Row {
            id: label
            anchors.centerIn: parent
            spacing: 8
            SymbolIcon {
                objectName: "icon"
                name: control.systemImage
                size: 13
                color: control.tint
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "title"
                Accessible.ignored: true
                text: control.title
                color: control.tint
                font.pixelSize: 14
                font.weight: Font.Medium
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    background: Rectangle {
        objectName: "background"
        radius: height / 2
        color: control.down ? Qt.lighter(Theme.surface2, 1.25) : (control.hovered ? Qt.lighter(Theme.surface2, 1.1) : Theme.surface2)
    }
}
