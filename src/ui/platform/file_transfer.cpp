// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_transfer.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDrag>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>

#include <array>
#include <utility>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

// GPX is registered with IANA and in shared-mime-info; the TCX and FIT types are the ones the
// app installs for file managers (src/app/org.paceloom.Paceloom.mime.xml).
constexpr std::array<std::pair<const char16_t *, const char16_t *>, 3> exportTypes{{
    {u"gpx", u"application/gpx+xml"},
    {u"tcx", u"application/vnd.garmin.tcx+xml"},
    {u"fit", u"application/vnd.ant.fit"},
}};

}  // namespace

QString FileTransfer::exportMimeType(const QString &path)
{
    // Only the text after the last dot counts: "run.GPX" gives "gpx" and matches, while
    // "run.gpx.zip" gives "zip" and gets the empty type.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const auto &[ext, type] : exportTypes) {
        if (suffix == QStringView(ext))
            return QString::fromUtf16(type);
    }
    return {};
}

std::unique_ptr<QMimeData> FileTransfer::fileMimeData(const QStringList &paths)
{
    if (paths.isEmpty())
        return nullptr;
    QList<QUrl> urls;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // One path that fails drops the whole list, so a drag never carries part of what was asked
        // for. A link to a regular file passes, since isFile() follows links.
        if (!info.isFile())
            return nullptr;
        // Made absolute because the program that takes the drop does not share this process's
        // working directory.
        urls.append(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

QList<QUrl> FileTransfer::localFiles(const QList<QUrl> &urls)
{
    QList<QUrl> files;
    for (const QUrl &url : urls) {
        // A file: URL without a path counts as local too, so the second test drops it.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.append(url);
    }
    return files;
}

QUrl FileTransfer::chosenFile(const QUrl &url)
{
    if (url.scheme().isEmpty() && url.host().isEmpty() && url.path().startsWith(u'/'))
        return QUrl::fromLocalFile(url.path());
    return url;
}

bool FileTransfer::dragFile(QQuickItem *source, const QString &filePath)
{
    std::unique_ptr<QMimeData> data = fileMimeData({filePath});
    if (!source || !data)
        return false;
    // QDrag::exec runs its own event loop; started from inside a pointer handler's signal it would
    // leave that handler's grab half-done.
    QPointer<QQuickItem> item(source);
    // True therefore means the drag is queued, not that anything took the file.
    QTimer::singleShot(0, source, [item, mime = data.release()] {
        if (!item) {
            delete mime;
            return;
        }
        auto *drag = new QDrag(item);
        // The drag owns the data from here on, so only the early return above deletes it.
        drag->setMimeData(mime);
        // Copy is the one action offered, so a drop target is not invited to move the export away.
        drag->exec(Qt::CopyAction, Qt::CopyAction);
        drag->deleteLater();
    });
    return true;
}

bool FileTransfer::openFile(const QString &filePath)
{
    return QFileInfo(filePath).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(filePath));
}

bool FileTransfer::showInFolder(const QString &filePath)
{
    // Works from the path's text, so the file itself need not exist any more.
    return QDesktopServices::openUrl(folderOf(filePath));
}

QUrl FileTransfer::folderOf(const QString &filePath)
{
    return QUrl::fromLocalFile(QFileInfo(filePath).absolutePath());
}

void FileTransfer::copyText(const QString &text)
{
    // The clipboard belongs to the application object and is not freed here.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

}  // namespace paceloom
