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
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        elide: Text.ElideRight
    }
    Text {
        objectName: "value"
        Accessible.ignored: true
        text: root.value
        color: root.accent ? Theme.accent : Theme.ink
        font.pixelSize: 13
        font.family: Theme.monoFamily
        font.weight: root.accent ? Font.DemiBold : Font.Normal
    }
}
