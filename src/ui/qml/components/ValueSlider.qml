import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// A titled slider with the caller's display text. It shows `value` and reports the user's change
// with `moved(value)` snapped to `step`; the owner writes it back, e.g.
//   ValueSlider { value: model.cadence; onMoved: v => model.cadence = v }
ColumnLayout {
    id: root

    property string title
    property string display
    property real from: 0
    property real to: 1
    property real step: 0
    property real value: 0
    signal moved(real value)

    Layout.fillWidth: true
    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Text {
            objectName: "title"
            text: root.title
            color: Theme.dim
            font.pixelSize: 13
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            elide: Text.ElideRight
        }
        Text {
            objectName: "display"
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
        onMoved: {
            const v = value
            value = Qt.binding(() => root.value)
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
            border.width: slider.visualFocus ? 3 : 0
            border.color: Theme.accent
        }
    }
}
