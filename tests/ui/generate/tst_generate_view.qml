// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Paceloom.UI

// The Generate screen on real stores: what each control shows and hides, the preview card, the
// track sketch, the plots and the export rows.
TestCase {
    id: tc
    name: "GenerateView"
    // Tall enough that the whole column is on screen and every control can be clicked.
    width: 430
    height: 3200
    visible: true
    when: windowShown

    Component {
        id: viewComponent
        GenerateView {
            width: 430
            height: 3200
        }
    }

    function makeView() {
        const view = createTemporaryObject(viewComponent, tc)
        verify(view)
        // The appearance task runs once the screen is shown.
        tryVerify(() => view.model.hasPreview, 3000)
        // The cards below the fold are made after the first frame, and laid out at the next: on a
        // busy machine a click that comes before would land where a card is not yet.
        tryVerify(() => view.settled, 5000)
        waitForRendering(view)
        return view
    }
    function child(view, name) {
        const found = findChild(view, name)
        verify(found, "no item named " + name)
        return found
    }
    function collect(item, name, out) {
        if (!item)
            return out
        if (item.objectName === name && item.visible)
            out.push(item)
        for (let i = 0; i < item.children.length; ++i)
            collect(item.children[i], name, out)
        return out
    }

    function cleanup() {
        AppSettings.units = "metric"
        RouteLibrary.removeAll()
    }

    function test_appearanceAppliesDefaultsAndBuildsAPreview() {
        AppSettings.defaultDistanceKm = 8
        const view = makeView()
        compare(view.model.distanceKm, 8)
        compare(child(view, "tileDistance").value, "8.00")
        AppSettings.defaultDistanceKm = 6
    }

    function test_indoorHidesTheRoutePicker() {
        const view = makeView()
        mouseClick(child(view, "kind_indoor_run"))
        compare(view.model.kind, "indoor_run")
        compare(view.model.routeMode, "none")
        verify(!child(view, "routeModePicker").visible)
        verify(child(view, "indoorText").visible)
        verify(!child(view, "trackEditor").visible)
        verify(child(view, "cadenceSlider").visible)
        compare(child(view, "rowRoute").value, "无（不写路线）")
        // Leaving indoor lands in track mode.
        mouseClick(child(view, "kind_outdoor_walk"))
        compare(view.model.routeMode, "track")
        verify(child(view, "trackEditor").visible)
    }

    function test_rideShowsSpeedAndNoSteps() {
        const view = makeView()
        mouseClick(child(view, "kind_outdoor_ride"))
        verify(!child(view, "cadenceSlider").visible)
        compare(child(view, "averageLabel").text, "平均时速")
        verify(child(view, "averageValue").text.endsWith(" km/h"))
        const steps = child(view, "tileSteps")
        compare(steps.value, "—")
        compare(steps.unit, "")
        const average = child(view, "tileAverage")
        compare(average.label, "平均时速")
        compare(average.unit, "km/h")
    }

    function test_imperialUnits() {
        AppSettings.units = "imperial"
        const view = makeView()
        view.model.distanceKm = 6
        const slider = child(view, "distanceSlider")
        compare(slider.title, "距离（mi）")
        compare(slider.display, "3.73 mi")
        compare(slider.value, 6)
        view.model.refreshPreview()
        compare(child(view, "tileDistance").value, "3.73")
        compare(child(view, "tileDistance").unit, "mi")
        verify(child(view, "averageValue").text.endsWith(" /km"))
        mouseClick(child(view, "kind_outdoor_ride"))
        compare(child(view, "tileAverage").unit, "km/h")
    }

    function test_sliderDisplays_data() {
        return [
            { tag: "duration", slider: "durationSlider", field: "durationMinutes", value: 42, display: "42 min" },
            { tag: "rest", slider: "restSlider", field: "restBpm", value: 58, display: "58 bpm" },
            { tag: "max", slider: "maxSlider", field: "maxBpm", value: 201, display: "201 bpm" },
            { tag: "pace", slider: "paceMaxSlider", field: "paceMaxSeconds", value: 245, display: "4:05 /km" },
            { tag: "cadence", slider: "cadenceSlider", field: "cadence", value: 176, display: "176 spm" },
            { tag: "weight", slider: "weightSlider", field: "weightKg", value: 70.5, display: "70.5 kg" },
            { tag: "lane", slider: "laneSlider", field: "trackLaneMeters", value: 250, display: "250 m" },
            { tag: "heading", slider: "headingSlider", field: "trackHeading", value: 45, display: "45°" },
        ]
    }
    function test_sliderDisplays(row) {
        const view = makeView()
        view.model[row.field] = row.value
        compare(child(view, row.slider).display, row.display)
    }

    function test_draggingASliderChangesOnlyItsField() {
        const view = makeView()
        const before = child(view, "tileDistance").value
        const slider = findChild(child(view, "distanceSlider"), "slider")
        mouseClick(slider, slider.width * 0.9, slider.height / 2)
        verify(view.model.distanceKm > 60)
        compare(Math.round(view.model.distanceKm * 10) / 10, view.model.distanceKm)
        compare(child(view, "tileDistance").value, before)
        compare(child(view, "paceWarning").text, "距离超过 50 公里")
    }

    function test_lapsRow() {
        const view = makeView()
        view.model.distanceKm = 10
        view.model.trackLaneMeters = 400
        compare(child(view, "lapsText").text, "25.00 圈 / 2001 点")
    }

    function test_trackSketchFollowsTheFieldsButNotThePreview() {
        const view = makeView()
        const path = findChild(child(view, "trackSketch"), "path")
        view.model.distanceKm = 10
        compare(path.pointCount, 2001)
        const preview = child(view, "tileDistance").value
        view.model.distanceKm = 2
        compare(path.pointCount, 401)
        compare(child(view, "tileDistance").value, preview)
        const before = path.pathVertices()
        mouseClick(child(view, "shuffleSeed"))
        compare(view.model.seed, 8)
        compare(child(view, "seedText").text, "8")
        verify(JSON.stringify(path.pathVertices()) !== JSON.stringify(before))
    }

    function test_splitRows_data() {
        return [
            { tag: "twelve", km: 12, minutes: 66, rows: 6, more: "还有 6 段" },
            { tag: "six", km: 6, minutes: 33, rows: 6, more: "" },
            { tag: "three", km: 3, minutes: 17, rows: 3, more: "" },
        ]
    }
    function test_splitRows(row) {
        const view = makeView()
        view.model.distanceKm = row.km
        view.model.durationMinutes = row.minutes
        mouseClick(child(view, "regenerate"))
        compare(collect(view, "splitRow", []).length, row.rows)
        const more = child(view, "splitMore")
        compare(more.visible, row.more !== "")
        if (row.more !== "")
            compare(more.text, row.more)
    }

    function test_previewRows() {
        const view = makeView()
        const r = view.model.preview
        compare(child(view, "rowRoute").value, r.routePointCount + " 点 · 心率 " + r.heartRateCount + " 个采样")
        compare(child(view, "rowHeartRange").value, r.lowestHeartRate + " – " + r.highestHeartRate + " bpm")
        verify(r.lowestHeartRate <= r.averageHeartRate && r.averageHeartRate <= r.highestHeartRate)
        compare(child(view, "rowSteady").value, view.model.steadyBpm + " bpm")
        verify(view.model.steadyBpm > 60)
        compare(child(view, "rowModel").value, view.model.hrSummary)
        view.model.routeMode = "none"
        mouseClick(child(view, "regenerate"))
        compare(child(view, "rowRoute").value, "无（不写路线）")
    }

    function test_pasteEditor() {
        const view = makeView()
        mouseClick(child(child(view, "routeModePicker"), "segment_paste"))
        compare(view.model.routeMode, "paste")
        verify(child(view, "pasteEditor").visible)
        view.model.pastedText = "30.2687,120.1551\nnonsense"
        mouseClick(child(view, "parseButton"))
        compare(child(view, "pasteStatus").text, "至少需要两个合法点")
        compare(String(child(view, "pasteStatus").color), String(Theme.faint))
        view.model.pastedText = "30.2687,120.1551\n30.2702,120.1569\n30.2721,120.1575"
        mouseClick(child(view, "parseButton"))
        compare(child(view, "pasteStatus").text, "解析到 3 个点")
        compare(String(child(view, "pasteStatus").color), String(Theme.ok))
        // The hint's code spans are shown as code, not as backticks, at the hint's own 10 points:
        // the line is as wide as its prose and its code set at that size.
        const hint = child(view, "pasteHint")
        const parts = ["一行一个 ", "lat,lng", "，如 ", "30.2687,120.1551", "。"]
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

    function test_libraryFollowsTheRouteLibrary() {
        const view = makeView()
        view.model.routeMode = "library"
        verify(child(view, "libraryEmpty").visible)
        verify(!child(view, "routePicker").visible)
        const id = fixture.saveRoute("操场一圈", 30)
        verify(id !== "")
        verify(!child(view, "libraryEmpty").visible)
        const picker = child(view, "routePicker")
        verify(picker.visible)
        compare(picker.options.length, 2)
        compare(picker.options[0].title, "未选择")
        compare(picker.options[1].title, "操场一圈 · 30 点")
        verify(!child(view, "librarySketch").visible)
        picker.selected(id)
        compare(view.model.selectedRouteID, id)
        verify(child(view, "librarySketch").visible)
        compare(findChild(child(view, "librarySketch"), "path").pointCount, 30)
        verify(child(view, "libraryLength").value.endsWith(" km"))
        // Deleting the route elsewhere empties the editor again.
        RouteLibrary.remove(id)
        verify(child(view, "libraryEmpty").visible)
        verify(!child(view, "librarySketch").visible)
    }

    function test_clearPreview() {
        const view = makeView()
        mouseClick(child(view, "clearPreview"))
        verify(!view.model.hasPreview)
        verify(child(view, "previewEmpty").visible)
        compare(child(view, "previewEmpty").text, "还没有预览，点「重新生成」看一条。")
        verify(!child(view, "previewBody").visible)
        view.model.distanceKm = 60
        mouseClick(child(view, "regenerate"))
        compare(child(view, "previewEmpty").text, "距离超过 50 公里")
        compare(String(child(view, "previewEmpty").color), String(Theme.danger))
    }

    function test_plotsFollowThePreview() {
        const view = makeView()
        view.model.distanceKm = 8
        view.model.durationMinutes = 44
        mouseClick(child(view, "regenerate"))
        const hr = child(view, "heartRateSeries")
        const bars = child(view, "paceBars")
        compare(hr.values.length, view.model.preview.heartRateCount)
        compare(bars.values.length, 8)
        compare(bars.fastestIndex, view.model.fastestSplit)
        compare(bars.slowestIndex, view.model.slowestSplit)
        verify(bars.values[bars.fastestIndex] <= bars.values[bars.slowestIndex])
        // Moving a slider leaves the plots alone.
        view.model.distanceKm = 3
        compare(bars.values.length, 8)
        // The pointer shows the value under it.
        const mouse = child(view, "paceMouse")
        mouseMove(mouse, mouse.width * (0.5 / 8), mouse.height / 2)
        const tip = child(view, "paceTip")
        tryVerify(() => tip.visible)
        compare(tip.text, "第 1 km · " + Formatter.pace(bars.values[0]))
        compare(bars.highlightIndex, 0)
        const hrMouse = child(view, "heartRateMouse")
        mouseMove(hrMouse, 0, hrMouse.height / 2)
        tryVerify(() => child(view, "heartRateTip").visible)
        compare(child(view, "heartRateTip").text, "0.0 min · " + hr.values[0] + " bpm")
    }

    function test_exportRowsAppearWhenWritten() {
        const view = makeView()
        verify(child(view, "exportHint").visible)
        mouseClick(child(view, "prepareExports"))
        tryVerify(() => view.model.exports.length === 3, 5000)
        const names = collect(view, "exportName", []).map(t => t.text)
        compare(names.length, 3)
        verify(names[0].endsWith(".tcx"))
        verify(names[1].endsWith(".fit"))
        verify(names[2].endsWith(".gpx"))
        // Written as the file dialog writes sizes, in either language.
        const size = collect(view, "exportSize", [])[0].text
        verify(/^\d+(\.\d)? (B|KiB|MiB)$/.test(size), size)
        verify(!child(view, "exportHint").visible)
        verify(!child(view, "exportError").visible)
    }

    function test_healthAvailability() {
        const view = makeView()
        compare(child(view, "healthUnavailable").visible, !HealthAccess.available)
    }
}
