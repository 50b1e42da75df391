import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Paceloom.UI

// The desktop's share sheet for one export file: save a copy elsewhere, show it in its folder,
// or copy its path. `failed(reason)` reports a copy that could not be made; nothing is left half-written.
Menu {
    id: menu

    property string filePath
    property string fileName
    signal failed(string reason)
    signal saved(url destination)

    background: Rectangle {
        implicitWidth: 200
        color: Theme.surface
        radius: 10
        border.color: Theme.line
    }

    delegate: MenuItem {
        id: entry
        contentItem: Row {
            spacing: 8
            SymbolIcon {
                name: entry.action ? entry.action.icon.name : ""
                size: 15
                color: Theme.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: entry.text
                color: Theme.ink
                font.pixelSize: 13
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        background: Rectangle {
            color: entry.highlighted ? Theme.surface2 : "transparent"
            radius: 6
        }
    }

    Action {
        objectName: "saveAs"
        text: "另存为…"
        icon.name: "square.and.arrow.down"
        onTriggered: saveDialog.open()
    }
    Action {
        objectName: "showInFolder"
        text: "在文件夹中显示"
        icon.name: "folder"
        onTriggered: Toolkit.showInFolder(menu.filePath)
    }
    Action {
        objectName: "copyPath"
        text: "复制路径"
        icon.name: "doc.on.doc"
        onTriggered: Toolkit.copyText(menu.filePath)
    }

    FileDialog {
        id: saveDialog
        title: "另存为"
        fileMode: FileDialog.SaveFile
        selectedFile: menu.fileName
        onAccepted: {
            const reason = Toolkit.copyFile(menu.filePath, selectedFile)
            if (reason === "")
                menu.saved(selectedFile)
            else
                menu.failed(reason)
        }
    }
}
