// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Paceloom.UI

// The heart-rate sliders of the Generate, Batch and Settings screens: the same move stores the
// same whole number on each, the one the profile runs on, and the slider shows that number.
Item {
    id: top
    width: 430
    height: 900

    Component {
        id: generateCard
        BodyCard {
            width: 430
            model: GenerateModel {}
            kindInfo: ({ countsSteps: true })
        }
    }
    Component { id: batchCard; TemplateCard { width: 430; model: BatchModel {} } }
    Component { id: settingsCard; HeartRateCard { width: 430 } }

    TestCase {
        name: "HeartRateSliders"
        when: windowShown

        function init() {
            AppSettings.resetToDefaults()
        }

        // Where each screen keeps the three values, and its summary line.
        function screens() {
            return [
                { name: "generate", card: generateCard, summary: "profileSummary",
                  stored: (card, field) => card.model[field], summaryText: card => card.model.hrSummary },
                { name: "batch", card: batchCard, summary: "hrSummary",
                  stored: (card, field) => card.model[field], summaryText: card => card.model.hrSummary },
                { name: "settings", card: settingsCard, summary: "hrSummary",
                  stored: (card, field) => AppSettings[field === "paceMaxSeconds" ? "paceMaxSec" : field],
                  summaryText: () => AppSettings.hrSummary },
            ]
        }

        function test_aMoveStoresTheSameNumberOnEveryScreen_data() {
            return [
                { tag: "72.5 rest", slider: "restSlider", field: "restBpm", value: 72.5, stored: 73, display: "73 bpm", summary: "73" },
                { tag: "72.4 rest", slider: "restSlider", field: "restBpm", value: 72.4, stored: 72, display: "72 bpm", summary: "72" },
                { tag: "188.5 max", slider: "maxSlider", field: "maxBpm", value: 188.5, stored: 189, display: "189 bpm", summary: "189" },
                { tag: "242.5 pace", slider: "paceMaxSlider", field: "paceMaxSeconds", value: 242.5, stored: 243, display: "4:03 /km", summary: "4:03" },
            ]
        }
        function test_aMoveStoresTheSameNumberOnEveryScreen(data) {
            for (const screen of screens()) {
                const card = createTemporaryObject(screen.card, top)
                const slider = findChild(card, data.slider)
                verify(slider, screen.name + " has " + data.slider)
                slider.moved(data.value)
                compare(screen.stored(card, data.field), data.stored, screen.name)
                compare(slider.display, data.display, screen.name)
                const summary = findChild(card, screen.summary)
                compare(summary.text, screen.summaryText(card), screen.name)
                verify(summary.text.indexOf(data.summary) >= 0, screen.name + ": " + summary.text)
            }
        }

        // Assistive technology sets the slider's value itself: snapped to the step and stored alike.
        function test_aSetValueIsSnappedAndStoredAlike() {
            for (const screen of screens()) {
                const card = createTemporaryObject(screen.card, top)
                const pace = findChild(findChild(card, "paceMaxSlider"), "slider")
                pace.value = 263
                tryCompare(findChild(card, "paceMaxSlider"), "display", "4:25 /km")
                compare(screen.stored(card, "paceMaxSeconds"), 265, screen.name)
            }
        }

        // A value that did not come from the slider (a model set from elsewhere) is shown as the
        // profile rounds it, not cut off.
        function test_aFractionalModelValueShowsWhatTheProfileUses_data() {
            return [
                { tag: "generate", card: generateCard, summary: "profileSummary" },
                { tag: "batch", card: batchCard, summary: "hrSummary" },
            ]
        }
        function test_aFractionalModelValueShowsWhatTheProfileUses(data) {
            const card = createTemporaryObject(data.card, top)
            card.model.restBpm = 58.6
            card.model.paceMaxSeconds = 241.5
            compare(findChild(card, "restSlider").display, "59 bpm")
            compare(findChild(card, "paceMaxSlider").display, "4:02 /km")
            const summary = findChild(card, data.summary).text
            verify(summary.indexOf("59") >= 0 && summary.indexOf("4:02") >= 0, summary)
        }
    }
}
