// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Paceloom.UI

// A key on the left, its value on the right; `accent` marks the figure that matters. Assistive
// technology reads the row as one text, "key value".
RowLayout {
    id: root

    property string key
    property string value
    property bool accent: false

    Layout.fillWidth: true
    spacing: 8
    Accessible.role: Accessible.StaticText
    Accessible.name: key + " " + value

    Text {
        objectName: "key"
        Accessible.ignored: true
        text: root.key
        color: Theme.dim
        font.pixelSize: 12
        // The key keeps its words; a long value (an English summary at 360 px) wraps beside it.
        Layout.alignment: Qt.AlignTop
        Layout.maximumWidth: Math.max(0, root.width * 0.45)
        wrapMode: Text.Wrap
    }
    Text {
        objectName: "value"
        Accessible.ignored: true
        text: root.value
        color: root.accent ? Theme.accent : Theme.ink
        font.pixelSize: 13
        font.family: Theme.monoFamily
        font.weight: root.accent ? Font.DemiBold : Font.Normal
        Layout.alignment: Qt.AlignTop
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.Wrap
    }
}
