// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Paceloom.UI

Item {
    id: top
    width: 430
    height: 900

    Component { id: settingsView; SettingsView { anchors.fill: parent } }

    TestCase {
        name: "SettingsView"
        when: windowShown

        function init() {
            AppSettings.resetToDefaults()
            fixture.useQuota(0)
            fixture.allowAll()
        }

        // As a click on the switch does (the card may lie below the fold).
        function flip(toggle) {
            toggle.toggle()
            toggle.toggled()
        }

        function test_heartRateRoundsHalfAwayFromZero_data() {
            return [
                { tag: "72.5 rest", slider: "restSlider", property: "restBpm", value: 72.5, stored: 73, display: "73 bpm" },
                { tag: "72.4 rest", slider: "restSlider", property: "restBpm", value: 72.4, stored: 72, display: "72 bpm" },
                { tag: "188.5 max", slider: "maxSlider", property: "maxBpm", value: 188.5, stored: 189, display: "189 bpm" },
                { tag: "242.5 pace", slider: "paceMaxSlider", property: "paceMaxSec", value: 242.5, stored: 243, display: "4:03 /km" },
            ]
        }
        function test_heartRateRoundsHalfAwayFromZero(data) {
            const view = createTemporaryObject(settingsView, top)
            const slider = findChild(view, data.slider)
            slider.moved(data.value)
            compare(AppSettings[data.property], data.stored)
            compare(slider.display, data.display)
            compare(findChild(view, "hrSummary").text, AppSettings.hrSummary)
        }

        function test_outOfRangeStoredValueShownAsStored() {
            AppSettings.restBpm = 20
            const view = createTemporaryObject(settingsView, top)
            compare(findChild(view, "restSlider").display, "20 bpm")
            compare(AppSettings.restBpm, 20)
            // The summary shows the clamped profile.
            const summary = findChild(view, "hrSummary").text
            compare(summary, AppSettings.hrSummary)
            verify(summary.indexOf("35") >= 0, summary)
        }

        function test_limitCard() {
            const view = createTemporaryObject(settingsView, top)
            compare(findChild(view, "limitUsed").value, "0 / 50")
            compare(findChild(view, "limitRemaining").value, "50")
            compare(findChild(view, "limitDay").value, Qt.formatDate(new Date(), "yyyy-MM-dd"))
            fixture.useQuota(50)
            compare(findChild(view, "limitUsed").value, "50 / 50")
            compare(findChild(view, "limitRemaining").value, "0")
        }

        function test_resetPutsEveryControlBack() {
            const view = createTemporaryObject(settingsView, top)
            findChild(view, "defaultWeightSlider").moved(80)
            findChild(view, "defaultPaceSlider").moved(300)
            findChild(view, "defaultDurationSlider").moved(60)
            findChild(view, "defaultDistanceSlider").moved(12.5)
            findChild(view, "restSlider").moved(50)
            findChild(view, "maxSlider").moved(200)
            findChild(view, "paceMaxSlider").moved(300)
            findChild(view, "cadenceStepper").moved(180)
            for (const name of ["writeHeartRate", "writeSteps", "writeRoute"])
                findChild(view, name).toggled(false)
            findChild(findChild(view, "unitsPicker"), "segment_imperial").clicked()
            compare(AppSettings.units, "imperial")
            compare(AppSettings.defaultCadence, 180)

            const reset = findChild(view, "resetButton")
            reset.clicked()
            compare(findChild(view, "defaultWeightSlider").display, "62.0 kg")
            compare(findChild(view, "defaultPaceSlider").display, "6'00\" /km")
            compare(findChild(view, "defaultDurationSlider").display, "35 min")
            compare(findChild(view, "defaultDistanceSlider").display, "6.0 km")
            compare(findChild(view, "cadenceText").text, "172 spm")
            compare(findChild(view, "restSlider").display, "60 bpm")
            compare(findChild(view, "maxSlider").display, "190 bpm")
            compare(findChild(view, "paceMaxSlider").display, "4:00 /km")
            for (const name of ["writeHeartRate", "writeSteps", "writeRoute"])
                verify(findChild(view, name).isOn, name)
            compare(AppSettings.units, "metric")
        }

        function test_termsSheetChangesNothing() {
            AppSettings.defaultWeightKg = 70
            const view = createTemporaryObject(settingsView, top)
            findChild(view, "showTermsButton").clicked()
            verify(view.showTerms)
            const sheet = findChild(view, "termsSheet")
            tryVerify(() => sheet.opened)
            sheet.close()
            tryVerify(() => !view.showTerms)
            compare(AppSettings.defaultWeightKg, 70)
            verify(!findChild(view, "termsSheet").visible)
        }

        function test_shareSwitchOffRefusesTheNextWrite() {
            const view = createTemporaryObject(settingsView, top)
            const ids = fixture.shareTypeIdentifiers()
            for (const id of ids)
                verify(findChild(view, "share_" + id).isOn, id)
            flip(findChild(findChild(view, "share_workout"), "switch"))
            compare(fixture.authorizationStatus("workout"), "sharingDenied")
            verify(!findChild(view, "share_workout").isOn)
            compare(findChild(view, "share_workout").subtitle, "已拒绝，写入时会被拒")
            fixture.requestAuthorization()
            tryVerify(() => fixture.writeDone, 10000)
            compare(fixture.lastWriteError, "健康权限被拒绝：去「设置 → 健康数据访问」里打开写入权限")
            // Switched back on, the write goes through again.
            flip(findChild(findChild(view, "share_workout"), "switch"))
            compare(fixture.authorizationStatus("workout"), "sharingAuthorized")
            fixture.requestAuthorization()
            tryVerify(() => fixture.writeDone, 10000)
            compare(fixture.lastWriteError, "")
            verify(findChild(view, "databasePath").text.endsWith("health/health.sqlite"))
        }
    }
}
