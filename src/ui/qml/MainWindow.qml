// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import Paceloom.UI

// The app's one window: dark, the root view filling it.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: "Paceloom"
    color: Theme.bg
    minimumWidth: 360
    minimumHeight: 600

    // Dark defaults for the controls that take their colours from the palette.
    palette.window: Theme.bg
    palette.windowText: Theme.ink
    palette.base: Theme.surface2
    palette.text: Theme.ink
    palette.button: Theme.surface2
    palette.buttonText: Theme.ink
    palette.highlight: Theme.accent
    palette.highlightedText: Theme.accentInk
    palette.placeholderText: Theme.faint
    palette.mid: Theme.surface
    palette.dark: Theme.bg
    palette.light: Theme.surface2
    palette.toolTipBase: Theme.surface2
    palette.toolTipText: Theme.ink

    // Route files from the command line or a later launch (see SingleInstance).
    function openFiles(urls) {
        return rootView.openFiles(urls)
    }

    RootView {
        id: rootView
        anchors.fill: parent
    }
}
