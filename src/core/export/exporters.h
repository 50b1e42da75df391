// SPDX-License-Identifier: GPL-3.0-or-later
// Export of one RunResult as TCX, FIT or GPX: the shared point series, the file-name rule, the
// three writers and the atomic file write.
#pragma once

#include "export/export_point.h"
#include "synthesis/models.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QLoggingCategory>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace paceloom {

Q_DECLARE_LOGGING_CATEGORY(lcExport)

// ---- ExportFormat -----------------------------------------------------------------------------

enum class ExportFormat { tcx, fit, gpx };

struct ExportFormatTraits {
    ExportFormat format;
    std::string_view rawValue;  // also the file extension
    std::string_view title;
    const char *hint;  // UTF-8, the translation source
};

inline constexpr std::array<ExportFormatTraits, 3> exportFormatTable{{
    {ExportFormat::tcx, "tcx", "TCX", QT_TRANSLATE_NOOP("ExportFormat", "Garmin / Strava / Keep 都吃")},
    {ExportFormat::fit, "fit", "FIT", QT_TRANSLATE_NOOP("ExportFormat", "Keep 导入首选，带心率与分圈")},
    {ExportFormat::gpx, "gpx", "GPX", QT_TRANSLATE_NOOP("ExportFormat", "只含路线，华为 / 小米运动健康可导入")},
}};

inline constexpr std::array<ExportFormat, 3> allExportFormats{ExportFormat::tcx, ExportFormat::fit,
                                                              ExportFormat::gpx};

constexpr const ExportFormatTraits &traits(ExportFormat f) { return exportFormatTable[static_cast<std::size_t>(f)]; }
QString rawValue(ExportFormat f);
inline QString id(ExportFormat f) { return rawValue(f); }
inline QString fileExtension(ExportFormat f) { return rawValue(f); }
QString title(ExportFormat f);
QString hint(ExportFormat f);
// Exact, lower-case raw values only: "FIT" is no format.
std::optional<ExportFormat> parseExportFormat(QStringView raw);

// ---- Records ----------------------------------------------------------------------------------

// One written export file.
struct ExportFile {
    QString name;
    QUrl url;
    ExportFormat format = ExportFormat::tcx;
    qint64 byteCount = 0;

    const QString &id() const { return name; }
    bool operator==(const ExportFile &) const = default;
};

// The file system's refusal to write an export file, passed through with its own reason.
class ExportWriteError : public std::exception {
public:
    ExportWriteError(QString path, QFileDevice::FileError error, QString reason);

