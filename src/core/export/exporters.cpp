// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/exporters.h"

#include "export/point_series.h"
#include "export/text_buffer.h"
#include "files/private_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

#include <unistd.h>

namespace paceloom {

// Warnings by default; the debug lines (failures the caller reports anyway) on request.
Q_LOGGING_CATEGORY(lcExport, "paceloom.export", QtWarningMsg)

using namespace Qt::StringLiterals;

namespace {

QString latin1(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

}  // namespace

// ---- ExportFormat -----------------------------------------------------------------------------

QString rawValue(ExportFormat f) { return latin1(traits(f).rawValue); }
QString title(ExportFormat f) { return latin1(traits(f).title); }
QString hint(ExportFormat f) { return QCoreApplication::translate("ExportFormat", traits(f).hint); }

std::optional<ExportFormat> parseExportFormat(QStringView raw)
{
    for (const auto &row : exportFormatTable)
        if (raw == QLatin1StringView(row.rawValue.data(), qsizetype(row.rawValue.size())))
            return row.format;
    return std::nullopt;
}

ExportWriteError::ExportWriteError(QString path, QFileDevice::FileError error, QString reason)
    : m_path(std::move(path)), m_error(error), m_reason(std::move(reason)), m_what(errorDescription().toUtf8())
{
}

namespace Exporters {

namespace {

// One format's bytes of data(result, format) into an open side file. The text formats stream
// through a small buffer instead of holding megabytes at once.
bool writeFormat(const RunResult &result, const detail::PointSeries &points, ExportFormat format,
                 PrivateFile::AtomicFile &file)
{
    const auto sink = [&file](const char *bytes, qsizetype size) { return file.write(bytes, size); };
    switch (format) {
    case ExportFormat::fit: {
        const QByteArray bytes = detail::fitData(result, points);
        return sink(bytes.constData(), bytes.size());
    }
    case ExportFormat::tcx:
    case ExportFormat::gpx: {
        ExportText::ByteWriter out(256 * 1024, sink);
        if (format == ExportFormat::tcx)
            detail::writeTcx(result, points, out);
        else
            detail::writeGpx(result, points, out);
        return out.flush();
    }
    }
    return false;
}

ExportWriteError writeError(const PrivateFile::AtomicFile &file)
{
    const PrivateFile::Error &e = file.error();
    // Debug only: every caller reports the error itself (the screens, the command line's one line).
    qCDebug(lcExport).noquote() << "cannot write" << e.path << "-" << e.reason;
    return ExportWriteError(e.path, e.error, e.reason);
}

}  // namespace

QList<ExportPoint> points(const RunResult &result)
{
    const detail::PointSeries series(result);
    QList<ExportPoint> out;
    out.reserve(series.size());
    for (qsizetype i = 0; i < series.size(); ++i)
        out.append(series.point(i));
    return out;
}

QString fileStem(const QDateTime &start, ActivityKind kind)
{
    const QString stamp = QLocale::c().toString(start.toLocalTime(), u"yyyy-MM-dd-HHmm"_s);
    return u"paceloom-"_s + stamp + u'-' + sportKey(kind);
}

QString fileName(const RunResult &result, ExportFormat format)
{
    return fileStem(result.startDate, result.kind) + u'.' + fileExtension(format);
}

QString iso(const QDateTime &date)
{
    ExportText::ByteWriter out(40);
    ExportText::appendIso(out, date.toMSecsSinceEpoch());
    return QString::fromLatin1(out.take());
}

QByteArray data(const RunResult &result, ExportFormat format)
{
    switch (format) {
    case ExportFormat::tcx:
        return tcxData(result);
    case ExportFormat::fit:
        return fitData(result);
    case ExportFormat::gpx:
        return gpxData(result);
    }
    return {};
}

QString directory()
{
    // One folder per user: the shared temporary folder is open to every local user, who could
    // otherwise plant a file or a link under the names these files get.
    const QString dir = QDir::tempPath() + u"/paceloom-"_s + QString::number(::getuid());
    if (const auto failure = PrivateFile::makePrivateDirectory(dir)) {
        qCWarning(lcExport).noquote() << "cannot prepare" << failure->path << "-" << failure->reason;
        throw ExportWriteError(failure->path, failure->error, failure->reason);
    }
    return dir;
}

ExportFile write(const RunResult &result, ExportFormat format, const QString &directory)
{
    return writeAs(result, format, directory, fileName(result, format));
}

ExportFile writeAs(const RunResult &result, ExportFormat format, const QString &directory, const QString &name)
{
    const QString dir = directory.isEmpty() ? Exporters::directory() : directory;
    const QString path = QDir(dir).filePath(name);
    // Refused before the file is opened, so an earlier file of that name stays.
    if (format == ExportFormat::fit)
        if (const auto refusal = fitRefusal(result))
            throw ExportRefusedError(path, *refusal);
    // A folder the user chose keeps the usual modes; the app's own folder holds private files.
    PrivateFile::AtomicFile file(path, directory.isEmpty() ? PrivateFile::Access::ownerOnly : PrivateFile::Access::shared);
    if (!file.open())
        throw writeError(file);

    const detail::PointSeries points(result);
    const bool written = writeFormat(result, points, format, file);
    if (!written || !file.commit())
        throw writeError(file);
    return ExportFile{name, QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()), format, file.size()};
}

}  // namespace Exporters

// ---- ExportSet --------------------------------------------------------------------------------

struct ExportSet::Pending {
    Pending(ExportFormat format, QString name, const QString &path)
        : format(format), name(std::move(name)), path(path), file(path, PrivateFile::Access::shared)
    {
    }
    ExportFormat format;
    QString name;
    QString path;
    PrivateFile::AtomicFile file;
    bool synced = false;
};

ExportSet::ExportSet(const RunResult &result, const QList<ExportFormat> &formats, const QString &directory,
                     const QString &stem, Threads threads)
{
    const QDir dir(directory);
    for (ExportFormat format : formats) {
        const QString name = stem + u'.' + fileExtension(format);
        const QString path = dir.filePath(name);
        if (format == ExportFormat::fit) {
            if (const auto refusal = Exporters::fitRefusal(result)) {
                m_refusals.append(ExportRefusedError(path, *refusal));
                continue;
            }
        }
        m_pending.push_back(std::make_unique<Pending>(format, name, path));
    }
    if (m_pending.empty())
        return;

    // The series once for every format; with the pool the formats side by side, the first on this
    // thread.
    const Exporters::detail::PointSeries points(result);
    const auto writeOne = [&result, &points](Pending *p) {
        if (!p->file.open() || !Exporters::writeFormat(result, points, p->format, p->file))
            return false;
        // To the disk at once: its writing overlaps the next file's making, and sync() waits less.
        p->file.startSync();
        return true;
    };
    QList<QFuture<bool>> others;
    QList<bool> written;
    if (threads == Threads::pool) {
        for (std::size_t i = 1; i < m_pending.size(); ++i)
            others.append(QtConcurrent::run(writeOne, m_pending[i].get()));
        written.append(writeOne(m_pending.front().get()));
    } else {
        for (const auto &p : m_pending)
            written.append(writeOne(p.get()));
    }
    for (QFuture<bool> &other : others)
        written.append(other.result());
    for (std::size_t i = 0; i < m_pending.size(); ++i) {
        // A failure throws; the destructors of the files written aside remove them.
        if (!written[qsizetype(i)])
            throw Exporters::writeError(m_pending[i]->file);
    }
}

ExportSet::~ExportSet() = default;

QList<ExportFile> ExportSet::commit()
{
    sync();
    return publish();
}

void ExportSet::sync()
{
    // Every file on disk first: a file that fails here leaves every target as it was.
    for (const auto &p : m_pending) {
        if (p->synced)
            continue;
        if (!p->file.sync()) {
            const ExportWriteError error = Exporters::writeError(p->file);
            m_pending.clear();
            throw error;
        }
        p->synced = true;
    }
}

QList<ExportFile> ExportSet::publish()
{
    sync();
    QList<ExportFile> files;
    files.reserve(qsizetype(m_pending.size()));
    QStringList published;
    for (const auto &p : m_pending) {
        if (!p->file.publish()) {
            // A rename refused half-way (the folder's rights changed meanwhile): the set goes.
            const ExportWriteError error = Exporters::writeError(p->file);
            for (const QString &done : std::as_const(published))
                QFile::remove(done);
            m_pending.clear();
            throw error;
        }
        published.append(p->path);
        files.append(ExportFile{p->name, QUrl::fromLocalFile(QFileInfo(p->path).absoluteFilePath()), p->format,
                                p->file.size()});
    }
    m_pending.clear();
    return files;
}

}  // namespace paceloom
