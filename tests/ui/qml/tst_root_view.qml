// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Paceloom.UI

Item {
    id: top
    width: 430
    height: 900

    Component { id: rootView; RootView { anchors.fill: parent } }

    TestCase {
        name: "RootView"
        when: windowShown

        function sameColor(actual, expected) {
            // Compared as the 8-bit values the screen shows.
            compare(String(actual), String(expected))
        }

        function init() {
            fixture.setTermsAccepted(false)
            fixture.useQuota(0)
        }

        function test_gateUntilAccepted() {
            const root = createTemporaryObject(rootView, top)
            waitForRendering(root)
            const gate = findChild(root, "termsGate")
            verify(gate)
            compare(gate.mode, TermsView.Gate)
            verify(findChild(gate, "acceptButton").visible)
            verify(!findChild(gate, "closeRow").visible)
            compare(findChild(root, "tabBar"), null)

            // Reached by keyboard: the page scrolls it into view, where a click presses it.
            const accept = findChild(gate, "acceptButton")
            accept.forceActiveFocus(Qt.TabFocusReason)
            waitForRendering(gate)
            const centre = accept.mapToItem(root, accept.width / 2, accept.height / 2)
            verify(centre.y > 0 && centre.y < root.height, "scrolled into view: " + centre.y)
            mouseClick(accept)
            compare(root.termsAccepted, true)
            compare(fixture.storedTermsFlag(), true)
            tryVerify(() => findChild(root, "tabBar") !== null)
            tryVerify(() => findChild(root, "termsGate") === null)
            compare(root.tab, "generate")
            compare(root.currentScreen.objectName, "GenerateView")
        }

        function test_acceptedFlagSkipsGate() {
            fixture.setTermsAccepted(true)
            const root = createTemporaryObject(rootView, top)
            compare(findChild(root, "termsGate"), null)
            verify(findChild(root, "tabBar"))
            compare(root.currentScreen.objectName, "GenerateView")
        }

        function test_tabsLoadOnlyTheSelectedScreen() {
            fixture.setTermsAccepted(true)
            const root = createTemporaryObject(rootView, top)
            waitForRendering(root)
            let first = root.currentScreen
            first.objectName = "visited"  // a change only this instance carries
            const names = { generate: "GenerateView", batch: "BatchView", routes: "RouteView", settings: "SettingsView" }
            for (const id of ["batch", "routes", "settings", "generate"]) {
                mouseClick(findChild(root, "tab_" + id))
                compare(root.tab, id)
                compare(root.currentScreen.objectName, names[id])
            }
            // Back on Generate: a new screen, not the one left earlier.
            compare(root.currentScreen.objectName, "GenerateView")
            // Tapping the selected tab changes nothing.
            const again = root.currentScreen
            mouseClick(findChild(root, "tab_generate"))
            verify(root.currentScreen === again)
        }

        function test_tabLook() {
            fixture.setTermsAccepted(true)
            const root = createTemporaryObject(rootView, top)
            const selected = findChild(root, "tab_generate")
            const other = findChild(root, "tab_batch")
            sameColor(selected.tint, Theme.accent)
            sameColor(other.tint, Theme.faint)
            compare(selected.Accessible.name, "生成")
            selected.forceActiveFocus()
            keyClick(Qt.Key_Tab)
            verify(other.activeFocus)
            keyClick(Qt.Key_Space)
            compare(root.tab, "batch")
        }

        function test_quotaChip_data() {
            return [
                { tag: "3 of 50", used: 3, text: "今日 3/50", dot: Theme.accent },
                { tag: "49 of 50", used: 49, text: "今日 49/50", dot: Theme.accent },
                { tag: "50 of 50", used: 50, text: "今日 50/50", dot: Theme.danger }
            ]
        }
        function test_quotaChip(data) {
            fixture.setTermsAccepted(true)
            fixture.useQuota(data.used)
            const root = createTemporaryObject(rootView, top)
            compare(findChild(root, "quotaText").text, data.text)
            sameColor(findChild(root, "quotaDot").color, data.dot)
            // The chip follows the store while shown.
            fixture.useQuota(0)
            compare(findChild(root, "quotaText").text, "今日 0/50")
            sameColor(findChild(root, "quotaDot").color, Theme.accent)
        }
    }
}
