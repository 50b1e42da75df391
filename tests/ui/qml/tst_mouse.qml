// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Paceloom.UI

// Every kind of control, clicked with the mouse in the app's window where it lies on screen: each
// click reaches the control (nothing lies over it) and changes what it should.
Item {
    id: top
    width: 430
    height: 900

    Component { id: rootView; RootView { anchors.fill: parent } }

    TestCase {
        name: "Mouse"
        when: windowShown

        property var root: null

        function init() {
            AppSettings.resetToDefaults()
            fixture.setTermsAccepted(true)
            fixture.useQuota(0)
            fixture.allowAll()
            root = createTemporaryObject(rootView, top)
            waitForRendering(root)
        }

        // Clicks a tab as the user does and waits for its screen.
        function openTab(id, screenName) {
            click(findChild(root, "tab_" + id))
            compare(root.tab, id)
            tryVerify(() => findChild(root, screenName) !== null)
            const screen = findChild(root, screenName)
            waitForRendering(screen)
            return screen
        }

        // Scrolls the screen so that the item lies in the middle of what shows.
        function bringIntoView(item) {
            let flick = item.parent
            while (flick && !(flick.contentY !== undefined && flick.contentHeight !== undefined && flick.flickableDirection !== undefined))
                flick = flick.parent
            if (!flick)
                return
            const y = item.mapToItem(flick.contentItem, 0, 0).y
            const to = Math.max(0, Math.min(y - flick.height / 2 + item.height / 2, flick.contentHeight - flick.height))
            if (Math.abs(to - flick.contentY) < 1)
                return
            flick.contentY = to
            waitForRendering(flick)
        }

        // A press and release at (x, y) of the item, or its middle; the item must be what lies there.
        function click(item, x, y) {
            verify(item, "no item to click")
            bringIntoView(item)
            const px = x === undefined ? item.width / 2 : x
            const py = y === undefined ? item.height / 2 : y
            const at = item.mapToItem(top, px, py)
            verify(at.x >= 0 && at.x <= top.width && at.y >= 0 && at.y <= top.height, "off the window: " + item)
            mouseClick(item, px, py)
        }

        function test_tabButtons() {
            openTab("settings", "SettingsView")
            openTab("routes", "RouteView")
            openTab("batch", "BatchView")
            openTab("generate", "GenerateView")
        }

        function test_activityTile() {
            const screen = openTab("generate", "GenerateView")
            const model = findChild(screen, "generateModel")
            click(findChild(screen, "kind_outdoor_ride"))
            compare(model.kind, "outdoor_ride")
            click(findChild(screen, "kind_indoor_run"))
            compare(model.kind, "indoor_run")
        }

        function test_segmentedPicker() {
            const screen = openTab("settings", "SettingsView")
            click(findChild(findChild(screen, "unitsPicker"), "segment_imperial"))
            compare(AppSettings.units, "imperial")
            click(findChild(findChild(screen, "unitsPicker"), "segment_metric"))
            compare(AppSettings.units, "metric")
        }

        function test_slider() {
            const screen = openTab("settings", "SettingsView")
            const slider = findChild(findChild(screen, "defaultWeightSlider"), "slider")
            click(slider, slider.width - 4)
            compare(AppSettings.defaultWeightKg, 120)
            click(slider, 4)
            compare(AppSettings.defaultWeightKg, 40)
        }

        function test_stepper_data() {
            return [
                { tag: "default cadence", tab: "settings", screen: "SettingsView", stepper: "cadenceStepper",
                  read: () => AppSettings.defaultCadence, text: "cadenceText" },
                { tag: "workouts a day", tab: "batch", screen: "BatchView", stepper: "runsPerDay",
                  read: () => findChild(root, "batchModel").runsPerDay },
                { tag: "first hour", tab: "batch", screen: "BatchView", stepper: "windowStart",
                  read: () => findChild(root, "batchModel").windowStart },
            ]
        }
        function test_stepper(data) {
            const screen = openTab(data.tab, data.screen)
            const stepper = findChild(screen, data.stepper)
            verify(stepper, data.stepper)
            const before = data.read()
            const plus = findChild(stepper, "plus"), minus = findChild(stepper, "minus")
            for (let i = 0; i < 3; ++i)
                click(plus)
            compare(data.read(), before + 3)
            click(minus)
            compare(data.read(), before + 2)
            if (data.text)
                verify(findChild(screen, data.text).text.indexOf(String(before + 2)) === 0)
            // A click steps; it does not open the number for typing.
            verify(!findChild(stepper, "spinBox").contentItem.activeFocus)
        }

        function test_switch() {
            const screen = openTab("settings", "SettingsView")
            const row = findChild(screen, "writeSteps")
            const before = AppSettings.writeSteps
            click(findChild(row, "switch"))
            compare(AppSettings.writeSteps, !before)
            click(findChild(row, "switch"))
            compare(AppSettings.writeSteps, before)
        }

        function test_dateField() {
            const screen = openTab("batch", "BatchView")
            const model = findChild(screen, "batchModel")
            const field = findChild(screen, "endDay")
            click(field)
            tryVerify(() => field.popup && field.popup.opened)
            const grid = findChild(field.popup.contentItem, "monthGrid")
            // Opened by a click: the calendar has the keys, without a keyboard user's ring.
            verify(grid.activeFocus)
            verify(!grid.visualFocus)
            // The 20th of the month shown, wherever the week starts.
            let cell = null
            const cells = grid.contentItem.children
            for (let i = 0; i < cells.length; ++i)
                if (cells[i].model && cells[i].model.day === 20 && cells[i].model.month === grid.month)
                    cell = cells[i]
            verify(cell)
            mouseClick(cell)
            tryVerify(() => !field.popup.visible)
            compare(model.endDay.getDate(), 20)
            compare(model.endDay.getMonth(), grid.month)
        }

        function test_menuPicker() {
            fixture.saveRoute("湖边", 20)
            const second = fixture.saveRoute("江边", 30)
            const screen = openTab("generate", "GenerateView")
            const model = findChild(screen, "generateModel")
            click(findChild(findChild(screen, "routeModePicker"), "segment_library"))
            tryVerify(() => findChild(screen, "routePicker") && findChild(screen, "routePicker").visible)
            const picker = findChild(screen, "routePicker")
            click(picker)
            tryVerify(() => picker.popup.opened)
            const list = picker.popup.contentItem
            tryVerify(() => list.count === 3 && list.itemAtIndex(2) !== null)
            let entry = null
            for (let i = 0; i < list.count; ++i) {
                const e = list.itemAtIndex(i)
                if (e.text.indexOf("江边") >= 0)
                    entry = e
            }
            verify(entry, "no menu entry 江边")
            mouseClick(entry)
            tryVerify(() => !picker.popup.visible)
            compare(model.selectedRouteID, second)
        }

        function test_textField() {
            const screen = openTab("routes", "RouteView")
            const field = findChild(screen, "nameField")
            click(field)
            verify(field.activeFocus)
            keyClick(Qt.Key_A)
            keyClick(Qt.Key_B)
            compare(findChild(screen, "routeEditor").newName, "ab")
        }

        function test_buttonsAndExportRow() {
            const screen = openTab("generate", "GenerateView")
            tryVerify(() => findChild(screen, "prepareExports") !== null)
            click(findChild(screen, "prepareExports"))
            tryVerify(() => findChild(screen, "exportRow") !== null, 10000)
            const row = findChild(screen, "exportRow")
            waitForRendering(row)
            click(row)
            const menu = findChild(row, "shareMenu")
            tryVerify(() => menu.opened)
            compare(menu.filePath, row.modelData.path)
            // Dragged onto the window, the row's file is not taken back as a route; the same file
            // from elsewhere is.
            const file = "file://" + row.modelData.path
            verify(!root.takesDrop([file], row))
            verify(root.takesDrop([file], null))
            verify(root.takesDrop([file], screen))
        }

        function test_buttonFillsSample() {
            const screen = openTab("routes", "RouteView")
            const editor = findChild(screen, "routeEditor")
            compare(editor.newText, "")
            click(findChild(screen, "sampleButton"))
            verify(editor.newText.length > 0)
        }
    }
}
