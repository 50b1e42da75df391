import QtQuick
import QtQuick.Controls.Basic
import Paceloom.UI

// The desktop's share sheet for one export file: save a copy elsewhere (through the app's file
// chooser, which asks before replacing a file), show it in its folder, or copy its path.
// `failed(reason)` reports a copy that could not be made; nothing is left half-written.
Menu {
    id: menu

    property string filePath
    property string fileName
    signal failed(string reason)
    signal saved(url destination)

    // Where "另存为…" starts; the home folder when empty.
    property string saveFolder: ""
    // Made on first use, beside the row the menu belongs to, and kept for the next save.
    property FileChooser saveChooser: null

    function saveAs() {
        if (!saveChooser) {
            saveChooser = chooserComponent.createObject(menu.parent)
            if (!saveChooser) {
                menu.failed(qsTr("无法打开文件选择器"))
                return
            }
        }
        saveChooser.fileName = menu.fileName
        const dot = menu.fileName.lastIndexOf(".")
        saveChooser.defaultSuffix = dot > 0 ? menu.fileName.substring(dot + 1) : ""
        saveChooser.nameFilters = saveChooser.defaultSuffix !== ""
                ? [qsTr("%1 文件 (*.%2)").arg(saveChooser.defaultSuffix.toUpperCase()).arg(saveChooser.defaultSuffix), qsTr("所有文件 (*)")]
                : []
        if (saveChooser.currentFolder === "")
            saveChooser.folder = menu.saveFolder
        else
            saveChooser.folder = saveChooser.currentFolder
        saveChooser.open()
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
        objectName: "saveAs"
        text: qsTr("另存为…")
        icon.name: "square.and.arrow.down"
        onTriggered: menu.saveAs()
    }
    Action {
        objectName: "showInFolder"
        text: qsTr("在文件夹中显示")
        icon.name: "folder"
        onTriggered: Toolkit.showInFolder(menu.filePath)
    }
    Action {
        objectName: "copyPath"
        text: qsTr("复制路径")
        icon.name: "doc.on.doc"
        onTriggered: Toolkit.copyText(menu.filePath)
    }

    property Component chooserComponent: Component {
        FileChooser {
            objectName: "saveChooser"
            mode: FileChooser.Save
            title: qsTr("另存为")
            onAccepted: path => {
                const reason = Toolkit.copyFile(menu.filePath, selectedUrl)
                if (reason === "")
                    menu.saved(selectedUrl)
                else
                    menu.failed(qsTr("另存失败：%1").arg(reason))
            }
        }
    }
}
