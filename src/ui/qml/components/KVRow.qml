import QtQuick
import QtQuick.Layouts
import Paceloom.UI

// A key on the left, its value on the right; `accent` marks the figure that matters.
RowLayout {
    id: root

    property string key
    property string value
    property bool accent: false

    Layout.fillWidth: true
    spacing: 8

    Text {
        objectName: "key"
        text: root.key
        color: Theme.dim
        font.pixelSize: 12
        Layout.fillWidth: true
        Layout.minimumWidth: 0
        elide: Text.ElideRight
    }
    Text {
        objectName: "value"
        text: root.value
        color: root.accent ? Theme.accent : Theme.ink
        font.pixelSize: 13
        font.family: Theme.monoFamily
        font.weight: root.accent ? Font.DemiBold : Font.Normal
    }
}
