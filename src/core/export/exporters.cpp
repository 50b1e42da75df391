// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/exporters.h"

#include "export/point_series.h"
#include "export/text_buffer.h"
#include "files/private_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QMutex>
#include <QSet>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <optional>

#include <csignal>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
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

bool carries(const RunResult &result, ExportFormat format)
{
    return format != ExportFormat::gpx || result.route.size() >= 2;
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

namespace {

// Beside a set while its files are renamed: each side file and its target, so that a set whose
// writer was killed between two renames is completed by the next writer in the folder from the
// side files, all on disk before the first rename.
QString setManifestMark() { return u".set-"_s; }

QString manifestPrefix() { return u".paceloom-"_s; }

// Finishes the renames of sets whose writer has ended; their side files are then no longer stale.
void completeInterruptedSets(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(manifestPrefix()))
            continue;
        const qsizetype mark = name.lastIndexOf(setManifestMark());
        if (mark < 0)
            continue;
        const QStringView rest = QStringView(name).sliced(mark + setManifestMark().size());
        bool numbered = false;
        const qint64 pid = rest.first(std::max<qsizetype>(rest.indexOf(u'-'), 0)).toLongLong(&numbered);
        const QByteArray manifest = QFile::encodeName(dir.filePath(name));
        struct stat st {};
        if (!numbered || pid <= 0 || pid == ::getpid() || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH
            || ::lstat(manifest.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
            continue;
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024)
            continue;
        int completed = 0;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> names = line.split('\t');
            if (names.size() != 2 || names[0].contains('/') || names[1].contains('/'))
                continue;
            const QByteArray side = QFile::encodeName(dir.filePath(QFile::decodeName(names[0])));
            const QByteArray target = QFile::encodeName(dir.filePath(QFile::decodeName(names[1])));
            struct stat s {};
            if (::lstat(side.constData(), &s) == 0 && S_ISREG(s.st_mode) && s.st_uid == ::getuid()
                && std::rename(side.constData(), target.constData()) == 0)
                ++completed;
        }
        file.close();
        ::unlink(manifest.constData());
        if (completed)
            qCInfo(lcExport).noquote() << "completed" << completed << "file(s) of an interrupted export in" << folder;
    }
}

// A writer killed before its renames left its side files in the folder; they are removed the
// first time this process writes there, not for every workout of a batch.
void sweepOnce(const QString &folder)
{
    static QMutex mutex;
    static QSet<QString> swept;
    {
        QMutexLocker lock(&mutex);
        if (swept.contains(folder))
            return;
        swept.insert(folder);
    }
    completeInterruptedSets(folder);
    if (const int removed = PrivateFile::removeStaleSideFilesIn(folder, u"paceloom-"))
        qCInfo(lcExport).noquote() << "removed" << removed << "temporary file(s) of an interrupted export in" << folder;
}

// For unit testing: ends the process as a kill would, after the first rename of a set.
void crashPoint(const char *step)
{
    static const QByteArray at = qgetenv("PACELOOM_CRASH_AT");
    if (at == step)
        std::raise(SIGKILL);
}

void syncFolder(const QString &folder)
{
    if (const auto failure = PrivateFile::syncFolder(folder))
        throw ExportWriteError(failure->path, failure->error, failure->reason);
}

}  // namespace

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
    sweepOnce(QFileInfo(path).absolutePath());
    PrivateFile::AtomicFile file(path, directory.isEmpty() ? PrivateFile::Access::ownerOnly : PrivateFile::Access::shared);
    if (!file.open())
        throw writeError(file);

    const detail::PointSeries points(result, format == ExportFormat::gpx ? detail::Pacing::steady : detail::Pacing::splits);
    const bool written = writeFormat(result, points, format, file);
    if (!written || !file.commit())
        throw writeError(file);
    syncFolder(QFileInfo(path).absolutePath());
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
        if (!Exporters::carries(result, format)) {
            m_leftOut.append(format);
            continue;
        }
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
    m_folder = dir.absolutePath();
    Exporters::sweepOnce(m_folder);

    // The series once for the formats with laps and once for GPX; with the pool the formats side by
    // side, the first on this thread.
    using Exporters::detail::Pacing;
    using Exporters::detail::PointSeries;
    const auto wants = [this](bool gpx) {
        return std::any_of(m_pending.cbegin(), m_pending.cend(),
                           [gpx](const auto &p) { return (p->format == ExportFormat::gpx) == gpx; });
    };
    const std::optional<PointSeries> laps = wants(false) ? std::optional<PointSeries>(std::in_place, result) : std::nullopt;
    const std::optional<PointSeries> steady =
        wants(true) ? std::optional<PointSeries>(std::in_place, result, Pacing::steady) : std::nullopt;
    const auto writeOne = [&result, &laps, &steady](Pending *p) {
        const PointSeries &points = p->format == ExportFormat::gpx ? *steady : *laps;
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
    // A kill between two renames would leave part of the set: the list of renames lets the next
    // writer here finish them. Without it (it could not be written) the set is renamed as before.
    QString manifest;
    if (m_pending.size() > 1) {
        QByteArray lines;
        for (const auto &p : m_pending)
            lines += QFile::encodeName(QFileInfo(p->file.sidePath()).fileName()) + '\t' + QFile::encodeName(p->name) + '\n';
        manifest = QDir(m_folder).filePath(u"."_s + m_pending.front()->name + Exporters::setManifestMark()
                                           + QString::number(::getpid()) + u'-'
                                           + QString::number(QRandomGenerator::system()->generate64(), 36));
        const int fd = ::open(QFile::encodeName(manifest).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        // Not synced: it answers a kill, which leaves what was written in the cache; a power cut
        // is answered by the folder's sync after the renames.
        if (fd < 0 || ::write(fd, lines.constData(), std::size_t(lines.size())) != ssize_t(lines.size())) {
            if (fd >= 0)
                ::unlink(QFile::encodeName(manifest).constData());
            manifest.clear();
        }
        if (fd >= 0)
            ::close(fd);
    }
    const auto dropManifest = [&manifest] {
        if (!manifest.isEmpty())
            ::unlink(QFile::encodeName(manifest).constData());
    };
    for (const auto &p : m_pending) {
        if (!p->file.publish()) {
            // A rename refused half-way (the folder's rights changed meanwhile): the set goes.
            const ExportWriteError error = Exporters::writeError(p->file);
            for (const QString &done : std::as_const(published))
                QFile::remove(done);
            dropManifest();
            m_pending.clear();
            throw error;
        }
        published.append(p->path);
        files.append(ExportFile{p->name, QUrl::fromLocalFile(QFileInfo(p->path).absoluteFilePath()), p->format,
                                p->file.size()});
        if (published.size() == 1)
            Exporters::crashPoint("export-renamed");
    }
    dropManifest();
    m_pending.clear();
    // The renames on disk too, before the set is reported as written.
    if (!files.isEmpty())
        Exporters::syncFolder(m_folder);
    return files;
}

}  // namespace paceloom
