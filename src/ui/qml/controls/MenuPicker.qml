import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// A pop-up menu of choices. `options` is a list of {value, title}; it shows `selection` (or
// `placeholder` when nothing matches) and reports the user's choice with `selected(value)`.
// Assistive technology opens it with Press and picks an option with that option's Press.
ComboBox {
    id: control

    property string title
    property var options: []
    property var selection
    property string placeholder: ""
    signal selected(var value)

    readonly property int selectedIndex: {
        for (let i = 0; i < options.length; ++i)
            if (options[i].value === selection)
                return i
        return -1
    }

    Layout.fillWidth: true
    model: options
    textRole: "title"
    valueRole: "value"
    currentIndex: selectedIndex
    displayText: selectedIndex >= 0 ? options[selectedIndex].title : placeholder
    implicitHeight: 36
    focusPolicy: Qt.StrongFocus
    Accessible.name: title
    Accessible.description: displayText
    Accessible.onPressAction: popup.visible ? popup.close() : popup.open()
    onActivated: index => {
        const v = options[index].value
        currentIndex = Qt.binding(() => control.selectedIndex)
        if (v !== selection)
            control.selected(v)
    }

    contentItem: Text {
        Accessible.ignored: true
        leftPadding: 12
        rightPadding: 8
        text: control.displayText
        color: control.selectedIndex >= 0 ? Theme.ink : Theme.faint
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
        required property var modelData
        required property int index
        width: ListView.view ? ListView.view.width : implicitWidth
        highlighted: control.highlightedIndex === index
        text: modelData.title
        Accessible.role: Accessible.MenuItem
        Accessible.name: modelData.title
        Accessible.checkable: true
        Accessible.checked: index === control.selectedIndex
        Accessible.onPressAction: {
            control.popup.close()
            control.activated(index)
        }
        contentItem: RowLayout {
            spacing: 8
            Text {
                Accessible.ignored: true
                Layout.fillWidth: true
                text: item.modelData.title
                color: Theme.ink
                font.pixelSize: 13
                elide: Text.ElideRight
            }
            SymbolIcon {
                name: "checkmark"
                size: 16
                color: Theme.accent
                opacity: item.index === control.selectedIndex ? 1 : 0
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
