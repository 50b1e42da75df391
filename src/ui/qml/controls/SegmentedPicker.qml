// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// A row of equal segments, one selected. `options` is a list of {value, title}; the picker shows
// `selection` and reports the user's choice with `selected(value)`. Assistive technology reads a
// group of radio buttons named `title`, or a tab list where each choice shows a page of its own
// (`switchesPage`).
Rectangle {
    id: root

    property string title  // the hidden label, for assistive technology
    property bool switchesPage: false
    property var options: []
    property var selection
    signal selected(var value)
    // The value whose segment takes the focus when the segments are made anew.
    property var refocusValue: undefined
    property int refocusReason: Qt.TabFocusReason

    Layout.fillWidth: true
    implicitHeight: 34
    implicitWidth: row.implicitWidth + 6
    radius: 10
    color: Theme.surface2
    Accessible.role: switchesPage ? Accessible.PageTabList : Accessible.Grouping
    Accessible.name: title

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 3
        spacing: 3
        Repeater {
            id: segments
            model: root.options
            // The options made anew (their titles in a new language): the chosen one keeps the
            // focus its segment had.
            onItemAdded: (index, item) => {
                if (root.refocusValue !== undefined && item.modelData.value === root.refocusValue) {
                    root.refocusValue = undefined
                    item.forceActiveFocus(root.refocusReason)
                }
            }
            delegate: root.switchesPage ? tabSegment : radioSegment
        }
    }

    // The choice may make the segment anew (its title in a new language): nothing of it is read
    // after it is reported.
    function choose(segment) {
        if (segment.isSelected)
            return
        const value = segment.modelData.value
        refocusValue = segment.activeFocus ? value : undefined
        refocusReason = segment.visualFocus ? Qt.TabFocusReason : Qt.MouseFocusReason
        selected(value)
        refocusValue = undefined
    }

    // A tab (PageTabButton) or a radio button (SelectableButton): Qt 6.4 gives a Control the
    // role of its type, whatever its QML says. Both look the same.
    // `button` goes while a segment is being destroyed; its parts read nothing then.
    component SegmentLabel: Text {
        required property Item button
        readonly property bool on: button ? button.checked : false
        Accessible.ignored: true
        text: button ? button.text : ""
        color: on ? Theme.accentInk : Theme.dim
        font.pixelSize: 12
        font.weight: on ? Font.DemiBold : Font.Medium
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    component SegmentBackground: Rectangle {
        required property Item button
        radius: 8
        color: button && button.checked ? Theme.accent : (button && button.hovered ? Qt.lighter(Theme.surface2, 1.2) : "transparent")
    }
    Component {
        id: tabSegment
        PageTabButton {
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
            onClicked: root.choose(segment)
            contentItem: SegmentLabel { button: segment }
            background: SegmentBackground { button: segment }
        }
    }
    Component {
        id: radioSegment
        SelectableButton {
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
            onClicked: root.choose(segment)
            contentItem: SegmentLabel { button: segment }
            background: SegmentBackground { button: segment }
        }
    }
}
