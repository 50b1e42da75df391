// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Paceloom.UI

// A window left open over midnight: the quota's clock is set a moment before the day ends and
// runs on; the chip and the daily-limit cards follow the new day without a restart.
Item {
    id: top
    width: 430
    height: 900

    Component { id: rootView; RootView { anchors.fill: parent } }

    TestCase {
        name: "DayChange"
        when: windowShown

        function child(parentItem, name) {
            const item = findChild(parentItem, name)
            verify(item, name)
            return item
        }
        // The root view on `tab` with `used` counted today, its clock 5 s before the next day:
        // time enough to build the view on a busy machine.
        function rootBeforeMidnight(tab, used) {
            fixture.setTermsAccepted(true)
            fixture.startClockAt("2026-03-14T23:59:55.000")
            fixture.useQuota(used)
            const root = createTemporaryObject(rootView, top)
            root.tab = tab
            waitForRendering(root)
            return root
        }

        function test_chipAcrossMidnight_data() {
            return [
                { tag: "3 used", used: 3, dot: Theme.accent },
                { tag: "limit reached", used: 50, dot: Theme.danger },
            ]
        }
        function test_chipAcrossMidnight(data) {
            const root = rootBeforeMidnight("routes", data.used)
            const text = child(root, "quotaText")
            const dot = child(root, "quotaDot")
            compare(text.text, "今日 " + data.used + "/50")
            compare(String(dot.color), String(data.dot))
            compare(QuotaStore.dayKey, "2026-03-14")

            tryCompare(text, "text", "今日 0/50", 12000)
            compare(String(dot.color), String(Theme.accent))
            compare(QuotaStore.dayKey, "2026-03-15")
            compare(QuotaStore.used, 0)
        }

        function test_settingsLimitCardAcrossMidnight() {
            const root = rootBeforeMidnight("settings", 3)
            const screen = root.currentScreen
            compare(screen.objectName, "SettingsView")
            const used = child(screen, "limitUsed")
            const remaining = child(screen, "limitRemaining")
            const day = child(screen, "limitDay")
            compare(used.value, "3 / 50")
            compare(remaining.value, "47")
            compare(day.value, "2026-03-14")

            tryCompare(day, "value", "2026-03-15", 12000)
            compare(used.value, "0 / 50")
            compare(remaining.value, "50")
        }

        function test_batchSummaryAcrossMidnight() {
            const root = rootBeforeMidnight("batch", 3)
            const summary = child(root.currentScreen, "summary")
            verify(summary.text.endsWith("今日余量 47 条"), summary.text)
            tryVerify(() => summary.text.endsWith("今日余量 50 条"), 12000, summary.text)
        }

        // A count made elsewhere reaches the cards through the store, not a timer.
        function test_cardsFollowTheCount() {
            const root = rootBeforeMidnight("settings", 3)
            fixture.startClockAt("2026-03-14T12:00:00.000")
            QuotaStore.record(4)
            compare(child(root.currentScreen, "limitUsed").value, "7 / 50")
            compare(child(root, "quotaText").text, "今日 7/50")
        }
    }
}
