// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// What fills the window: the terms gate until it is accepted once, then the header with today's
// quota, the selected tab's screen and the tab bar. Only the selected screen exists.
Rectangle {
    id: root
    objectName: "rootView"

    // The long-lived objects every screen is handed.

    readonly property string termsKey: "terms_v1"
    property bool termsAccepted: PreferencesStore.boolValue(termsKey, false)
    property string tab: "generate"

    // The tabs in order; each screen is loaded from its file, so a screen plugs in by name.
    readonly property var tabs: [
        { id: "generate", title: qsTr("生成"), symbol: "waveform.path.ecg", file: "generate/GenerateView.qml" },
        { id: "batch", title: qsTr("批量"), symbol: "square.stack.3d.up", file: "batch/BatchView.qml" },
        { id: "routes", title: qsTr("路线"), symbol: "point.topleft.down.curvedto.point.bottomright.up", file: "routes/RouteView.qml" },
        { id: "settings", title: qsTr("设置"), symbol: "slider.horizontal.3", file: "settings/SettingsView.qml" }
    ]
    readonly property var currentScreen: main.item ? main.item.screen : null
    function screenFile(id) {
        return Qt.resolvedUrl(tabs.find(t => t.id === id).file)
    }
    // The first screen's types load on the QML loader thread while this thread builds the header
    // and the tab bar, so its Loader finds them ready. Only at start: let go once the screen is made.
    property Component firstScreenTypes: termsAccepted ? Qt.createComponent(screenFile(tab), Component.Asynchronous) : null

    function acceptTerms() {
        // The gate and its button go: the focus starts on the selected tab, ringed when the
        // button was pressed from the keyboard.
        const pressed = Window.window ? Window.window.activeFocusItem : null
        const reason = pressed && pressed.visualFocus === true ? Qt.TabFocusReason : Qt.MouseFocusReason
        PreferencesStore.setBool(termsKey, true)
        termsAccepted = true
        Qt.callLater(focusTab, reason)
    }
    // The selected tab's button takes the keyboard focus.
    function focusTab(reason) {
        if (main.item)
            main.item.focusTab(reason === undefined ? Qt.TabFocusReason : reason)
    }
    function select(id) {
        if (id !== tab)
            tab = id
    }
    function refreshQuota() {
        QuotaStore.refresh()
    }
    // Files dropped on the window or handed over by a later launch: the first one is read into the
    // Routes tab's form, as "导入文件…" does (after the terms, when they are still open).
    property var pendingFiles: []
    function openFiles(urls) {
        const files = FileTransfer.localFiles(urls)
        if (files.length === 0)
            return false
        pendingFiles = files
        select("routes")
        importPending()
        return true
    }
    // The Routes screen reads the file once it is there: the terms accepted and the tab made.
    function importPending() {
        const screen = currentScreen
        if (pendingFiles.length === 0 || !termsAccepted || tab !== "routes" || !(screen instanceof RouteView))
            return
        const files = pendingFiles
        pendingFiles = []
        screen.importFile(files[0])
    }
    // A drag brings route files unless it comes from one of this app's export rows.
    function takesDrop(urls, source) {
        return FileTransfer.localFiles(urls).length > 0 && !(source && source.isOwnExport === true)
    }
    onTermsAcceptedChanged: importPending()
    onCurrentScreenChanged: importPending()

    color: Theme.bg

    // A keyboard user's focus is always in view: every scrolling area around it follows it
    // (a click moves nothing).
    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            KeyboardFocus.revealFocus(root.Window.window ? root.Window.window.activeFocusItem : null)
        }
    }

    // Re-read the day's count when the window comes back and when the calendar day changes.
    readonly property bool windowActive: Window.active
    onWindowActiveChanged: if (windowActive) refreshQuota()
    Component.onCompleted: {
        firstScreenTypes = null
        refreshQuota()
    }
    QuotaDayWatcher {
        id: dayWatcher
        quota: root.termsAccepted ? QuotaStore : null
    }

    // Named by file: once the terms are accepted, the first frame does not even load their type.
    Loader {
        id: gate
        objectName: "gate"
        anchors.fill: parent
        active: !root.termsAccepted
        source: "TermsView.qml"
        onLoaded: {
            // A new view starts as the gate.
            item.objectName = "termsGate"
            item.accepted.connect(root.acceptTerms)
        }
    }

    Loader {
        id: main
        objectName: "main"
        anchors.fill: parent
        active: root.termsAccepted
        sourceComponent: mainColumn
    }

    Component {
        id: mainColumn

        Item {
            id: column
            readonly property alias screen: content.item
            function focusTab(reason) {
                for (let i = 0; i < tabButtons.count; ++i) {
                    const button = tabButtons.itemAt(i)
                    if (button && button.isSelected)
                        button.forceActiveFocus(reason)
                }
            }

            // Asked by the health database while a write waits; only the main interface writes.
            // Made the first time a write asks, so the first frame loads no dialog.
            property Popup consentDialog: null
            function makeConsentDialog() {
                if (consentDialog || !HealthAccess.consentPending)
                    return
                const component = Qt.createComponent(Qt.resolvedUrl("HealthConsentDialog.qml"))
                consentDialog = component.createObject(column)
                if (!consentDialog)
                    console.warn(component.errorString())
            }
            Component.onCompleted: makeConsentDialog()
            Connections {
                target: HealthAccess
                enabled: !column.consentDialog
                function onConsentChanged() { column.makeConsentDialog() }
            }

            // Route files dropped anywhere on the window; the app's own export rows are not.
            DropArea {
                id: fileDrop
                objectName: "fileDrop"
                anchors.fill: parent
                z: 1
                keys: ["text/uri-list"]
                onEntered: drag => drag.accepted = root.takesDrop(drag.urls, drag.source)
                onDropped: drop => {
                    if (root.openFiles(drop.urls))
                        drop.accept(Qt.CopyAction)
                }
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 4
                    visible: fileDrop.containsDrag
                    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.08)
                    border.color: Theme.accent
                    border.width: 2
                    radius: Theme.radius
                }
            }

            // Ctrl+1 … Ctrl+4 pick the tabs in their order.
            Repeater {
                model: root.tabs
                delegate: Item {
                    id: tabKey
                    required property var modelData
                    required property int index
                    Shortcut {
                        sequence: "Ctrl+" + (tabKey.index + 1)
                        // The screen that had the focus is gone: it goes to the tab.
                        onActivated: {
                            root.select(tabKey.modelData.id)
                            root.focusTab()
                        }
                    }
                }
            }

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                // Header
                RowLayout {
                    objectName: "header"
                    Layout.fillWidth: true
                    // The column's width less the header's own side padding.
                    Layout.maximumWidth: Theme.columnMaxWidth - 32
                    Layout.alignment: Qt.AlignHCenter
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 12
                    Layout.bottomMargin: 10
                    spacing: 10

                    // The titles give way to the chip: their column may not push the window's
                    // column wider than the window (English at 360 px once today's count has two digits).
                    ColumnLayout {
                        spacing: 0
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        Text {
                            objectName: "appTitle"
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                            text: qsTr("运动数据生成")
                            color: Theme.ink
                            font.pixelSize: 19
                            font.weight: Font.Bold
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        Text {
                            objectName: "appSubtitle"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            text: qsTr("Paceloom · 写入本机「健康」")
                            color: Theme.faint
                            font.pixelSize: 11
                            Layout.fillWidth: true
                            wrapMode: Text.Wrap
                        }
                    }
                    Rectangle {
                        id: chip
                        objectName: "quotaChip"
                        readonly property int used: QuotaStore.used
                        readonly property bool exhausted: QuotaStore.dailyLimit - used < 1
                        readonly property color dotColor: exhausted ? Theme.danger : Theme.accent
                        readonly property string text: qsTr("今日 %1/50").arg(used)
                        implicitWidth: chipRow.implicitWidth + 20
                        implicitHeight: chipRow.implicitHeight + 12
                        Layout.minimumWidth: implicitWidth
                        Layout.alignment: Qt.AlignTop
                        radius: height / 2
                        color: Theme.surface
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 6
                            Rectangle {
                                objectName: "quotaDot"
                                width: 6
                                height: 6
                                radius: 3
                                color: chip.dotColor
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                objectName: "quotaText"
                                Accessible.ignored: true
                                text: chip.text
                                color: Theme.dim
                                font.pixelSize: 11
                                font.weight: Font.Medium
                                font.family: Theme.monoFamily
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                }

                // The selected tab's screen, made anew on every switch.
                Loader {
                    id: content
                    objectName: "content"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.maximumWidth: Theme.columnMaxWidth
                    Layout.alignment: Qt.AlignHCenter
                    function load() {
                        setSource(root.screenFile(root.tab))
                    }
                    Component.onCompleted: load()
                    Connections {
                        target: root
                        function onTabChanged() { content.load() }
                    }
                }

                // Tab bar
                Rectangle {
                    objectName: "tabBar"
                    Layout.fillWidth: true
                    implicitHeight: tabRow.implicitHeight + 12
                    color: Theme.surface
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        height: 1
                        color: Theme.line
                    }
                    RowLayout {
                        id: tabRow
                        // The tabs read as one list of pages.
                        Accessible.role: Accessible.PageTabList
                        Accessible.name: qsTr("页面")
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(parent.width, Theme.columnMaxWidth) - 20
                        spacing: 0
                        Repeater {
                            id: tabButtons
                            model: root.tabs
                            delegate: PageTabButton {
                                id: tabButton
                                required property var modelData
                                required property int index
                                readonly property bool isSelected: root.tab === modelData.id
                                objectName: "tab_" + modelData.id
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                                text: modelData.title
                                padding: 0
                                implicitHeight: tabLabel.implicitHeight + 16
                                selected: isSelected
                                ringRadius: 12
                                Accessible.description: "Ctrl+" + (tabButton.index + 1)
                                onClicked: root.select(modelData.id)
                                readonly property color tint: isSelected ? Theme.accent : Theme.faint
                                contentItem: Item {
                                    Column {
                                        id: tabLabel
                                        anchors.centerIn: parent
                                        spacing: 4
                                        SymbolIcon {
                                            name: tabButton.modelData.symbol
                                            size: 15
                                            color: tabButton.tint
                                            anchors.horizontalCenter: parent.horizontalCenter
                                        }
                                        Text {
                                            Accessible.ignored: true
                                            text: tabButton.modelData.title
                                            color: tabButton.tint
                                            font.pixelSize: 10
                                            font.weight: Font.Medium
                                            anchors.horizontalCenter: parent.horizontalCenter
                                        }
                                    }
                                }
                                background: Rectangle {
                                    radius: 12
                                    color: tabButton.isSelected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12) : "transparent"
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
