// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts

// A Caption whose parts in backticks are inline code: the monospaced design at the caption's own
// size. Markdown would draw them in the system's fixed font at that font's size, far larger.
Text {
    id: root

    // The text, with `code` in backticks.
    property string source

    Layout.fillWidth: true
    color: Theme.faint
    font.pixelSize: 10
    wrapMode: Text.Wrap
    textFormat: Text.RichText
    text: {
        const parts = source.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").split("`")
        let html = ""
        for (let i = 0; i < parts.length; ++i) {
            html += i % 2 === 0 ? parts[i]
                                : "<span style=\"font-family:'" + Theme.monoFamily + "'; font-size:" + font.pixelSize + "px\">"
                                  + parts[i] + "</span>"
        }
        return html
    }
    Accessible.role: Accessible.StaticText
    Accessible.name: source.replace(/`/g, "")
}
