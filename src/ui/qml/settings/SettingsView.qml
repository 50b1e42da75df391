// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The 设置 tab: every control writes straight into the shared settings, which store each change at
// once; the daily limit, the health database's share decisions, the terms and an about block.
Item {
    id: screen
    objectName: "SettingsView"

    property bool showTerms: false

    Component.onCompleted: {
        QuotaStore.refresh()
        HealthAccess.refreshDecisions()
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
            what: qsTr("设置没能保存：")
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
        ScrollBar.vertical: AppScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(flick.width - 32, Theme.columnMaxWidth - 32)
            x: Math.round((flick.width - width) / 2)
            spacing: 12

            DefaultsCard {}
            HeartRateCard {}
            WriteCard {}
            HealthAccessCard {}
            UnitsCard {}
            LanguageCard {}
            LimitCard {}
            TermsCard {
                onTermsRequested: screen.showTerms = true
            }
            AboutCard {}
        }
    }

    TermsSheet {
        id: termsSheet
        visible: screen.showTerms
        onClosed: screen.showTerms = false
    }
}
