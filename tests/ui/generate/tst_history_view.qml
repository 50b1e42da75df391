// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Paceloom.UI

// The history sheet on the real history store: totals, entry cards, delete one, clear.
TestCase {
    id: tc
    name: "HistoryView"
    width: 430
    height: 900
    visible: true
    when: windowShown

    Component {
        id: sheetComponent
        HistoryView {}
    }

    function openSheet() {
        const sheet = createTemporaryObject(sheetComponent, tc)
        verify(sheet)
        sheet.open()
        tryVerify(() => sheet.opened)
        // Laid out before the first click: until then the list sits over the toolbar.
        waitForRendering(sheet.contentItem)
        return sheet
    }
    function child(root, name) {
        const found = findChild(root.contentItem, name)
        verify(found, "no item named " + name)
        return found
    }
    function entryCards(sheet) {
        const out = []
        const walk = item => {
            if (item.objectName === "historyEntry")
                out.push(item)
            for (let i = 0; i < item.children.length; ++i)
                walk(item.children[i])
        }
        walk(sheet.contentItem)
        return out
    }
    function tiles(sheet) {
        return [child(sheet, "statCount").value, child(sheet, "statWritten").value, child(sheet, "statFailed").value]
    }

    function init() {
        HistoryStore.removeAll()
    }

    function test_empty() {
        const sheet = openSheet()
        compare(tiles(sheet), ["0", "0", "0"])
        verify(child(sheet, "historyEmpty").visible)
        compare(entryCards(sheet).length, 0)
    }

    // The three tiles share the row equally, whatever their figures.
    function test_tilesShareTheRow_data() {
        return [
            { tag: "empty", written: 0, failed: 0 },
            { tag: "some of each", written: 3, failed: 1 },
            { tag: "wide figures", written: 12, failed: 0 },
        ]
    }
    function test_tilesShareTheRow(data) {
        for (let i = 0; i < data.written; ++i)
            fixture.addHistory("outdoor_run", true, "", 10000)
        for (let i = 0; i < data.failed; ++i)
            fixture.addHistory("walk", false, "失败", 3000)
        const sheet = openSheet()
        const tileItems = [child(sheet, "statCount"), child(sheet, "statWritten"), child(sheet, "statFailed")]
        tryVerify(() => tileItems[0].width > 0)
        const widths = tileItems.map(t => t.width)
        verify(widths.every(w => Math.abs(w - widths[0]) <= 1), "tiles " + widths.join(" / ") + " wide")
        const row = tileItems[0].parent
        const spanned = tileItems[2].x + tileItems[2].width - tileItems[0].x
        verify(Math.abs(spanned - row.width) <= 1, "tiles span " + spanned + " of " + row.width)
    }

    function test_writtenAndFailedEntries() {
        fixture.addHistory("outdoor_run", true, "", 10000)
        fixture.addHistory("indoor_run", false, "健康权限被拒绝：去「设置 → 健康数据访问」里打开写入权限", 5000)
        const sheet = openSheet()
        compare(tiles(sheet), ["2", "1", "1"])
        verify(!child(sheet, "historyEmpty").visible)
        const cards = entryCards(sheet)
        compare(cards.length, 2)
        // Newest first: the failed indoor run.
        const failed = cards[0]
        compare(findChild(failed, "entryBadge").text, "未写入")
        compare(findChild(failed, "entryIcon").tint, Theme.danger)
        const message = findChild(failed, "entryMessage")
        verify(message.visible)
        compare(message.text, "健康权限被拒绝：去「设置 → 健康数据访问」里打开写入权限")
        compare(String(message.color), String(Theme.warn))
        compare(findChild(failed, "entryFigures").text, "03-14 07:30 · 5.00 km · 30:00 · 6'00\"")
        compare(findChild(failed, "entryHeart").text, "心率 150/178 bpm · 402 kcal · 5200 步")
        const written = cards[1]
        compare(findChild(written, "entryBadge").text, "已写入")
        compare(findChild(written, "entryIcon").tint, Theme.accent)
        verify(!findChild(written, "entryMessage").visible)
    }

    function test_zeroDistanceShowsNoPace() {
        fixture.addHistory("outdoor_walk", true, "", 0)
        const sheet = openSheet()
        verify(findChild(entryCards(sheet)[0], "entryFigures").text.endsWith(" · 0.00 km · 30:00 · --'--\""))
    }

    function test_deleteOne() {
        fixture.addHistory("outdoor_run", true, "", 10000)
        const keep = fixture.addHistory("outdoor_ride", false, "保存失败", 20000)
        fixture.addHistory("outdoor_walk", true, "", 3000)
        const sheet = openSheet()
        let cards = entryCards(sheet)
        compare(cards.length, 3)
        const survivor = cards[1]
        mouseClick(findChild(cards[0], "entryDelete"))
        compare(HistoryStore.count, 2)
        compare(tiles(sheet), ["2", "1", "1"])
        // A removed card is released to be deleted once the event loop runs.
        tryVerify(() => entryCards(sheet).length === 2)
        cards = entryCards(sheet)
        // The other cards keep their delegates: rows were removed, not the list reset.
        verify(cards[0] === survivor)
        compare(HistoryStore.entries[0].id, keep)
    }

    function test_clear() {
        fixture.addHistory("outdoor_run", true, "", 10000)
        fixture.addHistory("outdoor_run", false, "x", 10000)
        const sheet = openSheet()
        // 清空 asks first; its question opens on 取消, which (like Esc) keeps everything.
        const question = findChild(sheet.contentItem, "confirmQuestion")
        mouseClick(child(sheet, "historyClear"))
        tryVerify(() => question.opened)
        tryVerify(() => child(question, "confirmCancel").activeFocus)
        keyClick(Qt.Key_Return)
        tryVerify(() => !question.visible)
        compare(HistoryStore.count, 2)
        mouseClick(child(sheet, "historyClear"))
        tryVerify(() => question.opened)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !question.visible)
        compare(HistoryStore.count, 2)
        mouseClick(child(sheet, "historyClear"))
        tryVerify(() => question.opened)
        mouseClick(child(question, "confirmButton"))
        tryCompare(HistoryStore, "count", 0)
        compare(tiles(sheet), ["0", "0", "0"])
        verify(child(sheet, "historyEmpty").visible)
        tryVerify(() => entryCards(sheet).length === 0)
    }

    function test_closeButton() {
        const sheet = openSheet()
        mouseClick(child(sheet, "historyClose"))
        tryVerify(() => !sheet.visible)
    }
}
