import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The 设置 tab: every control writes straight into the shared settings, which store each change at
// once; the daily limit, the health database's share decisions, the terms and an about block.
Item {
    id: screen
    objectName: "SettingsView"

    // Handed in by the root view.

    property bool showTerms: false
    // The count and the day it belongs to as last refreshed (on showing, after each workout and at
    // midnight by the root view); reading them refreshes nothing, so the binding cannot loop.
    readonly property var quotaState: ({ used: QuotaStore.used, limit: QuotaStore.dailyLimit, dayKey: QuotaStore.dayKey })
    // The database's decisions, re-read whenever they change.
    readonly property var decisions: HealthAccess.shareDecisions
    property string accessError: ""

    Component.onCompleted: {
        QuotaStore.refresh()
        HealthAccess.refreshDecisions()
    }

    function statusText(status) {
        switch (status) {
        case "sharingAuthorized": return "已允许写入"
        case "sharingDenied": return "已拒绝，写入时会被拒"
        default: return "尚未决定，下次写入时询问"
        }
    }
    function setShared(identifier, on) {
        accessError = HealthAccess.setShared(identifier, on)
    }

    // Every control here stores at once, so a failed write is shown above them all, in view
    // wherever the screen is scrolled.
    Rectangle {
        id: writeBanner
        objectName: "settingsWriteBanner"
        anchors.top: parent.top
        anchors.topMargin: visible ? 8 : 0
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        height: visible ? bannerLine.implicitHeight + 16 : 0
        visible: bannerLine.error !== ""
        radius: 10
        color: Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.12)
        border.color: Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.35)
        StoreErrorLine {
            id: bannerLine
            objectName: "settingsWriteError"
            x: 10
            y: 8
            width: parent.width - 20
            what: "设置没能保存："
            error: AppSettings.writeError
        }
    }

    Flickable {
        id: flick
        objectName: "scroll"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.top: writeBanner.bottom
        anchors.topMargin: writeBanner.visible ? 8 : 0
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

            // Card 1 — defaults
            Card {
                objectName: "defaultsCard"
                SectionLabel { text: "默认值" }
                ValueSlider {
                    objectName: "defaultWeightSlider"
                    title: "默认体重（kg）"; from: 40; to: 120; step: 0.5
                    value: AppSettings.defaultWeightKg
                    display: Formatter.fixed(AppSettings.defaultWeightKg, 1) + " kg"
                    onMoved: v => AppSettings.defaultWeightKg = v
                }
                ValueSlider {
                    objectName: "defaultPaceSlider"
                    title: "默认配速（秒/公里）"; from: 180; to: 600; step: 5
                    value: AppSettings.defaultPaceSecondsPerKm
                    display: Formatter.pace(AppSettings.defaultPaceSecondsPerKm) + " /km"
                    onMoved: v => AppSettings.defaultPaceSecondsPerKm = v
                }
                ValueSlider {
                    objectName: "defaultDurationSlider"
                    title: "默认时长（分钟）"; from: 10; to: 180; step: 1
                    value: AppSettings.defaultDurationMinutes
                    display: Formatter.fixed(AppSettings.defaultDurationMinutes, 0) + " min"
                    onMoved: v => AppSettings.defaultDurationMinutes = v
                }
                ValueSlider {
                    objectName: "defaultDistanceSlider"
                    title: "默认距离（km）"; from: 1; to: 40; step: 0.5
                    value: AppSettings.defaultDistanceKm
                    display: Formatter.fixed(AppSettings.defaultDistanceKm, 1) + " km"
                    onMoved: v => AppSettings.defaultDistanceKm = v
                }
                Stepper {
                    objectName: "cadenceStepper"
                    title: "默认步频"
                    from: 120
                    to: 220
                    value: AppSettings.defaultCadence
                    onMoved: v => AppSettings.defaultCadence = v
                    RowLayout {
                        width: parent.width
                        Text { text: "默认步频"; color: Theme.dim; font.pixelSize: 13 }
                        Item { Layout.fillWidth: true }
                        Text {
                            objectName: "cadenceText"
                            text: AppSettings.defaultCadence + " spm"
                            color: Theme.accent
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            font.family: Theme.monoFamily
                        }
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: "默认值在打开「生成」页时带入；已改过的单条参数不会被覆盖。"
                    color: Theme.faint
                    font.pixelSize: 10
                    wrapMode: Text.Wrap
                }
            }

            // Card 2 — heart-rate model
            Card {
                objectName: "heartRateCard"
                SectionLabel { text: "心率模型（Karvonen 心率储备）" }
                ValueSlider {
                    objectName: "restSlider"
                    title: "静息心率（bpm）"; from: 35; to: 110; step: 1
                    value: AppSettings.restBpm
                    display: AppSettings.restBpm + " bpm"
                    onMoved: v => AppSettings.restBpm = Formatter.roundedHalfAway(v)
                }
                ValueSlider {
                    objectName: "maxSlider"
                    title: "最高心率（bpm）"; from: 120; to: 230; step: 1
                    value: AppSettings.maxBpm
                    display: AppSettings.maxBpm + " bpm"
                    onMoved: v => AppSettings.maxBpm = Formatter.roundedHalfAway(v)
                }
                ValueSlider {
                    objectName: "paceMaxSlider"
                    title: "最快 1 公里配速"; from: 150; to: 600; step: 5
                    value: AppSettings.paceMaxSec
                    display: Formatter.clock(AppSettings.paceMaxSec) + " /km"
                    onMoved: v => AppSettings.paceMaxSec = Formatter.roundedHalfAway(v)
                }
                Text {
                    objectName: "hrSummary"
                    Layout.fillWidth: true
                    text: AppSettings.hrSummary
                    color: Theme.accent
                    font.pixelSize: 12
                    font.family: Theme.monoFamily
                    wrapMode: Text.Wrap
                }
                Text {
                    Layout.fillWidth: true
                    text: "HRR = 最高 − 静息；%HRR = clamp(0.35 + 0.65 × (速度/最快配速速度)^0.8, 0.30, 1.00)；再叠热身 180 s、漂移 +3%/h、末段冲刺 90 s。"
                    color: Theme.faint
                    font.pixelSize: 10
                    wrapMode: Text.Wrap
                }
            }

            // Card 3 — what is written
            Card {
                objectName: "writeCard"
                SectionLabel { text: "写入内容" }
                ToggleRow {
                    objectName: "writeHeartRate"
                    title: "写入心率序列"; subtitle: "每 10 秒一个采样点"
                    isOn: AppSettings.writeHeartRate
                    onToggled: on => AppSettings.writeHeartRate = on
                }
                ToggleRow {
                    objectName: "writeSteps"
                    title: "写入步数"; subtitle: "跑步与行走；骑行不写"
                    isOn: AppSettings.writeSteps
                    onToggled: on => AppSettings.writeSteps = on
                }
                ToggleRow {
                    objectName: "writeRoute"
                    title: "写入轨迹"; subtitle: "有坐标时写入运动路线"
                    isOn: AppSettings.writeRoute
                    onToggled: on => AppSettings.writeRoute = on
                }
            }

            // The desktop stand-in for the system's health data access AppSettings.
            Card {
                objectName: "healthAccessCard"
                SectionLabel { text: "健康数据访问" }
                Repeater {
                    model: screen.decisions
                    delegate: ToggleRow {
                        required property var modelData
                        objectName: "share_" + modelData.identifier
                        title: modelData.title
                        subtitle: screen.statusText(modelData.status)
                        isOn: modelData.status === "sharingAuthorized"
                        onToggled: on => screen.setShared(modelData.identifier, on)
                    }
                }
                Text {
                    objectName: "accessError"
                    visible: screen.accessError !== ""
                    Layout.fillWidth: true
                    text: screen.accessError
                    color: Theme.danger
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text { text: "数据库文件"; color: Theme.dim; font.pixelSize: 12 }
                    Text {
                        objectName: "databasePath"
                        Layout.fillWidth: true
                        text: HealthAccess.databasePath
                        color: Theme.ink
                        font.pixelSize: 11
                        font.family: Theme.monoFamily
                        wrapMode: Text.WrapAnywhere
                    }
                }
                GhostButton {
                    objectName: "showDatabase"
                    title: "在文件夹中显示"
                    systemImage: "folder"
                    tint: Theme.ink
                    onClicked: Toolkit.showInFolder(HealthAccess.databasePath)
                }
                Text {
                    Layout.fillWidth: true
                    text: "Paceloom 在本机「健康」数据库里的写入权限，改动立即生效；拒绝「体能训练」后写入会被拒绝。"
                    color: Theme.faint
                    font.pixelSize: 10
                    wrapMode: Text.Wrap
                }
            }

            // Card 4 — units
            Card {
                objectName: "unitsCard"
                SectionLabel { text: "单位" }
                SegmentedPicker {
                    objectName: "unitsPicker"
                    title: "单位"
                    options: Formatter.unitsOptions()
                    selection: AppSettings.units
                    onSelected: value => AppSettings.units = value
                }
                Text {
                    Layout.fillWidth: true
                    text: "只影响界面显示；写进健康的量统一是米 / 千卡 / 次。"
                    color: Theme.faint
                    font.pixelSize: 10
                    wrapMode: Text.Wrap
                }
            }

            // Card 5 — daily limit
            Card {
                objectName: "limitCard"
                SectionLabel { text: "本地限流" }
                KVRow {
                    objectName: "limitUsed"
                    key: "今日已生成"
                    value: screen.quotaState.used + " / " + screen.quotaState.limit
                    accent: true
                }
                KVRow {
                    objectName: "limitRemaining"
                    key: "剩余"
                    value: String(Math.max(screen.quotaState.limit - screen.quotaState.used, 0))
                }
                KVRow {
                    objectName: "limitDay"
                    key: "计数日期"
                    value: screen.quotaState.dayKey
                }
                Text {
                    Layout.fillWidth: true
                    text: "按自然日重置，记在本机设置文件；超了生成页会拦下来。"
                    color: Theme.faint
                    font.pixelSize: 10
                    wrapMode: Text.Wrap
                }
            }

            // Card 6 — terms
            Card {
                objectName: "termsCard"
                SectionLabel { text: "使用须知与免责声明" }
                Text {
                    Layout.fillWidth: true
                    text: "生成的是算法数据，不是真实运动；成绩申报、赛事、考核、保险、医疗等场景一律禁止使用。"
                    color: Theme.dim
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
                GhostButton {
                    objectName: "showTermsButton"
                    title: "查看完整须知"
                    systemImage: "doc.text"
                    tint: Theme.ink
                    onClicked: screen.showTerms = true
                }
            }

            // Card 7 — about
            Card {
                objectName: "aboutCard"
                SectionLabel { text: "关于" }
                KVRow { key: "版本"; value: "1.2.0 (3)" }
                KVRow { key: "数据范围"; value: "只写本机健康，不联网" }
                KVRow { key: "活动"; value: "户外跑步 / 室内跑步 / 户外行走 / 户外骑行" }
                KVRow { key: "卡路里"; value: "round(体重 × 公里 × 1.036/0.85/0.5)" }
                GhostButton {
                    objectName: "resetButton"
                    title: "恢复默认设置"
                    systemImage: "arrow.counterclockwise"
                    tint: Theme.warn
                    onClicked: AppSettings.resetToDefaults()
                }
            }
        }
    }

    TermsSheet {
        id: termsSheet
        visible: screen.showTerms
        onClosed: screen.showTerms = false
    }
}
