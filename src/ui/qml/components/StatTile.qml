// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Paceloom.UI

// One figure with its label and unit, on an inner tile; read by assistive technology as one text,
// "label value unit" (e.g. "距离 6.00 km").
Rectangle {
    id: root

    property string label
    property string value
    property string unit: ""

    Layout.fillWidth: true
    // Tiles side by side share the row equally, not by the width of their figures.
    Layout.preferredWidth: 1
    Layout.minimumWidth: 10
    implicitWidth: column.implicitWidth + 20
    implicitHeight: column.implicitHeight + 20
    color: Theme.surface2
    radius: 12
    Accessible.role: Accessible.StaticText
    Accessible.name: label + " " + value + (unit !== "" ? " " + unit : "")

    ColumnLayout {
        id: column
        x: 10
        y: 10
        width: root.width - 20
        spacing: 3
        Text {
            objectName: "label"
            Accessible.ignored: true
            text: root.label
            color: Theme.faint
            font.pixelSize: 11
            Layout.fillWidth: true
            elide: Text.ElideRight
        }
        RowLayout {
            spacing: 3
            Text {
                objectName: "value"
                Accessible.ignored: true
                text: root.value
                color: Theme.ink
                font.pixelSize: 18
                font.weight: Font.DemiBold
                font.family: Theme.roundedFamily
                Layout.alignment: Qt.AlignBaseline
            }
            Text {
                objectName: "unit"
                Accessible.ignored: true
                visible: root.unit !== ""
                text: root.unit
                color: Theme.dim
                font.pixelSize: 11
                Layout.alignment: Qt.AlignBaseline
            }
        }
    }
}
