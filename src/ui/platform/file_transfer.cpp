// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_transfer.h"

#include <QFileInfo>

#include <array>
#include <utility>

namespace paceloom::FileTransfer {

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

QString exportMimeType(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const auto &[ext, type] : exportTypes) {
        if (suffix == QStringView(ext))
            return QString::fromUtf16(type);
    }
    return {};
}

std::unique_ptr<QMimeData> fileMimeData(const QStringList &paths)
{
    if (paths.isEmpty())
        return nullptr;
    QList<QUrl> urls;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.isFile())
            return nullptr;
        urls.append(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

QList<QUrl> localFiles(const QList<QUrl> &urls)
{
    QList<QUrl> files;
    for (const QUrl &url : urls) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.append(url);
    }
    return files;
}

QUrl chosenFile(const QUrl &url)
{
    if (url.scheme().isEmpty() && url.host().isEmpty() && url.path().startsWith(u'/'))
        return QUrl::fromLocalFile(url.path());
    return url;
}

}  // namespace paceloom::FileTransfer
