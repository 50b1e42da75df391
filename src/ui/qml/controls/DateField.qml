// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Paceloom.UI

// A compact date (and, with `showsTime`, time) field that opens a month calendar. It shows `date`
// and reports the user's choice with `picked(date)`; Esc or a press outside leaves it unchanged.
// By keyboard: arrows move the day in the calendar (Up/Down a week), Page Up/Down the month,
// Return takes the day; Up/Down on the focused wheels change hour and minute.
PlainButton {
    id: root

    property string title
    property date date: new Date()
    property bool showsTime: false
    signal picked(date value)

    // The value being edited in the pop-up; copied from `date` each time it opens.
    property date draft: new Date()
    property int shownYear: draft.getFullYear()
    property int shownMonth: draft.getMonth()

    readonly property string format: showsTime ? "yyyy-MM-dd HH:mm" : "yyyy-MM-dd"

    text: Qt.formatDateTime(date, format)
    implicitHeight: 32
    implicitWidth: fieldRow.implicitWidth + 24
    Accessible.name: title + " " + text
    property bool openedByKeyboard: false
    onClicked: {
        openedByKeyboard = visualFocus
        draft = new Date(date.getTime())
        shownYear = draft.getFullYear()
        shownMonth = draft.getMonth()
        if (!popup)
            popup = popupComponent.createObject(root)
        popup.open()
    }
    // The calendar and its wheels are made the first time the field opens: a month of day cells
    // and two wheels that a screen's first frame does not show.
    property Popup popup: null

    contentItem: Item {
        implicitWidth: fieldRow.implicitWidth
        implicitHeight: fieldRow.implicitHeight
        Row {
            id: fieldRow
            anchors.centerIn: parent
            spacing: 6
            SymbolIcon {
                name: "calendar"
                size: 13
                color: Theme.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "text"
                Accessible.ignored: true
                text: root.text
                color: Theme.ink
                font.pixelSize: 13
                font.family: Theme.monoFamily
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    background: Rectangle {
        radius: 8
        color: root.down || (root.popup && root.popup.visible) ? Qt.lighter(Theme.surface2, 1.25) : Theme.surface2
    }

    readonly property var calendarLocale: Qt.locale(InterfaceLanguage.english ? "en_US" : "zh_CN")
    // "2027年1月", "January 2027".
    function monthTitle(year, month) {
        return InterfaceLanguage.english ? calendarLocale.standaloneMonthName(month, Locale.LongFormat) + " " + year
                                         : qsTr("%1年%2月").arg(year).arg(month + 1)
    }

    function withDay(year, month, day) {
        const d = new Date(draft.getTime())
        d.setFullYear(year, month, day)
        return d
    }
    function withTime(hour, minute) {
        const d = new Date(draft.getTime())
        d.setHours(hour, minute, 0, 0)
        return d
    }
    function stepMonth(delta) {
        let m = shownMonth + delta, y = shownYear
        if (m < 0) { m = 11; --y }
        if (m > 11) { m = 0; ++y }
        shownMonth = m
        shownYear = y
    }
    function commit() {
        popup.close()
        root.picked(draft)
    }
    // The calendar's choice of a day: taken at once for a date, kept for the time wheels otherwise.
    function pickDay(year, month, day) {
        draft = withDay(year, month, day)
        if (!showsTime)
            commit()
    }
    // Moves the draft by whole days (keyboard), showing its month.
    function moveDraft(days) {
        const d = new Date(draft.getTime())
        d.setDate(d.getDate() + days)
        draft = d
        shownYear = d.getFullYear()
        shownMonth = d.getMonth()
    }

    Component {
        id: popupComponent
        Popup {
            id: popup
            objectName: "popup"
            parent: T.Overlay.overlay
            modal: true
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            x: parent ? Math.round((parent.width - width) / 2) : 0
            y: parent ? Math.round((parent.height - height) / 2) : 0
            width: 300
            padding: 14
            background: Rectangle {
                color: Theme.surface
                radius: Theme.radius
                border.color: Theme.line
            }
            T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.45) }
            onAboutToShow: {
                hours.currentIndex = root.draft.getHours()
                minutes.currentIndex = root.draft.getMinutes()
            }
            onOpened: {
                // A wheel given its index before it is laid out keeps showing its old position
                // (Qt 6.4); once open, each turns to the value it holds.
                hours.positionViewAtIndex(hours.currentIndex, Tumbler.Center)
                minutes.positionViewAtIndex(minutes.currentIndex, Tumbler.Center)
                // Ringed when opened from the keyboard, not after a click.
                // (A click's reason, not Other: focus given for no key or click is drawn.)
                grid.forceActiveFocus(root.openedByKeyboard ? Qt.TabFocusReason : Qt.MouseFocusReason)
            }

            contentItem: ColumnLayout {
                spacing: 10
                RowLayout {
                    Layout.fillWidth: true
                    RoundIconButton {
                        objectName: "previousMonth"
                        label: qsTr("上个月")
                        symbol: "chevron.left"
                        tint: Theme.ink
                        onClicked: root.stepMonth(-1)
                    }
                    Text {
                        objectName: "monthTitle"
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: root.monthTitle(root.shownYear, root.shownMonth)
                        color: Theme.ink
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    RoundIconButton {
                        objectName: "nextMonth"
                        label: qsTr("下个月")
                        symbol: "chevron.right"
                        tint: Theme.ink
                        onClicked: root.stepMonth(1)
                    }
                }
                DayOfWeekRow {
                    Layout.fillWidth: true
                    // Weeks start on Sunday in both, as the Chinese calendar's locale has them; only
                    // the day names follow the language.
                    locale: root.calendarLocale
                    delegate: Text {
                        Accessible.ignored: true
                        required property string shortName
                        text: shortName
                        color: Theme.faint
                        font.pixelSize: 11
                        horizontalAlignment: Text.AlignHCenter
                    }
                }
                MonthGrid {
                    id: grid
                    objectName: "monthGrid"
                    Layout.fillWidth: true
                    locale: root.calendarLocale
                    year: root.shownYear
                    month: root.shownMonth
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Table
                    // Named by the highlighted day, so a reader says each day the arrows move to.
                    Accessible.name: qsTr("%1年%2月%3日").arg(root.draft.getFullYear()).arg(root.draft.getMonth() + 1).arg(root.draft.getDate())
                    Accessible.description: monthTitleText()
                    function monthTitleText() { return root.monthTitle(root.shownYear, root.shownMonth) }
                    Keys.onLeftPressed: root.moveDraft(-1)
                    Keys.onRightPressed: root.moveDraft(1)
                    Keys.onUpPressed: root.moveDraft(-7)
                    Keys.onDownPressed: root.moveDraft(7)
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_PageUp || event.key === Qt.Key_PageDown) {
                            const d = new Date(root.draft.getTime())
                            d.setMonth(d.getMonth() + (event.key === Qt.Key_PageUp ? -1 : 1))
                            root.moveDraft(Math.round((d - root.draft) / 86400000))
                            event.accepted = true
                        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                            root.pickDay(root.draft.getFullYear(), root.draft.getMonth(), root.draft.getDate())
                            event.accepted = true
                        }
                    }
                    FocusRing { shown: grid.visualFocus; cornerRadius: 8 }
                    delegate: Rectangle {
                        id: dayCell
                        required property var model
                        readonly property bool isDraft: model.day === root.draft.getDate()
                                                        && model.month === root.draft.getMonth()
                                                        && model.year === root.draft.getFullYear()
                        implicitWidth: 34
                        implicitHeight: 30
                        radius: 8
                        color: isDraft ? Theme.accent : "transparent"
                        Accessible.role: Accessible.Button
                        Accessible.name: qsTr("%1年%2月%3日").arg(model.year).arg(model.month + 1).arg(model.day)
                        Accessible.checkable: true
                        Accessible.checked: isDraft
                        Accessible.onPressAction: root.pickDay(model.year, model.month, model.day)
                        Text {
                            Accessible.ignored: true
                            anchors.centerIn: parent
                            text: parent.model.day
                            color: parent.isDraft ? Theme.accentInk
                                  : parent.model.today ? Theme.accent
                                  : parent.model.month === grid.month ? Theme.ink : Theme.faint
                            font.pixelSize: 13
                            font.weight: parent.isDraft || parent.model.today ? Font.DemiBold : Font.Normal
                        }
                    }
                    onClicked: date => root.pickDay(date.getFullYear(), date.getMonth(), date.getDate())
                }
                RowLayout {
                    visible: root.showsTime
                    Layout.fillWidth: true
                    spacing: 6
                    SymbolIcon { name: "clock"; size: 16; color: Theme.dim }
                    Tumbler {
                        id: hours
                        objectName: "hourTumbler"
                        Layout.preferredWidth: 52
                        Layout.preferredHeight: 90
                        model: 24
                        visibleItemCount: 3
                        focusPolicy: Qt.StrongFocus
                        // For assistive technology: a spin box whose value is the wheel's index.
                        property int from: 0
                        property int to: count - 1
                        property int value: currentIndex
                        // Qt 6.4 reads a Quick item's range from these names.
                        readonly property int minimumValue: from
                        readonly property int maximumValue: to
                        readonly property int stepSize: 1
                        onValueChanged: {
                            if (value !== currentIndex)
                                currentIndex = Math.max(0, Math.min(count - 1, value))
                            value = Qt.binding(() => currentIndex)
                        }
                        Accessible.role: Accessible.SpinBox
                        Accessible.name: qsTr("小时")
                        Accessible.onIncreaseAction: currentIndex = (currentIndex + 1) % count
                        Accessible.onDecreaseAction: currentIndex = (currentIndex + count - 1) % count
                        FocusRing { shown: parent.visualFocus; cornerRadius: 8 }
                        delegate: Text {
                            Accessible.ignored: true
                            required property int index
                            required property int modelData
                            text: String(modelData).padStart(2, "0")
                            color: Tumbler.tumbler.currentIndex === index ? Theme.accent : Theme.dim
                            font.pixelSize: 15
                            font.family: Theme.monoFamily
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            opacity: 1.0 - Math.abs(Tumbler.displacement) / 2
                        }
                        onCurrentIndexChanged: {
                            ScreenReader.valueChanged(hours, currentIndex)
                            if (popup.opened)
                                root.draft = root.withTime(currentIndex, minutes.currentIndex)
                        }
                    }
                    Text { text: ":"; color: Theme.dim; font.pixelSize: 15 }
                    Tumbler {
                        id: minutes
                        objectName: "minuteTumbler"
                        Layout.preferredWidth: 52
                        Layout.preferredHeight: 90
                        model: 60
                        visibleItemCount: 3
                        focusPolicy: Qt.StrongFocus
                        // For assistive technology: a spin box whose value is the wheel's index.
                        property int from: 0
                        property int to: count - 1
                        property int value: currentIndex
                        // Qt 6.4 reads a Quick item's range from these names.
                        readonly property int minimumValue: from
                        readonly property int maximumValue: to
                        readonly property int stepSize: 1
                        onValueChanged: {
                            if (value !== currentIndex)
                                currentIndex = Math.max(0, Math.min(count - 1, value))
                            value = Qt.binding(() => currentIndex)
                        }
                        Accessible.role: Accessible.SpinBox
                        Accessible.name: qsTr("分钟")
                        Accessible.onIncreaseAction: currentIndex = (currentIndex + 1) % count
                        Accessible.onDecreaseAction: currentIndex = (currentIndex + count - 1) % count
                        FocusRing { shown: parent.visualFocus; cornerRadius: 8 }
                        delegate: Text {
                            Accessible.ignored: true
                            required property int index
                            required property int modelData
                            text: String(modelData).padStart(2, "0")
                            color: Tumbler.tumbler.currentIndex === index ? Theme.accent : Theme.dim
                            font.pixelSize: 15
                            font.family: Theme.monoFamily
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            opacity: 1.0 - Math.abs(Tumbler.displacement) / 2
                        }
                        onCurrentIndexChanged: {
                            ScreenReader.valueChanged(minutes, currentIndex)
                            if (popup.opened)
                                root.draft = root.withTime(hours.currentIndex, currentIndex)
                        }
                    }
                    Item { Layout.fillWidth: true }
                    PrimaryButton {
                        objectName: "done"
                        Layout.fillWidth: false
                        Layout.preferredWidth: 80
                        title: qsTr("完成")
                        onClicked: root.commit()
                    }
                }
            }
        }
    }
}
