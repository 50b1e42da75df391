// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The units the screens show distances and speeds in.
Card {
    id: card
    objectName: "unitsCard"
    SectionLabel { text: qsTr("单位") }
    SegmentedPicker {
        objectName: "unitsPicker"
        title: qsTr("单位")
        options: Formatter.unitsOptions
        selection: AppSettings.units
        onSelected: value => AppSettings.units = value
    }
    Text {
        Layout.fillWidth: true
        text: qsTr("只影响界面显示；写进健康的量统一是米 / 千卡 / 次。")
        Accessible.name: text
        color: Theme.faint
        font.pixelSize: 10
        wrapMode: Text.Wrap
    }
}
