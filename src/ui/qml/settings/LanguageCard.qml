// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The interface language: the desktop's, or one chosen here. Applied at once and remembered;
// paceloom-cli prints its messages in the same language.
Card {
    id: card
    objectName: "languageCard"
    // In both languages, so a reader of either finds it.
    SectionLabel { text: "语言 / Language" }  // untranslated: read in both languages
    SegmentedPicker {
        objectName: "languagePicker"
        title: "语言 / Language"  // untranslated: read in both languages
        // Each language by its own name.
        options: [
            { value: "system", title: qsTr("跟随系统") },
            { value: "zh", title: "中文" },  // untranslated: the language's own name
            { value: "en", title: "English" }
        ]
        selection: InterfaceLanguage.choice
        onSelected: value => InterfaceLanguage.choice = value
    }
    Text {
        objectName: "languageHint"
        Layout.fillWidth: true
        text: qsTr("跟随系统时按桌面的语言显示。数字、日期和单位的写法不随语言变化；条款以中文原文为准。")
        color: Theme.faint
        font.pixelSize: 10
        wrapMode: Text.Wrap
    }
}
