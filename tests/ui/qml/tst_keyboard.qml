// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Paceloom.UI

// Only the keyboard, on a small 360 × 600 window: Tab walks every screen in reading order, the
// focused control is always in view and ringed; Esc closes sheets; Tab leaves a coordinate editor;
// a stepper takes a typed number; the shortcuts work; a deletion is undone with Ctrl+Z.
Item {
    id: top
    width: 360
    height: 600

    Component { id: rootView; RootView { anchors.fill: parent } }

    TestCase {
        name: "Keyboard"
        when: windowShown

        function init() {
            fixture.setTermsAccepted(true)
            fixture.useQuota(0)
        }

        function isFlickable(item) {
            return item.contentY !== undefined && item.contentItem !== undefined && item.flicking !== undefined
        }
        function scrollingAreas(item) {
            const areas = []
            for (let p = item.parent; p; p = p.parent) {
                if (isFlickable(p))
                    areas.push(p)
            }
            return areas
        }
        // The item shows inside each scrolling area around it (the part a view can show when it is
        // taller) and inside the window.
        function checkInView(item, what) {
            let part = item
            for (const area of scrollingAreas(item)) {
                const r = part.mapToItem(area, 0, 0, part.width, part.height)
                if (part.height <= area.height) {
                    verify(r.y >= -1 && r.y + r.height <= area.height + 1,
                           what + " out of its view: " + r.y + " + " + r.height + " in " + area.height)
                } else {
                    verify(r.y < area.height && r.y + r.height > 0, what + " wholly out of its view")
                }
                part = area
            }
            const w = item.mapToItem(top, 0, 0, item.width, Math.min(item.height, top.height))
            verify(w.y >= -1 && w.y + Math.min(item.height, top.height) <= top.height + 1, what + " off the window: " + w.y)
            verify(w.x >= -4 && w.x + Math.min(item.width, top.width) <= top.width + 4, what + " off the window sideways: " + w.x)
        }
        function visibleRings(item, out) {
            if (!item.visible)
                return out
            if (item.objectName === "focusRing")
                out.push(item)
            for (let i = 0; i < item.children.length; ++i)
                visibleRings(item.children[i], out)
            return out
        }
        // A ring in the accent colour shows on the focused control (around it, or around a
        // slider's handle).
        function checkRing(item, what) {
            const box = item.mapToItem(null, 0, 0, item.width, item.height)
            const rings = visibleRings(top.Window.contentItem, [])
            const around = rings.filter(ring => {
                const r = ring.mapToItem(null, 0, 0, ring.width, ring.height)
                return r.x < box.x + box.width && box.x < r.x + r.width && r.y < box.y + box.height && box.y < r.y + r.height
            })
            compare(around.length, 1, "one focus ring on " + what)
            verify(around.length > 0, "no focus ring around " + what)
            compare(String(around[0].border.color), String(Theme.accent))
        }
        function describe(item) {
            return (item.objectName || item.toString()) + (item.text !== undefined ? " \"" + item.text + "\"" : "")
        }

        // Tabs until the focus comes back round; gives the items in the order they had it.
        function tabRound(root) {
            const seen = []
            for (let n = 0; n < 160; ++n) {
                keyClick(Qt.Key_Tab)
                const item = top.Window.activeFocusItem
                verify(item, "the focus left the window")
                if (seen.length > 0 && item === seen[0])
                    return seen
                verify(seen.indexOf(item) < 0, "visited twice before the round ended: " + describe(item))
                seen.push(item)
                checkInView(item, describe(item))
                checkRing(item, describe(item))
            }
            fail("Tab never came back round")
        }

        // Inside one scrolling area, the focus moves down the page (and rightwards along a row).
        function checkReadingOrder(items) {
            for (let i = 1; i < items.length; ++i) {
                const a = items[i - 1], b = items[i]
                const areasA = scrollingAreas(a), areasB = scrollingAreas(b)
                if (areasA.length === 0 || areasA[0] !== areasB[0])
                    continue
                const content = areasA[0].contentItem
                const pa = a.mapToItem(content, 0, 0), pb = b.mapToItem(content, 0, 0)
                const sameRow = Math.abs((pa.y + a.height / 2) - (pb.y + b.height / 2)) < Math.max(a.height, b.height) / 2
                verify(sameRow ? pb.x > pa.x : pb.y > pa.y,
                       describe(b) + " comes after " + describe(a) + " but reads before it")
            }
        }

        function test_tabThroughEveryScreen_data() {
            return [
                { tag: "生成", tab: "generate", least: 25 },
                { tag: "批量", tab: "batch", least: 15 },
                { tag: "路线", tab: "routes", least: 7 },
                { tag: "设置", tab: "settings", least: 15 }
            ]
        }
        function test_tabThroughEveryScreen(data) {
            const root = createTemporaryObject(rootView, top)
            root.select(data.tab)
            tryVerify(() => root.currentScreen !== null && root.currentScreen.objectName !== "")
            waitForRendering(root)
            const round = tabRound(root)
            verify(round.length >= data.least, "only " + round.length + " stops")
            checkReadingOrder(round)
            // The tab bar comes after the screen, in order.
            const tabs = round.filter(item => item.objectName.startsWith("tab_")).map(item => item.objectName)
            compare(tabs, ["tab_generate", "tab_batch", "tab_routes", "tab_settings"])
        }

        function test_termsGate() {
            fixture.setTermsAccepted(false)
            const root = createTemporaryObject(rootView, top)
            waitForRendering(root)
            const round = tabRound(root)
            compare(round.map(item => item.objectName), ["acceptButton", "quitButton"])
            compare(top.Window.activeFocusItem.objectName, "acceptButton")
            keyClick(Qt.Key_Return)
            tryCompare(root, "termsAccepted", true)
        }

        function test_shortcutsPickTabs() {
            const root = createTemporaryObject(rootView, top)
            const order = ["generate", "batch", "routes", "settings"]
            for (const i of [3, 1, 2, 0]) {
                keyClick(Qt.Key_1 + i, Qt.ControlModifier)
                compare(root.tab, order[i])
            }
        }

        function focusByTab(objectName) {
            for (let n = 0; n < 160; ++n) {
                keyClick(Qt.Key_Tab)
                const item = top.Window.activeFocusItem
                // The control, or the text field inside it (a stepper's).
                for (let p = item, up = 0; p && up < 3; p = p.parent, ++up) {
                    if (p.objectName === objectName)
                        return item
                }
            }
            fail("never reached " + objectName)
        }

        function test_historySheetByKeyboard() {
            const root = createTemporaryObject(rootView, top)
            tryVerify(() => root.currentScreen && root.currentScreen.model.hasPreview)
            keyClick(Qt.Key_H, Qt.ControlModifier)
            const sheet = findChild(root.currentScreen, "historyView")
            tryCompare(sheet, "opened", true)
            // Its buttons show their focus too.
            compare(top.Window.activeFocusItem.objectName, "historyClose")
            checkRing(top.Window.activeFocusItem, "关闭")
            keyClick(Qt.Key_Tab)
            checkRing(top.Window.activeFocusItem, describe(top.Window.activeFocusItem))
            keyClick(Qt.Key_Escape)
            tryCompare(sheet, "visible", false)
        }

        function test_coordinateEditorLetsTabGo_data() {
            return [
                { tag: "Tab", modifiers: Qt.NoModifier, forward: true },
                { tag: "Ctrl+Tab", modifiers: Qt.ControlModifier, forward: true },
                { tag: "Shift+Tab", modifiers: Qt.ShiftModifier, forward: false }
            ]
        }
        function test_coordinateEditorLetsTabGo(data) {
            const root = createTemporaryObject(rootView, top)
            root.select("routes")
            tryVerify(() => root.currentScreen && root.currentScreen.objectName === "RouteView")
            const editor = findChild(root.currentScreen, "coordinateEditor")
            editor.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_5)
            if (data.forward)
                keyClick(Qt.Key_Tab, data.modifiers)
            else
                keyClick(Qt.Key_Backtab, data.modifiers)
            compare(editor.text, "5")
            verify(!editor.activeFocus)
            const next = top.Window.activeFocusItem
            compare(next.objectName, data.forward ? "sampleButton" : "nameField")
            checkInView(next, describe(next))
        }

        function test_stepperTakesATypedNumber() {
            const root = createTemporaryObject(rootView, top)
            root.select("batch")
            tryVerify(() => root.currentScreen && root.currentScreen.objectName === "BatchView")
            focusByTab("runsPerDay")
            keyClick(Qt.Key_7)
            keyClick(Qt.Key_Return)
            compare(root.currentScreen.model.runsPerDay, 7)
            keyClick(Qt.Key_Down)
            compare(root.currentScreen.model.runsPerDay, 6)
        }

        function test_routeDeletedByKeyboardIsUndone() {
            const root = createTemporaryObject(rootView, top)
            root.select("routes")
            tryVerify(() => root.currentScreen && root.currentScreen.objectName === "RouteView")
            root.currentScreen.editor.fillSample()
            verify(root.currentScreen.editor.save())
            const count = RouteLibrary.count
            verify(count > 0)
            const button = focusByTab("deleteButton")
            checkRing(button, "删除")
            keyClick(Qt.Key_Return)
            tryCompare(RouteLibrary, "count", count - 1)
            const bar = findChild(root.currentScreen, "undoBar")
            tryCompare(bar, "shown", true)
            compare(top.Window.activeFocusItem.objectName, "undoButton")
            checkInView(top.Window.activeFocusItem, "撤销")
            keyClick(Qt.Key_Z, Qt.ControlModifier)
            tryCompare(RouteLibrary, "count", count)
        }
    }
}
