import QtQuick
import QtTest
import Paceloom.UI

// The app's file chooser, driven as a user would: importing a route on the Routes screen and
// saving an export row's copy on the Generate screen, in a home folder inside the test's own
// temporary folder.
Item {
    id: host
    width: 430
    height: 900

    Component {
        id: routeViewComponent
        RouteView { anchors.fill: parent }
    }
    Component {
        id: generateViewComponent
        GenerateView {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "FileChooser"
        when: windowShown

        readonly property string home: fixture.root + "/home"

        function init() {
            fixture.removeFolder(home)
            fixture.makeFolder(home)
            RouteLibrary.removeAll()
        }

        function child(parentItem, name) {
            const item = findChild(parentItem, name)
            verify(item, name)
            return item
        }
        function openChooser(chooser) {
            tryVerify(() => chooser.opened, 2000, "the chooser opened")
            waitForRendering(chooser.contentItem)
        }
        function names(chooser) {
            const out = []
            for (let i = 0; i < chooser.model.count; ++i)
                out.push(chooser.model.get(i).name)
            return out
        }
        function routesChooser() {
            const view = createTemporaryObject(routeViewComponent, host)
            verify(view)
            const chooser = child(view, "importChooser")
            mouseClick(child(view, "importButton"))
            openChooser(chooser)
            return { view: view, chooser: chooser }
        }
        // Keys for what a keyboard types directly; other characters as an input method commits them.
        function typeText(field, text) {
            for (const c of text) {
                if (c.charCodeAt(0) < 128)
                    keyClick(c)
                else
                    field.insert(field.cursorPosition, c)
            }
        }

        // ---- Listing ----

        function test_listing_data() {
            return [
                { tag: "gpx and tcx, folders first in natural order", filter: 0, hidden: false,
                  expected: ["A-dir", "b-dir", "RIDE.TCX", "run.gpx", "z9.gpx", "z10.gpx"] },
                { tag: "every file", filter: 1, hidden: false,
                  expected: ["A-dir", "b-dir", "notes.txt", "RIDE.TCX", "run.gpx", "z9.gpx", "z10.gpx"] },
                { tag: "hidden entries on request", filter: 0, hidden: true,
                  expected: [".hidden-dir", "A-dir", "b-dir", ".secret.gpx", "RIDE.TCX", "run.gpx", "z9.gpx", "z10.gpx"] },
            ]
        }
        function test_listing(data) {
            for (const d of ["b-dir", "A-dir", ".hidden-dir"])
                fixture.makeFolder(home + "/mix/" + d)
            for (const f of ["run.gpx", "RIDE.TCX", "notes.txt", ".secret.gpx", "z10.gpx", "z9.gpx"])
                fixture.writeFile(home + "/mix/" + f, "x")
            const r = routesChooser()
            r.chooser.filterIndex = data.filter
            r.chooser.model.showHidden = data.hidden
            r.chooser.go(home + "/mix", "")
            compare(names(r.chooser), data.expected)
            compare(child(r.chooser.contentItem, "emptyState").visible, false)
            r.chooser.close()
        }

        // A folder that cannot be listed says why instead of showing an empty list.
        function test_unlistableFolder_data() {
            return [
                { tag: "gone", make: () => {}, path: "/gone", message: "这个文件夹不存在" },
                { tag: "a file", make: p => fixture.writeFile(p, "x"), path: "/plain.txt", message: "这不是文件夹" },
            ]
        }
        function test_unlistableFolder(data) {
            const path = home + data.path
            data.make(path)
            const r = routesChooser()
            r.chooser.go(path, "")
            const message = child(r.chooser.contentItem, "folderMessage")
            verify(message.visible)
            compare(message.text, data.message)
            compare(child(r.chooser.contentItem, "folderPath").text, path)
            compare(String(message.color), String(Theme.danger))
            compare(r.chooser.model.count, 0)
            // Going up still works from there.
            keyClick(Qt.Key_Backspace)
            compare(r.chooser.currentFolder, home)
            r.chooser.close()
        }

        function test_emptyFolderSaysSo() {
            fixture.makeFolder(home + "/nothing")
            fixture.writeFile(home + "/nothing/readme.txt", "x")
            const r = routesChooser()
            r.chooser.go(home + "/nothing", "")
            const message = child(r.chooser.contentItem, "folderMessage")
            verify(message.visible)
            compare(message.text, "这里没有文件夹，也没有 GPX / TCX 文件。")
            verify(!child(r.chooser.contentItem, "folderPath").visible)
            compare(String(message.color), String(Theme.faint))
            r.chooser.close()
        }

        // ---- Import on the Routes screen ----

        function test_importThroughChooserByKeyboard() {
            fixture.makeFolder(home + "/tracks")
            verify(fixture.copyFile(fixture.testData + "/routes/west-lake.gpx", home + "/tracks/west-lake.gpx"))
            fixture.writeFile(home + "/tracks/notes.txt", "not a track")
            const r = routesChooser()
            compare(r.chooser.currentFolder, home)
            compare(r.chooser.model.crumbs.map(c => c.name), ["主目录"])
            compare(names(r.chooser), ["tracks"])

            keyClick(Qt.Key_Return)  // into "tracks"
            compare(r.chooser.currentFolder, home + "/tracks")
            compare(r.chooser.model.crumbs.map(c => c.name), ["主目录", "tracks"])
            compare(names(r.chooser), ["west-lake.gpx"])
            keyClick(Qt.Key_Return)  // opens the file

            tryVerify(() => !r.chooser.visible)
            const lines = child(r.view, "coordinateEditor").text.split("\n")
            compare(lines.length, 3)
            compare(lines[0], "30.259100,120.148800")
            compare(child(r.view, "nameField").text, "西湖晨跑")
            // Nothing is saved until the user saves.
            compare(RouteLibrary.count, 0)

            // The next import starts where this one was found.
            mouseClick(child(r.view, "importButton"))
            openChooser(r.chooser)
            compare(r.chooser.currentFolder, home + "/tracks")
            r.chooser.close()
        }

        function test_importByMouse() {
            fixture.makeFolder(home + "/tracks")
            verify(fixture.copyFile(fixture.testData + "/routes/river-course.tcx", home + "/tracks/river-course.tcx"))
            const r = routesChooser()
            const list = child(r.chooser.contentItem, "entries")
            mouseDoubleClickSequence(child(list, "entry_tracks"))
            compare(r.chooser.currentFolder, home + "/tracks")
            const accept = child(r.chooser.contentItem, "acceptButton")
            mouseClick(child(list, "entry_river-course.tcx"))
            verify(accept.isEnabled)
            mouseClick(accept)
            tryVerify(() => !r.chooser.visible)
            compare(child(r.view, "coordinateEditor").text.split("\n").length, 3)
            compare(child(r.view, "nameField").text, "钱塘江边")
        }

        function test_backspaceGoesUpToTheFolderItCameFrom() {
            for (const d of ["a", "b", "c"])
                fixture.makeFolder(home + "/" + d)
            const r = routesChooser()
            r.chooser.go(home + "/b", "")
            keyClick(Qt.Key_Backspace)
            compare(r.chooser.currentFolder, home)
            compare(r.chooser.currentIndex, 1)
            compare(r.chooser.model.get(r.chooser.currentIndex).name, "b")
            // A breadcrumb goes back too.
            r.chooser.go(home + "/c", "")
            mouseClick(child(r.chooser.contentItem, "crumb_0"))
            compare(r.chooser.currentFolder, home)
            r.chooser.close()
        }

        function test_cancelChangesNothing_data() {
            return [
                { tag: "Esc", cancel: chooser => keyClick(Qt.Key_Escape) },
                { tag: "取消", cancel: chooser => mouseClick(findChild(chooser.contentItem, "cancelButton")) },
                { tag: "close button", cancel: chooser => mouseClick(findChild(chooser.contentItem, "closeButton")) },
            ]
        }
        function test_cancelChangesNothing(data) {
            verify(fixture.copyFile(fixture.testData + "/routes/west-lake.gpx", home + "/west-lake.gpx"))
            const view = createTemporaryObject(routeViewComponent, host)
            const editor = child(view, "coordinateEditor")
            editor.insert(0, "1,2\n3,4")
            const chooser = child(view, "importChooser")
            const rejected = createTemporaryObject(signalSpy, host, { target: chooser, signalName: "rejected" })
            mouseClick(child(view, "importButton"))
            openChooser(chooser)
            chooser.go(home, "west-lake.gpx")
            data.cancel(chooser)
            tryVerify(() => !chooser.visible)
            compare(rejected.count, 1)
            compare(editor.text, "1,2\n3,4")
            compare(child(view, "nameField").text, "")
            compare(child(view, "message").visible, false)
            compare(RouteLibrary.count, 0)
        }

        // ---- Save a copy of an export file ----

        function exportChooser() {
            const view = createTemporaryObject(generateViewComponent, host)
            verify(view)
            const generate = child(view, "generateModel")
            tryVerify(() => generate.hasPreview, 3000, "a preview")
            generate.prepareExports()
            tryVerify(() => generate.exports.length === 3, 5000, "three export files")
            const gpx = generate.exports.find(e => e.name.endsWith(".gpx"))
            const row = findChild(view, "exportRow")
            verify(row)
            const menu = child(row, "shareMenu")
            menu.filePath = gpx.path
            menu.fileName = gpx.name
            menu.popup(row, 0, 0)
            tryVerify(() => menu.opened)
            mouseClick(menu.itemAt(0))  // 另存为…
            tryVerify(() => menu.saveChooser !== null && menu.saveChooser.opened, 2000)
            waitForRendering(menu.saveChooser.contentItem)
            return { view: view, menu: menu, chooser: menu.saveChooser, source: gpx.path, name: gpx.name }
        }

        function test_saveWritesWhereChosen_data() {
            return [
                { tag: "the proposed name", typed: null, saved: "" },
                { tag: "a name without suffix gets it", typed: "morning", saved: "morning.gpx" },
                { tag: "a Chinese name with a space", typed: "晨跑 记录.gpx", saved: "晨跑 记录.gpx" },
            ]
        }
        function test_saveWritesWhereChosen(data) {
            fixture.makeFolder(home + "/out")
            const s = exportChooser()
            compare(s.chooser.title, "另存为")
            const field = child(s.chooser.contentItem, "nameField")
            compare(field.text, s.name)
            s.chooser.go(home + "/out", "")
            if (data.typed !== null) {
                field.selectAll()
                field.remove(0, field.length)
                field.forceActiveFocus()
                typeText(field, data.typed)
            }
            field.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryVerify(() => !s.chooser.visible)
            const savedName = data.saved === "" ? s.name : data.saved
            compare(fixture.entries(home + "/out"), [savedName])
            compare(fixture.readFile(home + "/out/" + savedName), fixture.readFile(s.source))
            compare(child(s.view, "exportError").visible, false)
        }

        function test_existingFileAsksBeforeReplacing() {
            fixture.makeFolder(home + "/out")
            const s = exportChooser()
            const target = home + "/out/" + s.name
            fixture.writeFile(target, "old content")
            s.chooser.go(home + "/out", "")
            const confirm = child(s.chooser, "replaceConfirm")

            // Keeping the file: nothing written, the chooser stays for another name.
            mouseClick(child(s.chooser.contentItem, "acceptButton"))
            tryVerify(() => confirm.opened)
            compare(child(confirm.contentItem, "replaceTitle").text, "「" + s.name + "」已存在")
            compare(fixture.readFile(target), "old content")
            mouseClick(child(confirm.contentItem, "keepButton"))
            tryVerify(() => !confirm.visible)
            verify(s.chooser.visible)
            compare(fixture.readFile(target), "old content")

            // Esc closes only the question.
            mouseClick(child(s.chooser.contentItem, "acceptButton"))
            tryVerify(() => confirm.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !confirm.visible)
            verify(s.chooser.visible)
            compare(fixture.readFile(target), "old content")

            // Replacing it.
            mouseClick(child(s.chooser.contentItem, "acceptButton"))
            tryVerify(() => confirm.opened)
            mouseClick(child(confirm.contentItem, "replaceButton"))
            tryVerify(() => !s.chooser.visible)
            compare(fixture.readFile(target), fixture.readFile(s.source))
            compare(fixture.entries(home + "/out"), [s.name])
        }

        function test_badNameIsRefused_data() {
            return [
                { tag: "missing folder", typed: "nowhere/x.gpx", message: "没有这个文件夹：" },
                { tag: "blank", typed: "   ", message: "请输入文件名。" },
            ]
        }
        function test_badNameIsRefused(data) {
            fixture.makeFolder(home + "/out")
            const s = exportChooser()
            s.chooser.go(home + "/out", "")
            const field = child(s.chooser.contentItem, "nameField")
            field.text = data.typed
            s.chooser.save()
            verify(s.chooser.visible)
            const message = child(s.chooser.contentItem, "chooserMessage")
            verify(message.visible)
            verify(message.text.startsWith(data.message), message.text)
            compare(fixture.entries(home + "/out"), [])
            s.chooser.close()
        }

        function test_saveCancelWritesNothing() {
            fixture.makeFolder(home + "/out")
            const s = exportChooser()
            s.chooser.go(home + "/out", "")
            keyClick(Qt.Key_Escape)
            tryVerify(() => !s.chooser.visible)
            compare(fixture.entries(home + "/out"), [])
            compare(fixture.entries(home).filter(n => n !== "out"), [])
        }
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
