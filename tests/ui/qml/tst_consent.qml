// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtTest
import Paceloom.UI

Item {
    id: top
    width: 430
    height: 900

    Component { id: rootView; RootView { anchors.fill: parent } }

    TestCase {
        name: "HealthConsent"
        when: windowShown

        property var root

        function init() {
            fixture.setTermsAccepted(true)
            fixture.forgetDecisions()
            root = createTemporaryObject(rootView, top)
            waitForRendering(root)
        }

        function askAndWaitForDialog() {
            fixture.requestAuthorization()
            let dialog = null
            tryVerify(() => { dialog = findChild(root, "healthConsentDialog"); return dialog && dialog.opened }, 5000)
            return dialog
        }

        function test_listsTheTypesWithChineseNames() {
            const dialog = askAndWaitForDialog()
            const ids = fixture.shareTypeIdentifiers()
            compare(dialog.shownTypes.length, ids.length)
            const titles = dialog.shownTypes.map(t => t.title)
            for (const title of ["体能训练", "体能训练路线", "步行 + 跑步距离", "活动能量", "步数", "心率"])
                verify(titles.indexOf(title) >= 0, title)
            for (const t of dialog.shownTypes)
                verify(SymbolIcons.hasGlyph(t.symbol), t.symbol)
            // Each type its own picture: two rows with one icon read as one type twice.
            const symbols = dialog.shownTypes.map(t => t.symbol)
            compare(new Set(symbols).size, symbols.length, symbols.join(", "))
            // The event loop kept running while the write waited.
            verify(!fixture.writeDone)
            mouseClick(findChild(dialog.contentItem, "consentAllow"))
            tryVerify(() => fixture.writeDone, 5000)
        }

        function test_allow() {
            const dialog = askAndWaitForDialog()
            // "允许" has the focus: Enter presses it.
            keyClick(Qt.Key_Return)
            tryVerify(() => fixture.writeDone, 5000)
            compare(fixture.lastWriteError, "")
            for (const id of fixture.shareTypeIdentifiers())
                compare(fixture.authorizationStatus(id), "sharingAuthorized", id)
            tryVerify(() => !dialog.visible)
        }

        function test_refuse() {
            const dialog = askAndWaitForDialog()
            mouseClick(findChild(dialog.contentItem, "consentDeny"))
            tryVerify(() => fixture.writeDone, 5000)
            compare(fixture.lastWriteError, "健康权限被拒绝：去「设置 → 健康数据访问」里打开写入权限")
            for (const id of fixture.shareTypeIdentifiers())
                compare(fixture.authorizationStatus(id), "sharingDenied", id)
            // Decided now: the next write asks nothing and is refused again.
            fixture.requestAuthorization()
            tryVerify(() => fixture.writeDone, 5000)
            verify(!dialog.opened)
            compare(fixture.lastWriteError, "健康权限被拒绝：去「设置 → 健康数据访问」里打开写入权限")
        }

        function test_closingLeavesUndecided_data() {
            return [{ tag: "escape", key: true }, { tag: "close button", key: false }]
        }
        function test_closingLeavesUndecided(data) {
            const dialog = askAndWaitForDialog()
            if (data.key)
                keyClick(Qt.Key_Escape)
            else
                mouseClick(findChild(dialog.contentItem, "consentClose"))
            tryVerify(() => fixture.writeDone, 5000)
            verify(fixture.lastWriteError !== "")
            for (const id of fixture.shareTypeIdentifiers())
                compare(fixture.authorizationStatus(id), "notDetermined", id)
            // So the next write asks again.
            const again = askAndWaitForDialog()
            mouseClick(findChild(again.contentItem, "consentAllow"))
            tryVerify(() => fixture.writeDone, 5000)
            compare(fixture.lastWriteError, "")
        }
    }
}
