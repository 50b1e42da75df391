// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Paceloom.UI

// Writing from the screen into the SQLite health database, through the consent dialog.
TestCase {
    id: tc
    name: "GenerateWrite"
    width: 430
    height: 900
    visible: true
    when: windowShown

    Component {
        id: rootComponent
        RootView {
            width: 430
            height: 900
        }
    }

    function makeRoot() {
        PreferencesStore.setBool("terms_v1", true)
        const root = createTemporaryObject(rootComponent, tc)
        verify(root)
        tryVerify(() => root.currentScreen && root.currentScreen.model.hasPreview, 3000)
        // The cards below the fold are made after the first frame, and laid out at the next: on a
        // busy machine a click that comes before would land where a card is not yet.
        tryVerify(() => root.currentScreen.settled, 5000)
        waitForRendering(root)
        return root
    }
    function child(item, name) {
        const found = findChild(item, name)
        verify(found, "no item named " + name)
        return found
    }
    // Popups and repeated rows live in the window's item tree, so walk that.
    function findVisual(item, name) {
        if (!item)
            return null
        if (item.objectName === name && item.visible)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findVisual(item.children[i], name)
            if (found)
                return found
        }
        return null
    }
    // Brings an item of the screen's scrolling column into view, as a user would scroll to it.
    function reveal(screen, item) {
        const flick = findChild(screen, "generateScroll").contentItem
        // Laid out first, so the item is where it will be drawn and clicked.
        waitForRendering(flick)
        const y = item.mapToItem(flick.contentItem, 0, 0).y
        flick.contentY = Math.max(0, Math.min(y - 100, flick.contentHeight - flick.height))
        waitForRendering(flick)
        return item
    }
    function consentButton(name) {
        const found = findVisual(tc.Window.window.contentItem, name)
        verify(found, "no consent button " + name)
        return found
    }

    function test_1_writingStateWhileTheDatabaseWaits() {
        const root = makeRoot()
        const screen = root.currentScreen
        const button = child(screen, "writeButton")
        compare(button.title, "生成并写入「健康」")
        mouseClick(reveal(screen, button))
        tryVerify(() => HealthAccess.consentPending, 5000)
        verify(screen.model.isWriting)
        compare(button.title, "正在写入健康…")
        // Unavailable while it writes, yet it keeps the focus it had (see the accessibility test).
        verify(button.shownDisabled)
        verify(!button.looksEnabled)
        // Nothing counts or is recorded before the user answers: the header still reads 0.
        compare(QuotaStore.used, 0)
        compare(child(root, "quotaText").text, "今日 0/50")
        // A second press does nothing while the first write waits.
        mouseClick(button)
        compare(HistoryStore.count, 0)
        // Closing the dialog decides nothing; the write fails with the store's reason.
        mouseClick(consentButton("consentClose"))
        tryVerify(() => !screen.model.isWriting, 5000)
        verify(button.looksEnabled && !button.shownDisabled)
        verify(child(screen, "errorText").visible)
        verify(child(screen, "errorText").text !== "")
        compare(child(screen, "statusText").text, "")
        compare(fixture.workoutCount(), 0)
        compare(QuotaStore.used, 0)
        compare(HistoryStore.count, 1)
        compare(HistoryStore.entries[0].wroteToHealth, false)
    }

    function test_2_writeEndToEnd() {
        HistoryStore.removeAll()
        const root = makeRoot()
        const screen = root.currentScreen
        compare(child(root, "quotaText").text, "今日 0/50")
        screen.model.distanceKm = 5
        mouseClick(reveal(screen, child(screen, "writeButton")))
        tryVerify(() => HealthAccess.consentPending, 5000)
        mouseClick(consentButton("consentAllow"))
        tryVerify(() => !screen.model.isWriting, 10000)
        compare(child(screen, "errorText").text, "")
        verify(child(screen, "statusText").text.startsWith("已写入健康：训练 1 条 · 样本 "))
        compare(fixture.workoutCount(), 1)
        fuzzyCompare(fixture.lastWorkoutDistance(), 5000, 0.5)
        compare(child(root, "quotaText").text, "今日 1/50")

        mouseClick(reveal(screen, child(screen, "showHistory")))
        const sheet = child(screen, "historyView")
        tryVerify(() => sheet.opened)
        compare(findChild(sheet.contentItem, "statWritten").value, "1")
        const entry = findVisual(sheet.contentItem, "historyEntry")
        verify(entry)
        compare(findChild(entry, "entryBadge").text, "已写入")
        verify(findChild(entry, "entryFigures").text.indexOf(" · 5.00 km · ") > 0)
    }
}
