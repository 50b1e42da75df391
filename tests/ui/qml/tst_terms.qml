// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Paceloom.UI

Item {
    id: top
    width: 430
    height: 900

    Component { id: terms; TermsView { anchors.fill: parent } }
    Component { id: spy; SignalSpy {} }

    TestCase {
        name: "TermsView"
        when: windowShown

        function sameColor(actual, expected) {
            // Compared as the 8-bit values the screen shows.
            compare(String(actual), String(expected))
        }

        function test_modes_data() {
            return [
                { tag: "gate", mode: TermsView.Gate, closeRow: false, actions: true, top: 30 },
                { tag: "sheet", mode: TermsView.Sheet, closeRow: true, actions: false, top: 8 }
            ]
        }
        function test_modes(data) {
            const view = createTemporaryObject(terms, top, { mode: data.mode })
            waitForRendering(view)
            compare(findChild(view, "closeRow").visible, data.closeRow)
            compare(findChild(view, "actionCard").visible, data.actions)
            compare(findChild(view, "column").y, data.top)
            sameColor(view.color, Theme.bg)
            // Every section of the page, in order.
            for (let i = 0; i < 3; ++i)
                verify(findChild(view, "section" + i), "section " + i)
        }

        function test_gate_acceptRunsAction() {
            const view = createTemporaryObject(terms, top, { mode: TermsView.Gate })
            const accepted = createTemporaryObject(spy, top, { target: view, signalName: "accepted" })
            const button = findChild(view, "acceptButton")
            compare(button.title, "我已阅读并同意")
            compare(button.systemImage, "checkmark.seal")
            compare(button.isEnabled, true)
            compare(findChild(view, "quitButton").title, "不同意，退出")
            sameColor(findChild(view, "quitButton").tint, Theme.danger)
            button.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(accepted.count, 1)
        }

        function test_sheet_closeRowAsksToClose() {
            const view = createTemporaryObject(terms, top, { mode: TermsView.Sheet })
            const closing = createTemporaryObject(spy, top, { target: view, signalName: "closeRequested" })
            const close = findChild(view, "closeButton")
            waitForRendering(view)
            compare(close.width, 96)
            compare(close.title, "关闭")
            mouseClick(close)
            compare(closing.count, 1)
        }

        function test_desktopTextOfFirstItem() {
            const view = createTemporaryObject(terms, top)
            const first = view.sections[0].items[0]
            verify(first.endsWith("并写入本机的「健康」数据库，或导出为 FIT / TCX / GPX 文件。"), first)
            verify(first.indexOf("Android") < 0)
        }
    }
}
