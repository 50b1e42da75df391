// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Paceloom.UI

// A key on the left, its value on the right; `accent` marks the figure that matters. Assistive
// technology reads the row as one text, "key value".
Item {
    id: root

    property string key
    property string value
    property bool accent: false

    Layout.fillWidth: true
    implicitWidth: keyText.implicitWidth + 8 + valueText.implicitWidth
    implicitHeight: Math.max(keyText.height, valueText.height)
    Accessible.role: Accessible.StaticText
    Accessible.name: key + " " + value

    // One line: the key keeps its words (it takes at most half the row), the value takes the rest
    // and wraps there when it is longer (an English summary at 360 px). Not a RowLayout: a wrapped
    // text's new height reached the layout only after it had placed the next row.
    Text {
        id: keyText
        objectName: "key"
        Accessible.ignored: true
        width: Math.min(implicitWidth, root.width / 2)
        text: root.key
        color: Theme.dim
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
    Text {
        id: valueText
        objectName: "value"
        Accessible.ignored: true
        x: keyText.width + 8
        width: Math.max(0, root.width - x)
        text: root.value
        color: root.accent ? Theme.accent : Theme.ink
        font.pixelSize: 13
        font.family: Theme.monoFamily
        font.weight: root.accent ? Font.DemiBold : Font.Normal
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.Wrap
    }
}
