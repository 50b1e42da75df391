// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Paceloom.UI

// The keyboard focus mark every control shares: a 2-point accent outline just outside its
// parent, following the parent's corners. Shown while `shown` (the owner's visualFocus, which is
// set by the keyboard and not by a click).
Rectangle {
    objectName: "focusRing"

    property bool shown: false
    // The parent's corner radius; the ring keeps the same curve 3 points further out.
    property real cornerRadius: 8

    anchors.fill: parent
    anchors.margins: -3
    radius: cornerRadius + 3
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    visible: shown
    z: 1
    Accessible.ignored: true
}
