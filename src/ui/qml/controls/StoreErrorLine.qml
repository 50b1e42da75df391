// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Paceloom.UI

// A store's failed write, shown on the card where the user acted: a warning mark and `what` +
// the store's reason in the danger colour; hidden while `error` is empty (it empties by itself
// once a later write succeeds).
RowLayout {
    id: line

    property string what
    property string error
    // What happens to the change meanwhile, on a second line.
    property string hint: ""
    // An English "…could not be saved:" takes a space before the reason; "…没能保存：" none.
    readonly property string text: error === "" ? "" : what + (what.endsWith(":") ? " " : "") + error

    Layout.fillWidth: true
    visible: error !== ""
    spacing: 6
    // One alert, the reason and what happens meanwhile; nothing at all while there is no error.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text === "" ? "" : hint !== "" ? qsTr("%1。%2").arg(text).arg(hint) : text
    Accessible.ignored: text === ""

    SymbolIcon {
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 1
        name: "exclamationmark.triangle"
        size: 13
        color: Theme.danger
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Text {
            objectName: "errorText"
            Layout.fillWidth: true
            text: line.text
            color: Theme.danger
            font.pixelSize: 11
            wrapMode: Text.Wrap
            Accessible.ignored: true
        }
        Text {
            objectName: "errorHint"
            Accessible.ignored: true
            Layout.fillWidth: true
            visible: line.hint !== ""
            text: line.hint
            color: Theme.dim
            font.pixelSize: 10
            wrapMode: Text.Wrap
        }
    }
}
