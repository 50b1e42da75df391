// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Paceloom.UI

// The desktop's share sheet for one export file: open it in the desktop's app for its type, save a
// copy elsewhere (through the platform's file dialog, or Qt's own where there is none), show it in
// its folder, or copy its path. `failed(reason)` reports what could not be done; a copy is written
// whole or not at all.
Menu {
    id: menu
    title: fileName

    property string filePath
    property string fileName
    signal failed(string reason)
    signal saved(url destination)
    signal copied()

    // Where the first "另存为…" starts; later ones start where the last copy went.
    property url saveFolder: FileDialogs.homeFolder()
    readonly property string suffix: {
        const dot = fileName.lastIndexOf(".")
        return dot > 0 ? fileName.substring(dot + 1) : ""
    }

    function saveAs() {
        const dialog = menu.saveDialog
        const folder = String(dialog.lastFolder) !== "" ? dialog.lastFolder : menu.saveFolder
        dialog.currentFolder = folder
        dialog.selectedFile = String(folder).replace(/\/$/, "") + "/" + encodeURIComponent(menu.fileName)
        dialog.open()
    }
    // The copy runs off the window's thread; saved() or failed() follows when it is done.
    function saveTo(file) {
        menu.copier.start(menu.filePath, file)
    }

    background: Rectangle {
        implicitWidth: 200
        color: Theme.surface
        radius: 10
        border.color: Theme.line
    }

    delegate: MenuItem {
        id: entry
        // Assistive technology's Press does what a click does: the action, then the menu closes.
        Accessible.role: Accessible.MenuItem
        Accessible.name: text
        Accessible.onPressAction: {
            if (entry.action)
                entry.action.trigger(entry)
            menu.close()
        }
        contentItem: Row {
            spacing: 8
            SymbolIcon {
                name: entry.action ? entry.action.icon.name : ""
                size: 15
                color: Theme.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                Accessible.ignored: true
                text: entry.text
                color: Theme.ink
                font.pixelSize: 13
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        background: Rectangle {
            color: entry.highlighted ? Theme.surface2 : "transparent"
            radius: 6
            border.width: entry.visualFocus ? 2 : 0
            border.color: Theme.accent
        }
    }

    Action {
        objectName: "open"
        text: qsTr("打开")
        icon.name: "arrow.up.forward.app"
        onTriggered: {
            if (!FileTransfer.openFile(menu.filePath))
                menu.failed(qsTr("没有能打开「%1」的应用").arg(menu.fileName))
        }
    }
    Action {
        objectName: "saveAs"
        text: qsTr("另存为…")
        icon.name: "square.and.arrow.down"
        onTriggered: menu.saveAs()
    }
    Action {
        objectName: "showInFolder"
        text: qsTr("在文件夹中显示")
        icon.name: "folder"
        onTriggered: FileTransfer.showInFolder(menu.filePath)
    }
    Action {
        objectName: "copyPath"
        text: qsTr("复制路径")
        icon.name: "doc.on.doc"
        onTriggered: {
            FileTransfer.copyText(menu.filePath)
            menu.copied()
        }
    }

    property FileDialog saveDialog: FileDialog {
        objectName: "saveDialog"
        // The folder of the last copy, for the next "另存为…".
        property url lastFolder
        title: qsTr("另存为")
        fileMode: FileDialog.SaveFile
        acceptLabel: qsTr("保存")
        rejectLabel: qsTr("取消")
        nameFilters: menu.suffix !== "" ? [qsTr("%1 文件 (*.%2)").arg(menu.suffix.toUpperCase()).arg(menu.suffix), qsTr("所有文件 (*)")] : []
        defaultSuffix: menu.suffix
        onAccepted: {
            const file = FileTransfer.chosenFile(selectedFile)
            lastFolder = String(file).substring(0, String(file).lastIndexOf("/"))
            // The platform's dialog has asked already; Qt's own does not.
            if (FileDialogs.isQuickDialog(menu.saveDialog) && FileDialogs.fileExists(file))
                menu.replaceQuestion.ask(file)
            else
                menu.saveTo(file)
        }
    }

    property FileCopy copier: FileCopy {
        onFinished: (destination, reason) => {
            if (reason === "")
                menu.saved(destination)
            else
                menu.failed(qsTr("另存失败：%1").arg(reason))
        }
    }

    // Keeping the file goes back to the dialog, at the same name, for another one.
    property ReplaceQuestion replaceQuestion: ReplaceQuestion {
        parent: menu.parent
        onReplace: menu.saveTo(target)
        onKept: {
            menu.saveDialog.selectedFile = target
            menu.saveDialog.open()
        }
    }
}
