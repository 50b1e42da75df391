// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import Paceloom.UI

// The terms page in a sheet, as the Settings screen shows it; reading it changes nothing.
Sheet {
    id: sheet
    objectName: "termsSheet"
    title: qsTr("使用须知与免责声明")

    TermsView {
        objectName: "termsView"
        anchors.fill: parent
        radius: Theme.radius
        mode: TermsView.Sheet
        onCloseRequested: sheet.close()
    }
}
