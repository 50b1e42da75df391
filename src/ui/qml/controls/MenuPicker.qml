// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Paceloom.UI

// A pop-up menu of choices. `options` is a list of {value, title}; it shows `selection` (or
// `placeholder` when nothing matches) and reports the user's choice with `selected(value)`.
// Assistive technology opens it with Press and picks an option with that option's Press.
PickerBox {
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
    showsChoice: selectedIndex >= 0
    displayText: selectedIndex >= 0 ? options[selectedIndex].title : placeholder
    Accessible.name: title
    onActivated: index => {
        const v = options[index].value
        currentIndex = Qt.binding(() => control.selectedIndex)
        if (v !== selection)
            control.selected(v)
    }
}
