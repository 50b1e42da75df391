// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Paceloom.UI

// The heart-rate profile's three sliders (resting, maximum, fastest 1 km pace), as the Generate,
// Batch and Settings screens edit it. A value is shown and reported as the whole number the
// profile uses: rounded half away from zero, as HrProfile and the stored settings round it, so a
// slider never shows 72 for a profile that runs on 73. The owner writes it back, e.g.
//   HeartRateSliders { restBpm: model.restBpm; onRestMoved: v => model.restBpm = v }
ColumnLayout {
    id: root

    property real restBpm
    property real maxBpm
    property real paceMaxSeconds
    signal restMoved(int value)
    signal maxMoved(int value)
    signal paceMaxMoved(int value)

    Layout.fillWidth: true
    // The card's own spacing between its rows.
    spacing: 12

    ValueSlider {
        objectName: "restSlider"
        title: qsTr("静息心率（bpm）")
        from: 35; to: 110; step: 1
        value: root.restBpm
        display: Formatter.roundedHalfAway(root.restBpm) + " bpm"
        onMoved: v => root.restMoved(Formatter.roundedHalfAway(v))
    }
    ValueSlider {
        objectName: "maxSlider"
        title: qsTr("最高心率（bpm）")
        from: 120; to: 230; step: 1
        value: root.maxBpm
        display: Formatter.roundedHalfAway(root.maxBpm) + " bpm"
        onMoved: v => root.maxMoved(Formatter.roundedHalfAway(v))
    }
    ValueSlider {
        objectName: "paceMaxSlider"
        title: qsTr("最快 1 公里配速")
        from: 150; to: 600; step: 5
        value: root.paceMaxSeconds
        display: Formatter.clock(Formatter.roundedHalfAway(root.paceMaxSeconds)) + " /km"
        onMoved: v => root.paceMaxMoved(Formatter.roundedHalfAway(v))
    }
}
