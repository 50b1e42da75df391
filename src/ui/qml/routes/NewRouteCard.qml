// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// A new route: pasted, imported or sampled coordinates, a name, and save.
Card {
    id: card

    required property RouteEditor editor
    // The library the editor saves into.
    property QtObject library
    // Which card's action last wrote the library: a failed write is shown there.
    property string libraryAction

    signal importRequested()
    signal saveRequested()

    objectName: "newRouteCard"

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        SectionLabel {
            text: qsTr("新建路线")
            Layout.alignment: Qt.AlignVCenter
        }
        PlainButton {
            id: importButton
            objectName: "importButton"
            text: qsTr("导入文件…")
            padding: 0
            implicitWidth: importLabel.implicitWidth + 20
            implicitHeight: importLabel.implicitHeight + 10
            ringRadius: height / 2
            Accessible.description: qsTr("读入 GPX / TCX / FIT 文件里的轨迹点")
            onClicked: card.importRequested()
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTr("读入 GPX / TCX / FIT 文件里的轨迹点")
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
                        Accessible.ignored: true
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
            }
        }
    }

    PlainTextField {
        id: nameField
        objectName: "nameField"
        Layout.fillWidth: true
        // Two-way, with no binding that an assignment could break.
        Component.onCompleted: text = card.editor.newName
        onTextChanged: card.editor.newName = text
        Connections {
            target: card.editor
            function onNewNameChanged() {
                if (nameField.text !== card.editor.newName)
                    nameField.text = card.editor.newName
            }
        }
        placeholderText: qsTr("路线名字，例如「西湖环湖」")
        Accessible.name: qsTr("路线名字")
    }

    ScrollView {
        id: editorScroll
        objectName: "editorScroll"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.max(110, Math.min(150, coordinates.implicitHeight))
        clip: true
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        ScrollBar.vertical: AppScrollBar {}
        background: Rectangle {
            radius: 10
            color: Theme.surface2
            border.width: 1
            border.color: Theme.line
            // Inside the edge: the area clips what lies outside it.
            FocusRing { shown: coordinates.activeFocus; cornerRadius: 7; anchors.margins: 0 }
        }

        PlainTextArea {
            id: coordinates
            objectName: "coordinateEditor"
            Component.onCompleted: text = card.editor.newText
            onTextChanged: card.editor.newText = text
            Connections {
                target: card.editor
                function onNewTextChanged() {
                    if (coordinates.text !== card.editor.newText)
                        coordinates.text = card.editor.newText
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
            Accessible.name: qsTr("坐标，一行一个 lat,lng")
            background: null
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        GhostButton {
            objectName: "sampleButton"
            // The pair shares the row evenly, unless a label of up to 180 px needs more of it.
            Layout.preferredWidth: 1
            Layout.minimumWidth: Math.min(implicitWidth, 180)
            title: qsTr("填入田径场示例")
            systemImage: "figure.run"
            tint: Theme.ink
            onClicked: card.editor.fillSample()
        }
        GhostButton {
            objectName: "saveButton"
            // The pair shares the row evenly, unless a label of up to 180 px needs more of it.
            Layout.preferredWidth: 1
            Layout.minimumWidth: Math.min(implicitWidth, 180)
            title: qsTr("保存路线")
            Accessible.description: "Ctrl+S"
            systemImage: "tray.and.arrow.down.fill"
            tint: Theme.accent
            onClicked: card.saveRequested()
        }
    }

    CodeCaption {
        objectName: "hint"
        source: qsTr("一行一个 `lat,lng`；同名会覆盖。")
    }

    Announcement {
        objectName: "message"
        // "已保存" is not said over the library's failed write: that line below says what happened.
        visible: card.editor.message !== "" && !(card.editor.messageIsSuccess && saveWriteError.visible)
        text: card.editor.message
        alert: !card.editor.messageIsSuccess
        color: card.editor.messageIsSuccess ? Theme.ok : Theme.warn
        font.pixelSize: 11
    }

    StoreErrorLine {
        id: saveWriteError
        objectName: "saveWriteError"
        what: qsTr("路线库没能写入文件：")
        hint: qsTr("改动先留在本次运行里，下次写入成功时一并保存。")
        error: card.libraryAction === "save" && card.library ? card.library.writeError : ""
    }
}
