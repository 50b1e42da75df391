// SPDX-License-Identifier: GPL-3.0-or-later
// Files handed to other programs and taken from them: the desktop's stand-ins for the share sheet
// (open, show in its folder, copy the path, drag out; a copy is FileCopy's), what an export file
// carries when it is dragged out of the window, and which URLs of a drop, a command line or a file
// dialog are files to import.
#pragma once

#include <QList>
#include <QMimeData>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQuickItem;

namespace paceloom {

class FileTransfer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FileTransfer(QObject *parent = nullptr) : QObject(parent) { }

    // The registered MIME type of an export file, by its suffix (any case): GPX, TCX or FIT; empty
    // for any other file.
    static QString exportMimeType(const QString &path);

    // text/uri-list with the files' file: URLs, which file managers and browsers' upload fields
    // take. No bytes: the drag starts on the GUI thread, which reads no file. Null when a path is
    // not a regular file, so no drag offers a file that is not there.
    static std::unique_ptr<QMimeData> fileMimeData(const QStringList &paths);

    // Drags the file out of the window as a file (see fileMimeData); the drag starts once the
    // event that asked for it is handled. False when it is not a regular file.
    Q_INVOKABLE static bool dragFile(QQuickItem *source, const QString &filePath);
    // Opens the file in the desktop's default application for its type.
    Q_INVOKABLE static bool openFile(const QString &filePath);
    // Opens the folder that holds the file in the desktop's file manager.
    Q_INVOKABLE static bool showInFolder(const QString &filePath);
    // The folder that holds the file, as a URL.
    static QUrl folderOf(const QString &filePath);
    // Puts the text (a file's path) on the clipboard.
    Q_INVOKABLE static void copyText(const QString &text);

    // The local files among URLs, in order; other schemes are left out.
    Q_INVOKABLE static QList<QUrl> localFiles(const QList<QUrl> &urls);
    // A file dialog's choice as a file: URL. Qt 6.4's own dialog reports a name typed into it as a
    // bare absolute path with no scheme, which is still a local file; anything else is left as it
    // is.
    Q_INVOKABLE static QUrl chosenFile(const QUrl &url);
};

}  // namespace paceloom
