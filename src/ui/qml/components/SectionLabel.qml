// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Paceloom.UI

// A card's caption; only Latin letters are upper-cased ("Karvonen" becomes "KARVONEN").
Item {
    id: root

    property string text
    readonly property alias shownText: label.text

    Layout.fillWidth: true
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    Accessible.role: Accessible.Heading
    Accessible.name: text

    Text {
        id: label
        objectName: "label"
        Accessible.ignored: true
        width: root.width
        text: Formatter.upperLatin(root.text)
        color: Theme.faint
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 1.1
        wrapMode: Text.Wrap
    }
}
