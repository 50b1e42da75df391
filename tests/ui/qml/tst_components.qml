// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import Paceloom.UI

Item {
    id: top
    width: 400
    height: 700

    Component { id: sectionLabel; SectionLabel {} }
    Component { id: primaryButton; PrimaryButton { width: 300 } }
    Component { id: ghostButton; GhostButton { width: 300 } }
    Component { id: statTile; StatTile { width: 180 } }
    Component { id: toggleRow; ToggleRow { width: 360 } }
    Component { id: kvRow; KVRow { width: 360 } }
    Component { id: valueSlider; ValueSlider { width: 360 } }
    Component { id: routeSketch; RouteSketch { width: 300; height: 120 } }
    Component { id: card; Card { width: 360; Text { text: "内容" } } }
    Component { id: spy; SignalSpy {} }
    Component { id: dateTimeField; DateTimeField { title: "开始时间" } }

    TestCase {
        name: "Components"
        when: windowShown

        function sameColor(actual, expected) {
            // Compared as the 8-bit values the screen shows.
            compare(String(actual), String(expected))
        }

        function find(item, name) { return findChild(item, name) }

        // File sizes read the same in the file dialog and the export rows, in either language.
        function test_dataSize_data() {
            return [
                { tag: "bytes", bytes: 13, text: "13 B" },
                { tag: "just under a KiB", bytes: 1023, text: "1023 B" },
                { tag: "a KiB", bytes: 1024, text: "1.0 KiB" },
                { tag: "an export", bytes: 102145, text: "99.8 KiB" },
                { tag: "a long track", bytes: 1258291, text: "1.2 MiB" },
            ]
        }
        function test_dataSize(data) {
            compare(Formatter.dataSize(data.bytes), data.text)
        }

        // The joined tail draws nothing and reads the same; a text too short to wrap stays as it is.
        function test_keepTail_data() {
            return [
                { tag: "Chinese", text: "或在文件夹中显示。", tail: "显\u2060示\u2060。" },
                { tag: "closing bracket", text: "按自然日重置）。", tail: "重\u2060置\u2060）\u2060。" },
                { tag: "English", text: "one by one.", tail: "n\u2060e\u2060." },
                { tag: "one character", text: "。好", tail: "。好" },
            ]
        }
        function test_keepTail(data) {
            const joined = Formatter.keepTail(data.text)
            verify(joined.endsWith(data.tail), JSON.stringify(joined))
            compare(joined.replace(/\u2060/g, ""), data.text)
        }

        function test_sectionLabel_upperCasesLatinOnly_data() {
            return [
                { tag: "karvonen", input: "心率（Karvonen 心率储备）· 步频 · 体重", shown: "心率（KARVONEN 心率储备）· 步频 · 体重" },
                { tag: "accented latin", input: "café · Ärger", shown: "CAFÉ · ÄRGER" },
                { tag: "digits and cjk kept", input: "写入 hr 10 秒", shown: "写入 HR 10 秒" },
                { tag: "greek untouched", input: "αβ km", shown: "αβ KM" },
                { tag: "empty", input: "", shown: "" }
            ]
        }
        function test_sectionLabel_upperCasesLatinOnly(data) {
            const label = createTemporaryObject(sectionLabel, top, { text: data.input })
            compare(label.shownText, data.shown)
            const text = find(label, "label")
            compare(text.font.pixelSize, 11)
            compare(text.font.weight, Font.DemiBold)
            fuzzyCompare(text.font.letterSpacing, 1.1, 0.01)
            sameColor(text.color, Theme.faint)
        }

        function test_primaryButton_disabledIgnoresTaps() {
            const button = createTemporaryObject(primaryButton, top, { title: "生成并写入「健康」", systemImage: "heart.text.square", isEnabled: false })
            const clicks = createTemporaryObject(spy, top, { target: button, signalName: "clicked" })
            waitForRendering(button)
            mouseClick(button)
            button.forceActiveFocus()
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(clicks.count, 0)
            sameColor(find(button, "background").color, Theme.surface2)
            sameColor(find(button, "title").color, Theme.faint)
            sameColor(find(button, "icon").color, Theme.faint)

            button.isEnabled = true
            mouseClick(button)
            compare(clicks.count, 1)
            sameColor(find(button, "background").color, Theme.accent)
            sameColor(find(button, "title").color, Theme.accentInk)
        }

        function test_primaryButton_withoutImageShowsTitleCentred() {
            const button = createTemporaryObject(primaryButton, top, { title: "我已阅读并同意" })
            waitForRendering(button)
            const icon = find(button, "icon")
            const title = find(button, "title")
            verify(!icon.visible)
            const centre = title.mapToItem(button, title.width / 2, title.height / 2)
            fuzzyCompare(centre.x, button.width / 2, 1)
            fuzzyCompare(centre.y, button.height / 2, 1)
            compare(title.font.pixelSize, 15)
            // 13 above and below the label.
            fuzzyCompare(button.implicitHeight, title.implicitHeight + 26, 0.5)
        }

        function test_buttons_keyboardAndAccessibleName() {
            const ghost = createTemporaryObject(ghostButton, top, { title: "关闭", systemImage: "xmark", tint: Theme.dim })
            const clicks = createTemporaryObject(spy, top, { target: ghost, signalName: "clicked" })
            ghost.forceActiveFocus()
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Enter)
            compare(clicks.count, 3)
            compare(ghost.Accessible.name, "关闭")
            sameColor(find(ghost, "title").color, Theme.dim)
            sameColor(find(ghost, "background").color, Theme.surface2)
        }

        function test_statTile_emptyUnitLeavesNoGap() {
            const tile = createTemporaryObject(statTile, top, { label: "用时", value: "35:00", unit: "" })
            waitForRendering(tile)
            verify(!find(tile, "unit").visible)
            const value = find(tile, "value")
            const row = value.parent
            fuzzyCompare(row.implicitWidth, value.implicitWidth, 1)

            tile.unit = "km"
            waitForRendering(tile)
            verify(find(tile, "unit").visible)
            fuzzyCompare(row.implicitWidth, value.implicitWidth + 3 + find(tile, "unit").implicitWidth, 1.5)
        }

        function test_toggleRow_subtitleAndWriteBack() {
            const row = createTemporaryObject(toggleRow, top, { title: "写入心率", subtitle: "", isOn: false })
            verify(!find(row, "subtitle").visible)
            row.subtitle = "每 10 秒一个样本"
            verify(find(row, "subtitle").visible)

            const toggles = createTemporaryObject(spy, top, { target: row, signalName: "toggled" })
            const sw = find(row, "switch")
            waitForRendering(row)
            mouseClick(sw)
            compare(toggles.count, 1)
            compare(toggles.signalArguments[0][0], true)
            // The owner did not store it, so the row still shows the owner's value...
            compare(sw.checked, false)
            // ...and follows it when the owner does.
            row.isOn = true
            compare(sw.checked, true)
            compare(sw.Accessible.name, "写入心率")
        }

        // The accented figure stands out from a plain one; the key stays as it is.
        function test_kvRow_accentStandsOut() {
            const plain = createTemporaryObject(kvRow, top, { key: "平均心率", value: "152 bpm" })
            const accent = createTemporaryObject(kvRow, top, { key: "平均心率", value: "152 bpm", accent: true })
            const plainValue = find(plain, "value"), accentValue = find(accent, "value")
            verify(!Qt.colorEqual(accentValue.color, plainValue.color))
            verify(accentValue.font.weight > plainValue.font.weight)
            verify(Qt.colorEqual(find(accent, "key").color, find(plain, "key").color))
            compare(accent.Accessible.name, "平均心率 152 bpm")
        }

        // However long the key, the value stays whole at the row's right edge; the key wraps.
        function test_kvRow_longKeyWraps() {
            const row = createTemporaryObject(kvRow, top, { key: "很长的键".repeat(20), value: "6'00\" /km" })
            waitForRendering(row)
            const key = find(row, "key"), value = find(row, "value")
            compare(value.x + value.width, row.width)
            verify(value.width >= value.implicitWidth, value.width + " of " + value.implicitWidth)
            verify(key.lineCount > 1, "key lines: " + key.lineCount)
            verify(key.x + key.width <= value.x)
        }

        // A value longer than the row wraps beside its key, which keeps all its words.
        function test_kvRow_longValueWraps() {
            const row = createTemporaryObject(kvRow, top, { key: "Heart rate model",
                value: "Resting 60 · Max 190 · Fastest 1 km 4:00 · Resting 60 · Max 190" })
            const key = find(row, "key")
            const value = find(row, "value")
            tryVerify(() => value.lineCount > 1)
            compare(key.lineCount, 1)
            verify(key.width >= key.implicitWidth - 0.5, key.width + " < " + key.implicitWidth)
            verify(value.x >= key.x + key.width, "the value overlaps its key")
            verify(value.x + value.width <= row.width + 0.5)
            tryVerify(() => row.height >= value.contentHeight, 1000, "the row is lower than its value")
        }

        function test_valueSlider_snapsToStepAndReports() {
            const slider = createTemporaryObject(valueSlider, top, { title: "步频", display: "172 spm", from: 120, to: 220, step: 5, value: 170 })
            const moves = createTemporaryObject(spy, top, { target: slider, signalName: "moved" })
            const control = find(slider, "slider")
            control.forceActiveFocus()
            keyClick(Qt.Key_Right)
            compare(moves.count, 1)
            compare(moves.signalArguments[0][0], 175)
            // Not written back by the owner: still shows the owner's value.
            compare(control.value, 170)
            compare(find(slider, "display").text, "172 spm")
            compare(control.Accessible.name, "步频")
        }

        function test_routeSketch_emptyNote_data() {
            return [
                { tag: "no points", points: [], empty: true },
                { tag: "one point", points: [{ latitude: 30, longitude: 120 }], empty: true },
                { tag: "two points", points: [{ latitude: 30, longitude: 120 }, { latitude: 30.01, longitude: 120.01 }], empty: false }
            ]
        }
        function test_routeSketch_emptyNote(data) {
            const sketch = createTemporaryObject(routeSketch, top, { points: data.points })
            compare(find(sketch, "empty").visible, data.empty)
            compare(find(sketch, "empty").text, "没有可画的轨迹")
            compare(sketch.hasPath, !data.empty)
            sameColor(sketch.color, Theme.surface2)
            compare(sketch.radius, 12)
        }

        // The text at the centre of a wheel, where it shows its value.
        function wheelShows(wheel) {
            // The wheel's rows sit in a path view inside its content item.
            const items = []
            const gather = (item, depth) => {
                for (let i = 0; i < item.children.length; ++i) {
                    items.push(item.children[i])
                    if (depth < 2)
                        gather(item.children[i], depth + 1)
                }
            }
            gather(wheel.contentItem, 0)
            let best = null, distance = 1e9
            for (let i = 0; i < items.length; ++i) {
                const item = items[i]
                if (item.text === undefined || !item.visible)
                    continue
                const d = Math.abs(item.mapToItem(wheel, 0, item.height / 2).y - wheel.height / 2)
                if (d < distance) {
                    best = item
                    distance = d
                }
            }
            return best && distance < best.height / 2 ? best.text : ""
        }

        // Opening the date and time picker shows the field's day in the calendar and its time on the
        // wheels, each time; the keyboard moves the day and takes it with the time kept.
        function test_dateTimeField_opensAtItsValue_data() {
            return [
                { tag: "morning", date: new Date(2026, 11, 16, 7, 30), hour: "07", minute: "30", title: "2026年12月" },
                { tag: "late evening", date: new Date(2025, 0, 31, 23, 5), hour: "23", minute: "05", title: "2025年1月" },
            ]
        }
        function test_dateTimeField_opensAtItsValue(data) {
            const field = createTemporaryObject(dateTimeField, top, { date: data.date })
            const picked = createTemporaryObject(spy, top, { target: field, signalName: "picked" })
            for (const round of [1, 2]) {
                mouseClick(field)
                tryVerify(() => field.popup && field.popup.opened)
                waitForRendering(field.popup.contentItem)
                compare(find(field.popup.contentItem, "monthTitle").text, data.title)
                const hours = find(field.popup.contentItem, "hourTumbler")
                tryVerify(() => wheelShows(hours) === data.hour, 1000, "the hour wheel shows " + wheelShows(hours))
                compare(wheelShows(find(field.popup.contentItem, "minuteTumbler")), data.minute)
                keyClick(Qt.Key_Escape)
                tryVerify(() => !field.popup.visible)
                compare(picked.count, 0)
                // A wheel left turned elsewhere is back at the value when the picker reopens.
                find(field.popup.contentItem, "hourTumbler").positionViewAtIndex(0, Tumbler.Center)
            }
            mouseClick(field)
            tryVerify(() => field.popup.opened)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Return)
            mouseClick(find(field.popup.contentItem, "done"))
            tryCompare(picked, "count", 1)
            const chosen = picked.signalArguments[0][0]
            compare(chosen.getDate(), new Date(data.date.getTime() + 86400000).getDate())
            compare(chosen.getHours(), data.date.getHours())
            compare(chosen.getMinutes(), data.date.getMinutes())
        }

        // Content sits inside the outline with the same margin on every side, stacked one under the
        // other, and the card grows with it.
        function test_card_insetAndGrowsWithContent() {
            const c = createTemporaryObject(card, top)
            waitForRendering(c)
            const first = c.children[0].children[0]
            const at = first.mapToItem(c, 0, 0)
            verify(at.x > c.border.width)
            compare(at.y, at.x)
            compare(c.height - (at.y + first.height), at.y)
            const before = c.height
            const second = Qt.createQmlObject('import QtQuick; Text { text: "第二行" }', c.children[0])
            tryVerify(() => c.height > before)
            const below = second.mapToItem(c, 0, 0)
            compare(below.x, at.x)
            compare(below.y, at.y + first.height + c.spacing)
            compare(c.height - (below.y + second.height), at.y)
        }
    }
}
