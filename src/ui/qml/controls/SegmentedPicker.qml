// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// A row of equal segments, one selected. `options` is a list of {value, title}; the picker shows
// `selection` and reports the user's choice with `selected(value)`.
Rectangle {
    id: root

    property string title  // the hidden label, for assistive technology
    property var options: []
    property var selection
    signal selected(var value)

    Layout.fillWidth: true
    implicitHeight: 34
    implicitWidth: row.implicitWidth + 6
    radius: 10
    color: Theme.surface2
    Accessible.role: Accessible.PageTabList
    Accessible.name: title

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 3
        spacing: 3
        Repeater {
            model: root.options
            delegate: PageTabButton {
                id: segment
                required property var modelData
                required property int index
                readonly property bool isSelected: modelData.value === root.selection
                objectName: "segment_" + modelData.value
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredWidth: 1
                text: modelData.title
                selected: isSelected
                ringRadius: 8
                onClicked: if (!isSelected) root.selected(modelData.value)
                contentItem: Text {
                    Accessible.ignored: true
                    text: segment.text
                    color: segment.isSelected ? Theme.accentInk : Theme.dim
                    font.pixelSize: 12
                    font.weight: segment.isSelected ? Font.DemiBold : Font.Medium
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                background: Rectangle {
                    radius: 8
                    color: segment.isSelected ? Theme.accent : (segment.hovered ? Qt.lighter(Theme.surface2, 1.2) : "transparent")
                }
            }
        }
    }
}
