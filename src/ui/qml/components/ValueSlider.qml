// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// A titled slider with the caller's display text. It shows `value` and reports the user's change
// with `moved(value)` snapped to `step`; the owner writes it back, e.g.
//   ValueSlider { value: model.cadence; onMoved: v => model.cadence = v }
// Assistive technology reads the title as its name, the display text as its description and the
// range and value as numbers; its Increase and Decrease actions move one step and a value it
// sets is snapped and reported alike. Arrows move one step, PageUp/PageDown a tenth of the range,
// Home/End to its ends.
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
    // Steps in a tenth of the range, at least one.
    readonly property int pageSteps: step > 0 ? Math.max(1, Math.round((to - from) / step / 10)) : 10
    function moveTo(v) {
        const n = snapped(v)
        if (n !== value)
            moved(n)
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
        // Qt 6.4 reads a Quick item's range from these names, not from `from` and `to`.
        readonly property real minimumValue: from
        readonly property real maximumValue: to
        Keys.onPressed: event => {
            if (event.key === Qt.Key_PageUp)
                root.stepBy(root.pageSteps)
            else if (event.key === Qt.Key_PageDown)
                root.stepBy(-root.pageSteps)
            else if (event.key === Qt.Key_Home)
                root.moveTo(root.from)
            else if (event.key === Qt.Key_End)
                root.moveTo(root.to)
            else
                return
            event.accepted = true
        }
        onMoved: {
            const v = value
            value = Qt.binding(() => root.value)
            root.moved(v)
        }
        // A value set from outside a drag or a key (assistive technology sets `value` itself) is
        // reported like a move; a value only clamped to a changed range is not.
        onValueChanged: {
            ScreenReader.valueChanged(slider, value)
            Qt.callLater(adoptSetValue)
        }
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
