// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The days of the run, workouts per day and the hours they start in.
Card {
    id: card

    required property BatchModel model

    objectName: "rangeCard"
    SectionLabel { text: qsTr("日期范围 · 每天条数 · 时间窗") }

    RowLayout {
        Layout.fillWidth: true
        Text { text: qsTr("起始日"); color: Theme.dim; font.pixelSize: 13; Layout.fillWidth: true; Accessible.ignored: true }
        DateField {
            objectName: "startDay"
            title: qsTr("起始日")
            date: card.model.startDay
            onPicked: value => card.model.startDay = value
        }
    }
    RowLayout {
        Layout.fillWidth: true
        Text { text: qsTr("结束日"); color: Theme.dim; font.pixelSize: 13; Layout.fillWidth: true; Accessible.ignored: true }
        DateField {
            objectName: "endDay"
            title: qsTr("结束日")
            date: card.model.endDay
            onPicked: value => card.model.endDay = value
        }
    }

    Stepper {
        objectName: "runsPerDay"
        title: qsTr("每天条数")
        from: 1
        to: 10
        value: card.model.runsPerDay
        onMoved: v => card.model.runsPerDay = v
        RowLayout {
            width: parent.width
            Text { text: qsTr("每天条数"); color: Theme.dim; font.pixelSize: 13; Accessible.ignored: true }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "runsPerDayText"
                Accessible.ignored: true
                text: qsTr("%1 条").arg(card.model.runsPerDay)
                color: Theme.accent
                font.pixelSize: 13
                font.weight: Font.DemiBold
                font.family: Theme.monoFamily
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        Repeater {
            model: [
                { key: "windowStart", caption: qsTr("起始小时"), from: 0, to: 23 },
                { key: "windowEnd", caption: qsTr("结束小时"), from: 1, to: 24 }
            ]
            delegate: ColumnLayout {
                required property var modelData
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                spacing: 4
                Text { text: modelData.caption; color: Theme.faint; font.pixelSize: 11; Accessible.ignored: true }
                Stepper {
                    objectName: modelData.key
                    title: modelData.caption
                    from: modelData.from
                    to: modelData.to
                    value: batch[modelData.key]
                    onMoved: v => batch[modelData.key] = v
                    Text {
                        objectName: modelData.key + "Text"
                        Accessible.ignored: true
                        text: Formatter.hour(batch[modelData.key])
                        color: Theme.ink
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        font.family: Theme.monoFamily
                    }
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Accessible.role: Accessible.StaticText
        Accessible.name: qsTr("合计 %1").arg(summary.text)
        Text { text: qsTr("合计"); color: Theme.dim; font.pixelSize: 12; Accessible.ignored: true }
        Item { Layout.fillWidth: true }
        Text {
            id: summary
            Accessible.ignored: true
            objectName: "summary"
            text: qsTr("%1 条 / %2 天 · 今日余量 %3 条").arg(card.model.totalRuns).arg(card.model.dayCount)
                  .arg(QuotaStore.remaining)
            color: Theme.accent
            font.pixelSize: 12
            font.weight: Font.Medium
            font.family: Theme.monoFamily
        }
    }
}
