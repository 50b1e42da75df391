// SPDX-License-Identifier: GPL-3.0-or-later
// Where the desktop offers no file dialog (no portal, no GTK or KDE theme plugin), QtQuick.Dialogs
// opens Qt's own, whose look in Qt 6.4 is drawn for a 600 px window in light colours and breaks in
// this narrow one. Qt loads that look from one QML file by URL; an engine URL interceptor, Qt's
// public hook for serving one QML file in place of another, hands it the app's own
// (qml/controls/FileDialogFace.qml) instead. Qt's dialog logic is unchanged. FileDialogs tells the
// screens what differs between that dialog and the platform's.
#pragma once

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace paceloom {

// What the screens' file dialogs need besides the dialog: where one opens, and whether the app
// must ask before a save replaces a file.
class FileDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FileDialogs(QObject *parent = nullptr) : QObject(parent) { }

    // The folder a dialog opens in when it has no folder of its own yet.
    Q_INVOKABLE static QUrl homeFolder();
    Q_INVOKABLE static bool fileExists(const QUrl &file);
    // Whether a QtQuick.Dialogs dialog is Qt's own Quick dialog rather than the platform's: only
    // the platform's asks before a save replaces a file. Known once the dialog has been opened.
    Q_INVOKABLE static bool isQuickDialog(QObject *dialog);
};

// The look the engine loads in place of `url`, or `url` itself when it is not Qt's file dialog.
QUrl fileDialogFace(const QUrl &url);
// Makes `engine` load the app's look for Qt's own file dialog. Safe to call more than once.
void useFileDialogFace(QQmlEngine &engine);

}  // namespace paceloom
