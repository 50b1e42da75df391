// SPDX-License-Identifier: GPL-3.0-or-later
import QtQuick
import QtQuick.Dialogs
import Paceloom.UI

// "从记录导入…": the platform's file dialog for a recorded workout, made on first use so the
// Generate screen's first frame loads no dialog module.
FileDialog {
    id: dialog
    objectName: "recordingDialog"

    required property GenerateModel model

    title: qsTr("从记录导入")
    fileMode: FileDialog.OpenFile
    acceptLabel: qsTr("导入")
    rejectLabel: qsTr("取消")
    nameFilters: [qsTr("运动记录 (*.fit *.tcx *.gpx)"), qsTr("所有文件 (*)")]
    Component.onCompleted: currentFolder = FileDialogs.homeFolder()
    onAccepted: dialog.model.applyRecording(FileTransfer.chosenFile(selectedFile))
}
