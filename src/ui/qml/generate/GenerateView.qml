// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The 生成 tab: one column of cards — activity, timing, body, route, preview, export, actions.
// All state and every action live in the screen's own GenerateModel; the stores are the app's
// singletons.
Item {
    id: screen
    objectName: "GenerateView"

    property bool showHistory: false

    readonly property alias model: generate
    readonly property bool imperial: AppSettings.units === "imperial"
    // Read again in a new language: C++ makes the titles in the language of the moment.
    readonly property var kindOptions: generate.kindOptions
    readonly property var kindInfo: kindOptions.find(k => k.value === generate.kind) || kindOptions[0]

    GenerateModel {
        id: generate
        objectName: "generateModel"
        history: HistoryStore
        routes: RouteLibrary
        health: HealthAccess
        settings: AppSettings
        quota: QuotaStore
    }

    // The user's defaults are in the first frame: a few stored values, and the sliders must not
    // jump (or lose a change made right away) once the frame is out.
    Component.onCompleted: generate.applyDefaults()

    // The appearance task: today's quota and a first preview.
    function appear() {
        QuotaStore.refresh()
        if (!generate.hasPreview)
            generate.refreshPreview()
    }

    // Once the screen's first frame is out: the cards below the fold (route with its sketch,
    // preview with its plots, export, actions) are made and the appearance task runs, so that
    // frame waits for neither.
    // They are named by file rather than written inline, so neither their types nor the modules
    // only they import (the file dialogs) are loaded before that frame.
    property bool settled: false
    function settle() {
        if (settled)
            return
        settled = true
        routeLoader.setSource(Qt.resolvedUrl("RouteCard.qml"), { model: generate, kindInfo: screen.kindInfo })
        previewLoader.setSource(Qt.resolvedUrl("PreviewCard.qml"), { model: generate })
        exportLoader.setSource(Qt.resolvedUrl("ExportCard.qml"), { model: generate })
        actionsLoader.setSource(Qt.resolvedUrl("ActionsCard.qml"), { model: generate })
        appear()
    }
    Connections {
        target: screen.Window.window
        enabled: !screen.settled
        function onFrameSwapped() { Qt.callLater(screen.settle) }
    }
    // Not in a window (or one that does not draw): no frame to wait for.
    Timer {
        interval: 250
        running: !screen.settled
        onTriggered: screen.settle()
    }

    // The history sheet is made the first time it opens: it lists up to 500 entries, which the
    // screen's first frame does not show. Named by file, so that frame does not even load its type.
    property Popup historySheet: null
    onShowHistoryChanged: {
        if (showHistory && !historySheet) {
            const component = Qt.createComponent(Qt.resolvedUrl("../history/HistoryView.qml"))
            historySheet = component.createObject(screen)
            if (!historySheet) {
                console.warn(component.errorString())
                return
            }
            // (The sheet may close as the screen goes, when the screen is no more.)
            historySheet.closed.connect(() => { if (screen) screen.showHistory = false })
        }
        if (historySheet)
            showHistory ? historySheet.open() : historySheet.close()
    }

    ScrollView {
        id: scroll
        objectName: "generateScroll"
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true
        // Nothing scrolls sideways: no nameless bar for it in the accessibility tree.
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        ScrollBar.vertical: AppScrollBar {
            parent: scroll
            x: scroll.width - width
            y: scroll.topPadding
            height: scroll.availableHeight
        }

        ColumnLayout {
            id: cards
            width: scroll.availableWidth
            spacing: 12

            ActivityCard { model: generate; Layout.leftMargin: 16; Layout.rightMargin: 16 }
            TimingCard {
                model: generate; kindInfo: screen.kindInfo; imperial: screen.imperial
                Layout.leftMargin: 16; Layout.rightMargin: 16
            }
            BodyCard { model: generate; kindInfo: screen.kindInfo; Layout.leftMargin: 16; Layout.rightMargin: 16 }
            Loader {
                id: routeLoader
                objectName: "routeCardLoader"
                Layout.fillWidth: true; Layout.leftMargin: 16; Layout.rightMargin: 16
                onLoaded: item.kindInfo = Qt.binding(() => screen.kindInfo)
            }
            Loader {
                id: previewLoader
                objectName: "previewCardLoader"
                Layout.fillWidth: true; Layout.leftMargin: 16; Layout.rightMargin: 16
                onLoaded: item.imperial = Qt.binding(() => screen.imperial)
            }
            Loader {
                id: exportLoader
                objectName: "exportCardLoader"
                Layout.fillWidth: true; Layout.leftMargin: 16; Layout.rightMargin: 16
            }
            Loader {
                id: actionsLoader
                objectName: "actionsCardLoader"
                Layout.fillWidth: true; Layout.leftMargin: 16; Layout.rightMargin: 16
                onLoaded: item.historyRequested.connect(() => screen.showHistory = true)
            }

            Item { implicitHeight: 20 - cards.spacing }
        }
    }
}
