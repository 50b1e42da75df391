// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Qt.labs.folderlistmodel
import QtTest
import Paceloom.UI

// The file dialogs through their QML API, as the platform's dialog or Qt's own reports a choice:
// importing a route on the Routes screen, saving an export row's copy on the Generate screen, and
// files handed to the window. Offscreen there is no platform dialog, so Qt's own Quick dialog is
// the one that opens; its home folder is inside the test's own temporary folder. A choice is made
// as a dialog takes it: the file given before it opens is the one it shows selected, and accept()
// takes what the dialog shows.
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
        GenerateView { anchors.fill: parent }
    }
    Component {
        id: rootViewComponent
        RootView { anchors.fill: parent }
    }
    TestCase {
        name: "FileDialogs"
        when: windowShown

        readonly property string home: fixture.root + "/home"
        function fileUrl(path) { return "file://" + path.split("/").map(encodeURIComponent).join("/") }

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

        // ---- Import on the Routes screen ----

        // The Routes screen with "导入文件…" clicked, the dialog showing `file` selected.
        function importDialog(file) {
            const view = createTemporaryObject(routeViewComponent, host)
            verify(view)
            const dialog = child(view, "importDialog")
            dialog.selectedFile = file
            mouseClick(child(view, "importButton"))
            tryVerify(() => dialog.visible, 2000, "the dialog opened")
            waitForListing(file)
            return { view: view, dialog: dialog }
        }
        // Qt's dialog lists its folder after it opens and then chooses a row again: waits until
        // the listing is in (with the row of `file` when there is such a file), so what the test
        // does next is not undone by the listing.
        function waitForListing(file) {
            const path = decodeURIComponent(String(file).replace(/^file:\/\//, ""))
            const name = path.split("/").pop()
            const exists = fixture.exists(path)
            tryVerify(() => {
                const list = shown("fileDialogListView")
                // A folder that is not there lists nothing and is not loading either.
                return list !== null && list.model.status !== FolderListModel.Loading
                    && (!exists || shown("fileRow:" + name) !== null)
            }, 5000, "the folder's listing")
        }
        // Opens the dialog again with `file` chosen and accepts it.
        function chooseAndAccept(dialog, file) {
            if (dialog.visible)
                dialog.reject()
            tryVerify(() => !dialog.visible)
            dialog.selectedFile = file
            dialog.open()
            tryVerify(() => dialog.visible)
            waitForListing(file)
            dialog.accept()
        }

        function test_importAccepted_data() {
            return [
                { tag: "gpx", file: "west-lake.gpx", lines: 3, first: "30.259100,120.148800", name: "西湖晨跑", message: "" },
                { tag: "tcx", file: "river-course.tcx", lines: 3, first: "30.210000,120.210000", name: "钱塘江边", message: "" },
                { tag: "a Chinese folder and a space", folder: "轨迹 2026", file: "west-lake.gpx", lines: 3,
                  first: "30.259100,120.148800", name: "西湖晨跑", message: "" },
                // Chosen under "所有文件": refused with the reason, the form as it was.
                { tag: "not a route file", file: "not-xml.gpx", lines: 1, first: "1,2", name: "",
                  message: "不是 GPX / TCX / FIT 文件：第 1 行读不成 XML，没有导入。" },
            ]
        }
        function test_importAccepted(data) {
            const folder = home + "/" + (data.folder || "tracks")
            fixture.makeFolder(folder)
            verify(fixture.copyFile(fixture.testData + "/routes/" + data.file, folder + "/" + data.file))
            const r = importDialog(fileUrl(folder + "/" + data.file))
            child(r.view, "coordinateEditor").text = "1,2"
            r.dialog.accept()
            tryVerify(() => !r.dialog.visible)
            // The file is read off the window's thread.
            tryVerify(() => !r.view.editor.importing, 20000)
            const lines = child(r.view, "coordinateEditor").text.split("\n")
            compare(lines.length, data.lines)
            compare(lines[0], data.first)
            compare(child(r.view, "nameField").text, data.name)
            const message = child(r.view, "message")
            compare(message.visible, data.message !== "")
            if (data.message !== "")
                compare(message.text, data.message)
            // Nothing is saved until the user saves.
            compare(RouteLibrary.count, 0)
        }

        function test_importRejectedChangesNothing() {
            verify(fixture.copyFile(fixture.testData + "/routes/west-lake.gpx", home + "/west-lake.gpx"))
            const r = importDialog(fileUrl(home + "/west-lake.gpx"))
            const editor = child(r.view, "coordinateEditor")
            editor.text = "1,2\n3,4"
            const rejected = createTemporaryObject(signalSpy, host, { target: r.dialog, signalName: "rejected" })
            r.dialog.reject()
            tryVerify(() => !r.dialog.visible)
            compare(rejected.count, 1)
            compare(editor.text, "1,2\n3,4")
            compare(child(r.view, "nameField").text, "")
            compare(child(r.view, "message").visible, false)
            compare(RouteLibrary.count, 0)
        }

        // ---- Save a copy of an export file ----

        function saveDialog() {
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
            compare(menu.itemAt(0).text, "打开")
            compare(menu.itemAt(1).text, "另存为…")
            mouseClick(menu.itemAt(1))
            const dialog = menu.saveDialog
            tryVerify(() => dialog.visible, 2000, "the dialog opened")
            return { view: view, menu: menu, dialog: dialog, source: gpx.path, name: gpx.name }
        }

        function test_saveDialogProposesTheFile() {
            const s = saveDialog()
            compare(s.dialog.title, "另存为")
            compare(s.dialog.fileMode, FileDialog.SaveFile)
            compare(s.dialog.nameFilters.map(f => f), ["GPX 文件 (*.gpx)", "所有文件 (*)"])
            compare(s.dialog.defaultSuffix, "gpx")
            compare(String(s.dialog.currentFolder), fileUrl(home))
            compare(String(s.dialog.selectedFile), fileUrl(home + "/" + s.name))
            s.dialog.reject()
        }

        function test_saveAccepted_data() {
            return [
                { tag: "the proposed name", chosen: "" },
                { tag: "a Chinese name with a space", chosen: "晨跑 记录.gpx" },
            ]
        }
        function test_saveAccepted(data) {
            fixture.makeFolder(home + "/out")
            const s = saveDialog()
            const savedName = data.chosen === "" ? s.name : data.chosen
            chooseAndAccept(s.dialog, fileUrl(home + "/out/" + savedName))
            // The copy runs off the window's thread; its announcement says when it is done.
            const status = child(s.view, "exportStatus")
            tryVerify(() => status.text !== "", 5000, "the copy announced")
            compare(status.text, "已另存到 " + home + "/out/" + savedName)
            compare(fixture.entries(home + "/out"), [savedName])
            compare(fixture.readFile(home + "/out/" + savedName), fixture.readFile(s.source))
            compare(child(s.view, "exportError").visible, false)

            // The next save starts where this one went.
            s.menu.saveAs()
            tryVerify(() => s.dialog.visible)
            compare(String(s.dialog.currentFolder), fileUrl(home + "/out"))
            s.dialog.reject()
        }

        function test_saveRejectedWritesNothing() {
            fixture.makeFolder(home + "/out")
            const s = saveDialog()
            s.dialog.reject()
            tryVerify(() => !s.dialog.visible)
            wait(0)  // what the rejection queued has run
            compare(fixture.entries(home + "/out"), [])
            compare(fixture.entries(home).filter(n => n !== "out"), [])
            compare(child(s.view, "exportError").visible, false)
        }

        // Qt's own dialog does not ask before replacing a file, so the menu asks.
        function test_existingFileAsksBeforeReplacing() {
            fixture.makeFolder(home + "/out")
            const s = saveDialog()
            const target = home + "/out/" + s.name
            fixture.writeFile(target, "old content")
            verify(FileDialogs.isQuickDialog(s.dialog))
            const confirm = s.menu.replaceQuestion

            // Keeping the file: nothing written, the dialog back at the same name.
            chooseAndAccept(s.dialog, fileUrl(target))
            tryVerify(() => confirm.opened)
            compare(child(confirm.contentItem, "replaceTitle").text, "「" + s.name + "」已存在")
            compare(fixture.readFile(target), "old content")
            mouseClick(child(confirm.contentItem, "keepButton"))
            tryVerify(() => !confirm.visible)
            tryVerify(() => s.dialog.visible)
            compare(String(s.dialog.selectedFile), fileUrl(target))
            compare(fixture.readFile(target), "old content")

            // Esc is keeping it too.
            waitForListing(target)
            s.dialog.accept()
            tryVerify(() => confirm.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !confirm.visible)
            tryVerify(() => s.dialog.visible)
            compare(fixture.readFile(target), "old content")

            // Replacing it.
            waitForListing(target)
            s.dialog.accept()
            tryVerify(() => confirm.opened)
            mouseClick(child(confirm.contentItem, "replaceButton"))
            tryVerify(() => !confirm.visible)
            tryVerify(() => child(s.view, "exportStatus").text !== "", 5000, "the copy announced")
            compare(fixture.readFile(target), fixture.readFile(s.source))
            compare(fixture.entries(home + "/out"), [s.name])
            verify(!s.dialog.visible)
        }

        function test_saveIntoAMissingFolderSaysWhy() {
            const s = saveDialog()
            chooseAndAccept(s.dialog, fileUrl(home + "/gone/" + s.name))
            const error = child(s.view, "exportError")
            tryVerify(() => error.visible)
            verify(error.text.startsWith("另存失败："), error.text)
            compare(fixture.entries(home), [])
        }

        // A named pipe at the chosen name is refused by name, not waited on or replaced.
        function test_saveOntoAPipeSaysWhy() {
            const s = saveDialog()
            const target = home + "/" + s.name
            verify(fixture.makeFifo(target))
            s.menu.saveTo(fileUrl(target))
            const error = child(s.view, "exportError")
            tryVerify(() => error.visible, 5000, "the refusal shown")
            compare(error.text, "另存失败：「" + s.name + "」不是普通文件（管道、设备或文件夹）")
            verify(!fixture.isRegularFile(target))
            compare(child(s.view, "exportStatus").text, "")
        }

        function test_openAFileThatIsGoneSaysWhy() {
            const s = saveDialog()
            s.dialog.reject()
            s.menu.filePath = home + "/gone.gpx"
            s.menu.fileName = "gone.gpx"
            s.menu.popup(findChild(s.view, "exportRow"), 0, 0)
            tryVerify(() => s.menu.opened)
            mouseClick(s.menu.itemAt(0))
            const error = child(s.view, "exportError")
            tryVerify(() => error.visible)
            compare(error.text, "没有能打开「gone.gpx」的应用")
        }

        // ---- A saved route out as GPX; a recorded workout in on the Generate screen ----

        // Opens `dialog` with `file` chosen and accepts it once it shows that file.
        function acceptShown(dialog, file) {
            if (dialog.visible)
                dialog.reject()
            tryVerify(() => !dialog.visible)
            dialog.selectedFile = file
            dialog.open()
            tryVerify(() => dialog.visible && decodeURIComponent(String(dialog.selectedFile)) === decodeURIComponent(file))
            dialog.accept()
        }

        // The Routes screen with one saved route and its row menu's "导出 GPX…" clicked.
        function exportDialog(name) {
            const view = createTemporaryObject(routeViewComponent, host)
            verify(view)
            const nameField = child(view, "nameField")
            nameField.insert(0, name)
            child(view, "coordinateEditor").insert(0, "30.1,120.1\n30.2,120.25\n-0.5,-179.75")
            mouseClick(child(view, "saveButton"))
            tryCompare(RouteLibrary, "count", 1)
            const list = child(view, "routeList")
            list.forceLayout()
            waitForItemPolished(list)
            const more = child(list.itemAtIndex(0), "moreButton")
            compare(more.Accessible.name, name + " 的更多操作")
            mouseClick(more)
            const menu = child(view, "rowMenu")
            tryVerify(() => menu.opened)
            compare(menu.itemAt(0).text, "导出 GPX…")
            mouseClick(menu.itemAt(0))
            const dialog = child(view, "exportDialog")
            tryVerify(() => dialog.visible, 2000, "the dialog opened")
            return { view: view, dialog: dialog }
        }

        function test_routeExportedAsGpx() {
            fixture.makeFolder(home + "/out")
            const s = exportDialog("湖边 / 一圈")
            compare(s.dialog.title, "导出 GPX")
            compare(s.dialog.fileMode, FileDialog.SaveFile)
            compare(decodeURIComponent(String(s.dialog.selectedFile)), "file://" + home + "/湖边 _ 一圈.gpx")
            const target = home + "/out/湖边 _ 一圈.gpx"
            acceptShown(s.dialog, fileUrl(target))
            tryVerify(() => fixture.exists(target))
            const gpx = fixture.readFile(target)
            verify(gpx.indexOf("<rte><name>湖边 / 一圈</name>") > 0, gpx)
            verify(gpx.indexOf("<rtept lat=\"30.2\" lon=\"120.25\"/>") > 0, gpx)
            verify(gpx.indexOf("<rtept lat=\"-0.5\" lon=\"-179.75\"/>") > 0, gpx)
            const status = child(s.view, "exportStatus")
            verify(status.text.startsWith("已导出到 "), status.text)

            // Qt's own dialog does not ask before replacing: the card does.
            fixture.writeFile(target, "old content")
            const confirm = child(s.view, "exportReplaceConfirm")
            acceptShown(s.dialog, fileUrl(target))
            tryVerify(() => confirm.opened)
            compare(fixture.readFile(target), "old content")
            mouseClick(child(confirm.contentItem, "replaceButton"))
            tryVerify(() => !confirm.visible)
            compare(fixture.readFile(target), gpx)
            compare(fixture.entries(home + "/out"), ["湖边 _ 一圈.gpx"])
        }

        function test_routeExportIntoAMissingFolderSaysWhy() {
            const s = exportDialog("loop")
            acceptShown(s.dialog, fileUrl(home + "/gone/loop.gpx"))
            const status = child(s.view, "exportStatus")
            tryVerify(() => status.text !== "")
            verify(status.text.startsWith("导出失败："), status.text)
            compare(String(status.color), String(Theme.danger))
            compare(fixture.entries(home), [])
        }

        function recordingDialog() {
            const view = createTemporaryObject(generateViewComponent, host)
            verify(view)
            const generate = child(view, "generateModel")
            const button = child(view, "recordingButton")
            compare(button.Accessible.name, "从记录导入…")
            mouseClick(button)
            const card = child(view, "activityCard")
            tryVerify(() => card.recordingDialog && card.recordingDialog.visible, 2000, "the dialog opened")
            return { view: view, generate: generate, dialog: card.recordingDialog }
        }

        function test_recordingFillsTheScreen() {
            // A 42-minute ride recorded as GPX, started at 06:05:30 UTC.
            let points = ""
            for (let i = 0; i <= 42; ++i)
                points += "<trkpt lat=\"" + (30.2 + i * 0.002) + "\" lon=\"120.1\"><time>2024-03-03T06:"
                    + String(5 + i).padStart(2, "0") + ":30Z</time></trkpt>"
            fixture.writeFile(home + "/ride.gpx", "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
                              + "<trk><type>cycling</type><trkseg>" + points + "</trkseg></trk></gpx>")
            const s = recordingDialog()
            compare(s.dialog.title, "从记录导入")
            const day = s.generate.startDate.toDateString()
            acceptShown(s.dialog, fileUrl(home + "/ride.gpx"))
            tryCompare(s.generate, "kind", "outdoor_ride")
            compare(s.generate.durationMinutes, 42)
            verify(Math.abs(s.generate.distanceKm - 9.34) < 0.02, s.generate.distanceKm)
            compare(s.generate.routeMode, "paste")
            compare(s.generate.parsedPointCount, 43)
            compare(s.generate.startDate.toDateString(), day)
            compare(s.generate.startDate.getUTCHours(), 6)
            compare(s.generate.startDate.getUTCMinutes(), 5)
            const summary = child(s.view, "recordingSummary")
            verify(summary.visible)
            verify(summary.text.startsWith("从记录取了：类型、时长、距离、开始时刻、路线。"), summary.text)
            verify(summary.text.indexOf("文件里没有、保留原样的：步频、静息心率、最大心率。") > 0, summary.text)
            compare(summary.Accessible.role, Accessible.AlertMessage)
        }

        function test_recordingWithoutTimesChangesNothing() {
            fixture.writeFile(home + "/plan.gpx", "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\"><rte>"
                              + "<rtept lat=\"1\" lon=\"2\"/><rtept lat=\"1.1\" lon=\"2\"/></rte></gpx>")
            const s = recordingDialog()
            const before = JSON.stringify([s.generate.kind, s.generate.durationMinutes, s.generate.distanceKm,
                                           s.generate.routeMode, String(s.generate.startDate)])
            acceptShown(s.dialog, fileUrl(home + "/plan.gpx"))
            const summary = child(s.view, "recordingSummary")
            tryVerify(() => summary.visible)
            compare(summary.text, "文件里没有记录时间，不能当作运动记录导入。")
            compare(String(summary.color), String(Theme.warn))
            compare(JSON.stringify([s.generate.kind, s.generate.durationMinutes, s.generate.distanceKm,
                                    s.generate.routeMode, String(s.generate.startDate)]), before)
        }

        // ---- Qt's own dialog as a user sees it (where the desktop has none) ----

        // The shown item named `name` in the open pop-ups, or null.
        function shown(name, item) {
            item = item || Overlay.overlay
            for (let i = 0; i < item.children.length; ++i) {
                const c = item.children[i]
                if (!c.visible)
                    continue
                if (c.objectName === name)
                    return c
                const found = shown(name, c)
                if (found)
                    return found
            }
            return null
        }
        function part(name) {
            const item = shown(name)
            verify(item, name + " is shown")
            return item
        }
        function rectIn(item) {
            const p = item.mapToItem(null, 0, 0)
            return { left: p.x, top: p.y, right: p.x + item.width, bottom: p.y + item.height }
        }
        function lightness(c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b }

        function pathOf(url) { return decodeURIComponent(String(url)).replace(/^file:\/\//, "") }

        // A dialog left open by a failed test would cover the next one.
        function cleanup() {
            host.Window.window.width = 430
            const cancel = shown("fileDialogReject")
            if (cancel)
                mouseClick(cancel)
        }

        function test_quickDialogFitsANarrowWindow_data() {
            return [
                { tag: "import at 430 px", width: 430, save: false },
                { tag: "import at 360 px", width: 360, save: false },
                { tag: "save at 360 px", width: 360, save: true },
            ]
        }
        function test_quickDialogFitsANarrowWindow(data) {
            host.Window.window.width = data.width
            // Saving opens in the home folder, importing where the chosen file is.
            const folder = data.save ? home : home + "/tracks"
            fixture.makeFolder(folder + "/2026 春季")
            const longName = "Evening ride along the river with a very long file name that needs eliding.gpx"
            for (const name of ["west-lake.gpx", "river-course.tcx"])
                verify(fixture.copyFile(fixture.testData + "/routes/" + name, folder + "/" + name))
            verify(fixture.copyFile(fixture.testData + "/routes/west-lake.gpx", folder + "/" + longName))
            const saving = data.save ? saveDialog() : null
            const d = saving ? saving.dialog : importDialog(fileUrl(folder + "/west-lake.gpx")).dialog
            tryVerify(() => shown("fileRow:" + longName), 2000, "the folder's rows")
            waitForRendering(part("fileDialogListView"))

            // The whole dialog inside the window, every part of it inside the dialog.
            const box = rectIn(part("fileDialogListView").parent)
            verify(box.left >= 0 && box.right <= data.width, JSON.stringify(box))
            const parts = ["folderBar", "folderUpButton", "nameFiltersComboBox", "fileDialogAccept", "fileDialogReject"]
            if (data.save)
                parts.push("fileNameTextField")
            for (const name of parts) {
                const r = rectIn(part(name))
                verify(r.left >= box.left && r.right <= box.right && r.top >= box.top && r.bottom <= box.bottom,
                       name + " " + JSON.stringify(r) + " outside " + JSON.stringify(box))
                verify(part(name).width >= 32, name + " is wide enough to use")
            }
            compare(part("fileDialogAccept").text, data.save ? "保存" : "导入")
            compare(part("fileDialogReject").text, "取消")
            if (saving)
                compare(part("fileNameTextField").text, saving.name)

            // Each row: its name over its size and date, both inside the row; a long name elided.
            // Only the chosen file is marked (a save's new name is no row).
            for (const name of ["2026 春季", "west-lake.gpx", longName]) {
                const row = part("fileRow:" + name)
                compare(row.highlighted, !saving && name === "west-lake.gpx", name)
                const label = shown("fileName", row)
                const details = shown("fileDetails", row)
                verify(label && details)
                const t = rectIn(label), dt = rectIn(details), r = rectIn(row)
                verify(dt.top >= t.bottom, name + ": the details are below the name")
                verify(t.right <= r.right && dt.right <= r.right, name + ": inside the row")
                verify(label.contentWidth <= label.width + 1, name + ": the name does not spill")
                compare(label.truncated, name === longName)
            }
            const details = shown("fileDetails", part("fileRow:west-lake.gpx")).text
            // The size as the export rows write it, whatever the language.
            verify(/^\d+(\.\d)? (B|KiB) · \d{4}-\d\d-\d\d \d\d:\d\d$/.test(details), details)

            // The path bar is as dark as the dialog, not Qt's white. (grabImage cuts an item's
            // rectangle at its own x and y out of the window, so the whole overlay is grabbed.)
            const bar = rectIn(part("folderBar"))
            waitForRendering(Overlay.overlay)
            const sample = grabImage(Overlay.overlay).pixel((bar.left + bar.right) / 2, bar.top + 4)
            verify(lightness(sample) < 0.25, "the path bar's background is dark: " + sample)
            d.reject()
            tryVerify(() => !d.visible)
        }

        // A user picks a file with the mouse: a click selects it, 导入 takes it.
        function test_importChosenByMouse() {
            fixture.makeFolder(home + "/tracks")
            verify(fixture.copyFile(fixture.testData + "/routes/west-lake.gpx", home + "/tracks/west-lake.gpx"))
            verify(fixture.copyFile(fixture.testData + "/routes/river-course.tcx", home + "/tracks/river-course.tcx"))
            const r = importDialog(fileUrl(home + "/tracks/river-course.tcx"))
            tryVerify(() => shown("fileRow:west-lake.gpx"))
            waitForRendering(part("fileDialogListView"))
            mouseClick(part("fileRow:west-lake.gpx"))
            tryVerify(() => String(r.dialog.selectedFile).endsWith("/west-lake.gpx") || part("fileDialogAccept").enabled)
            verify(part("fileDialogAccept").enabled)
            mouseClick(part("fileDialogAccept"))
            tryVerify(() => !r.dialog.visible)
            tryCompare(child(r.view, "nameField"), "text", "西湖晨跑", 20000)
            compare(child(r.view, "coordinateEditor").text.split("\n")[0], "30.259100,120.148800")
        }

        // By keyboard alone: the arrow keys move through the rows, Return takes the file.
        function test_importChosenByKeyboard() {
            fixture.makeFolder(home + "/tracks")
            verify(fixture.copyFile(fixture.testData + "/routes/west-lake.gpx", home + "/tracks/west-lake.gpx"))
            verify(fixture.copyFile(fixture.testData + "/routes/river-course.tcx", home + "/tracks/river-course.tcx"))
            const r = importDialog(fileUrl(home + "/tracks/river-course.tcx"))
            tryVerify(() => shown("fileRow:west-lake.gpx"))
            waitForRendering(part("fileDialogListView"))
            tryVerify(() => host.Window.activeFocusItem === part("fileRow:river-course.tcx"), 2000, "the chosen file's row has the focus")
            keyClick(Qt.Key_Down)
            tryVerify(() => host.Window.activeFocusItem === part("fileRow:west-lake.gpx"))
            keyClick(Qt.Key_Return)
            tryVerify(() => !r.dialog.visible)
            tryCompare(child(r.view, "nameField"), "text", "西湖晨跑", 20000)
        }

        // Double-clicking a folder opens it; the up button goes back.
        function test_foldersOpenByDoubleClick() {
            fixture.makeFolder(home + "/tracks/2026 春季")
            verify(fixture.copyFile(fixture.testData + "/routes/west-lake.gpx", home + "/tracks/2026 春季/west-lake.gpx"))
            const r = importDialog(fileUrl(home + "/tracks"))
            r.dialog.currentFolder = fileUrl(home + "/tracks")
            tryVerify(() => shown("fileRow:2026 春季"))
            waitForRendering(part("fileDialogListView"))
            mouseDoubleClickSequence(part("fileRow:2026 春季"))
            tryVerify(() => shown("fileRow:west-lake.gpx"), 2000, "the folder opened")
            compare(pathOf(r.dialog.currentFolder), home + "/tracks/2026 春季")
            mouseClick(part("folderUpButton"))
            tryVerify(() => pathOf(r.dialog.currentFolder) === home + "/tracks")
            r.dialog.reject()
        }

        // Saving under a name typed into the dialog, then 保存.
        function test_saveUnderATypedName() {
            const s = saveDialog()
            const field = part("fileNameTextField")
            compare(field.text, s.name)
            waitForRendering(part("fileDialogListView"))
            mouseClick(field)
            tryVerify(() => host.Window.activeFocusItem === field, 1000, "the name field has the focus")
            field.selectAll()
            for (const c of "morning.gpx")
                keyClick(c)
            compare(field.text, "morning.gpx")
            mouseClick(part("fileDialogAccept"))
            tryVerify(() => fixture.exists(home + "/morning.gpx"))
            compare(fixture.readFile(home + "/morning.gpx"), fixture.readFile(s.source))
            compare(fixture.entries(home), ["morning.gpx"])
            compare(child(s.view, "exportError").visible, false)

            // Typing the name of a file that is there asks before replacing it.
            fixture.writeFile(home + "/morning.gpx", "old content")
            s.menu.saveAs()
            tryVerify(() => s.dialog.visible)
            const again = part("fileNameTextField")
            waitForRendering(part("fileDialogListView"))
            mouseClick(again)
            again.selectAll()
            for (const c of "morning.gpx")
                keyClick(c)
            mouseClick(part("fileDialogAccept"))
            tryVerify(() => s.menu.replaceQuestion.opened)
            compare(fixture.readFile(home + "/morning.gpx"), "old content")
            mouseClick(child(s.menu.replaceQuestion.contentItem, "keepButton"))
            tryVerify(() => s.dialog.visible)
            compare(fixture.readFile(home + "/morning.gpx"), "old content")
        }

        // ---- Files handed to the window (a later launch, a drop: see tst_app) ----

        // A file handed over before the terms are accepted waits for them.
        function test_handedFileWaitsForTheTerms() {
            fixture.setTermsAccepted(false)
            verify(fixture.copyFile(fixture.testData + "/routes/west-lake.gpx", home + "/west-lake.gpx"))
            const root = createTemporaryObject(rootViewComponent, host)
            verify(root.openFiles([fileUrl(home + "/west-lake.gpx")]))
            verify(!root.openFiles(["https://example.com/x.gpx"]))
            verify(findChild(root, "termsGate"))
            root.acceptTerms()
            compare(root.tab, "routes")
            tryVerify(() => findChild(root, "nameField") !== null)
            tryCompare(findChild(root, "nameField"), "text", "西湖晨跑", 20000)
            fixture.setTermsAccepted(false)
        }
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
