import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The 生成 tab: one column of cards — activity, timing, body, route, preview, export, actions.
// All state and every action live in the screen's own GenerateModel.
Item {
    id: screen
    objectName: "GenerateView"

    // Handed in by the root view.
    property QtObject settings
    property QtObject quota
    readonly property QtObject library: RouteLibrary
    property bool showHistory: false

    readonly property alias model: generate
    readonly property bool imperial: settings ? settings.units === "imperial" : false
    readonly property string distanceUnit: imperial ? "mi" : "km"
    readonly property real distanceFactor: imperial ? 0.621371 : 1
    readonly property var kindInfo: generate.kindOptions.find(k => k.value === generate.kind) || generate.kindOptions[0]
    readonly property var previewKindInfo: generate.kindOptions.find(k => k.value === generate.preview.kind) || kindInfo

    GenerateModel {
        id: generate
        objectName: "generateModel"
        history: HistoryStore
        routes: RouteLibrary
        health: HealthAccess
    }

    // The appearance task: defaults once per model, today's quota, and a first preview.
    function appear() {
        generate.applyDefaults(settings)
        if (quota)
            quota.refresh()
        if (!generate.hasPreview)
            generate.refreshPreview()
    }
    Component.onCompleted: Qt.callLater(appear)

    onShowHistoryChanged: showHistory ? historySheet.open() : historySheet.close()
    HistoryView {
        id: historySheet
        onClosed: screen.showHistory = false
    }

    component Caption: Text {
        Layout.fillWidth: true
        color: Theme.faint
        font.pixelSize: 10
        wrapMode: Text.Wrap
    }
    component RowLabel: Text {
        color: Theme.dim
        font.pixelSize: 12
    }
    component CoordinateField: ColumnLayout {
        id: coordinate
        property string label
        property string text
        signal edited(string text)
        Layout.fillWidth: true
        spacing: 4
        Text { text: coordinate.label; color: Theme.faint; font.pixelSize: 11 }
        TextField {
            objectName: "field"
            Layout.fillWidth: true
            text: coordinate.text
            placeholderText: coordinate.label
            placeholderTextColor: Theme.faint
            color: Theme.ink
            selectionColor: Theme.accentDim
            font.pixelSize: 13
            font.family: Theme.monoFamily
            leftPadding: 10
            rightPadding: 10
            topPadding: 8
            bottomPadding: 8
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            Accessible.name: coordinate.label
            onTextEdited: coordinate.edited(text)
            background: Rectangle {
                radius: 10
                color: Theme.surface2
                border.width: parent.activeFocus ? 1 : 0
                border.color: Theme.accent
            }
        }
    }

    ScrollView {
        id: scroll
        objectName: "generateScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        ColumnLayout {
            id: cards
            width: scroll.availableWidth
            spacing: 12

            // ---- Activity ----
            Card {
                objectName: "activityCard"
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                SectionLabel { text: "活动类型" }
                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    columnSpacing: 10
                    rowSpacing: 10
                    Repeater {
                        model: generate.kindOptions
                        delegate: AbstractButton {
                            id: tile
                            required property var modelData
                            readonly property bool isSelected: generate.kind === modelData.value
                            objectName: "kind_" + modelData.value
                            Layout.fillWidth: true
                            Layout.minimumWidth: 10
                            Layout.preferredWidth: 1
                            focusPolicy: Qt.StrongFocus
                            hoverEnabled: true
                            text: modelData.title
                            Accessible.name: modelData.title
                            Accessible.checked: isSelected
                            Keys.onReturnPressed: clicked()
                            onClicked: generate.kind = modelData.value
                            padding: 0
                            implicitHeight: tileRow.implicitHeight + 18
                            contentItem: Item {
                                RowLayout {
                                    id: tileRow
                                    anchors.left: parent.left
                                    anchors.right: parent.right
                                    anchors.leftMargin: 10
                                    anchors.rightMargin: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 8
                                    Item {
                                        implicitWidth: 22
                                        implicitHeight: 16
                                        SymbolIcon {
                                            anchors.centerIn: parent
                                            name: tile.modelData.symbol
                                            size: 16
                                            color: tile.isSelected ? Theme.accentInk : Theme.ink
                                        }
                                    }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 1
                                        Text {
                                            text: tile.modelData.title
                                            color: tile.isSelected ? Theme.accentInk : Theme.ink
                                            font.pixelSize: 13
                                            font.weight: Font.DemiBold
                                            Layout.fillWidth: true
                                            elide: Text.ElideRight
                                        }
                                        Text {
                                            text: tile.modelData.subtitle
                                            color: tile.isSelected ? Qt.rgba(Theme.accentInk.r, Theme.accentInk.g, Theme.accentInk.b, 0.7) : Theme.faint
                                            font.pixelSize: 10
                                            Layout.fillWidth: true
                                            elide: Text.ElideRight
                                        }
                                    }
                                }
                            }
                            background: Rectangle {
                                radius: 12
                                color: tile.isSelected ? Theme.accent : (tile.hovered ? Qt.lighter(Theme.surface2, 1.1) : Theme.surface2)
                                border.width: tile.visualFocus ? 2 : 0
                                border.color: tile.isSelected ? Theme.accentInk : Theme.accent
                            }
                        }
                    }
                }
            }

            // ---- Timing ----
            Card {
                objectName: "timingCard"
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                SectionLabel { text: "时间 · 时长 · 距离" }
                RowLayout {
                    Layout.fillWidth: true
                    Text { text: "开始时间"; color: Theme.dim; font.pixelSize: 13; Layout.fillWidth: true }
                    DateTimeField {
                        objectName: "startDate"
                        title: "开始时间"
                        date: generate.startDate
                        onPicked: value => generate.startDate = value
                    }
                }
                ValueSlider {
                    objectName: "durationSlider"
                    title: "时长（分钟）"
                    from: 5; to: 300; step: 1
                    value: generate.durationMinutes
                    display: DisplayFormat.fixed(value, 0) + " min"
                    onMoved: v => generate.durationMinutes = v
                }
                ValueSlider {
                    objectName: "distanceSlider"
                    title: "距离（" + screen.distanceUnit + "）"
                    from: 0.5; to: 80; step: 0.1
                    value: generate.distanceKm
                    display: DisplayFormat.fixed(value * screen.distanceFactor, 2) + " " + screen.distanceUnit
                    onMoved: v => generate.distanceKm = v
                }
                RowLayout {
                    objectName: "averageRow"
                    Layout.fillWidth: true
                    Text {
                        objectName: "averageLabel"
                        text: screen.kindInfo.showsPace ? "平均配速" : "平均时速"
                        color: Theme.dim
                        font.pixelSize: 12
                        Layout.fillWidth: true
                    }
                    Text {
                        objectName: "averageValue"
                        text: screen.kindInfo.showsPace ? DisplayFormat.pace(generate.planAveragePaceSecondsPerKm) + " /km"
                                                        : DisplayFormat.speed(generate.planSpeedKmh, "metric") + " km/h"
                        color: Theme.accent
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        font.family: Theme.monoFamily
                    }
                }
                Caption { text: "配速由「时长 ÷ 距离」推得，不需要手填。" }
                Text {
                    objectName: "paceWarning"
                    visible: generate.paceWarning !== ""
                    text: generate.paceWarning
                    Layout.fillWidth: true
                    color: Theme.warn
                    font.pixelSize: 10
                    wrapMode: Text.Wrap
                }
            }

            // ---- Body ----
            Card {
                objectName: "bodyCard"
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                SectionLabel { text: "心率（Karvonen 心率储备）· 步频 · 体重" }
                ValueSlider {
                    objectName: "restSlider"
                    title: "静息心率（bpm）"
                    from: 35; to: 110; step: 1
                    value: generate.restBpm
                    display: Math.trunc(value) + " bpm"
                    onMoved: v => generate.restBpm = v
                }
                ValueSlider {
                    objectName: "maxSlider"
                    title: "最高心率（bpm）"
                    from: 120; to: 230; step: 1
                    value: generate.maxBpm
                    display: Math.trunc(value) + " bpm"
                    onMoved: v => generate.maxBpm = v
                }
                ValueSlider {
                    objectName: "paceMaxSlider"
                    title: "最快 1 公里配速"
                    from: 150; to: 600; step: 5
                    value: generate.paceMaxSeconds
                    display: DisplayFormat.clock(value) + " /km"
                    onMoved: v => generate.paceMaxSeconds = v
                }
                Text {
                    objectName: "profileSummary"
                    Layout.fillWidth: true
                    text: generate.hrSummary
                    color: Theme.accent
                    font.pixelSize: 11
                    font.family: Theme.monoFamily
                    wrapMode: Text.Wrap
                }
                ValueSlider {
                    objectName: "cadenceSlider"
                    visible: screen.kindInfo.countsSteps
                    title: "步频（步/分钟）"
                    from: 120; to: 220; step: 1
                    value: generate.cadence
                    display: Math.trunc(value) + " spm"
                    onMoved: v => generate.cadence = v
                }
                ValueSlider {
                    objectName: "weightSlider"
                    title: "体重（kg，用于算卡路里）"
                    from: 40; to: 120; step: 0.5
                    value: generate.weightKg
                    display: DisplayFormat.fixed(value, 1) + " kg"
                    onMoved: v => generate.weightKg = v
                }
            }

            // ---- Route ----
            Card {
                objectName: "routeCard"
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                SectionLabel { text: "路线" }
                Text {
                    objectName: "indoorText"
                    visible: !screen.kindInfo.supportsRoute
                    Layout.fillWidth: true
                    text: "室内跑步不带路线；其余三种活动可选田径场 / 粘贴坐标 / 路线库。"
                    color: Theme.faint
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
                SegmentedPicker {
                    objectName: "routeModePicker"
                    visible: screen.kindInfo.supportsRoute
                    title: "路线来源"
                    options: generate.routeModeOptions
                    selection: generate.routeMode
                    onSelected: value => generate.routeMode = value
                }

                // Track editor
                ColumnLayout {
                    id: trackEditor
                    objectName: "trackEditor"
                    visible: screen.kindInfo.supportsRoute && generate.routeMode === "track"
                    Layout.fillWidth: true
                    spacing: 10
                    ValueSlider {
                        objectName: "laneSlider"
                        title: "跑道长度（米）"
                        from: 100; to: 500; step: 10
                        value: generate.trackLaneMeters
                        display: DisplayFormat.fixed(value, 0) + " m"
                        onMoved: v => generate.trackLaneMeters = v
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        CoordinateField {
                            objectName: "latitudeField"
                            label: "纬度"
                            text: generate.trackLatitudeText
                            onEdited: t => generate.trackLatitudeText = t
                        }
                        CoordinateField {
                            objectName: "longitudeField"
                            label: "经度"
                            text: generate.trackLongitudeText
                            onEdited: t => generate.trackLongitudeText = t
                        }
                    }
                    ValueSlider {
                        objectName: "headingSlider"
                        title: "方位角（度）"
                        from: 0; to: 359; step: 1
                        value: generate.trackHeading
                        display: DisplayFormat.fixed(value, 0) + "°"
                        onMoved: v => generate.trackHeading = v
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        RowLabel { text: "圈数"; Layout.fillWidth: true }
                        Text {
                            objectName: "lapsText"
                            readonly property real meters: generate.planDistanceMeters
                            text: DisplayFormat.fixed(meters / Math.max(generate.trackLaneMeters, 50), 2) + " 圈 / "
                                  + DisplayFormat.fixed(Math.max(Math.floor(meters / 5) + 1, 2), 0) + " 点"
                            color: Theme.accent
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            font.family: Theme.monoFamily
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        RowLabel { text: "轨迹种子"; Layout.fillWidth: true }
                        Text {
                            objectName: "seedText"
                            text: DisplayFormat.fixed(generate.seed, 0)
                            color: Theme.accent
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            font.family: Theme.monoFamily
                        }
                        GhostButton {
                            objectName: "shuffleSeed"
                            title: "换一条"
                            systemImage: "dice"
                            tint: Theme.ink
                            Layout.fillWidth: false
                            Layout.preferredWidth: 100
                            onClicked: generate.shuffleSeed()
                        }
                    }
                    Caption { text: "同参数换种子会得到形状不同的环线（换道漂移 / 摆动 / 圈形都不一样）。" }
                    RouteSketch {
                        objectName: "trackSketch"
                        implicitHeight: 140
                        // Built only while the editor shows.
                        points: trackEditor.visible ? generate.trackSketch : []
                    }
                }

                // Paste editor
                ColumnLayout {
                    objectName: "pasteEditor"
                    visible: screen.kindInfo.supportsRoute && generate.routeMode === "paste"
                    Layout.fillWidth: true
                    spacing: 8
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: Math.min(160, Math.max(120, pasteArea.implicitHeight))
                        radius: 12
                        color: Theme.surface2
                        border.color: Theme.line
                        border.width: 1
                        clip: true
                        ScrollView {
                            anchors.fill: parent
                            TextArea {
                                id: pasteArea
                                objectName: "pasteArea"
                                text: generate.pastedText
                                onTextChanged: if (text !== generate.pastedText) generate.pastedText = text
                                color: Theme.ink
                                selectionColor: Theme.accentDim
                                font.pixelSize: 12
                                font.family: Theme.monoFamily
                                padding: 8
                                wrapMode: TextEdit.NoWrap
                                Accessible.name: "粘贴坐标"
                                background: null
                            }
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        GhostButton {
                            objectName: "parseButton"
                            title: "解析坐标"
                            systemImage: "text.magnifyingglass"
                            tint: Theme.ink
                            Layout.fillWidth: false
                            onClicked: generate.parsePastedCoordinates()
                        }
                        Text {
                            objectName: "pasteStatus"
                            Layout.fillWidth: true
                            text: generate.pasteStatus
                            color: generate.parsedPointCount > 1 ? Theme.ok : Theme.faint
                            font.pixelSize: 11
                            elide: Text.ElideRight
                        }
                    }
                    Text {
                        objectName: "pasteHint"
                        Layout.fillWidth: true
                        textFormat: Text.MarkdownText
                        text: "一行一个 `lat,lng`，如 `30.2687,120.1551`。"
                        color: Theme.faint
                        font.pixelSize: 10
                        wrapMode: Text.Wrap
                    }
                }

                // Library editor
                ColumnLayout {
                    id: libraryEditor
                    objectName: "libraryEditor"
                    visible: screen.kindInfo.supportsRoute && generate.routeMode === "library"
                    Layout.fillWidth: true
                    spacing: 10
                    readonly property var routes: screen.library ? screen.library.routes : []
                    readonly property var selectedRoute: routes.find(r => r.id === generate.selectedRouteID)
                    Text {
                        objectName: "libraryEmpty"
                        visible: libraryEditor.routes.length === 0
                        text: "路线库还是空的，去「路线」页保存一条。"
                        color: Theme.faint
                        font.pixelSize: 12
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                    }
                    MenuPicker {
                        objectName: "routePicker"
                        visible: libraryEditor.routes.length > 0
                        title: "已保存路线"
                        options: [{ value: "", title: "未选择" }].concat(
                                     libraryEditor.routes.map(r => ({ value: r.id, title: r.name + " · " + r.pointCount + " 点" })))
                        selection: generate.selectedRouteID
                        onSelected: value => generate.selectedRouteID = value
                    }
                    RouteSketch {
                        objectName: "librarySketch"
                        visible: libraryEditor.selectedRoute !== undefined
                        implicitHeight: 130
                        points: visible && screen.library ? screen.library.routePoints(libraryEditor.selectedRoute.id) : []
                    }
                    KVRow {
                        objectName: "libraryLength"
                        visible: libraryEditor.selectedRoute !== undefined
                        key: "路线长度"
                        value: visible ? libraryEditor.selectedRoute.distanceKmText + " km" : ""
                    }
                }

                Text {
                    objectName: "noRouteText"
                    visible: screen.kindInfo.supportsRoute && generate.routeMode === "none"
                    text: "本次不写路线。"
                    color: Theme.faint
                    font.pixelSize: 12
                }
            }

            // ---- Preview ----
            Card {
                objectName: "previewCard"
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                RowLayout {
                    Layout.fillWidth: true
                    SectionLabel { text: "预览"; Layout.fillWidth: true }
                    AbstractButton {
                        id: regenerate
                        objectName: "regenerate"
                        text: "重新生成"
                        focusPolicy: Qt.StrongFocus
                        hoverEnabled: true
                        Accessible.name: text
                        Keys.onReturnPressed: clicked()
                        onClicked: generate.refreshPreview()
                        contentItem: Text {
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
                    visible: !generate.hasPreview
                    Layout.fillWidth: true
                    text: generate.previewError !== "" ? generate.previewError : "还没有预览，点「重新生成」看一条。"
                    color: generate.previewError !== "" ? Theme.danger : Theme.faint
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
                ColumnLayout {
                    objectName: "previewBody"
                    visible: generate.hasPreview
                    Layout.fillWidth: true
                    spacing: 12
                    readonly property var r: generate.preview

                    GridLayout {
                        Layout.fillWidth: true
                        columns: 2
                        columnSpacing: 10
                        rowSpacing: 10
                        StatTile {
                            objectName: "tileDistance"
                            Layout.preferredWidth: 1; Layout.minimumWidth: 10
                            label: "距离"
                            value: DisplayFormat.distance(generate.preview.distanceMeters, screen.imperial ? "imperial" : "metric")
                            unit: screen.distanceUnit
                        }
                        StatTile {
                            objectName: "tileDuration"
                            Layout.preferredWidth: 1; Layout.minimumWidth: 10
                            label: "时长"
                            value: DisplayFormat.duration(generate.preview.durationSeconds)
                            unit: "h:m:s"
                        }
                        StatTile {
                            objectName: "tileAverage"
                            Layout.preferredWidth: 1; Layout.minimumWidth: 10
                            label: generate.preview.showsPace ? "平均配速" : "平均时速"
                            value: generate.preview.showsPace ? DisplayFormat.pace(generate.preview.averagePaceSecondsPerKm)
                                                              : DisplayFormat.speed(generate.preview.speedKmh, "metric")
                            unit: generate.preview.showsPace ? "/km" : "km/h"
                        }
                        StatTile {
                            objectName: "tileEnergy"
                            Layout.preferredWidth: 1; Layout.minimumWidth: 10
                            label: "卡路里"
                            value: DisplayFormat.fixed(generate.preview.activeEnergyKcal, 0)
                            unit: "kcal"
                        }
                        StatTile {
                            objectName: "tileHeartRate"
                            Layout.preferredWidth: 1; Layout.minimumWidth: 10
                            label: "平均心率"
                            value: String(generate.preview.averageHeartRate)
                            unit: "bpm"
                        }
                        StatTile {
                            objectName: "tileSteps"
                            Layout.preferredWidth: 1; Layout.minimumWidth: 10
                            label: "步数"
                            value: generate.preview.countsSteps ? String(generate.preview.steps) : "—"
                            unit: generate.preview.countsSteps ? "步" : ""
                        }
                    }

                    ColumnLayout {
                        objectName: "splitList"
                        visible: generate.splits.length > 0
                        Layout.fillWidth: true
                        spacing: 6
                        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.line }
                        Text {
                            text: "每公里分段"
                            color: Theme.dim
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                        }
                        Repeater {
                            model: generate.splits.slice(0, 6)
                            delegate: RowLayout {
                                required property var modelData
                                objectName: "splitRow"
                                Layout.fillWidth: true
                                Text {
                                    text: "第 " + modelData.index + " km"
                                    color: Theme.faint
                                    font.pixelSize: 12
                                    Layout.fillWidth: true
                                }
                                Text {
                                    text: DisplayFormat.pace(modelData.paceSecondsPerKm)
                                    color: Theme.ink
                                    font.pixelSize: 12
                                    font.weight: Font.Medium
                                    font.family: Theme.monoFamily
                                }
                            }
                        }
                        Text {
                            objectName: "splitMore"
                            visible: generate.splits.length > 6
                            text: "还有 " + (generate.splits.length - 6) + " 段"
                            color: Theme.faint
                            font.pixelSize: 10
                        }
                    }

                    KVRow {
                        objectName: "rowRoute"
                        key: "轨迹点"
                        value: generate.preview.hasRoute
                               ? generate.preview.routePointCount + " 点 · 心率 " + generate.preview.heartRateCount + " 个采样"
                               : "无（不写路线）"
                    }
                    KVRow { objectName: "rowModel"; key: "心率模型"; value: generate.hrSummary }
                    KVRow { objectName: "rowSteady"; key: "该配速稳态心率"; value: generate.steadyBpm + " bpm" }
                    KVRow {
                        objectName: "rowHeartRange"
                        visible: generate.preview.heartRateCount > 0
                        key: "心率区间"
                        value: generate.preview.lowestHeartRate + " – " + generate.preview.highestHeartRate + " bpm"
                    }

                    PreviewPlots {
                        objectName: "previewPlots"
                        model: generate
                    }
                }
            }

            // ---- Export ----
            Card {
                id: exportCard
                objectName: "exportCard"
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                property string shareError: ""
                SectionLabel { text: "导出文件" }
                GhostButton {
                    objectName: "prepareExports"
                    title: "生成导出文件"
                    systemImage: "doc.badge.plus"
                    tint: Theme.accent
                    onClicked: {
                        exportCard.shareError = ""
                        generate.prepareExports()
                    }
                }
                Repeater {
                    model: generate.exports
                    delegate: AbstractButton {
                        id: exportRow
                        required property var modelData
                        objectName: "exportRow"
                        Layout.fillWidth: true
                        focusPolicy: Qt.StrongFocus
                        hoverEnabled: true
                        Accessible.name: modelData.name
                        Keys.onReturnPressed: clicked()
                        onClicked: share.popup()
                        padding: 0
                        implicitHeight: rowContent.implicitHeight + 16
                        contentItem: Item {
                            RowLayout {
                                id: rowContent
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.leftMargin: 10
                                anchors.rightMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8
                                SymbolIcon { name: "square.and.arrow.up"; size: 12; color: Theme.accent }
                                Text {
                                    objectName: "exportName"
                                    Layout.fillWidth: true
                                    text: exportRow.modelData.name
                                    color: Theme.ink
                                    font.pixelSize: 11
                                    font.family: Theme.monoFamily
                                    elide: Text.ElideMiddle
                                    maximumLineCount: 1
                                }
                                Text {
                                    objectName: "exportSize"
                                    text: exportRow.modelData.byteCount + " B"
                                    color: Theme.faint
                                    font.pixelSize: 10
                                    font.family: Theme.monoFamily
                                }
                            }
                        }
                        background: Rectangle {
                            radius: 10
                            color: exportRow.hovered ? Qt.lighter(Theme.surface2, 1.1) : Theme.surface2
                            border.width: exportRow.visualFocus ? 1 : 0
                            border.color: Theme.accent
                        }
                        ShareMenu {
                            id: share
                            objectName: "shareMenu"
                            filePath: exportRow.modelData.path
                            fileName: exportRow.modelData.name
                            onFailed: reason => exportCard.shareError = reason
                            onSaved: exportCard.shareError = ""
                        }
                    }
                }
                Caption {
                    objectName: "exportHint"
                    visible: generate.exports.length === 0
                    text: "TCX / FIT / GPX 三份，纯本地拼装；点一行可另存到任意文件夹，或在文件夹中显示。"
                }
                Text {
                    objectName: "exportError"
                    visible: text !== ""
                    Layout.fillWidth: true
                    text: generate.exportError !== "" ? generate.exportError : exportCard.shareError
                    color: Theme.danger
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
            }

            // ---- Actions ----
            Card {
                objectName: "actionCard"
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                PrimaryButton {
                    objectName: "writeButton"
                    systemImage: "heart.text.square"
                    title: generate.isWriting ? "正在写入健康…" : "生成并写入「健康」"
                    isEnabled: !generate.isWriting
                    onClicked: generate.write(screen.settings, screen.quota)
                }
                Text {
                    objectName: "healthUnavailable"
                    visible: !generate.healthAvailable
                    Layout.fillWidth: true
                    text: "这台设备没有健康数据源，写入会失败；代码路径不变。"
                    color: Theme.warn
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "statusText"
                    visible: text !== ""
                    Layout.fillWidth: true
                    text: generate.statusText
                    color: Theme.ok
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
                Text {
                    objectName: "errorText"
                    visible: text !== ""
                    Layout.fillWidth: true
                    text: generate.errorText
                    color: Theme.danger
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
                // A write that went through but could not be recorded on disk.
                StoreErrorLine {
                    objectName: "historyWriteError"
                    what: "历史记录没能保存："
                    hint: "改动先留在本次运行里，下次写入成功时一并保存。"
                    error: HistoryStore.writeError
                }
                StoreErrorLine {
                    objectName: "quotaWriteError"
                    what: "今日计数没能保存："
                    error: screen.quota ? screen.quota.writeError : ""
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    GhostButton {
                        objectName: "showHistory"
                        title: "历史记录"
                        systemImage: "clock.arrow.circlepath"
                        tint: Theme.ink
                        onClicked: screen.showHistory = true
                    }
                    GhostButton {
                        objectName: "clearPreview"
                        title: "清空预览"
                        systemImage: "arrow.counterclockwise"
                        tint: Theme.ink
                        onClicked: generate.clearPreview()
                    }
                }
            }

            Item { implicitHeight: 20 - cards.spacing }
        }
    }
}
