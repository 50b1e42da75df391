// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The screen's main action: a full-width accent capsule. `clicked` is its action; a button that
// is not enabled shows muted colours and ignores taps. A busy one looks and reads the same but
// keeps the keyboard focus.
PlainButton {
    id: control

    property string title
    property string systemImage: ""
    property bool isEnabled: true
    property bool busy: false
    readonly property bool looksEnabled: isEnabled && !busy

    text: title
    enabled: isEnabled
    shownDisabled: busy
    Layout.fillWidth: true
    implicitWidth: label.implicitWidth + 32
    implicitHeight: label.implicitHeight + 26
    padding: 0
    ringRadius: height / 2

    readonly property color foreground: looksEnabled ? Theme.accentInk : Theme.faint

    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        Row {
            id: label
            anchors.centerIn: parent
            spacing: 8
            SymbolIcon {
                objectName: "icon"
                name: control.systemImage
                size: 14
                color: control.foreground
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "title"
                Accessible.ignored: true
                text: control.title
                color: control.foreground
                font.pixelSize: 15
                font.weight: Font.DemiBold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    background: Rectangle {
        objectName: "background"
        radius: height / 2
        color: control.looksEnabled ? (control.down ? Qt.darker(Theme.accent, 1.12) : Theme.accent) : Theme.surface2
    }
}
