// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Qt.labs.folderlistmodel
import QtQuick.Dialogs.quickimpl as DialogsQuickImpl
import Paceloom.UI

// How Qt's own file dialog looks here, where the desktop offers no dialog of its own. Qt 6.4 draws
// its dialog for a 600 px window in light colours; in this 360–430 px window its path bar is white,
// each row's size and date overlap, and the type box and the name field are cut off. The engine
// loads this file in place of Qt's (see file_dialog_face.h): Qt still does all the work (folders,
// filters, selection, the path typed into the bar); this only lays the parts out for a narrow
// window in the app's colours. The attached properties below are how Qt finds those parts.
DialogsQuickImpl.FileDialogImpl {
    id: control
    objectName: "fileDialogFace"

    DialogsQuickImpl.FileDialogImpl.buttonBox: buttonBox
    DialogsQuickImpl.FileDialogImpl.nameFiltersComboBox: nameFiltersComboBox
    DialogsQuickImpl.FileDialogImpl.fileDialogListView: fileDialogListView
    DialogsQuickImpl.FileDialogImpl.breadcrumbBar: breadcrumbBar
    DialogsQuickImpl.FileDialogImpl.fileNameLabel: fileNameLabel
    DialogsQuickImpl.FileDialogImpl.fileNameTextField: fileNameTextField

    readonly property real margin: 16
    // The stop after the list: the name field when saving, else the type box.
    readonly property Item afterList: fileNameTextField.visible ? fileNameTextField : nameFiltersComboBox
    // What the accept button does, as Return in the name field does it.
    function acceptIfAble() {
        const button = buttonBox.standardButton(T.Dialog.Open)
        if (button && button.enabled)
            button.clicked()
    }

    // Qt centres the dialog in the window; it takes the window, less a margin, up to a size that
    // still reads as a dialog on a wide one.
    width: parent ? Math.min(parent.width - 24, 560) : 400
    height: parent ? Math.min(parent.height - 48, 680) : 560
    padding: 0
    topPadding: 4
    bottomPadding: 4
    modal: true
    standardButtons: T.Dialog.Open | T.Dialog.Cancel

    T.Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    T.Overlay.modeless: Rectangle { color: Qt.rgba(0, 0, 0, 0.12) }

    background: Rectangle {
        color: Theme.surface
        radius: Theme.radius
        border.color: Theme.line
    }

    header: Item {
        implicitHeight: headerColumn.implicitHeight + 2 * control.margin - 4
        ColumnLayout {
            id: headerColumn
            anchors.fill: parent
            anchors.margins: control.margin
            anchors.bottomMargin: 4
            spacing: 12
            Text {
                objectName: "fileDialogTitle"
                Layout.fillWidth: true
                visible: control.title.length > 0
                text: control.title
                color: Theme.ink
                font.pixelSize: 15
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            DialogsQuickImpl.FolderBreadcrumbBar {
                id: breadcrumbBar
                objectName: "folderBar"
                Layout.fillWidth: true
                dialog: control
                implicitHeight: 36
                padding: 2
                upButtonSpacing: 4
                // Forward into the list, at its current row (or on, where it is empty).
                KeyNavigation.tab: fileDialogListView.currentItem ? fileDialogListView.currentItem : control.afterList

                background: Rectangle {
                    radius: 10
                    color: Theme.bg
                    border.color: Theme.line
                }
                // The innermost folder stays in view; the outer ones slide off to the left.
                contentItem: ListView {
                    id: crumbs
                    currentIndex: breadcrumbBar.currentIndex
                    model: breadcrumbBar.contentModel
                    orientation: ListView.Horizontal
                    highlightMoveDuration: 0
                    interactive: false
                    clip: true
                    onCountChanged: Qt.callLater(crumbs.showInnermost)
                    onWidthChanged: Qt.callLater(crumbs.showInnermost)
                    // The innermost folder at the end; an outer one the edge would cut goes whole,
                    // so no stray letter of it shows under the fade.
                    function showInnermost() {
                        rightMargin = 0
                        positionViewAtEnd()
                        const index = indexAt(contentX + 1, 1)
                        const cut = index >= 0 ? itemAtIndex(index) : null
                        if (cut !== null && cut.x < contentX - 0.5 && cut.x + cut.width < contentX + width) {
                            // Room after the innermost folder to scroll the cut one out of view.
                            rightMargin = cut.x + cut.width - contentX
                            contentX = cut.x + cut.width
                        }
                    }
                }
                // Fades the cut-off folder at the left edge, where the path goes on.
                Rectangle {
                    z: 1
                    x: crumbs.x
                    y: crumbs.y
                    width: 28
                    height: crumbs.height
                    visible: crumbs.contentX > crumbs.originX + 1
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Theme.bg }
                        GradientStop { position: 1; color: Qt.rgba(Theme.bg.r, Theme.bg.g, Theme.bg.b, 0) }
                    }
                }
                buttonDelegate: PlainButton {
                    id: crumb
                    required property int index
                    required property string folderName
                    readonly property bool innermost: index === breadcrumbBar.contentModel.count - 1
                    text: folderName
                    height: breadcrumbBar.availableHeight
                    leftPadding: 8
                    rightPadding: 8
                    ringRadius: 8
                    contentItem: Text {
                        Accessible.ignored: true
                        text: crumb.folderName
                        color: crumb.innermost ? Theme.ink : Theme.dim
                        font.pixelSize: 13
                        font.weight: crumb.innermost ? Font.Medium : Font.Normal
                        verticalAlignment: Text.AlignVCenter
                    }
                    background: Rectangle {
                        radius: 8
                        color: crumb.down ? Theme.surface2 : (crumb.hovered ? Qt.rgba(1, 1, 1, 0.05) : "transparent")
                    }
                }
                separatorDelegate: SymbolIcon {
                    name: "chevron.right"
                    size: 14
                    color: Theme.faint
                    height: breadcrumbBar.availableHeight
                }
                upButton: PlainButton {
                    objectName: "folderUpButton"
                    x: breadcrumbBar.leftPadding
                    y: breadcrumbBar.topPadding
                    width: height
                    height: breadcrumbBar.availableHeight
                    focusPolicy: Qt.TabFocus
                    text: qsTr("上一级文件夹")
                    ringRadius: 8
                    contentItem: SymbolIcon {
                        name: "arrow.up"
                        size: 18
                        color: parent.enabled ? Theme.ink : Theme.faint
                    }
                    background: Rectangle {
                        radius: 8
                        color: parent.down ? Theme.surface2 : (parent.hovered ? Qt.rgba(1, 1, 1, 0.05) : "transparent")
                    }
                }
                // Shown by Qt when the user types a path (Ctrl+L).
                textField: PlainTextField {
                    text: control.selectedFile
                    Accessible.name: qsTr("路径")
                }
            }
        }
    }

    contentItem: ListView {
        id: fileDialogListView
        objectName: "fileDialogListView"
        clip: true
        focus: true
        boundsBehavior: Flickable.StopAtBounds
        leftMargin: 8
        rightMargin: 8
        Accessible.role: Accessible.List
        Accessible.name: qsTr("文件")
        ScrollBar.vertical: AppScrollBar {}

        model: FolderListModel {
            folder: control.currentFolder
            nameFilters: control.selectedNameFilter.globs
            showDirsFirst: true
            sortCaseSensitive: false
        }
        delegate: DialogsQuickImpl.FileDialogDelegate {
            id: row
            // Qt reads the row's index and file through these.
            required property int index
            required property string fileName
            required property url fileUrl
            required property int fileSize
            required property date fileModified
            required property bool fileIsDir
            readonly property string details: {
                const when = Qt.formatDateTime(fileModified, "yyyy-MM-dd HH:mm")
                return fileIsDir ? when : Formatter.dataSize(fileSize) + " · " + when
            }

            objectName: "fileRow:" + fileName
            width: ListView.view.width - 16
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: Math.max(48, implicitContentHeight + topPadding + bottomPadding)
            dialog: control
            file: fileUrl
            // Marked when it is the chosen file, not merely the view's first row: a folder opened
            // with nothing chosen (Open off until a click) or with a new name to save shows none.
            highlighted: String(fileUrl) === String(control.selectedFile)
            leftPadding: 10
            rightPadding: 10
            topPadding: 8
            bottomPadding: 8
            KeyNavigation.backtab: breadcrumbBar
            KeyNavigation.tab: control.afterList
            focusPolicy: Qt.StrongFocus
            // A button to assistive technology, whose Press selects the row as a click does; the
            // chosen file's row reads as selected.
            Accessible.role: Accessible.Button
            Accessible.name: fileName
            Accessible.selectable: true
            Accessible.selected: highlighted
            Accessible.onPressAction: row.clicked()
            Accessible.description: fileIsDir ? qsTr("文件夹，%1").arg(details) : details

            contentItem: RowLayout {
                spacing: 12
                SymbolIcon {
                    name: row.fileIsDir ? "folder.fill" : "doc"
                    size: 20
                    color: row.fileIsDir ? Theme.accent : Theme.dim
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "fileName"
                        Layout.fillWidth: true
                        Accessible.ignored: true
                        text: row.fileName
                        color: Theme.ink
                        font.pixelSize: 14
                        // The suffix says what the file is; the middle of a long name can go.
                        elide: Text.ElideMiddle
                    }
                    Text {
                        objectName: "fileDetails"
                        Layout.fillWidth: true
                        Accessible.ignored: true
                        text: row.details
                        color: Theme.faint
                        font.pixelSize: 11
                        elide: Text.ElideRight
                    }
                }
            }
            background: Rectangle {
                radius: 10
                color: row.highlighted ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
                                       : (row.hovered ? Qt.rgba(1, 1, 1, 0.04) : "transparent")
                FocusRing { shown: row.visualFocus; cornerRadius: 10 }
            }
        }

        Text {
            anchors.centerIn: parent
            visible: fileDialogListView.count === 0
            text: qsTr("这个文件夹里没有可选的文件")
            color: Theme.faint
            font.pixelSize: 13
        }
    }

    // One column: the name, the type and the buttons each take the dialog's whole width.
    footer: Item {
        implicitHeight: footerGrid.implicitHeight + 2 * control.margin - 4
        Rectangle {
            anchors.top: parent.top
            width: parent.width
            height: 1
            color: Theme.line
        }
        GridLayout {
            id: footerGrid
            anchors.fill: parent
            anchors.margins: control.margin
            anchors.topMargin: 12
            columns: 2
            columnSpacing: 10
            rowSpacing: 10

            // Qt shows these two when the dialog saves.
            Label {
                id: fileNameLabel
                visible: false
                Layout.row: 0
                Layout.column: 0
                text: qsTr("文件名")
                color: Theme.dim
                font.pixelSize: 12
                Accessible.ignored: true
            }
            PlainTextField {
                id: fileNameTextField
                objectName: "fileNameTextField"
                visible: false
                Layout.row: 0
                Layout.column: 1
                Layout.fillWidth: true
                text: control.fileName
                Accessible.name: fileNameLabel.text
                KeyNavigation.backtab: fileDialogListView.currentItem ? fileDialogListView.currentItem : breadcrumbBar
                // Return saves, as the accept button does (once Qt has read the typed name).
                onAccepted: Qt.callLater(control.acceptIfAble)
            }

            Text {
                Layout.row: 1
                Layout.column: 0
                text: qsTr("类型")
                color: Theme.dim
                font.pixelSize: 12
                Accessible.ignored: true
            }
            PickerBox {
                id: nameFiltersComboBox
                objectName: "nameFiltersComboBox"
                Layout.row: 1
                Layout.column: 1
                Layout.fillWidth: true
                model: control.nameFilters
                Accessible.name: qsTr("类型")
                KeyNavigation.backtab: fileNameTextField.visible ? fileNameTextField
                                     : (fileDialogListView.currentItem ? fileDialogListView.currentItem : breadcrumbBar)
            }

            DialogButtonBox {
                id: buttonBox
                objectName: "fileDialogButtons"
                Layout.row: 2
                Layout.column: 0
                Layout.columnSpan: 2
                Layout.fillWidth: true
                Layout.topMargin: 4
                standardButtons: control.standardButtons
                alignment: Qt.AlignRight
                spacing: 10
                padding: 0
                background: null
                delegate: PlainButton {
                    id: choice
                    readonly property bool accepts: DialogButtonBox.buttonRole === DialogButtonBox.AcceptRole
                    objectName: accepts ? "fileDialogAccept" : "fileDialogReject"
                    implicitWidth: Math.max(88, choiceLabel.implicitWidth + 36)
                    implicitHeight: choiceLabel.implicitHeight + 20
                    ringRadius: height / 2
                    contentItem: Text {
                        id: choiceLabel
                        Accessible.ignored: true
                        text: choice.text
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        color: !choice.enabled ? Theme.faint : (choice.accepts ? Theme.accentInk : Theme.ink)
                        font.pixelSize: 14
                        font.weight: Font.Medium
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: !choice.enabled ? Theme.surface2
                             : choice.accepts ? (choice.down ? Theme.accentDim : Theme.accent)
                             : (choice.down ? Qt.lighter(Theme.surface2, 1.25) : (choice.hovered ? Qt.lighter(Theme.surface2, 1.1) : Theme.surface2))
                    }
                }
            }
        }
    }
}
