import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The 路线 tab: paste, import or sample a polyline, name it and save it into the route library;
// the saved routes listed with their size, a drawing on tap and delete.
Item {
    id: screen
    objectName: "RouteView"

    // Handed in by the root view.
    property QtObject settings
    property QtObject quota
    // The library this screen manages; a test may hand in its own.
    property QtObject library: RouteLibrary

    // The screen's state: the form, the last message and the open drawing.
    readonly property alias editor: routeEditor
    RouteEditor {
        id: routeEditor
        objectName: "routeEditor"
        library: screen.library
    }

    // Which card's action last wrote the library: a failed write is shown there.
    property string libraryAction: "save"

    // Opens the file chooser for "导入文件…".
    function chooseFile() {
        importChooser.open()
    }

    Flickable {
        id: flick
        objectName: "scroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 20
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {
            objectName: "scrollBar"
            // Shown whenever there is more to scroll to.
            policy: ScrollBar.AlwaysOn
            visible: flick.contentHeight > flick.height
            contentItem: Rectangle {
                implicitWidth: 4
                radius: 2
                color: Theme.faint
                opacity: 0.6
            }
        }

        ColumnLayout {
            id: column
            x: 16
            width: flick.width - 32
            spacing: 12

            // New route
            Card {
                objectName: "newRouteCard"

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    SectionLabel {
                        text: "新建路线"
                        Layout.alignment: Qt.AlignVCenter
                    }
                    AbstractButton {
                        id: importButton
                        objectName: "importButton"
                        text: "导入文件…"
                        focusPolicy: Qt.StrongFocus
                        hoverEnabled: true
                        padding: 0
                        implicitWidth: importLabel.implicitWidth + 20
                        implicitHeight: importLabel.implicitHeight + 10
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        onClicked: screen.chooseFile()
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: "读入 GPX / TCX 文件里的轨迹点"
                        contentItem: Item {
                            Row {
                                id: importLabel
                                anchors.centerIn: parent
                                spacing: 5
                                SymbolIcon {
                                    name: "folder"
                                    size: 13
                                    color: Theme.accent
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    text: importButton.text
                                    color: Theme.accent
                                    font.pixelSize: 12
                                    font.weight: Font.Medium
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                        }
                        background: Rectangle {
                            radius: height / 2
                            color: importButton.down ? Qt.lighter(Theme.surface2, 1.25) : (importButton.hovered ? Qt.lighter(Theme.surface2, 1.1) : Theme.surface2)
                            border.width: importButton.visualFocus ? 1 : 0
                            border.color: Theme.accent
                        }
                    }
                }

                TextField {
                    id: nameField
                    objectName: "nameField"
                    Layout.fillWidth: true
                    // Two-way, with no binding that an assignment could break.
                    Component.onCompleted: text = routeEditor.newName
                    onTextChanged: routeEditor.newName = text
                    Connections {
                        target: routeEditor
                        function onNewNameChanged() {
                            if (nameField.text !== routeEditor.newName)
                                nameField.text = routeEditor.newName
                        }
                    }
                    placeholderText: "路线名字，例如「西湖环湖」"
                    placeholderTextColor: Theme.faint
                    color: Theme.ink
                    selectionColor: Theme.accent
                    selectedTextColor: Theme.accentInk
                    font.pixelSize: 13
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 9
                    bottomPadding: 9
                    Accessible.name: "路线名字"
                    background: Rectangle {
                        radius: 10
                        color: Theme.surface2
                        border.width: nameField.activeFocus ? 1 : 0
                        border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.5)
                    }
                }

                ScrollView {
                    id: editorScroll
                    objectName: "editorScroll"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.max(110, Math.min(150, coordinates.implicitHeight))
                    clip: true
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                    background: Rectangle {
                        radius: 10
                        color: Theme.surface2
                        border.width: 1
                        border.color: coordinates.activeFocus ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.5) : Theme.line
                    }

                    TextArea {
                        id: coordinates
                        objectName: "coordinateEditor"
                        Component.onCompleted: text = routeEditor.newText
                        onTextChanged: routeEditor.newText = text
                        Connections {
                            target: routeEditor
                            function onNewTextChanged() {
                                if (coordinates.text !== routeEditor.newText)
                                    coordinates.text = routeEditor.newText
                            }
                        }
                        color: Theme.ink
                        selectionColor: Theme.accent
                        selectedTextColor: Theme.accentInk
                        font.family: Theme.monoFamily
                        font.pixelSize: 12
                        padding: 8
                        wrapMode: TextEdit.NoWrap
                        textFormat: TextEdit.PlainText
                        selectByMouse: true
                        Accessible.name: "坐标，一行一个 lat,lng"
                        background: null
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    GhostButton {
                        objectName: "sampleButton"
                        title: "填入田径场示例"
                        systemImage: "figure.run"
                        tint: Theme.ink
                        onClicked: routeEditor.fillSample()
                    }
                    GhostButton {
                        objectName: "saveButton"
                        title: "保存路线"
                        systemImage: "tray.and.arrow.down.fill"
                        tint: Theme.accent
                        onClicked: {
                            screen.libraryAction = "save"
                            routeEditor.save()
                        }
                    }
                }

                Text {
                    objectName: "hint"
                    Layout.fillWidth: true
                    // The part in backticks of "一行一个 `lat,lng`；同名会覆盖。" as inline code.
                    text: "一行一个 <span style=\"font-family:'" + Theme.monoFamily + "'\">lat,lng</span>；同名会覆盖。"
                    textFormat: Text.RichText
                    color: Theme.faint
                    font.pixelSize: 10
                    wrapMode: Text.Wrap
                }

                Text {
                    objectName: "message"
                    Layout.fillWidth: true
                    visible: routeEditor.message !== ""
                    text: routeEditor.message
                    color: routeEditor.messageIsSuccess ? Theme.ok : Theme.warn
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                }

                StoreErrorLine {
                    objectName: "saveWriteError"
                    what: "路线库没能写入文件："
                    hint: "改动先留在本次运行里，下次写入成功时一并保存。"
                    error: screen.libraryAction === "save" && screen.library ? screen.library.writeError : ""
                }
            }

            // Library
            Card {
                objectName: "libraryCard"

                RowLayout {
                    Layout.fillWidth: true
                    SectionLabel { text: "路线库" }
                    Text {
                        objectName: "routeCount"
                        text: (screen.library ? screen.library.count : 0) + " 条"
                        color: Theme.faint
                        font.pixelSize: 11
                        font.family: Theme.monoFamily
                    }
                }

                StoreErrorLine {
                    objectName: "deleteWriteError"
                    what: "路线库没能写入文件："
                    hint: "改动先留在本次运行里，下次写入成功时一并保存。"
                    error: screen.libraryAction === "delete" && screen.library ? screen.library.writeError : ""
                }

                Text {
                    objectName: "emptyText"
                    Layout.fillWidth: true
                    visible: !screen.library || screen.library.count === 0
                    text: "还没有保存的路线。粘贴坐标后点「保存路线」，生成页就能选用它。"
                    color: Theme.faint
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }

                ColumnLayout {
                    objectName: "routeList"
                    Layout.fillWidth: true
                    spacing: 0
                    visible: routeRepeater.count > 0

                    Repeater {
                        id: routeRepeater
                        objectName: "routeRepeater"
                        model: screen.library ? screen.library.routes : []

                        delegate: ColumnLayout {
                            id: block
                            required property var modelData
                            required property int index
                            readonly property string routeID: modelData.id
                            readonly property bool isSelected: routeEditor.selectedID === routeID
                            objectName: "route_" + index
                            Layout.fillWidth: true
                            spacing: 0

                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.topMargin: 6
                                Layout.bottomMargin: 6
                                spacing: 8

                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 10

                                    AbstractButton {
                                        id: rowButton
                                        objectName: "routeButton"
                                        Layout.fillWidth: true
                                        text: block.modelData.name
                                        focusPolicy: Qt.StrongFocus
                                        padding: 0
                                        implicitHeight: rowLabel.implicitHeight
                                        Accessible.role: Accessible.Button
                                        Accessible.name: block.modelData.name
                                        Accessible.checked: block.isSelected
                                        Keys.onReturnPressed: clicked()
                                        Keys.onEnterPressed: clicked()
                                        onClicked: routeEditor.toggle(block.routeID)
                                        contentItem: ColumnLayout {
                                            id: rowLabel
                                            spacing: 2
                                            Text {
                                                objectName: "routeName"
                                                Layout.fillWidth: true
                                                text: block.modelData.name
                                                color: Theme.ink
                                                font.pixelSize: 14
                                                font.weight: Font.DemiBold
                                                elide: Text.ElideRight
                                            }
                                            Text {
                                                objectName: "routeDetail"
                                                Layout.fillWidth: true
                                                text: block.modelData.pointCount + " 点 · " + block.modelData.distanceKmText + " km · "
                                                      + Formatter.dateTime(block.modelData.createdAt)
                                                color: Theme.faint
                                                font.pixelSize: 10
                                                font.family: Theme.monoFamily
                                                elide: Text.ElideRight
                                            }
                                        }
                                        background: Rectangle {
                                            color: "transparent"
                                            radius: 6
                                            border.width: rowButton.visualFocus ? 1 : 0
                                            border.color: Theme.accent
                                        }
                                    }

                                    AbstractButton {
                                        id: deleteButton
                                        objectName: "deleteButton"
                                        Layout.alignment: Qt.AlignVCenter
                                        text: "删除"
                                        focusPolicy: Qt.StrongFocus
                                        hoverEnabled: true
                                        padding: 6
                                        Accessible.role: Accessible.Button
                                        Accessible.name: "删除 " + block.modelData.name
                                        Keys.onReturnPressed: clicked()
                                        Keys.onEnterPressed: clicked()
                                        onClicked: {
                                            screen.libraryAction = "delete"
                                            routeEditor.remove(block.routeID)
                                        }
                                        contentItem: SymbolIcon {
                                            name: "trash"
                                            size: 13
                                            color: Theme.danger
                                        }
                                        background: Rectangle {
                                            radius: width / 2
                                            color: deleteButton.down ? Qt.lighter(Theme.surface2, 1.3) : (deleteButton.hovered ? Qt.lighter(Theme.surface2, 1.15) : Theme.surface2)
                                            border.width: deleteButton.visualFocus ? 1 : 0
                                            border.color: Theme.danger
                                        }
                                    }
                                }

                                // The drawing; its points are fetched only while it is open.
                                Loader {
                                    objectName: "sketchLoader"
                                    Layout.fillWidth: true
                                    Layout.preferredHeight: 130
                                    active: block.isSelected
                                    visible: active
                                    sourceComponent: RouteSketch {
                                        objectName: "routeSketch"
                                        points: screen.library ? screen.library.routePoints(block.routeID) : []
                                    }
                                }
                            }

                            Rectangle {
                                objectName: "divider"
                                Layout.fillWidth: true
                                Layout.preferredHeight: 1
                                visible: block.index < routeRepeater.count - 1
                                color: Theme.line
                            }
                        }
                    }
                }
            }
        }
    }

    FileChooser {
        id: importChooser
        objectName: "importChooser"
        mode: FileChooser.Open
        title: "导入路线文件"
        nameFilters: ["GPX / TCX 文件 (*.gpx *.tcx)", "所有文件 (*)"]
        // The next import starts where the last one was found.
        onAccepted: path => {
            folder = currentFolder
            routeEditor.importFile(selectedUrl)
        }
    }
}
