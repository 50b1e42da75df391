// SPDX-License-Identifier: GPL-3.0-or-later
pragma Singleton
import QtQuick

// The one palette and the two corner radii every screen uses.
QtObject {
    readonly property color bg: Qt.rgba(0.016, 0.055, 0.055, 1)
    readonly property color surface: Qt.rgba(0.055, 0.118, 0.114, 1)
    readonly property color surface2: Qt.rgba(0.082, 0.165, 0.157, 1)
    readonly property color line: Qt.rgba(1, 1, 1, 0.08)
    readonly property color ink: Qt.rgba(0.906, 0.945, 0.929, 1)
    readonly property color dim: Qt.rgba(0.545, 0.647, 0.627, 1)
    readonly property color faint: Qt.rgba(0.353, 0.451, 0.435, 1)
    readonly property color accent: Qt.rgba(0.145, 0.827, 0.741, 1)
    readonly property color accentDim: Qt.rgba(0.09, 0.518, 0.463, 1)
    readonly property color accentInk: Qt.rgba(0.012, 0.125, 0.114, 1)
    readonly property color ok: Qt.rgba(0.243, 0.812, 0.557, 1)
    readonly property color warn: Qt.rgba(0.961, 0.702, 0.267, 1)
    readonly property color danger: Qt.rgba(0.937, 0.451, 0.451, 1)

    readonly property real radius: 16
    readonly property real pill: 99

    // Desktop stand-ins for the system, monospaced and rounded designs.
    readonly property string fontFamily: "Noto Sans CJK SC"
    readonly property string monoFamily: "Noto Sans Mono CJK SC"
    readonly property string roundedFamily: fontFamily
    readonly property string iconFamily: "Material Icons"

    // The screens' column in a wider window.
    readonly property real columnMaxWidth: 640
}
