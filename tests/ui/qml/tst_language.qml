// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Paceloom.UI

// The language row of the Settings screen: a choice changes the texts of a screen already on
// show, C++-made texts included, is stored, and goes back as readily. The terms stay Chinese.
Item {
    id: top
    width: 360
    height: 900

    Component { id: settingsView; SettingsView { anchors.fill: parent } }
    Component { id: termsView; TermsView { anchors.fill: parent; mode: TermsView.Sheet } }
    Component { id: undoBar; UndoBar { timeout: 60000 } }
    Component { id: dateField; DateField { date: new Date(2027, 0, 4) } }
    Component { id: storeErrorLine; StoreErrorLine { what: "The history could not be saved:" } }
    Component { id: batchView; BatchView { anchors.fill: parent } }
    // Every list and text of the view models that carries titles, read through bindings as the
    // screens read them.
    Component {
        id: modelTexts
        Item {
            readonly property alias generate: generateModel
            GenerateModel { id: generateModel; distanceKm: 60 }
            BatchModel { id: batchModel }
            RouteListModel { id: routeList; library: RouteLibrary }
            readonly property var kindTitles: generateModel.kindOptions.map(o => o.title)
            readonly property var routeModeTitles: generateModel.routeModeOptions.map(o => o.title)
            readonly property string paceWarning: generateModel.paceWarning
            readonly property string generateSummary: generateModel.hrSummary
            readonly property string batchSummary: batchModel.hrSummary
            readonly property string settingsSummary: AppSettings.hrSummary
            readonly property var formatterKinds: Formatter.activityKinds.map(o => o.title)
            readonly property var unitsTitles: Formatter.unitsOptions.map(o => o.title)
            readonly property var decisionTitles: HealthAccess.shareDecisions.map(o => o.title)
            readonly property var pickerTitles: Array.from(routeList.pickerOptions).map(o => o.title)
            // The same, read now.
            function fresh() {
                return {
                    kindTitles: generateModel.kindOptions.map(o => o.title),
                    routeModeTitles: generateModel.routeModeOptions.map(o => o.title),
                    paceWarning: generateModel.paceWarning,
                    generateSummary: generateModel.hrSummary,
                    batchSummary: batchModel.hrSummary,
                    settingsSummary: AppSettings.hrSummary,
                    formatterKinds: Formatter.activityKinds.map(o => o.title),
                    unitsTitles: Formatter.unitsOptions.map(o => o.title),
                    decisionTitles: HealthAccess.shareDecisions.map(o => o.title),
                    pickerTitles: Array.from(routeList.pickerOptions).map(o => o.title),
                }
            }
        }
    }

    TestCase {
        name: "Language"
        when: windowShown

        function init() {
            AppSettings.resetToDefaults()
            InterfaceLanguage.choice = "zh"
        }
        // The catalogue belongs to the whole program: later tests read Chinese again.
        function cleanup() {
            InterfaceLanguage.choice = "zh"
        }

        function choose(view, value) {
            const segment = findChild(view, "segment_" + value)
            verify(segment, value)
            segment.clicked()
        }

        // A new language makes a picker's segments anew; the old ones are released a moment later.
        function compareSegment(view, value, expected) {
            tryVerify(() => findChild(view, "segment_" + value).text === expected, 2000,
                      value + " reads " + findChild(view, "segment_" + value).text)
        }

        function test_switchesTheLiveScreen() {
            const view = createTemporaryObject(settingsView, top)
            const hint = findChild(view, "languageHint")
            const summary = findChild(view, "hrSummary")
            compare(InterfaceLanguage.language, "zh")
            compare(hint.text, "跟随系统时按桌面的语言显示。数字、日期和单位的写法不随语言变化；条款以中文原文为准。")
            compare(summary.text, "静息 60　最高 190　最快 1km 4:00")
            compareSegment(view, "metric", "公里")

            choose(view, "en")
            compare(InterfaceLanguage.choice, "en")
            compare(InterfaceLanguage.language, "en")
            verify(InterfaceLanguage.english)
            compare(hint.text, "\"System\" follows the desktop's language. Numbers, dates and units are written the same in every language; the Chinese text of the terms is the binding one.")
            // Made by C++ and read again; the numbers keep their form.
            // A figure stays on the line of its name and unit.
            compare(summary.text, "Resting\u00a060 · Max\u00a0190 · Fastest\u00a01\u00a0km\u00a04:00")
            compareSegment(view, "metric", "Kilometres")
            compareSegment(view, "system", "System")
            // Each language keeps its own name.
            compareSegment(view, "zh", "中文")
            compareSegment(view, "en", "English")

            choose(view, "zh")
            compare(InterfaceLanguage.language, "zh")
            compare(summary.text, "静息 60　最高 190　最快 1km 4:00")
            compareSegment(view, "metric", "公里")
        }

        // What a screen reader speaks changes with what is shown, on a bar already on show.
        function test_spokenNamesFollow() {
            const bar = createTemporaryObject(undoBar, top)
            bar.offer("已删除 1 条记录", () => {}, false)
            const button = findChild(bar, "undoButton")
            compare(button.text, "撤销")
            compare(button.Accessible.name, "撤销")
            compare(bar.Accessible.name, "已删除 1 条记录")

            InterfaceLanguage.choice = "en"
            compare(button.text, "Undo")
            compare(button.Accessible.name, "Undo")
            // A message already offered is kept as written; the next one is English.
            bar.offer(qsTranslate("HistoryView", "已清空 %n 条记录", "", 3), () => {}, false)
            compare(bar.Accessible.name, "3 entries cleared")
            compare(findChild(bar, "undoMessage").text, "3 entries cleared")
            bar.offer(qsTranslate("HistoryView", "已清空 %n 条记录", "", 1), () => {}, false)
            compare(bar.Accessible.name, "1 entry cleared")
        }

        // The options and texts the models title when read follow the language in the bindings
        // that show them, both ways, without a screen reading the language itself.
        function test_modelTitlesFollowTheLanguage() {
            fixture.saveRoute("湖边", 20)
            const texts = createTemporaryObject(modelTexts, top)
            const names = Object.keys(texts.fresh())
            compare(texts.kindTitles[0], "户外跑步")
            compare(texts.paceWarning, "距离超过 50 公里")
            compare(texts.pickerTitles, ["湖边 · 20 点"])
            const chinese = texts.fresh()

            InterfaceLanguage.choice = "en"
            const english = texts.fresh()
            compare(texts.kindTitles[0], "Outdoor run")
            compare(texts.formatterKinds[0], "Outdoor run")
            compare(texts.unitsTitles[0], "Kilometres")
            compare(texts.paceWarning, "Distance over 50 km")
            for (const name of names) {
                compare(texts[name], english[name], name)
                verify(JSON.stringify(english[name]) !== JSON.stringify(chinese[name]), name + " reads " + JSON.stringify(english[name]))
            }

            InterfaceLanguage.choice = "zh"
            for (const name of names)
                compare(texts[name], chinese[name], name)
            RouteLibrary.removeAll()
        }

        function test_choiceIsStored() {
            const view = createTemporaryObject(settingsView, top)
            choose(view, "en")
            compare(fixture.storedString("paceloom.settings.language"), "en")
            choose(view, "system")
            compare(fixture.storedString("paceloom.settings.language"), "system")
            compare(InterfaceLanguage.choice, "system")
        }

        // The calendar: its title in words, and the week starting on the same day in both languages.
        function test_datePickerReadsTheSameWeekInBothLanguages() {
            const firstDays = []
            for (const language of ["zh", "en"]) {
                InterfaceLanguage.choice = language
                const field = createTemporaryObject(dateField, top)
                mouseClick(field)
                tryVerify(() => field.popup && field.popup.opened)
                compare(findChild(field.popup.contentItem, "monthTitle").text, language === "en" ? "January 2027" : "2027年1月")
                firstDays.push(findChild(field.popup.contentItem, "monthGrid").locale.firstDayOfWeek)
                keyClick(Qt.Key_Escape)
                tryVerify(() => !field.popup.visible)
            }
            compare(firstDays[1], firstDays[0])
        }

        // English texts built from parts read as English: a space after the colon, no "1 days", no
        // unit repeated beside a label that names it.
        function test_englishTextsFromParts() {
            InterfaceLanguage.choice = "en"
            const line = createTemporaryObject(storeErrorLine, top, { error: "/tmp/x: Not a directory" })
            compare(line.text, "The history could not be saved: /tmp/x: Not a directory")
            const card = createTemporaryObject(batchView, top)
            card.model.runsPerDay = 2
            compare(findChild(card, "runsPerDayText").text, "2")
            verify(!/\b1 days\b/.test(findChild(card, "summary").text), findChild(card, "summary").text)
        }

        function test_termsStayChineseWithTheEnglishReadingBeneath() {
            const view = createTemporaryObject(termsView, top)
            const section = findChild(view, "section0")
            compare(findChild(section, "label").text, "一、这个软件到底做什么（请先读这一节）")
            compare(findChild(view, "readingNotice").visible, false)
            const reading = findChild(section, "reading")
            compare(reading.visible, false)

            InterfaceLanguage.choice = "en"
            // The binding text does not change; its reading appears under it, marked as such.
            compare(findChild(section, "label").text, "一、这个软件到底做什么（请先读这一节）")
            compare(reading.visible, true)
            compare(reading.text, "1. What this software actually does (please read this section first)")
            compare(findChild(view, "readingNotice").visible, true)
            compare(findChild(view, "closeButton").title, "Close")
        }
    }
}
