import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Paceloom.UI

// The app's own file chooser, as a sheet: a breadcrumb path bar, the usual places, the folder's
// folders then its matching files, and in save mode a file-name field. Enter opens, Backspace goes
// up, Esc cancels. Saving over an existing file asks first. `accepted(path)` gives the chosen
// file (`selectedUrl` as a URL); closing without a choice gives `rejected()`.
Sheet {
    id: chooser
    objectName: "fileChooser"

    enum Mode { Open, Save }

    property int mode: FileChooser.Open
    property string title: mode === FileChooser.Save ? qsTr("另存为") : qsTr("打开文件")
    // Filter texts such as "GPX / TCX 文件 (*.gpx *.tcx)"; the first is used unless the user picks another.
    property var nameFilters: []
    property int filterIndex: 0
    // Where it starts; the home folder when empty.
    property string folder: ""
    // Save mode: the proposed name, and the suffix added to a name typed without one.
    property string fileName: ""
    property string defaultSuffix: ""
    // The chosen filter's name without its wildcards: "GPX / TCX 文件".
    readonly property string filterTitle: nameFilters.length > 0 ? String(nameFilters[filterIndex]).replace(/\s*\([^)]*\)\s*$/, "") : ""
    readonly property string acceptLabel: mode === FileChooser.Save ? qsTr("保存") : qsTr("打开")

    readonly property alias currentFolder: folders.folder
    readonly property alias model: folders
    readonly property alias currentIndex: list.currentIndex
    property string selectedPath: ""
    property url selectedUrl
    // What is wrong with the typed name or the last choice; shown above the buttons.
    property string message: ""

    signal accepted(string path)
    signal rejected()

    property bool finished: false

    // The folder to show, the row of `select` (a name) made current.
    function go(path, select) {
        folders.folder = path
        list.currentIndex = -1
        const row = select ? folders.indexOfName(select) : -1
        list.currentIndex = row >= 0 ? row : (folders.count > 0 ? 0 : -1)
        list.positionViewAtIndex(Math.max(list.currentIndex, 0), ListView.Contain)
        message = ""
    }
    function goUp() {
        if (folders.parentFolder === "")
            return
        const from = folders.folder.substring(folders.folder.lastIndexOf("/") + 1)
        go(folders.parentFolder, from)
    }
    // Enter or a double click on a row.
    function activate(row) {
        const entry = folders.get(row)
        if (entry.path === undefined)
            return
        if (entry.isFolder) {
            go(entry.path, "")
        } else if (mode === FileChooser.Save) {
            nameField.text = entry.name
            save()
        } else {
            finish(entry.path)
        }
    }
    // The accept button.
    function acceptCurrent() {
        if (mode === FileChooser.Save) {
            save()
            return
        }
        if (list.currentIndex >= 0)
            activate(list.currentIndex)
    }
    function save() {
        const target = folders.saveTarget(folders.folder, nameField.text, defaultSuffix)
        if (target.error !== "") {
            message = target.error
            return
        }
        if (target.isFolder) {
            // A folder's name (or "..") moves there; the proposed name stays.
            go(target.path, "")
            nameField.text = chooser.fileName
            return
        }
        if (target.exists) {
            replaceConfirm.target = target.path
            replaceConfirm.open()
            return
        }
        finish(target.path)
    }
    function finish(path) {
        selectedPath = path
        selectedUrl = folders.fileUrl(path)
        finished = true
        close()
        accepted(path)
    }

    onAboutToShow: {
        finished = false
        selectedPath = ""
        message = ""
        filterIndex = Math.min(filterIndex, Math.max(nameFilters.length - 1, 0))
        folders.refresh()
        go(folder !== "" ? folder : folders.resolvePath("", "~"), "")
        if (mode === FileChooser.Save)
            nameField.text = fileName
        takeFocus()
    }
    onOpened: takeFocus()
    function takeFocus() {
        if (mode === FileChooser.Save) {
            nameField.forceActiveFocus()
            // The name without its suffix is what people retype.
            const dot = nameField.text.lastIndexOf(".")
            nameField.select(0, dot > 0 ? dot : nameField.text.length)
        } else {
            list.forceActiveFocus()
        }
    }
    onClosed: {
        replaceConfirm.close()
        if (!finished)
            rejected()
    }

    FolderModel {
        id: folders
        nameFilters: chooser.nameFilters.length > 0 ? folders.patternsOf(chooser.nameFilters[chooser.filterIndex]) : []
    }

    Item {
        anchors.fill: parent
        // Keys that reach the sheet from anywhere but the name field.
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Backspace) {
                chooser.goUp()
                event.accepted = true
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                chooser.acceptCurrent()
                event.accepted = true
            }
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 16
            anchors.bottomMargin: 20
            spacing: 12

            // Title and close
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Text {
                    objectName: "chooserTitle"
                    Layout.fillWidth: true
                    text: chooser.title
                    color: Theme.ink
                    font.pixelSize: 17
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                    Accessible.role: Accessible.Heading
                }
                RoundIconButton {
                    objectName: "closeButton"
                    symbol: "xmark"
                    label: qsTr("关闭")
                    onClicked: chooser.close()
                }
            }

            // Path bar: up, then the folder as breadcrumbs, scrolled to its end.
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                RoundIconButton {
                    objectName: "upButton"
                    symbol: "arrow.up"
                    label: qsTr("上一级")
                    enabled: folders.parentFolder !== ""
                    onClicked: chooser.goUp()
                }
                Rectangle {
                    objectName: "pathBar"
                    Layout.fillWidth: true
                    implicitHeight: 34
                    radius: 10
                    color: Theme.surface2
                    clip: true
                    ListView {
                        id: crumbs
                        objectName: "crumbs"
                        anchors.fill: parent
                        anchors.leftMargin: 6
                        anchors.rightMargin: 6
                        orientation: ListView.Horizontal
                        boundsBehavior: Flickable.StopAtBounds
                        model: folders.crumbs
                        spacing: 0
                        onCountChanged: Qt.callLater(() => crumbs.positionViewAtEnd())
                        onWidthChanged: Qt.callLater(() => crumbs.positionViewAtEnd())
                        delegate: Row {
                            id: crumb
                            required property var modelData
                            required property int index
                            readonly property bool last: index === crumbs.count - 1
                            height: crumbs.height
                            SymbolIcon {
                                visible: crumb.index > 0
                                name: "chevron.right"
                                size: 14
                                color: Theme.faint
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            AbstractButton {
                                id: crumbButton
                                objectName: "crumb_" + crumb.index
                                anchors.verticalCenter: parent.verticalCenter
                                text: crumb.modelData.name
                                focusPolicy: Qt.NoFocus
                                hoverEnabled: true
                                padding: 0
                                implicitHeight: 26
                                implicitWidth: crumbRow.implicitWidth + 12
                                Accessible.role: Accessible.Button
                                Accessible.name: crumb.modelData.name
                                onClicked: if (!crumb.last) chooser.go(crumb.modelData.path, "")
                                contentItem: Item {
                                    Row {
                                        id: crumbRow
                                        anchors.centerIn: parent
                                        spacing: 4
                                        SymbolIcon {
                                            name: crumb.modelData.symbol
                                            size: 14
                                            color: crumb.last ? Theme.accent : Theme.dim
                                            anchors.verticalCenter: parent.verticalCenter
                                        }
                                        Text {
                                            text: crumb.modelData.name
                                            color: crumb.last ? Theme.ink : Theme.dim
                                            font.pixelSize: 12
                                            font.weight: crumb.last ? Font.DemiBold : Font.Normal
                                            elide: Text.ElideMiddle
                                            // A long folder name takes at most this much of the bar.
                                            width: Math.min(implicitWidth, 150)
                                            anchors.verticalCenter: parent.verticalCenter
                                        }
                                    }
                                }
                                background: Rectangle {
                                    radius: 7
                                    color: crumbButton.hovered && !crumb.last ? Qt.lighter(Theme.surface2, 1.2) : "transparent"
                                }
                            }
                        }
                    }
                }
            }

            // The usual places
            ListView {
                id: places
                objectName: "places"
                Layout.fillWidth: true
                implicitHeight: 30
                orientation: ListView.Horizontal
                spacing: 6
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: chooser.visible ? folders.places() : []
                delegate: AbstractButton {
                    id: place
                    required property var modelData
                    readonly property bool here: folders.folder === modelData.path
                    objectName: "place_" + modelData.title
                    height: 30
                    text: modelData.title
                    focusPolicy: Qt.NoFocus
                    hoverEnabled: true
                    padding: 0
                    implicitWidth: placeRow.implicitWidth + 20
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.title
                    onClicked: chooser.go(modelData.path, "")
                    contentItem: Item {
                        Row {
                            id: placeRow
                            anchors.centerIn: parent
                            spacing: 5
                            SymbolIcon {
                                name: place.modelData.symbol
                                size: 14
                                color: place.here ? Theme.accent : Theme.dim
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Text {
                                text: place.modelData.title
                                color: place.here ? Theme.accent : Theme.ink
                                font.pixelSize: 12
                                font.weight: Font.Medium
                                anchors.verticalCenter: parent.verticalCenter
                            }
                        }
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: place.here ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.12)
                                          : (place.hovered ? Qt.lighter(Theme.surface2, 1.1) : Theme.surface2)
                    }
                }
            }

            // The folder's entries
            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                radius: 12
                color: Theme.surface
                border.color: Theme.line
                clip: true

                ListView {
                    id: list
                    objectName: "entries"
                    anchors.fill: parent
                    anchors.margins: 4
                    model: folders
                    focus: true
                    keyNavigationEnabled: true
                    boundsBehavior: Flickable.StopAtBounds
                    highlightMoveDuration: 0
                    Accessible.role: Accessible.List
                    Accessible.name: qsTr("文件列表")
                    ScrollBar.vertical: ScrollBar {
                        policy: ScrollBar.AsNeeded
                        contentItem: Rectangle {
                            implicitWidth: 4
                            radius: 2
                            color: Theme.faint
                            // Only when there is more to scroll to.
                            opacity: list.contentHeight > list.height ? 0.6 : 0
                        }
                    }
                    delegate: AbstractButton {
                        id: row
                        required property int index
                        required property string name
                        required property string path
                        required property bool isFolder
                        required property string detail
                        readonly property bool current: ListView.isCurrentItem
                        objectName: "entry_" + name
                        width: ListView.view.width
                        implicitHeight: 46
                        text: name
                        focusPolicy: Qt.NoFocus
                        hoverEnabled: true
                        padding: 0
                        Accessible.role: Accessible.ListItem
                        Accessible.name: name
                        Accessible.selected: current
                        onClicked: {
                            list.currentIndex = index
                            list.forceActiveFocus()
                            if (chooser.mode === FileChooser.Save && !isFolder)
                                nameField.text = name
                        }
                        onDoubleClicked: chooser.activate(index)
                        contentItem: RowLayout {
                            spacing: 10
                            SymbolIcon {
                                Layout.leftMargin: 10
                                name: row.isFolder ? "folder.fill" : "doc"
                                size: 20
                                color: row.isFolder ? Theme.accent : Theme.dim
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                // Files have no chevron: keep their names off the scroll bar.
                                Layout.rightMargin: row.isFolder ? 0 : 12
                                spacing: 1
                                Text {
                                    objectName: "entryName"
                                    Layout.fillWidth: true
                                    text: row.name
                                    color: Theme.ink
                                    font.pixelSize: 13
                                    // The end of a name (its suffix) says most; keep both ends.
                                    elide: Text.ElideMiddle
                                    maximumLineCount: 1
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: row.detail
                                    color: Theme.faint
                                    font.pixelSize: 10
                                    font.family: Theme.monoFamily
                                    elide: Text.ElideRight
                                }
                            }
                            SymbolIcon {
                                Layout.rightMargin: 8
                                visible: row.isFolder
                                name: "chevron.right"
                                size: 16
                                color: Theme.faint
                            }
                        }
                        background: Rectangle {
                            radius: 8
                            color: row.current ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, list.activeFocus ? 0.16 : 0.10)
                                               : (row.hovered ? Theme.surface2 : "transparent")
                        }
                    }
                }

                // Nothing to list: why, instead of an empty box.
                ColumnLayout {
                    objectName: "emptyState"
                    anchors.centerIn: parent
                    width: parent.width - 48
                    spacing: 8
                    visible: folders.count === 0
                    SymbolIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: folders.error !== "" ? "exclamationmark.triangle" : "folder"
                        size: 28
                        color: folders.error !== "" ? Theme.danger : Theme.faint
                    }
                    Text {
                        objectName: "folderMessage"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: folders.error !== "" ? folders.error
                              : (folders.nameFilters.length > 0 ? qsTr("这里没有文件夹，也没有 %1。").arg(chooser.filterTitle)
                                                                 : qsTr("这个文件夹是空的。"))
                        color: folders.error !== "" ? Theme.danger : Theme.faint
                        font.pixelSize: folders.error !== "" ? 13 : 12
                        font.weight: folders.error !== "" ? Font.Medium : Font.Normal
                        wrapMode: Text.Wrap
                    }
                    Text {
                        objectName: "folderPath"
                        Layout.fillWidth: true
                        visible: folders.error !== ""
                        horizontalAlignment: Text.AlignHCenter
                        text: folders.folder
                        color: Theme.faint
                        font.pixelSize: 10
                        font.family: Theme.monoFamily
                        wrapMode: Text.WrapAnywhere
                    }
                }
            }

            // The file type and hidden files
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                visible: chooser.nameFilters.length > 1
                MenuPicker {
                    objectName: "filterPicker"
                    title: qsTr("文件类型")
                    options: chooser.nameFilters.map((t, i) => ({ value: i, title: t }))
                    selection: chooser.filterIndex
                    onSelected: value => chooser.filterIndex = value
                }
            }

            // Save mode: the name
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                visible: chooser.mode === FileChooser.Save
                Text {
                    text: qsTr("文件名")
                    color: Theme.dim
                    font.pixelSize: 12
                }
                TextField {
                    id: nameField
                    objectName: "nameField"
                    Layout.fillWidth: true
                    color: Theme.ink
                    selectionColor: Theme.accent
                    selectedTextColor: Theme.accentInk
                    font.pixelSize: 13
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 9
                    bottomPadding: 9
                    placeholderText: qsTr("文件名")
                    placeholderTextColor: Theme.faint
                    Accessible.name: qsTr("文件名")
                    onTextEdited: chooser.message = ""
                    Keys.onReturnPressed: chooser.save()
                    Keys.onEnterPressed: chooser.save()
                    background: Rectangle {
                        radius: 10
                        color: Theme.surface2
                        border.width: nameField.activeFocus ? 1 : 0
                        border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.5)
                    }
                }
            }

            Text {
                objectName: "chooserMessage"
                Layout.fillWidth: true
                visible: chooser.message !== ""
                text: chooser.message
                color: Theme.danger
                font.pixelSize: 11
                wrapMode: Text.Wrap
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                GhostButton {
                    objectName: "cancelButton"
                    title: qsTr("取消")
                    tint: Theme.ink
                    onClicked: chooser.close()
                }
                PrimaryButton {
                    objectName: "acceptButton"
                    title: chooser.acceptLabel
                    systemImage: chooser.mode === FileChooser.Save ? "square.and.arrow.down" : "folder"
                    isEnabled: chooser.mode === FileChooser.Save ? nameField.text.trim() !== "" : list.currentIndex >= 0
                    onClicked: chooser.acceptCurrent()
                }
            }
        }
    }

    // Asked before a save replaces a file.
    Popup {
        id: replaceConfirm
        objectName: "replaceConfirm"
        property string target: ""
        readonly property string targetName: target.substring(target.lastIndexOf("/") + 1)
        parent: T.Overlay.overlay
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        width: Math.min(parent ? parent.width - 48 : 320, 380)
        x: parent ? Math.round((parent.width - width) / 2) : 0
        y: parent ? Math.round((parent.height - height) / 2) : 0
        padding: 18
        onOpened: keepButton.forceActiveFocus()
        T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
        background: Rectangle {
            color: Theme.surface
            radius: Theme.radius
            border.color: Theme.line
        }
        contentItem: ColumnLayout {
            spacing: 12
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                SymbolIcon {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 2
                    name: "exclamationmark.triangle"
                    size: 18
                    color: Theme.warn
                }
                Text {
                    objectName: "replaceTitle"
                    Layout.fillWidth: true
                    text: qsTr("「%1」已存在").arg(replaceConfirm.targetName)
                    color: Theme.ink
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    // The whole name: which file is about to go matters here.
                    wrapMode: Text.WrapAnywhere
                }
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("替换它会覆盖原来的内容，无法撤销。要替换吗？")
                color: Theme.dim
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                GhostButton {
                    id: keepButton
                    objectName: "keepButton"
                    title: qsTr("取消")
                    tint: Theme.ink
                    onClicked: replaceConfirm.close()
                }
                GhostButton {
                    objectName: "replaceButton"
                    title: qsTr("替换")
                    systemImage: "arrow.triangle.2.circlepath"
                    tint: Theme.danger
                    onClicked: {
                        replaceConfirm.close()
                        chooser.finish(replaceConfirm.target)
                    }
                }
            }
        }
    }
}
