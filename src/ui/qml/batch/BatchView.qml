// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The 批量 tab: a date range, a count per day and an hour window, one workout template and the
// kind weights; the run writes them one after another and shows progress and the log's tail.
Item {
    id: screen
    objectName: "BatchView"

    // The screen's own model; a run in progress keeps it alive after the screen is gone.
    readonly property alias model: batch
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
        ScrollBar.vertical: AppScrollBar {}
        // Keys the focused control leaves alone scroll the tab: PageUp/PageDown by a screen less
        // a line, Ctrl+Home/Ctrl+End to either end (the log under the last control included).
        Keys.onPressed: event => {
            const bottom = Math.max(0, contentHeight - height)
            const page = Math.max(40, height - 40)
            let y
            if (event.key === Qt.Key_PageDown)
                y = contentY + page
            else if (event.key === Qt.Key_PageUp)
                y = contentY - page
            else if (event.key === Qt.Key_End && (event.modifiers & Qt.ControlModifier))
                y = bottom
            else if (event.key === Qt.Key_Home && (event.modifiers & Qt.ControlModifier))
                y = 0
            else
                return
            contentY = Math.max(0, Math.min(bottom, y))
            event.accepted = true
        }

        ColumnLayout {
            id: column
            width: Math.min(flick.width - 32, Theme.columnMaxWidth - 32)
            x: Math.round((flick.width - width) / 2)
            spacing: 12

            RangeCard { model: batch }
            TemplateCard { model: batch }
            WeightsCard { model: batch }
            RunCard {
                model: batch
                onStartRequested: screen.startRun()
            }
        }
    }

    Binding { target: batch.logModel; property: "tailLength"; value: 8 }
}
