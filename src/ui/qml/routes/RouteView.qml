import QtQuick
import QtQuick.Controls.Basic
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

            NewRouteCard {
                editor: routeEditor
                library: screen.library
                libraryAction: screen.libraryAction
                onImportRequested: screen.chooseFile()
                onSaveRequested: {
                    screen.libraryAction = "save"
                    routeEditor.save()
                }
            }

            LibraryCard {
                editor: routeEditor
                library: screen.library
                libraryAction: screen.libraryAction
                onRemoveRequested: routeID => {
                    screen.libraryAction = "delete"
                    routeEditor.remove(routeID)
                }
            }
        }
    }

    FileChooser {
        id: importChooser
        objectName: "importChooser"
        mode: FileChooser.Open
        title: qsTr("导入路线文件")
        nameFilters: [qsTr("GPX / TCX 文件 (*.gpx *.tcx)"), qsTr("所有文件 (*)")]
        // The next import starts where the last one was found.
        onAccepted: path => {
            folder = currentFolder
            routeEditor.importFile(selectedUrl)
        }
    }
}
