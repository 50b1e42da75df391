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
    // From the label's own length, not its wrapped width, so that a layout can give it its room.
    implicitWidth: icon.width + label.spacing + titleText.implicitWidth + 28
    implicitHeight: label.implicitHeight + 22
    padding: 0
    ringRadius: height / 2

    contentItem: Item {
        implicitWidth: icon.width + label.spacing + titleText.implicitWidth
        implicitHeight: label.implicitHeight
        Row {
            id: label
            anchors.centerIn: parent
            spacing: 8
            SymbolIcon {
                id: icon
                objectName: "icon"
                name: control.systemImage
                size: 13
                color: control.tint
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: titleText
                objectName: "title"
                Accessible.ignored: true
                // A label longer than a narrow capsule (one of a pair at 360 px) wraps inside it.
                width: Math.min(implicitWidth, Math.max(0, control.width - 28 - icon.width - label.spacing))
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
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
