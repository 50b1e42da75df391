// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// How often each activity kind is drawn.
Card {
    id: card

    required property BatchModel model
    readonly property var kinds: Formatter.activityKinds

    function weightOf(kind) {
        const w = card.model.weights[kind]
        return w === undefined ? 0 : w
    }
    function setWeight(kind, value) {
        const map = card.model.weights
        map[kind] = value
        card.model.weights = map
    }

    objectName: "weightsCard"
    SectionLabel { text: qsTr("活动类型权重") }
    Repeater {
        model: card.kinds
        delegate: ValueSlider {
            required property var modelData
            objectName: "weight_" + modelData.value
            title: modelData.title
            from: 0; to: 1; step: 0.05
            value: card.weightOf(modelData.value)
            display: Formatter.fixed(card.weightOf(modelData.value), 2)
            onMoved: v => card.setWeight(modelData.value, v)
        }
    }
    Text {
        Layout.fillWidth: true
        text: qsTr("权重会归一化；全 0 时按等权处理。")
        Accessible.name: text
        color: Theme.faint
        font.pixelSize: 10
        wrapMode: Text.Wrap
    }
}
