// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Paceloom.UI

// A result (a status) or a refusal (`alert`) shown as a line of text, hidden while empty. A screen
// reader says it each time it appears or changes, through the events ScreenReader sends, since
// Qt 6.4 cannot announce a text.
Text {
    id: line

    property bool alert: false

    function say() {
        if (text !== "")
            ScreenReader.announce(line)
    }

    visible: text !== ""
    Layout.fillWidth: true
    wrapMode: Text.Wrap
    Accessible.role: alert ? Accessible.AlertMessage : Accessible.StatusBar
    Accessible.name: text
    Accessible.ignored: text === ""
    onTextChanged: Qt.callLater(say)
}
