// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Paceloom.UI

Item {
    id: top
    width: 430
    height: 900

    Component { id: batchView; BatchView { anchors.fill: parent } }
    Item { id: lowHost; width: 430; height: 400 }

    TestCase {
        name: "BatchView"
        when: windowShown

        function init() {
            AppSettings.resetToDefaults()
            fixture.useQuota(0)
            fixture.allowAll()
        }

        function textOf(view, name) { return findChild(view, name).text }
        function logLines(view) {
            const lines = []
            const column = findChild(view, "logLines")
            for (let i = 0; i < column.children.length; ++i)
                if (column.children[i].objectName === "logLine")
                    lines.push(column.children[i])
            return lines
        }
        function waitIdle(view) { tryVerify(() => !view.model.isRunning, 30000) }

        function test_freshScreen() {
            fixture.useQuota(3)
            const view = createTemporaryObject(batchView, top)
            const today = Qt.formatDate(new Date(), "yyyy-MM-dd")
            compare(findChild(view, "startDay").text, today)
            compare(findChild(view, "endDay").text, today)
            compare(textOf(view, "runsPerDayText"), "2 条")
            compare(textOf(view, "windowStartText"), "07:00")
            compare(textOf(view, "windowEndText"), "21:00")
            compare(textOf(view, "summary"), "2 条 / 1 天 · 今日余量 47 条")
            verify(findChild(view, "startButton").visible)
            verify(!findChild(view, "stopButton").visible)
            verify(!findChild(view, "logLines").visible)
            verify(!findChild(view, "errorText").visible)
        }

        // Keys the focused control leaves alone scroll the tab, so the log under the last control
        // can be read from the keyboard.
        function test_keysScrollTheTab() {
            const view = createTemporaryObject(batchView, lowHost)
            const flick = findChild(view, "scroll")
            tryVerify(() => flick.contentHeight > flick.height + 100)
            findChild(view, "startButton").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Home, Qt.ControlModifier)
            compare(flick.contentY, 0)
            keyClick(Qt.Key_PageDown)
            verify(flick.contentY > 0)
            const bottom = flick.contentHeight - flick.height
            keyClick(Qt.Key_End, Qt.ControlModifier)
            compare(flick.contentY, bottom)
            keyClick(Qt.Key_PageUp)
            verify(flick.contentY < bottom)
            keyClick(Qt.Key_Home, Qt.ControlModifier)
            compare(flick.contentY, 0)
        }

        function test_defaultsAppliedOnce() {
            AppSettings.defaultWeightKg = 70.5
            AppSettings.defaultDistanceKm = 10
            AppSettings.restBpm = 55
            const view = createTemporaryObject(batchView, top)
            compare(findChild(view, "weightSlider").display, "70.5 kg")
            compare(findChild(view, "distanceSlider").display, "10.0 km")
            compare(findChild(view, "restSlider").display, "55 bpm")
            // Later changes of the settings do not reach this model.
            AppSettings.defaultWeightKg = 80
            view.model.applyDefaults(AppSettings)
            compare(findChild(view, "weightSlider").display, "70.5 kg")
            // A new screen takes the current defaults.
            const again = createTemporaryObject(batchView, top)
            compare(findChild(again, "weightSlider").display, "80.0 kg")
        }

        function test_endBeforeStartIsOneDay() {
            const view = createTemporaryObject(batchView, top)
            const start = view.model.startDay
            view.model.endDay = new Date(start.getTime() - 3 * 86400000)
            compare(textOf(view, "summary"), "2 条 / 1 天 · 今日余量 50 条")
            view.model.endDay = new Date(start.getTime() + 2 * 86400000)
            compare(textOf(view, "summary"), "6 条 / 3 天 · 今日余量 50 条")
        }

        function test_weightSliderStoresUnderItsKind() {
            const view = createTemporaryObject(batchView, top)
            const walk = findChild(view, "weight_outdoor_walk")
            compare(walk.display, "0.20")
            walk.moved(0.65)
            compare(view.model.weights["outdoor_walk"], 0.65)
            compare(walk.display, "0.65")
            compare(view.model.weights["outdoor_run"], 0.4)
        }

        function test_logShowsItsLastEightLines() {
            const view = createTemporaryObject(batchView, top)
            for (let i = 0; i < 12; ++i)
                view.model.cancel()
            compare(view.model.log.length, 12)
            const lines = logLines(view)
            compare(lines.length, 8)
            compare(view.model.logModel.count, 8)
            for (const line of lines) {
                compare(line.text, "· 收到中止请求，当前这条写完后停下")
                compare(String(line.color), String(Theme.dim))
            }
        }

        function test_stopAddsItsLineAtOnceAndEndsAfterTheWorkout() {
            const view = createTemporaryObject(batchView, top)
            view.model.runsPerDay = 10
            view.model.endDay = new Date(view.model.startDay.getTime() + 2 * 86400000)
            findChild(view, "startButton").clicked()
            verify(view.model.isRunning)
            const stop = findChild(view, "stopButton")
            tryVerify(() => stop.visible)
            verify(!findChild(view, "startButton").visible)
            verify(findChild(view, "progressBar").visible)
            stop.clicked()
            let lines = logLines(view)
            compare(lines[lines.length - 1].text, "· 收到中止请求，当前这条写完后停下")
            waitIdle(view)
            const log = view.model.log
            verify(log[log.length - 1].startsWith("· 已中止：成功 "), log[log.length - 1])
            verify(view.model.doneCount + view.model.failCount < 30)
            verify(view.model.progress < 1)
            verify(findChild(view, "startButton").visible)
            verify(!findChild(view, "stopButton").visible)
        }

        function test_dailyLimitStopShowsItsError() {
            fixture.useQuota(49)
            const view = createTemporaryObject(batchView, top)
            view.model.runsPerDay = 5
            view.startRun()
            waitIdle(view)
            compare(view.model.doneCount + view.model.failCount, 1)
            const error = findChild(view, "errorText")
            verify(error.visible)
            compare(error.text, "今日已生成 50 条，达到上限 50 条/天，批量停止。")
            compare(String(error.color), String(Theme.danger))
            const lines = logLines(view)
            const last = lines[lines.length - 1]
            compare(last.text, "✗ 今日上限已满，停止")
            compare(String(last.color), String(Theme.danger))
            verify(findChild(view, "startButton").visible)
            compare(textOf(view, "summary"), "5 条 / 1 天 · 今日余量 0 条")
        }

        // A run in English at the narrowest window: the log keeps its last lines, each as wide as
        // the log, however they wrap.
        function test_runInEnglishAtNarrowWidth() {
            InterfaceLanguage.choice = "en"
            top.width = 360
            try {
                const view = createTemporaryObject(batchView, top)
                view.model.runsPerDay = 6
                view.model.endDay = new Date(view.model.startDay.getTime() + 86400000)
                view.startRun()
                waitIdle(view)
                verify(view.model.doneCount >= 12, "done: " + view.model.doneCount)
                const lines = logLines(view)
                compare(lines.length, 8)
                for (const line of lines)
                    compare(line.width, findChild(view, "logLines").width)
            } finally {
                InterfaceLanguage.choice = "zh"
                top.width = 430
            }
        }
    }
}
