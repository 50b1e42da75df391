// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// Where the route comes from: a track grown from a seed, pasted coordinates or a saved route.
Card {
    id: card

    required property GenerateModel model
    required property var kindInfo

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
        Text { text: coordinate.label; color: Theme.faint; font.pixelSize: 11; Accessible.ignored: true }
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
                FocusRing { shown: parent.parent.activeFocus; cornerRadius: 10 }
            }
        }
    }

    objectName: "routeCard"
    SectionLabel { text: qsTr("路线", "the one route of the workout being made") }
    Text {
        objectName: "indoorText"
        visible: !card.kindInfo.supportsRoute
        Layout.fillWidth: true
        text: qsTr("室内跑步不带路线；其余三种活动可选田径场 / 粘贴坐标 / 路线库。")
        Accessible.name: text
        color: Theme.faint
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
    SegmentedPicker {
        objectName: "routeModePicker"
        // Each choice shows its own editor: tabs.
        switchesPage: true
        visible: card.kindInfo.supportsRoute
        title: qsTr("路线来源")
        options: card.model.routeModeOptions
        selection: card.model.routeMode
        onSelected: value => card.model.routeMode = value
    }

    // Track editor
    ColumnLayout {
        id: trackEditor
        objectName: "trackEditor"
        visible: card.kindInfo.supportsRoute && card.model.routeMode === "track"
        Layout.fillWidth: true
        spacing: 10
        ValueSlider {
            objectName: "laneSlider"
            title: qsTr("跑道长度（米）")
            from: 100; to: 500; step: 10
            value: card.model.trackLaneMeters
            display: Formatter.fixed(value, 0) + " m"
            onMoved: v => card.model.trackLaneMeters = v
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            CoordinateField {
                objectName: "latitudeField"
                label: qsTr("纬度")
                text: card.model.trackLatitudeText
                onEdited: t => card.model.trackLatitudeText = t
            }
            CoordinateField {
                objectName: "longitudeField"
                label: qsTr("经度")
                text: card.model.trackLongitudeText
                onEdited: t => card.model.trackLongitudeText = t
            }
        }
        ValueSlider {
            objectName: "headingSlider"
            title: qsTr("方位角（度）")
            from: 0; to: 359; step: 1
            value: card.model.trackHeading
            display: Formatter.fixed(value, 0) + "°"
            onMoved: v => card.model.trackHeading = v
        }
        RowLayout {
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: qsTr("圈数") + " " + lapsText.text
            RowLabel { text: qsTr("圈数"); Layout.fillWidth: true }
            Text {
                id: lapsText
                Accessible.ignored: true
                objectName: "lapsText"
                text: qsTr("%1 圈 / %2 点").arg(Formatter.fixed(card.model.trackLaps, 2)).arg(card.model.trackPointCount)
                color: Theme.accent
                font.pixelSize: 12
                font.weight: Font.Medium
                font.family: Theme.monoFamily
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            RowLabel { text: qsTr("轨迹种子"); Layout.fillWidth: true; Accessible.name: text + " " + seedText.text }
            Text {
                id: seedText
                Accessible.ignored: true
                objectName: "seedText"
                text: Formatter.fixed(card.model.seed, 0)
                color: Theme.accent
                font.pixelSize: 12
                font.weight: Font.DemiBold
                font.family: Theme.monoFamily
            }
            GhostButton {
                objectName: "shuffleSeed"
                title: qsTr("换一条")
                systemImage: "dice"
                tint: Theme.ink
                Layout.fillWidth: false
                // As wide as its label needs ("Another one" is wider than "换一条"), at least 100.
                Layout.preferredWidth: Math.max(100, implicitWidth)
                onClicked: card.model.shuffleSeed()
            }
        }
        Caption { text: Formatter.keepTail(qsTr("同参数换种子会得到形状不同的环线（换道漂移 / 摆动 / 圈形都不一样）。")) }
        RouteSketch {
            objectName: "trackSketch"
            implicitHeight: 140
            // Built only while the editor shows.
            points: trackEditor.visible ? card.model.trackSketch : []
        }
    }

    // Paste editor
    ColumnLayout {
        objectName: "pasteEditor"
        visible: card.kindInfo.supportsRoute && card.model.routeMode === "paste"
        Layout.fillWidth: true
        spacing: 8
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: Math.min(160, Math.max(120, pasteArea.implicitHeight))
            radius: 12
            color: Theme.surface2
            border.color: Theme.line
            border.width: 1
            FocusRing { shown: pasteArea.activeFocus; cornerRadius: 12 }
            ScrollView {
                anchors.fill: parent
                clip: true
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                ScrollBar.vertical: AppScrollBar {}
                PlainTextArea {
                    id: pasteArea
                    objectName: "pasteArea"
                    text: card.model.pastedText
                    onTextChanged: if (text !== card.model.pastedText) card.model.pastedText = text
                    color: Theme.ink
                    selectionColor: Theme.accentDim
                    font.pixelSize: 12
                    font.family: Theme.monoFamily
                    padding: 8
                    wrapMode: TextEdit.NoWrap
                    Accessible.name: qsTr("粘贴坐标")
                    background: null
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            GhostButton {
                objectName: "parseButton"
                title: qsTr("解析坐标")
                systemImage: "text.magnifyingglass"
                tint: Theme.ink
                Layout.fillWidth: false
                onClicked: card.model.parsePastedCoordinates()
            }
            Text {
                objectName: "pasteStatus"
                Layout.fillWidth: true
                text: card.model.pasteStatus
                Accessible.name: text
                color: card.model.parsedPointCount > 1 ? Theme.ok : Theme.faint
                font.pixelSize: 11
                elide: Text.ElideRight
            }
        }
        CodeCaption {
            objectName: "pasteHint"
            source: qsTr("一行一个 `lat,lng`，如 `30.2687,120.1551`。")
        }
    }

    // Library editor
    ColumnLayout {
        id: libraryEditor
        objectName: "libraryEditor"
        visible: card.kindInfo.supportsRoute && card.model.routeMode === "library"
        Layout.fillWidth: true
        spacing: 10
        // The library's rows, read only while the editor shows.
        RouteListModel {
            id: savedRoutes
            library: libraryEditor.visible ? RouteLibrary : null
            selectedID: card.model.selectedRouteID
        }
        Text {
            objectName: "libraryEmpty"
            visible: savedRoutes.count === 0
            text: qsTr("路线库还是空的，去「路线」页保存一条。")
            Accessible.name: text
            color: Theme.faint
            font.pixelSize: 12
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
        MenuPicker {
            objectName: "routePicker"
            visible: savedRoutes.count > 0
            title: qsTr("已保存路线")
            options: [{ value: "", title: qsTr("未选择") }].concat(Array.from(savedRoutes.pickerOptions))
            selection: card.model.selectedRouteID
            onSelected: value => card.model.selectedRouteID = value
        }
        RouteSketch {
            objectName: "librarySketch"
            visible: savedRoutes.hasSelected
            implicitHeight: 130
            points: visible ? RouteLibrary.routePoints(savedRoutes.selected.id) : []
        }
        KVRow {
            objectName: "libraryLength"
            visible: savedRoutes.hasSelected
            key: qsTr("路线长度")
            value: visible ? savedRoutes.selected.distanceKmText + " km" : ""
        }
    }

    Text {
        objectName: "noRouteText"
        visible: card.kindInfo.supportsRoute && card.model.routeMode === "none"
        text: qsTr("本次不写路线。")
        Accessible.name: text
        color: Theme.faint
        font.pixelSize: 12
    }
}
