// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Paceloom.UI

// The 路线 tab: paste, import or sample a polyline, name it and save it into the route library;
// the saved routes listed with their size, a drawing on tap and delete.
Item {
    id: screen
    objectName: "RouteView"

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

    // Opens the file dialog of "导入文件…".
    function chooseFile() {
        importDialog.open()
    }
    // A file chosen, dropped or handed to the app: read into the form, as "导入文件…" does.
    function importFile(file) {
        routeEditor.importFile(file)
    }

    Flickable {
        id: flick
        objectName: "scroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 20
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: AppScrollBar {
            objectName: "scrollBar"
        }

        ColumnLayout {
            id: column
            x: 16
            width: flick.width - 32
            spacing: 12

            NewRouteCard {
                id: newRouteCard
                editor: routeEditor
                library: screen.library
                libraryAction: screen.libraryAction
                onImportRequested: screen.chooseFile()
                onSaveRequested: {
                    screen.libraryAction = "save"
                    routeEditor.save()
                }
                Shortcut {
                    sequence: StandardKey.Save
                    onActivated: newRouteCard.saveRequested()
                }
            }

            LibraryCard {
                id: libraryCard
                editor: routeEditor
                library: screen.library
                libraryAction: screen.libraryAction
                listMaxHeight: Math.max(260, flick.height - 110)
                onRemoveRequested: (routeID, name, fromKeyboard) => {
                    screen.libraryAction = "delete"
                    routeEditor.remove(routeID)
                    if (screen.library.removedCount > 0)
                        undoBar.offer(qsTr("已删除路线「%1」").arg(name), () => screen.library.restoreRemoved(),
                                      () => Qt.callLater(libraryCard.focusRoute, routeID))
                }
            }
        }
    }

    UndoBar {
        id: undoBar
    }

    // The platform's file dialog (Qt's own where there is none); the next import starts in the
    // folder of the last one.
    FileDialog {
        id: importDialog
        objectName: "importDialog"
        title: qsTr("导入路线文件")
        fileMode: FileDialog.OpenFile
        acceptLabel: qsTr("导入")
        rejectLabel: qsTr("取消")
        nameFilters: [qsTr("GPX / TCX / FIT 文件 (*.gpx *.tcx *.fit)"), qsTr("所有文件 (*)")]
        Component.onCompleted: currentFolder = FileDialogs.homeFolder()
        onAccepted: screen.importFile(FileTransfer.chosenFile(selectedFile))
    }
}
