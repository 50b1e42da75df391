import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// An integer stepper: the caller's label on the left (children), a −/+ pair on the right.
// It shows `value` and reports the user's change with `moved(value)`; the owner writes it back.
// Up/Down keys step too.
RowLayout {
    id: root

    default property alias label: labelArea.data
    property string title  // for assistive technology; the visible label is the children
    property int value: 0
    property int from: 0
    property int to: 100
    property int step: 1
    signal moved(int value)

    Layout.fillWidth: true
    spacing: 12

    Item {
        id: labelArea
        Layout.fillWidth: true
        implicitHeight: childrenRect.height
        implicitWidth: childrenRect.width
    }

    SpinBox {
        id: spin
        objectName: "spinBox"
        from: root.from
        to: root.to
        stepSize: root.step
        value: root.value
        editable: false
        focusPolicy: Qt.StrongFocus
        Accessible.name: root.title
        padding: 0
        leftPadding: 0
        rightPadding: 0
        implicitWidth: 96
        implicitHeight: 32
        onValueModified: {
            const v = value
            value = Qt.binding(() => root.value)
            root.moved(v)
        }

        contentItem: Item {
            implicitWidth: 0
            Rectangle {
                anchors.centerIn: parent
                width: 1
                height: 16
                color: Theme.line
            }
        }
        background: Rectangle {
            radius: height / 2
            color: Theme.surface2
            border.width: spin.visualFocus ? 2 : 0
            border.color: Theme.accent
        }
        down.indicator: Item {
            objectName: "minus"
            x: 0
            width: spin.width / 2
            height: spin.height
            SymbolIcon {
                anchors.centerIn: parent
                name: "minus"
                size: 18
                color: spin.value > spin.from ? (spin.down.pressed ? Theme.accent : Theme.ink) : Theme.faint
            }
        }
        up.indicator: Item {
            objectName: "plus"
            x: spin.width / 2
            width: spin.width / 2
            height: spin.height
            SymbolIcon {
                anchors.centerIn: parent
                name: "plus"
                size: 18
                color: spin.value < spin.to ? (spin.up.pressed ? Theme.accent : Theme.ink) : Theme.faint
            }
        }
    }
}