    const QString &path() const { return m_path; }
    QFileDevice::FileError error() const { return m_error; }
    // The system's text, e.g. "No such file or directory".
    const QString &reason() const { return m_reason; }
    // What the screens show after "写导出文件失败：".
    QString errorDescription() const { return m_path + QStringLiteral(": ") + m_reason; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_path;
    QFileDevice::FileError m_error;
    QString m_reason;
    QByteArray m_what;
};

// A result the format cannot hold (a FIT file's dates end in 2126 and start at 1989-12-31);
// nothing is written. The text is the product's own, shown as it stands.
class ExportDataError : public std::exception {
public:
    explicit ExportDataError(QString text) : m_text(std::move(text)), m_what(m_text.toUtf8()) {}
    const QString &errorDescription() const { return m_text; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_text;
    QByteArray m_what;
};

// What Exporters::write throws for an ExportDataError: no file system was asked, so error() is
// QFileDevice::UnspecifiedError and the other formats can still be written.
class ExportRefusedError : public ExportWriteError {
public:
    ExportRefusedError(QString path, QString reason)
        : ExportWriteError(std::move(path), QFileDevice::UnspecifiedError, std::move(reason))
    {
    }
};

namespace Exporters {

// Degrees per FIT semicircle, 180 / 2^31.
inline constexpr double degreePerSemicircle = 180.0 / 2147483648.0;

// The per-point series the TCX and FIT writers consume: the route stretched to the workout's
// distance and walked on a grid of whole seconds, or a 10-second grid without coordinates when
// there is no usable route; distance follows the splits' times. Dates are in UTC.
QList<ExportPoint> points(const RunResult &result);
// "paceloom-2024-05-01-0730-run.gpx", the start in the device's time zone.
QString fileName(const RunResult &result, ExportFormat format);
// The same without the extension, from the start and the kind alone.
QString fileStem(const QDateTime &start, ActivityKind kind);
// "2024-05-01T07:30:00.000Z"
QString iso(const QDateTime &date);

QByteArray tcxData(const RunResult &result);
QByteArray gpxData(const RunResult &result);
// Throws ExportDataError for a start before 1989-12-31 or an end after 2126-02-06T06:28:14Z.
QByteArray fitData(const RunResult &result);
// Why fitData refuses the result, or nothing when it writes it.
std::optional<QString> fitRefusal(const RunResult &result);
// Whether a file of the format has something to say about the result: a GPX holds only the
// route, and a workout without one (a treadmill run) would be an empty track, which readers
// refuse or, importing a folder, stop at. Such a file is left out, not refused.
bool carries(const RunResult &result, ExportFormat format);

// Throws ExportDataError where the format's writer does.
QByteArray data(const RunResult &result, ExportFormat format);
// The user's own folder for export files, "paceloom-<uid>" in the temporary directory: created
// 0700 (tightened when looser); refused with ExportWriteError when it is not this user's folder.
QString directory();
// Writes the file atomically into `directory` (directory() when empty, the file then 0600),
// replacing any file of that name; a symbolic link of that name is replaced, never followed.
// Throws ExportWriteError (ExportRefusedError when the format cannot hold the result); an
// earlier file then stays as it was.
ExportFile write(const RunResult &result, ExportFormat format, const QString &directory = {});
// The same under another file name (a plain name, no folders).
ExportFile writeAs(const RunResult &result, ExportFormat format, const QString &directory, const QString &name);

}  // namespace Exporters

// One workout's export files, which appear together or not at all. The constructor builds the
// point series once, writes every format's file aside in the folder and starts handing it to the
// disk; commit() waits until all are on disk and renames them over their targets. Until then, and
// on any failure, the targets stay as they were.
class ExportSet {
public:
    // Whether the formats are made side by side on the thread pool, or one after another on the
    // calling thread (when the caller already keeps the pool busy).
    enum class Threads { pool, caller };

    // Files `stem` + "." + extension in `directory` (a folder the user chose: usual modes). A format
    // that cannot hold the result is left out of the set and named in refusals(); one that would
    // carry nothing of it (Exporters::carries) is left out and named in leftOut(). Throws
    // ExportWriteError, the files written aside removed.
    ExportSet(const RunResult &result, const QList<ExportFormat> &formats, const QString &directory,
              const QString &stem, Threads threads = Threads::pool);
    // Not committed: the files written aside are removed.
    ~ExportSet();
    ExportSet(const ExportSet &) = delete;
    ExportSet &operator=(const ExportSet &) = delete;

    const QList<ExportRefusedError> &refusals() const { return m_refusals; }
    const QList<ExportFormat> &leftOut() const { return m_leftOut; }
    // The files in the order of the formats given: sync() then publish(). Throws ExportWriteError;
    // then none of this set's files is left in the folder, not even those already renamed.
    QList<ExportFile> commit();
    // Waits until every file is on disk; the targets are not touched yet.
    void sync();
    // Renames every file over its target (syncing first where sync() was not called).
    QList<ExportFile> publish();

private:
    struct Pending;
    QList<ExportRefusedError> m_refusals;
    QList<ExportFormat> m_leftOut;
    std::vector<std::unique_ptr<Pending>> m_pending;
    QString m_folder;
};

inline size_t qHash(ExportFormat f, size_t seed = 0) noexcept { return qHashMulti(seed, int(f)); }

inline size_t qHash(const ExportFile &f, size_t seed = 0)
{
    return qHashMulti(seed, f.name, f.url, f.format, f.byteCount);
}

}  // namespace paceloom
