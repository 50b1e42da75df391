// SPDX-License-Identifier: GPL-3.0-or-later
// Files handed to other programs and taken from them: what an export file carries when it is
// dragged out of the window, and which URLs of a drop or a command line are files to import.
#pragma once

#include <QList>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace paceloom::FileTransfer {

// The registered MIME type of an export file, by its suffix (any case): GPX, TCX or FIT; empty
// for any other file.
QString exportMimeType(const QString &path);

// text/uri-list with the files' file: URLs, which file managers and browsers' upload fields take.
// No bytes: the drag starts on the GUI thread, which reads no file. Null when a path is not a
// regular file, so no drag offers a file that is not there.
std::unique_ptr<QMimeData> fileMimeData(const QStringList &paths);

// The local files among URLs, in order; other schemes are left out.
QList<QUrl> localFiles(const QList<QUrl> &urls);

// A file dialog's choice as a file: URL. Qt 6.4's own dialog reports a name typed into it as a
// bare absolute path with no scheme, which is still a local file; anything else is left as it is.
QUrl chosenFile(const QUrl &url);

}  // namespace paceloom::FileTransfer
