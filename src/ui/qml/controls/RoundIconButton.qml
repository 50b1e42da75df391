// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Paceloom.UI

// A round button showing only a symbol; `label` is its name for assistive technology and its tooltip.
PlainButton {
    id: control

    property string symbol
    property string label
    property color tint: Theme.dim

    text: label
    padding: 0
    ringRadius: width / 2
    implicitWidth: 32
    implicitHeight: 32
    opacity: enabled ? 1 : 0.4
    ToolTip.visible: hovered && label !== ""
    ToolTip.delay: 600
    ToolTip.text: label

    contentItem: Item {
        SymbolIcon {
            anchors.centerIn: parent
            name: control.symbol
            size: 18
            color: control.tint
        }
    }
    background: Rectangle {
        radius: width / 2
        color: control.down ? Qt.lighter(Theme.surface2, 1.25) : (control.hovered ? Qt.lighter(Theme.surface2, 1.1) : Theme.surface2)
    }
}
