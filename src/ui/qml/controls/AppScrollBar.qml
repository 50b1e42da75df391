// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Paceloom.UI

// The screens' vertical scroll bar: a 6-point capsule in Theme.dim, which stands out from both
// backgrounds (Theme.surface2 would not), shown whenever there is more to scroll to. It dims
// while idle and brightens while scrolling or under the pointer.
ScrollBar {
    id: bar

    policy: size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    width: 10
    padding: 2
    minimumSize: 0.08
    Accessible.role: Accessible.ScrollBar
    Accessible.name: qsTr("滚动条")
    Accessible.onIncreaseAction: bar.increase()
    Accessible.onDecreaseAction: bar.decrease()

    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 40
        radius: width / 2
        color: bar.pressed ? Theme.ink : Theme.dim
        opacity: bar.active || bar.hovered || bar.pressed ? 0.9 : 0.45
        Behavior on opacity { NumberAnimation { duration: 300 } }
    }
    background: Item {}
}
