// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Paceloom.UI

// Each screen shows a store's failed write where the user acted, and drops it once a later write
// works. The store's folder is replaced by a file, so nothing can be written there.
Item {
    id: host
    width: 430
    height: 3400

    Component {
        id: routeViewComponent
        RouteView { anchors.fill: parent }
    }
    Component {
        id: settingsViewComponent
        SettingsView { anchors.fill: parent }
    }
    Component {
        id: generateViewComponent
        GenerateView { anchors.fill: parent }
    }
    Component {
        id: batchViewComponent
        BatchView { anchors.fill: parent }
    }
    Component {
        id: historySheetComponent
        HistoryView {}
    }

    TestCase {
        name: "StoreErrors"
        when: windowShown

        property var broken: []

        function init() {
            fixture.useQuota(0)
            fixture.allowHealthWrites()
            RouteLibrary.removeAll()
            HistoryStore.removeAll()
        }
        function cleanup() {
            for (const f of broken)
                verify(fixture.mendFolder(f), "mended " + f)
            broken = []
        }
        function breakFolder(name) {
            verify(fixture.breakFolder(name), "broke " + name)
            broken = broken.concat([name])
        }
        function mendFolder(name) {
            verify(fixture.mendFolder(name))
            broken = broken.filter(f => f !== name)
        }
        function child(parentItem, name) {
            const item = findChild(parentItem, name)
            verify(item, name)
            return item
        }
        // The line is shown with its heading and names the file that could not be written.
        function verifyLine(line, what, folder) {
            tryVerify(() => line.visible, 3000, what)
            const text = child(line, "errorText").text
            verify(text.startsWith(what), text)
            verify(text.indexOf(fixture.root + "/" + folder) >= 0, "names the path: " + text)
            compare(String(child(line, "errorText").color), String(Theme.danger))
        }

        // ---- Routes ----

        function setRoute(view, name) {
            child(view, "nameField").text = name
            child(view, "coordinateEditor").text = "30.1,120.1\n30.2,120.2"
        }
        function test_routes_saveAndDelete() {
            const view = createTemporaryObject(routeViewComponent, host)
            const saveLine = child(view, "saveWriteError")
            const deleteLine = child(view, "deleteWriteError")
            verify(!saveLine.visible && !deleteLine.visible)

            breakFolder("records")
            setRoute(view, "甲")
            mouseClick(child(view, "saveButton"))
            verifyLine(saveLine, "路线库没能写入文件：", "records")
            verify(!deleteLine.visible)
            // No green "已保存" over the red line: the save is said once, as it went.
            verify(!child(view, "message").visible)

            // Deleting fails too: the line moves to the card where the user acted.
            // The list lays out its new row on its next polish.
            tryVerify(() => findChild(view, "route_0"), 3000, "the kept route is listed")
            mouseClick(child(child(view, "route_0"), "deleteButton"))
            verifyLine(deleteLine, "路线库没能写入文件：", "records")
            verify(!saveLine.visible)

            // A later write that works stores what was kept and clears the line.
            mendFolder("records")
            setRoute(view, "乙")
            mouseClick(child(view, "saveButton"))
            tryVerify(() => !saveLine.visible && !deleteLine.visible)
            compare(RouteLibrary.count, 1)
            compare(RouteLibrary.writeError, "")
        }

        // ---- Settings ----

        function test_settings_banner() {
            AppSettings.writeSteps = true
            const view = createTemporaryObject(settingsViewComponent, host)
            const banner = child(view, "settingsWriteBanner")
            verify(!banner.visible)
            breakFolder("prefs")
            const toggle = child(child(view, "writeSteps"), "switch")
            verify(toggle.checked)
            mouseClick(toggle)
            verifyLine(child(view, "settingsWriteError"), "设置没能保存：", "prefs")
            verify(banner.visible)
            // The banner sits above the cards, in view wherever the screen is scrolled.
            verify(banner.mapToItem(view, 0, 0).y >= 0)
            verify(child(view, "scroll").y >= banner.height)
            // The switch shows what the file still holds, not the change it did not take.
            verify(toggle.checked, "the switch is back on")
            verify(AppSettings.writeSteps)

            mendFolder("prefs")
            mouseClick(toggle)
            tryVerify(() => !banner.visible)
            verify(!toggle.checked, "the switch is off once stored")
            verify(!AppSettings.writeSteps)
            verify(fixture.readFile(fixture.root + "/prefs/Paceloom.ini").indexOf("paceloom.settings.writeSteps=false") >= 0)
            AppSettings.writeSteps = true
        }

        // ---- Generate and Batch: a workout written, its history not ----

        function test_generate_data() {
            return [
                { tag: "history", folder: "records", line: "historyWriteError", what: "历史记录没能保存：" },
                { tag: "today's count", folder: "prefs", line: "quotaWriteError", what: "今日计数没能保存：" },
            ]
        }
        function test_generate(data) {
            const view = createTemporaryObject(generateViewComponent, host)
            const generate = child(view, "generateModel")
            tryVerify(() => generate.hasPreview, 3000)
            const line = child(view, data.line)
            verify(!line.visible)
            breakFolder(data.folder)
            mouseClick(child(view, "writeButton"))
            tryVerify(() => !generate.isWriting && (generate.statusText !== "" || generate.errorText !== ""), 10000)
            verifyLine(line, data.what, data.folder)
            // The workout itself was written: its history is said once, by the store's line.
            if (data.folder === "records")
                compare(generate.errorText, "")

            mendFolder(data.folder)
            mouseClick(child(view, "writeButton"))
            tryVerify(() => !generate.isWriting && generate.statusText !== "", 10000)
            tryVerify(() => !line.visible)
        }

        function test_batch() {
            const view = createTemporaryObject(batchViewComponent, host)
            const batch = child(view, "batchModel")
            batch.runsPerDay = 1
            const line = child(view, "historyWriteError")
            verify(!line.visible)
            breakFolder("records")
            mouseClick(child(view, "startButton"))
            tryVerify(() => batch.doneCount + batch.failCount === 1 && !batch.isRunning, 15000)
            verifyLine(line, "历史记录没能保存：", "records")
            mendFolder("records")
            mouseClick(child(view, "startButton"))
            tryVerify(() => batch.doneCount + batch.failCount === 1 && !batch.isRunning, 15000)
            tryVerify(() => !line.visible)
        }

        // ---- The history sheet ----

        function test_historySheet_delete() {
            const generate = createTemporaryObject(generateViewComponent, host)
            tryVerify(() => child(generate, "generateModel").hasPreview, 3000)
            mouseClick(child(generate, "writeButton"))
            tryVerify(() => HistoryStore.count === 1, 10000)
            const sheet = createTemporaryObject(historySheetComponent, host)
            sheet.open()
            tryVerify(() => sheet.opened)
            const line = child(sheet.contentItem, "historyWriteError")
            verify(!line.visible)
            breakFolder("records")
            mouseClick(child(sheet.contentItem, "historyClear"))
            // 清空 asks first.
            const question = child(sheet.contentItem, "confirmQuestion")
            tryVerify(() => question.opened)
            mouseClick(child(question.contentItem, "confirmButton"))
            verifyLine(line, "历史记录没能保存：", "records")
            mendFolder("records")
            HistoryStore.removeAll()
            tryVerify(() => !line.visible)
        }
    }
}
