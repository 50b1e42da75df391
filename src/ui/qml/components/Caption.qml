// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts

// A card's small explanatory line under its controls.
Text {
    Layout.fillWidth: true
    color: Theme.faint
    font.pixelSize: 10
    wrapMode: Text.Wrap
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
