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
    readonly property var kindOptions: InterfaceLanguage.language, generate.kindOptions
    readonly property var kindInfo: kindOptions.find(k => k.value === generate.kind) || kindOptions[0]

    GenerateModel {
        id: generate
        objectName: "generateModel"
        history: HistoryStore
        routes: RouteLibrary
        health: HealthAccess
    }

    // The appearance task: defaults once per model, today's quota, and a first preview.
    function appear() {
        generate.applyDefaults(AppSettings)
        QuotaStore.refresh()
        if (!generate.hasPreview)
            generate.refreshPreview()
    }
    Component.onCompleted: Qt.callLater(appear)

    onShowHistoryChanged: showHistory ? historySheet.open() : historySheet.close()
    HistoryView {
        id: historySheet
        onClosed: screen.showHistory = false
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

            ActivityCard { model: generate; Layout.leftMargin: 16; Layout.rightMargin: 16 }
            TimingCard {
                model: generate; kindInfo: screen.kindInfo; imperial: screen.imperial
                Layout.leftMargin: 16; Layout.rightMargin: 16
            }
            BodyCard { model: generate; kindInfo: screen.kindInfo; Layout.leftMargin: 16; Layout.rightMargin: 16 }
            RouteCard { model: generate; kindInfo: screen.kindInfo; Layout.leftMargin: 16; Layout.rightMargin: 16 }
            PreviewCard { model: generate; imperial: screen.imperial; Layout.leftMargin: 16; Layout.rightMargin: 16 }
            ExportCard { model: generate; Layout.leftMargin: 16; Layout.rightMargin: 16 }
            ActionsCard {
                model: generate
                Layout.leftMargin: 16; Layout.rightMargin: 16
                onHistoryRequested: screen.showHistory = true
            }

            Item { implicitHeight: 20 - cards.spacing }
        }
    }
}
