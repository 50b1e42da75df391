// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// A drop-down box in the app's look, for any ComboBox model: the pop-up lists `textAt(i)` with a
// check at the current entry. MenuPicker builds its value-keyed menus on it; Qt's own file dialog
// uses it bare for its type filter.
ComboBox {
    id: control

    // Whether the box shows a choice; without one its text is a muted placeholder.
    property bool showsChoice: currentIndex >= 0

    implicitHeight: 36
    focusPolicy: Qt.StrongFocus
    Accessible.description: displayText
    Accessible.onPressAction: popup.visible ? popup.close() : popup.open()

    contentItem: Text {
        Accessible.ignored: true
        leftPadding: 12
        rightPadding: 8
        text: control.displayText
        color: control.showsChoice ? Theme.ink : Theme.faint
        font.pixelSize: 13
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    indicator: SymbolIcon {
        x: control.width - width - 10
        y: (control.height - height) / 2
        name: "chevron.down"
        size: 18
        color: Theme.dim
    }
    background: Rectangle {
        radius: 10
        color: Theme.surface2
        FocusRing { shown: control.visualFocus; cornerRadius: parent.radius }
    }
    delegate: ItemDelegate {
        id: item
        required property int index
        readonly property string title: control.textAt(index)
        width: ListView.view ? ListView.view.width : implicitWidth
        highlighted: control.highlightedIndex === index
        text: title
        Accessible.role: Accessible.MenuItem
        Accessible.name: title
        Accessible.checkable: true
        Accessible.checked: index === control.currentIndex
        Accessible.onPressAction: {
            control.popup.close()
            control.activated(index)
        }
        contentItem: RowLayout {
            spacing: 8
            Text {
                Accessible.ignored: true
                Layout.fillWidth: true
                text: item.title
                color: Theme.ink
                font.pixelSize: 13
                elide: Text.ElideRight
            }
            SymbolIcon {
                name: "checkmark"
                size: 16
                color: Theme.accent
                opacity: item.index === control.currentIndex ? 1 : 0
            }
        }
        background: Rectangle {
            color: item.highlighted ? Qt.lighter(Theme.surface2, 1.3) : "transparent"
            radius: 6
        }
    }
    popup: Popup {
        y: control.height + 4
        width: control.width
        implicitHeight: Math.min(contentItem.implicitHeight + 8, 320)
        padding: 4
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            ScrollIndicator.vertical: ScrollIndicator {}
        }
        background: Rectangle {
            color: Theme.surface
            radius: 10
            border.color: Theme.line
        }
    }
}
