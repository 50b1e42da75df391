import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The 批量 tab: a date range, a count per day and an hour window, one workout template and the
// kind weights; the run writes them one after another and shows progress and the log's tail.
Item {
    id: screen
    objectName: "BatchView"

    // Handed in by the root view.

    // The screen's own model; a run in progress keeps it alive after the screen is gone.
    readonly property alias model: batch
    readonly property var kinds: Formatter.activityKinds()
    // The count and the day it belongs to as last refreshed (on showing, after each workout and at
    // midnight by the root view); reading them refreshes nothing, so the binding cannot loop.
    readonly property var quotaState: ({ used: QuotaStore.used, limit: QuotaStore.dailyLimit, dayKey: QuotaStore.dayKey })

    BatchModel {
        id: batch
        objectName: "batchModel"
        history: HistoryStore
        health: HealthAccess
    }

    Component.onCompleted: {
        batch.applyDefaults(AppSettings)
        QuotaStore.refresh()
    }

    function weightOf(kind) {
        const w = batch.weights[kind]
        return w === undefined ? 0 : w
    }
    function setWeight(kind, value) {
        const map = batch.weights
        map[kind] = value
        batch.weights = map
    }
    function startRun() {
        batch.run(AppSettings, QuotaStore)
    }

    Flickable {
        id: flick
        objectName: "scroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 20
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn; width: 6 }

        ColumnLayout {
            id: column
            width: Math.min(flick.width - 32, Theme.columnMaxWidth - 32)
            x: Math.round((flick.width - width) / 2)
            spacing: 12

            // Card 1 — range
            Card {
                objectName: "rangeCard"
                SectionLabel { text: "日期范围 · 每天条数 · 时间窗" }

                RowLayout {
                    Layout.fillWidth: true
                    Text { text: "起始日"; color: Theme.ink; font.pixelSize: 13; Layout.fillWidth: true }
                    DateField {
                        objectName: "startDay"
                        title: "起始日"
                        date: batch.startDay
                        onPicked: value => batch.startDay = value
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Text { text: "结束日"; color: Theme.ink; font.pixelSize: 13; Layout.fillWidth: true }
                    DateField {
                        objectName: "endDay"
                        title: "结束日"
                        date: batch.endDay
                        onPicked: value => batch.endDay = value
                    }
                }

                Stepper {
                    objectName: "runsPerDay"
                    title: "每天条数"
                    from: 1
                    to: 10
                    value: batch.runsPerDay
                    onMoved: v => batch.runsPerDay = v
                    RowLayout {
                        width: parent.width
                        Text { text: "每天条数"; color: Theme.dim; font.pixelSize: 13 }
                        Item { Layout.fillWidth: true }
                        Text {
                            objectName: "runsPerDayText"
                            text: batch.runsPerDay + " 条"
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
                            { key: "windowStart", caption: "起始小时", from: 0, to: 23 },
                            { key: "windowEnd", caption: "结束小时", from: 1, to: 24 }
                        ]
                        delegate: ColumnLayout {
                            required property var modelData
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            spacing: 4
                            Text { text: modelData.caption; color: Theme.faint; font.pixelSize: 11 }
                            Stepper {
                                objectName: modelData.key
                                title: modelData.caption
                                from: modelData.from
                                to: modelData.to
                                value: batch[modelData.key]
                                onMoved: v => batch[modelData.key] = v
                                Text {
                                    objectName: modelData.key + "Text"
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
                    Text { text: "合计"; color: Theme.dim; font.pixelSize: 12 }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "summary"
                        text: batch.totalRuns + " 条 / " + batch.dayCount + " 天 · 今日余量 "
                              + Math.max(screen.quotaState.limit - screen.quotaState.used, 0) + " 条"
                        color: Theme.accent
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        font.family: Theme.monoFamily
                    }
                }
            }

            // Card 2 — template
            Card {
                objectName: "templateCard"
                SectionLabel { text: "单条模板" }
                ValueSlider {
                    objectName: "durationSlider"
                    title: "时长（分钟）"; from: 10; to: 180; step: 1
                    value: batch.durationMinutes
                    display: Formatter.fixed(batch.durationMinutes, 0) + " min"
                    onMoved: v => batch.durationMinutes = v
                }
                ValueSlider {
                    objectName: "distanceSlider"
                    title: "距离（km）"; from: 1; to: 40; step: 0.5
                    value: batch.distanceKm
                    display: Formatter.fixed(batch.distanceKm, 1) + " km"
                    onMoved: v => batch.distanceKm = v
                }
                ValueSlider {
                    objectName: "restSlider"
                    title: "静息心率（bpm）"; from: 35; to: 110; step: 1
                    value: batch.restBpm
                    display: Formatter.truncated(batch.restBpm) + " bpm"
                    onMoved: v => batch.restBpm = v
                }
                ValueSlider {
                    objectName: "maxSlider"
                    title: "最高心率（bpm）"; from: 120; to: 230; step: 1
                    value: batch.maxBpm
                    display: Formatter.truncated(batch.maxBpm) + " bpm"
                    onMoved: v => batch.maxBpm = v
                }
                ValueSlider {
                    objectName: "paceMaxSlider"
                    title: "最快 1 公里配速"; from: 150; to: 600; step: 5
                    value: batch.paceMaxSeconds
                    display: Formatter.clock(batch.paceMaxSeconds) + " /km"
                    onMoved: v => batch.paceMaxSeconds = v
                }
                Text {
                    objectName: "hrSummary"
                    Layout.fillWidth: true
                    text: batch.hrSummary
                    color: Theme.accent
                    font.pixelSize: 11
                    font.family: Theme.monoFamily
                    wrapMode: Text.Wrap
                }
                ValueSlider {
                    objectName: "weightSlider"
                    title: "体重（kg）"; from: 40; to: 120; step: 0.5
                    value: batch.weightKg
                    display: Formatter.fixed(batch.weightKg, 1) + " kg"
                    onMoved: v => batch.weightKg = v
                }
            }

            // Card 3 — weights
            Card {
                objectName: "weightsCard"
                SectionLabel { text: "活动类型权重" }
                Repeater {
                    model: screen.kinds
                    delegate: ValueSlider {
                        required property var modelData
                        objectName: "weight_" + modelData.value
                        title: modelData.title
                        from: 0; to: 1; step: 0.05
                        value: screen.weightOf(modelData.value)
                        display: Formatter.fixed(screen.weightOf(modelData.value), 2)
                        onMoved: v => screen.setWeight(modelData.value, v)
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: "权重会归一化；全 0 时按等权处理。"
                    color: Theme.faint
                    font.pixelSize: 10
                    wrapMode: Text.Wrap
                }
            }

            // Card 4 — run
            Card {
                objectName: "runCard"
                SectionLabel { text: "执行" }

                LinearProgress {
                    objectName: "progressBar"
                    visible: batch.isRunning
                    value: batch.progress
                }
                Text {
                    objectName: "counts"
                    visible: batch.isRunning
                    text: batch.doneCount + " 成功 / " + batch.failCount + " 失败 · 共 " + batch.totalRuns + " 条"
                    color: Theme.dim
                    font.pixelSize: 12
                    font.family: Theme.monoFamily
                }
                GhostButton {
                    objectName: "stopButton"
                    visible: batch.isRunning
                    title: "中止"
                    systemImage: "stop.fill"
                    tint: Theme.danger
                    onClicked: batch.cancel()
                }

                PrimaryButton {
                    objectName: "startButton"
                    visible: !batch.isRunning
                    title: "开始批量生成并写入"
                    systemImage: "play.fill"
                    onClicked: screen.startRun()
                }
                Text {
                    objectName: "startHint"
                    visible: !batch.isRunning
                    Layout.fillWidth: true
                    text: "按日期范围与时间窗随机排点，逐条生成并写入健康；每天上限 " + screen.quotaState.limit + " 条。"
                    color: Theme.faint
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }

                Rectangle {
                    visible: logView.count > 0
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Theme.line
                }
                ColumnLayout {
                    objectName: "logLines"
                    visible: logView.count > 0
                    Layout.fillWidth: true
                    spacing: 4
                    Repeater {
                        id: logView
                        model: batch.logModel
                        delegate: Text {
                            required property var model
                            objectName: "logLine"
                            Layout.fillWidth: true
                            text: model.text
                            color: model.isFailure ? Theme.danger : Theme.dim
                            font.pixelSize: 11
                            font.family: Theme.monoFamily
                            horizontalAlignment: Text.AlignLeft
                            wrapMode: Text.Wrap
                        }
                    }
                }

                Text {
                    objectName: "errorText"
                    visible: batch.errorText !== ""
                    Layout.fillWidth: true
                    text: batch.errorText
                    color: Theme.danger
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
                // Workouts written but not recorded on disk.
                StoreErrorLine {
                    objectName: "historyWriteError"
                    what: "历史记录没能保存："
                    hint: "改动先留在本次运行里，下次写入成功时一并保存。"
                    error: HistoryStore.writeError
                }
                StoreErrorLine {
                    objectName: "quotaWriteError"
                    what: "今日计数没能保存："
                    error: QuotaStore.writeError
                }
            }
        }
    }

    Binding { target: batch.logModel; property: "tailLength"; value: 8 }
}
