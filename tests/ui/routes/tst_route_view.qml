// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Dialogs
import QtTest
import Paceloom.UI

// The Routes screen driven as a user would, on the real route library in a temporary folder.
Item {
    id: host
    width: 430
    height: 1100

    Component {
        id: routeViewComponent
        RouteView { anchors.fill: parent }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "RouteView"
        when: windowShown

        readonly property string pointsMessage: "至少要有两个合法坐标（一行一个 lat,lng）。"
        readonly property string nameMessage: "先给路线起个名字。"
        readonly property string saveFailedMessage: "保存失败，检查坐标格式。"

        function init() {
            RouteLibrary.removeAll()
        }

        // The file is read off the window's thread; the form changes once it is read.
        function importAndWait(view, file, imported) {
            const spy = createTemporaryObject(spyComponent, host, { target: view.editor, signalName: "importFinished" })
            verify(view.editor.importFile(file))
            // A read that is done before the continuation is attached reports at once.
            if (spy.count === 0)
                spy.wait(20000)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], imported)
            verify(!view.editor.importing)
        }

        function createView() {
            const view = createTemporaryObject(routeViewComponent, host)
            verify(view, "RouteView")
            return view
        }
        function child(parentItem, name) {
            const item = findChild(parentItem, name)
            verify(item, name)
            return item
        }
        function click(view, name) {
            const button = child(view, name)
            mouseClick(button)
        }
        function shownMessage(view) {
            const m = child(view, "message")
            return m.visible ? m.text : ""
        }
        function typeText(text) {
            for (const c of text)
                keyClick(c)
        }
        // Pasting into the fields.
        function setName(view, text) {
            const field = child(view, "nameField")
            field.selectAll()
            field.remove(0, field.length)
            field.insert(0, text)
        }
        function setCoordinates(view, text) {
            const editor = child(view, "coordinateEditor")
            editor.remove(0, editor.length)
            editor.insert(0, text)
        }
        // The live delegate, once the list has laid out the last change as between a user's clicks.
        function routeBlock(view, index) {
            const list = child(view, "routeList")
            list.forceLayout()
            // The card's column sizes the list to its new content, and the list fills that.
            waitForItemPolished(list.parent)
            waitForItemPolished(list)
            return list.itemAtIndex(index)
        }
        function openSketches(view) {
            let open = []
            for (let i = 0; i < RouteLibrary.count; ++i) {
                const block = routeBlock(view, i)
                if (child(block, "sketchLoader").active)
                    open.push(block.name)
            }
            return open
        }
        function tapRoute(view, name) {
            for (let i = 0; i < RouteLibrary.count; ++i) {
                const block = routeBlock(view, i)
                if (block.name === name) {
                    mouseClick(child(block, "routeButton"))
                    return
                }
            }
            fail("no route " + name)
        }
        function deleteRoute(view, name) {
            for (let i = 0; i < RouteLibrary.count; ++i) {
                const block = routeBlock(view, i)
                if (block.name === name) {
                    mouseClick(child(block, "deleteButton"))
                    return
                }
            }
            fail("no route " + name)
        }
        function saveRoute(view, name, text) {
            setName(view, name)
            setCoordinates(view, text)
            click(view, "saveButton")
            compare(shownMessage(view).indexOf("已保存："), 0, shownMessage(view))
        }

        // The points are checked before the name, the name before the store.
        function test_saveMessagesInTheirOrder() {
            const view = createView()
            compare(shownMessage(view), "")

            click(view, "saveButton")
            compare(shownMessage(view), pointsMessage)
            compare(String(child(view, "message").color), String(Theme.warn))

            // Typed by keyboard: one usable line and a line that is not a pair, name still empty.
            const editor = child(view, "coordinateEditor")
            editor.forceActiveFocus()
            typeText("30.1,120.2")
            keyClick(Qt.Key_Return)
            typeText("30.2 120.3")
            compare(view.editor.newText, "30.1,120.2\n30.2 120.3")
            click(view, "saveButton")
            compare(shownMessage(view), pointsMessage)

            setCoordinates(view, "30.1,120.2\n30.2;120.3")
            setName(view, "   ")
            click(view, "saveButton")
            compare(shownMessage(view), nameMessage)

            view.library = null
            setName(view, "环线")
            click(view, "saveButton")
            compare(shownMessage(view), saveFailedMessage)
            compare(String(child(view, "message").color), String(Theme.warn))
            compare(RouteLibrary.count, 0)
            // A refused save keeps the form.
            compare(view.editor.newName, "环线")
            compare(view.editor.newText, "30.1,120.2\n30.2;120.3")
        }

        function test_successfulSave() {
            const view = createView()
            setName(view, "  湖边 \n")
            setCoordinates(view, "30.2687,120.1551\n30.2697,120.1561\n30.2687,120.1571")
            click(view, "saveButton")

            compare(RouteLibrary.count, 1)
            const saved = RouteLibrary.routes[0]
            compare(saved.name, "湖边")
            compare(saved.pointCount, 3)
            compare(shownMessage(view), "已保存：湖边（3 点 / " + saved.distanceKmText + " km）")
            compare(String(child(view, "message").color), String(Theme.ok))
            compare(child(view, "nameField").text, "")
            compare(child(view, "coordinateEditor").text, "")
            // The new route's drawing opens in the list.
            compare(openSketches(view), ["湖边"])
            tryVerify(() => findChild(routeBlock(view, 0), "routeSketch") !== null)
            verify(findChild(routeBlock(view, 0), "routeSketch").hasPath)
            compare(child(view, "routeCount").text, "1 条")
            verify(!child(view, "emptyText").visible)
            compare(child(routeBlock(view, 0), "routeDetail").text.indexOf("3 点 · " + saved.distanceKmText + " km · "), 0)
        }

        // The hint's code is shown as code at the hint's own 10 points: the line is as wide as
        // its prose and its code set at that size.
        function test_hint() {
            const view = createView()
            const hint = child(view, "hint")
            const parts = ["一行一个 ", "lat,lng", "；同名会覆盖。"]
            let width = 0
            for (let i = 0; i < parts.length; ++i) {
                const metrics = createTemporaryQmlObject("import QtQuick; TextMetrics {}", view)
                metrics.font.family = i % 2 ? Theme.monoFamily : hint.font.family
                metrics.font.pixelSize = 10
                metrics.text = parts[i]
                width += metrics.advanceWidth
            }
            verify(hint.lineCount === 1 && Math.abs(hint.implicitWidth - width) <= 2,
                   hint.implicitWidth + " wide, " + width + " at 10 points")
            compare(hint.Accessible.name, parts.join(""))
        }

        function test_sample_data() {
            return [
                { tag: "empty form", name: "", text: "", expectedName: "田径场 400m" },
                { tag: "named form", name: "我的操场", text: "1,2\n3,4", expectedName: "我的操场" },
                { tag: "name of spaces is kept", name: "  ", text: "", expectedName: "  " },
            ]
        }
        function test_sample(data) {
            const view = createView()
            setName(view, data.name)
            setCoordinates(view, data.text)
            click(view, "sampleButton")

            const lines = child(view, "coordinateEditor").text.split("\n")
            compare(lines.length, 201)
            for (const line of lines)
                verify(/^30\.26\d{4},120\.15\d{4}$/.test(line), line)
            compare(child(view, "nameField").text, data.expectedName)
            // Nothing is saved and no message is shown.
            compare(RouteLibrary.count, 0)
            compare(shownMessage(view), "")
        }

        function test_sampleSavesAsTrackRoute() {
            const view = createView()
            click(view, "sampleButton")
            click(view, "saveButton")
            compare(RouteLibrary.routes[0].name, "田径场 400m")
            compare(RouteLibrary.routes[0].pointCount, 201)
            compare(shownMessage(view), "已保存：田径场 400m（201 点 / " + RouteLibrary.routes[0].distanceKmText + " km）")
        }

        function test_sameNameReplaces() {
            const view = createView()
            saveRoute(view, "环线", "30.1,120.1\n30.2,120.2")
            const first = RouteLibrary.routes[0]
            saveRoute(view, "其它", "31,121\n31.1,121.1")
            saveRoute(view, " 环线 ", "30.1,120.1\n30.2,120.2\n30.3,120.3")

            compare(RouteLibrary.count, 2)
            const replaced = RouteLibrary.routes[1]
            compare(replaced.id, first.id)
            compare(replaced.name, "环线")
            compare(replaced.pointCount, 3)
            compare(child(view, "routeCount").text, "2 条")
            compare(openSketches(view), ["环线"])
        }

        function test_sketchToggleAndDelete() {
            const view = createView()
            saveRoute(view, "甲", "30.1,120.1\n30.2,120.2")
            saveRoute(view, "乙", "31.1,121.1\n31.2,121.25")
            compare(openSketches(view), ["乙"])

            tapRoute(view, "乙")
            compare(openSketches(view), [])
            tapRoute(view, "乙")
            compare(openSketches(view), ["乙"])
            tapRoute(view, "甲")
            compare(openSketches(view), ["甲"])

            // Dividers sit between blocks only.
            verify(child(routeBlock(view, 0), "divider").visible)
            verify(!child(routeBlock(view, 1), "divider").visible)

            // Deleting another route leaves the open drawing alone.
            deleteRoute(view, "乙")
            compare(RouteLibrary.count, 1)
            compare(openSketches(view), ["甲"])
            compare(view.editor.selectedID, RouteLibrary.routes[0].id)

            deleteRoute(view, "甲")
            compare(RouteLibrary.count, 0)
            compare(view.editor.selectedID, "")
            compare(child(view, "routeCount").text, "0 条")
            verify(child(view, "emptyText").visible)
            compare(child(view, "emptyText").text, "还没有保存的路线。粘贴坐标后点「保存路线」，生成页就能选用它。")
        }

        // The drawing takes its place in the list at its size, whether its row was there before
        // (the tab opened again, a drawing closed and opened) or came with the save; the rows
        // below make room for it.
        function test_drawingInTheList_data() {
            return [
                { tag: "just saved", reopen: false, retap: false },
                { tag: "tab opened again", reopen: true, retap: false },
                { tag: "closed and opened again", reopen: false, retap: true },
            ]
        }
        function test_drawingInTheList(data) {
            let view = createView()
            saveRoute(view, "甲", "30.1,120.1\n30.2,120.2")
            saveRoute(view, "乙", "31.1,121.1\n31.2,121.25")
            saveRoute(view, "丙", "30.1,120.1\n30.2,120.2\n30.15,120.3")
            compare(openSketches(view), ["丙"])
            if (data.reopen) {
                view.destroy()
                wait(0)
                view = createView()
                compare(openSketches(view), [])
                tapRoute(view, "丙")
            }
            if (data.retap) {
                tapRoute(view, "丙")
                tapRoute(view, "丙")
            }
            compare(openSketches(view), ["丙"])

            const blocks = []
            for (let i = 0; i < RouteLibrary.count; ++i)
                blocks.push(routeBlock(view, i))
            const open = blocks.find(b => b.name === "丙")
            const sketch = findChild(open, "routeSketch")
            verify(sketch && sketch.visible && sketch.hasPath)
            const button = child(open, "routeButton")
            tryVerify(() => sketch.height === 130 && Math.abs(sketch.width - open.width) < 0.5,
                      1000, "drawn at " + sketch.width + " x " + sketch.height + " in a row " + open.width + " wide")
            const top = sketch.mapToItem(open, 0, 0).y
            const below = button.mapToItem(open, 0, 0).y + button.height
            verify(Math.abs(top - (below + 8)) < 0.5, "drawing at " + top + ", row ends at " + below)
            verify(open.height >= top + 130 + 6, "row " + open.height + " high")
            for (let i = 1; i < blocks.length; ++i)
                verify(blocks[i].y >= blocks[i - 1].y + blocks[i - 1].height - 0.5,
                       "row " + i + " at " + blocks[i].y + " overlaps the one above")
            const card = child(view, "libraryCard")
            const last = blocks[blocks.length - 1]
            verify(card.height >= last.mapToItem(card, 0, 0).y + last.height, "the card holds its rows")
        }

        function test_import_data() {
            return [
                { tag: "gpx, empty name", file: "west-lake.gpx", name: "", expectedName: "西湖晨跑",
                  first: "30.259100,120.148800", last: "-30.261234,-120.152345", count: 3 },
                { tag: "tcx, empty name", file: "river-course.tcx", name: "", expectedName: "钱塘江边",
                  first: "30.210000,120.210000", last: "30.212000,120.214000", count: 3 },
                { tag: "gpx, named form keeps its name", file: "west-lake.gpx", name: "我的", expectedName: "我的",
                  first: "30.259100,120.148800", last: "-30.261234,-120.152345", count: 3 },
            ]
        }
        function test_import(data) {
            const view = createView()
            setName(view, data.name)
            setCoordinates(view, "1,2\n3,4")
            importAndWait(view, fixtureDir + data.file, true)

            const lines = child(view, "coordinateEditor").text.split("\n")
            compare(lines.length, data.count)
            compare(lines[0], data.first)
            compare(lines[lines.length - 1], data.last)
            compare(child(view, "nameField").text, data.expectedName)
            compare(shownMessage(view), "")
            // Nothing is saved until the user saves.
            compare(RouteLibrary.count, 0)

            click(view, "saveButton")
            compare(RouteLibrary.count, 1)
            compare(RouteLibrary.routes[0].name, data.expectedName)
            compare(RouteLibrary.routes[0].pointCount, data.count)
        }

        // A second file read without saving brings its own name, unless the user named the form;
        // the sample's name goes the same way.
        function test_secondImport_data() {
            return [
                { tag: "named by the first file", typed: "", then: "river-course.tcx", expectedName: "钱塘江边" },
                { tag: "renamed by the user", typed: "晨跑", then: "river-course.tcx", expectedName: "晨跑" },
                { tag: "then the sample", typed: "", then: "", expectedName: "田径场 400m" },
            ]
        }
        function test_secondImport(data) {
            const view = createView()
            setName(view, "")
            importAndWait(view, fixtureDir + "west-lake.gpx", true)
            compare(child(view, "nameField").text, "西湖晨跑")
            if (data.typed !== "")
                setName(view, data.typed)
            if (data.then !== "")
                importAndWait(view, fixtureDir + data.then, true)
            else
                click(view, "sampleButton")
            compare(child(view, "nameField").text, data.expectedName)

            click(view, "saveButton")
            compare(RouteLibrary.count, 1)
            compare(RouteLibrary.routes[0].name, data.expectedName)
            compare(RouteLibrary.routes[0].pointCount, data.then === "" ? 201 : 3)
        }

        // The dialog's accept and reject are driven in tests/ui/stores_and_files/tst_file_dialogs.qml.
        function test_importButtonOpensTheDialog() {
            const view = createView()
            const dialog = findChild(view, "importDialog")
            verify(dialog)
            click(view, "importButton")
            tryVerify(() => dialog.visible)
            compare(dialog.title, "导入路线文件")
            compare(dialog.fileMode, FileDialog.OpenFile)
            compare(dialog.nameFilters.map(f => f), ["GPX / TCX 文件 (*.gpx *.tcx)", "所有文件 (*)"])
            dialog.reject()
            tryVerify(() => !dialog.visible)
            compare(child(view, "coordinateEditor").text, "")
        }

        function test_importRefused_data() {
            return [
                { tag: "not xml", file: "not-xml.gpx", message: "不是 GPX / TCX 文件：第 1 行读不成 XML，没有导入。" },
                { tag: "cut off", file: "truncated.gpx", message: "文件在第 8 行损坏，没有导入。" },
                { tag: "missing file", file: "no-such-file.gpx", message: "文件打不开，没有导入。" },
                { tag: "a folder", file: "", message: "不是普通文件（管道、设备或文件夹），没有导入。" },
            ]
        }
        function test_importRefused(data) {
            const view = createView()
            setName(view, "")
            setCoordinates(view, "30.1,120.1\n30.2,120.2")
            importAndWait(view, fixtureDir + data.file, false)

            compare(shownMessage(view), data.message)
            compare(String(child(view, "message").color), String(Theme.warn))
            compare(child(view, "coordinateEditor").text, "30.1,120.1\n30.2,120.2")
            compare(child(view, "nameField").text, "")
            compare(RouteLibrary.count, 0)
        }
    }
}
