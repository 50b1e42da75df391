// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Layouts
import Paceloom.UI

// The preview's two plots: heart rate over the workout and pace per kilometre split. Both read
// series the model computes once per preview; the pointer shows the value under it.
ColumnLayout {
    id: root

    property QtObject model

    readonly property var heartRates: model ? model.heartRateSeries : []
    readonly property real stepSeconds: model ? model.heartRateStepSeconds : 10
    readonly property var paces: model ? model.splitPaces : []
    readonly property int lowestBpm: model ? model.preview.lowestHeartRate : 0
    readonly property int highestBpm: model ? model.preview.highestHeartRate : 0
    readonly property real totalMinutes: Math.max(0, heartRates.length - 1) * stepSeconds / 60
    readonly property real fastestPace: paces.length ? Math.min(...paces) : 0
    readonly property real slowestPace: paces.length ? Math.max(...paces) : 0

    Layout.fillWidth: true
    spacing: 12

    // What the plots show, in words, for assistive technology.
    readonly property string heartRateSummary: heartRates.length < 2 ? ""
        : qsTr("心率 %1–%2 bpm，平均 %3 bpm").arg(lowestBpm).arg(highestBpm).arg(model ? model.preview.averageHeartRate : 0)
    readonly property string paceSummary: {
        if (paces.length < 1 || !model)
            return ""
        return qsTr("最快 %1 第 %2 km，最慢 %3 第 %4 km").arg(Formatter.pace(fastestPace)).arg(model.fastestSplit + 1)
               .arg(Formatter.pace(slowestPace)).arg(model.slowestSplit + 1)
    }

    component AxisText: Text {
        Accessible.ignored: true
        color: Theme.faint
        font.pixelSize: 9
        font.family: Theme.monoFamily
    }

    component Tip: Rectangle {
        property alias text: tipText.text
        property point at
        property real areaWidth
        x: Math.max(0, Math.min(areaWidth - width, at.x - width / 2))
        y: Math.max(-height - 2, at.y - height - 8)
        implicitWidth: tipText.implicitWidth + 12
        implicitHeight: tipText.implicitHeight + 6
        radius: 6
        color: Theme.bg
        border.color: Theme.line
        Text {
            id: tipText
            objectName: "tipText"
            Accessible.ignored: true
            anchors.centerIn: parent
            color: Theme.ink
            font.pixelSize: 11
            font.family: Theme.monoFamily
        }
    }

    // Heart rate over time
    ColumnLayout {
        objectName: "heartRatePlot"
        visible: root.heartRates.length >= 2
        Layout.fillWidth: true
        spacing: 6
        Accessible.role: Accessible.Chart
        Accessible.name: root.heartRateSummary
        Accessible.description: qsTr("心率曲线")
        Text {
            Accessible.name: text
            text: qsTr("心率曲线")
            color: Theme.dim
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Item {
                implicitWidth: 26
                Layout.fillHeight: true
                AxisText { anchors.top: parent.top; anchors.right: parent.right; text: String(hrPlot.upper) }
                AxisText { anchors.verticalCenter: parent.verticalCenter; anchors.right: parent.right; text: "bpm" }
                AxisText { anchors.bottom: parent.bottom; anchors.right: parent.right; text: String(hrPlot.lower) }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 110
                radius: 10
                color: Theme.surface2
                PreviewPlot {
                    id: hrPlot
                    objectName: "heartRateSeries"
                    anchors.fill: parent
                    anchors.margins: 8
                    style: PreviewPlot.Line
                    values: root.heartRates
                    lower: Math.floor((root.lowestBpm - 5) / 10) * 10
                    upper: Math.ceil((root.highestBpm + 5) / 10) * 10
                    color: Theme.danger
                    // Over the teal tile a faint red cancels out to grey (14 % gave #333432): 30 %
                    // reads as a red tint.
                    fillColor: Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.3)
                    readonly property int pointed: hrMouse.containsMouse || hrMouse.pressed ? indexAt(hrMouse.mouseX) : -1
                    Rectangle {
                        visible: hrPlot.pointed >= 0
                        x: hrPlot.pointAt(hrPlot.pointed).x
                        width: 1
                        height: parent.height
                        color: Theme.line
                    }
                    Rectangle {
                        visible: hrPlot.pointed >= 0
                        readonly property point at: hrPlot.pointAt(hrPlot.pointed)
                        x: at.x - 3.5
                        y: at.y - 3.5
                        width: 7
                        height: 7
                        radius: 3.5
                        color: Theme.ink
                    }
                    Tip {
                        objectName: "heartRateTip"
                        visible: hrPlot.pointed >= 0
                        areaWidth: hrPlot.width
                        at: hrPlot.pointAt(hrPlot.pointed)
                        text: hrPlot.pointed < 0 ? ""
                              : Formatter.fixed(hrPlot.pointed * root.stepSeconds / 60, 1) + " min · "
                                + root.heartRates[hrPlot.pointed] + " bpm"
                    }
                    MouseArea {
                        id: hrMouse
                        objectName: "heartRateMouse"
                        anchors.fill: parent
                        hoverEnabled: true
                    }
                }
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.leftMargin: 32 + 8
            Layout.rightMargin: 8
            implicitHeight: 12
            AxisText { anchors.left: parent.left; text: "0" }
            AxisText { anchors.horizontalCenter: parent.horizontalCenter; text: Formatter.fixed(root.totalMinutes / 2, 0) }
            AxisText { anchors.right: parent.right; text: Formatter.fixed(root.totalMinutes, 0) + " min" }
        }
    }

    // Pace per split
    ColumnLayout {
        objectName: "pacePlot"
        visible: root.paces.length >= 1
        Layout.fillWidth: true
        spacing: 6
        Accessible.role: Accessible.Chart
        Accessible.name: root.paceSummary
        Accessible.description: qsTr("每公里配速")
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Text {
                Accessible.name: text
                text: qsTr("每公里配速")
                color: Theme.dim
                font.pixelSize: 11
                font.weight: Font.DemiBold
                Layout.fillWidth: true
            }
            Row {
                spacing: 4
                Rectangle { width: 8; height: 8; radius: 2; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
                AxisText { text: qsTr("最快 %1").arg(Formatter.pace(root.fastestPace)) }
            }
            Row {
                spacing: 4
                Rectangle { width: 8; height: 8; radius: 2; color: Theme.warn; anchors.verticalCenter: parent.verticalCenter }
                AxisText { text: qsTr("最慢 %1").arg(Formatter.pace(root.slowestPace)) }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Item {
                implicitWidth: 26
                Layout.fillHeight: true
                AxisText { anchors.top: parent.top; anchors.right: parent.right; text: Formatter.pace(paceBars.upper) }
                AxisText { anchors.bottom: parent.bottom; anchors.right: parent.right; text: Formatter.pace(paceBars.lower) }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 96
                radius: 10
                color: Theme.surface2
                PreviewPlot {
                    id: paceBars
                    objectName: "paceBars"
                    anchors.fill: parent
                    anchors.margins: 8
                    style: PreviewPlot.Bars
                    values: root.paces
                    // A slower split stands taller; the range keeps the differences visible.
                    readonly property real spread: Math.max(10, root.slowestPace - root.fastestPace)
                    lower: Math.max(0, Math.floor((root.fastestPace - spread) / 10) * 10)
                    upper: Math.ceil((root.slowestPace + spread * 0.15) / 10) * 10
                    color: Theme.accentDim
                    fastestIndex: root.model ? root.model.fastestSplit : -1
                    slowestIndex: root.model ? root.model.slowestSplit : -1
                    fastestColor: Theme.accent
                    slowestColor: Theme.warn
                    highlightIndex: pointed
                    readonly property int pointed: paceMouse.containsMouse || paceMouse.pressed ? indexAt(paceMouse.mouseX) : -1
                    Tip {
                        objectName: "paceTip"
                        visible: paceBars.pointed >= 0
                        areaWidth: paceBars.width
                        at: paceBars.pointAt(paceBars.pointed)
                        text: paceBars.pointed < 0 ? ""
                              : qsTr("第 %1 km · %2").arg(paceBars.pointed + 1).arg(Formatter.pace(root.paces[paceBars.pointed]))
                    }
                    MouseArea {
                        id: paceMouse
                        objectName: "paceMouse"
                        anchors.fill: parent
                        hoverEnabled: true
                    }
                }
            }
        }
    }
}
