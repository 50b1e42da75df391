// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The terms, to read again.
Card {
    id: card

    signal termsRequested()

    objectName: "termsCard"
    SectionLabel { text: qsTr("使用须知与免责声明") }
    Text {
        Layout.fillWidth: true
        text: qsTr("生成的是算法数据，不是真实运动；成绩申报、赛事、考核、保险、医疗等场景一律禁止使用。")
        Accessible.name: text
        color: Theme.dim
        font.pixelSize: 11
        wrapMode: Text.Wrap
    }
    GhostButton {
        objectName: "showTermsButton"
        title: qsTr("查看完整须知")
        systemImage: "doc.text"
        tint: Theme.ink
        onClicked: card.termsRequested()
    }
}
