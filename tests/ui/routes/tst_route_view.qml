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

    TestCase {
        name: "RouteView"
        when: windowShown

        readonly property string pointsMessage: "至少要有两个合法坐标（一行一个 lat,lng）。"
        readonly property string nameMessage: "先给路线起个名字。"
        readonly property string saveFailedMessage: "保存失败，检查坐标格式。"

        function init() {
            RouteLibrary.removeAll()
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
        // The live delegate. The list is rebuilt on every change; the replaced delegates go at
        // the next turn of the event loop, as they do between a user's clicks.
        function routeBlock(view, index) {
            wait(0)
            return child(view, "routeRepeater").itemAt(index)
        }
        function openSketches(view) {
            let open = []
            for (let i = 0; i < RouteLibrary.count; ++i) {
                const block = routeBlock(view, i)
                if (child(block, "sketchLoader").active)
                    open.push(block.modelData.name)
            }
            return open
        }
        function tapRoute(view, name) {
            for (let i = 0; i < RouteLibrary.count; ++i) {
                const block = routeBlock(view, i)
                if (block.modelData.name === name) {
                    mouseClick(child(block, "routeButton"))
                    return
                }
            }
            fail("no route " + name)
        }
        function deleteRoute(view, name) {
            for (let i = 0; i < RouteLibrary.count; ++i) {
                const block = routeBlock(view, i)
                if (block.modelData.name === name) {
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
            verify(view.editor.importFile(fixtureDir + data.file))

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
                { tag: "missing file", file: "no-such-file.gpx", message: "文件打不开，没有导入。" },
                { tag: "a folder", file: "", message: "文件打不开，没有导入。" },
            ]
        }
        function test_importRefused(data) {
            const view = createView()
            setName(view, "")
            setCoordinates(view, "30.1,120.1\n30.2,120.2")
            verify(!view.editor.importFile(fixtureDir + data.file))

            compare(shownMessage(view), data.message)
            compare(String(child(view, "message").color), String(Theme.warn))
            compare(child(view, "coordinateEditor").text, "30.1,120.1\n30.2,120.2")
            compare(child(view, "nameField").text, "")
            compare(RouteLibrary.count, 0)
        }
    }
}
