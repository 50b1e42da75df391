// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// A thin progress bar, 0…1, in the accent colour.
ProgressBar {
    id: control

    property color tint: Theme.accent

    Layout.fillWidth: true
    from: 0
    to: 1
    implicitHeight: 6
    Accessible.role: Accessible.ProgressBar
    // Qt 6.4 reads a Quick item's range from these names, not from `from` and `to`.
    readonly property real minimumValue: from
    readonly property real maximumValue: to
    onValueChanged: ScreenReader.valueChanged(control, value)

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 6
        radius: 3
        color: Theme.surface2
    }
    contentItem: Item {
        implicitHeight: 6
        Rectangle {
            objectName: "bar"
            width: control.visualPosition * parent.width
            height: parent.height
            radius: 3
            color: control.tint
        }
    }
}
