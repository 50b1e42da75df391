// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Paceloom.UI

// A system symbol by name, drawn as an icon-font glyph so it takes a label's size and colour.
Text {
    property string name
    property real size: 14

    text: SymbolIcons.glyph(name)
    visible: name !== ""
    font.family: Theme.iconFamily
    font.pixelSize: size
    // The icon font has one weight; keep the glyph box square so rows line up.
    width: size
    height: size
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
