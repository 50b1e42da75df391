import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Paceloom.UI

// The saved routes with their size; a tap opens the drawing, the trash deletes.
Card {
    id: card

    required property RouteEditor editor
    // The library the editor saves into.
    property QtObject library
    // Which card's action last wrote the library: a failed write is shown there.
    property string libraryAction

    signal removeRequested(string routeID)

    objectName: "libraryCard"

    RowLayout {
        Layout.fillWidth: true
        SectionLabel { text: qsTr("路线库") }
        Text {
            objectName: "routeCount"
            text: qsTr("%1 条").arg(card.library ? card.library.count : 0)
            color: Theme.faint
            font.pixelSize: 11
            font.family: Theme.monoFamily
        }
    }

    StoreErrorLine {
        objectName: "deleteWriteError"
        what: qsTr("路线库没能写入文件：")
        hint: qsTr("改动先留在本次运行里，下次写入成功时一并保存。")
        error: card.libraryAction === "delete" && card.library ? card.library.writeError : ""
    }

    Text {
        objectName: "emptyText"
        Layout.fillWidth: true
        visible: !card.library || card.library.count === 0
        text: qsTr("还没有保存的路线。粘贴坐标后点「保存路线」，生成页就能选用它。")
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
            model: card.library ? card.library.routes : []

            delegate: ColumnLayout {
                id: block
                required property var modelData
                required property int index
                readonly property string routeID: modelData.id
                readonly property bool isSelected: card.editor.selectedID === routeID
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
                            onClicked: card.editor.toggle(block.routeID)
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
                                    text: qsTr("%1 点 · %2 km · %3").arg(block.modelData.pointCount).arg(block.modelData.distanceKmText)
                                          .arg(Formatter.dateTime(block.modelData.createdAt))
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
                            text: qsTr("删除")
                            focusPolicy: Qt.StrongFocus
                            hoverEnabled: true
                            padding: 6
                            Accessible.role: Accessible.Button
                            Accessible.name: qsTr("删除 %1").arg(block.modelData.name)
                            Keys.onReturnPressed: clicked()
                            Keys.onEnterPressed: clicked()
                            onClicked: card.removeRequested(block.routeID)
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
                            points: card.library ? card.library.routePoints(block.routeID) : []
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
