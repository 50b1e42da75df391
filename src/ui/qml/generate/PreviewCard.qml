// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The preview of the current plan: tiles, kilometre splits, the model rows and the two plots.
Card {
    id: card

    required property GenerateModel model
    property bool imperial: false
    readonly property string units: imperial ? "imperial" : "metric"
    readonly property string distanceUnit: Formatter.distanceSuffix(units)

    objectName: "previewCard"
    RowLayout {
        Layout.fillWidth: true
        SectionLabel { text: qsTr("预览"); Layout.fillWidth: true }
        PlainButton {
            id: regenerate
            objectName: "regenerate"
            text: qsTr("重新生成")
            ringRadius: 4
            Accessible.description: "Ctrl+R"
            onClicked: card.model.refreshPreview()
            Shortcut {
                sequence: "Ctrl+R"
                onActivated: regenerate.activate()
            }
            contentItem: Text {
                Accessible.ignored: true
                text: regenerate.text
                color: regenerate.hovered ? Qt.lighter(Theme.accent, 1.15) : Theme.accent
                font.pixelSize: 11
                font.weight: Font.Medium
            }
            background: Item {}
        }
    }
    Text {
        objectName: "previewEmpty"
        visible: !card.model.hasPreview
        Layout.fillWidth: true
        Accessible.role: card.model.previewError !== "" ? Accessible.AlertMessage : Accessible.StaticText
        Accessible.name: text
        text: card.model.previewError !== "" ? card.model.previewError : qsTr("还没有预览，点「重新生成」看一条。")
        color: card.model.previewError !== "" ? Theme.danger : Theme.faint
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
    ColumnLayout {
        objectName: "previewBody"
        visible: card.model.hasPreview
        Layout.fillWidth: true
        spacing: 12
        readonly property var r: card.model.preview

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 10
            rowSpacing: 10
            StatTile {
                objectName: "tileDistance"
                Layout.preferredWidth: 1; Layout.minimumWidth: 10
                label: qsTr("距离")
                value: Formatter.distance(card.model.preview.distanceMeters, card.units)
                unit: card.distanceUnit
            }
            StatTile {
                objectName: "tileDuration"
                Layout.preferredWidth: 1; Layout.minimumWidth: 10
                label: qsTr("时长")
                value: Formatter.duration(card.model.preview.durationSeconds)
                unit: "h:m:s"
            }
            StatTile {
                objectName: "tileAverage"
                Layout.preferredWidth: 1; Layout.minimumWidth: 10
                label: card.model.preview.showsPace ? qsTr("平均配速") : qsTr("平均时速")
                value: card.model.preview.showsPace ? Formatter.pace(card.model.preview.averagePaceSecondsPerKm)
                                                  : Formatter.speed(card.model.preview.speedKmh, "metric")
                unit: card.model.preview.showsPace ? "/km" : "km/h"
            }
            StatTile {
                objectName: "tileEnergy"
                Layout.preferredWidth: 1; Layout.minimumWidth: 10
                label: qsTr("卡路里")
                value: Formatter.fixed(card.model.preview.activeEnergyKcal, 0)
                unit: "kcal"
            }
            StatTile {
                objectName: "tileHeartRate"
                Layout.preferredWidth: 1; Layout.minimumWidth: 10
                label: qsTr("平均心率")
                value: String(card.model.preview.averageHeartRate)
                unit: "bpm"
            }
            StatTile {
                objectName: "tileSteps"
                Layout.preferredWidth: 1; Layout.minimumWidth: 10
                label: qsTr("步数")
                value: card.model.preview.countsSteps ? String(card.model.preview.steps) : "—"
                unit: card.model.preview.countsSteps ? qsTr("步") : ""
            }
        }

        ColumnLayout {
            objectName: "splitList"
            visible: card.model.splits.length > 0
            Layout.fillWidth: true
            spacing: 6
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.line }
            Text {
                Accessible.role: Accessible.Heading
                Accessible.name: text
                text: qsTr("每公里分段")
                color: Theme.dim
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
            Repeater {
                model: card.model.splits.slice(0, 6)
                delegate: RowLayout {
                    required property var modelData
                    objectName: "splitRow"
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: splitLabel.text + " " + splitPace.text
                    Text {
                        id: splitLabel
                        Accessible.ignored: true
                        text: qsTr("第 %1 km").arg(modelData.index)
                        color: Theme.faint
                        font.pixelSize: 12
                        Layout.fillWidth: true
                    }
                    Text {
                        id: splitPace
                        Accessible.ignored: true
                        text: Formatter.pace(modelData.paceSecondsPerKm)
                        color: Theme.ink
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        font.family: Theme.monoFamily
                    }
                }
            }
            Text {
                objectName: "splitMore"
                visible: card.model.splits.length > 6
                text: qsTr("还有 %1 段").arg(card.model.splits.length - 6)
                Accessible.name: text
                color: Theme.faint
                font.pixelSize: 10
            }
        }

        KVRow {
            objectName: "rowRoute"
            key: qsTr("轨迹点")
            value: card.model.preview.hasRoute
                   ? qsTr("%1 点 · 心率 %2 个采样").arg(card.model.preview.routePointCount).arg(card.model.preview.heartRateCount)
                   : qsTr("无（不写路线）")
        }
        KVRow { objectName: "rowModel"; key: qsTr("心率模型"); value: card.model.hrSummary }
        KVRow { objectName: "rowSteady"; key: qsTr("该配速稳态心率"); value: card.model.steadyBpm + " bpm" }
        KVRow {
            objectName: "rowHeartRange"
            visible: card.model.preview.heartRateCount > 0
            key: qsTr("心率区间")
            value: card.model.preview.lowestHeartRate + " – " + card.model.preview.highestHeartRate + " bpm"
        }

        PreviewPlots {
            objectName: "previewPlots"
            model: card.model
        }
    }
}
