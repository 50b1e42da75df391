// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// A titled slider with the caller's display text. It shows `value` and reports the user's change
// with `moved(value)` snapped to `step`; the owner writes it back, e.g.
//   ValueSlider { value: model.cadence; onMoved: v => model.cadence = v }
// Assistive technology reads the title as its name and the display text as its description; its
// Increase and Decrease actions move one step and a value it sets is snapped and reported alike.
ColumnLayout {
    id: root

    property string title
    property string display
    property real from: 0
    property real to: 1
    property real step: 0
    property real value: 0
    signal moved(real value)

    // `v` on the slider's grid of steps, inside its range.
    function snapped(v) {
        const n = step > 0 ? from + Math.round((v - from) / step) * step : v
        return Math.min(to, Math.max(from, Number(n.toFixed(6))))
    }
    function stepBy(count) {
        const v = snapped(value + count * (step > 0 ? step : (to - from) / 100))
        if (v !== value)
            moved(v)
    }

    Layout.fillWidth: true
    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Text {
            objectName: "title"
            Accessible.ignored: true
            text: root.title
            color: Theme.dim
            font.pixelSize: 13
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            elide: Text.ElideRight
        }
        Text {
            objectName: "display"
            Accessible.ignored: true
            text: root.display
            color: Theme.accent
            font.pixelSize: 14
            font.weight: Font.DemiBold
            font.family: Theme.monoFamily
            Layout.leftMargin: 8 - parent.spacing
        }
    }

    Slider {
        id: slider
        objectName: "slider"
        Layout.fillWidth: true
        from: root.from
        to: root.to
        stepSize: root.step
        snapMode: Slider.SnapAlways
        value: root.value
        padding: 0
        focusPolicy: Qt.StrongFocus
        Accessible.name: root.title
        Accessible.description: root.display
        Accessible.onIncreaseAction: root.stepBy(1)
        Accessible.onDecreaseAction: root.stepBy(-1)
        onMoved: {
            const v = value
            value = Qt.binding(() => root.value)
            root.moved(v)
        }
        // A value set from outside a drag or a key (assistive technology sets `value` itself) is
        // reported like a move; a value only clamped to a changed range is not.
        onValueChanged: Qt.callLater(adoptSetValue)
        function adoptSetValue() {
            if (value === root.value || root.value < from || root.value > to)
                return
            const v = root.snapped(value)
            value = Qt.binding(() => root.value)
            if (v !== root.value)
                root.moved(v)
        }

        background: Rectangle {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: 4
            radius: 2
            color: Theme.surface2
            Rectangle {
                width: slider.visualPosition * parent.width
                height: parent.height
                radius: 2
                color: Theme.accent
            }
        }
        handle: Rectangle {
            x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            implicitWidth: 22
            implicitHeight: 22
            radius: 11
            color: slider.pressed ? Qt.lighter(Theme.ink, 1.05) : Theme.ink
            FocusRing { shown: slider.visualFocus; cornerRadius: parent.radius }
        }
    }
}
