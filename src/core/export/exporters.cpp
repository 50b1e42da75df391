#include "export/exporters.h"

#include "export/point_series.h"
#include "export/text_buffer.h"

#include <QDir>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

QString latin1(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

}  // namespace

// ---- ExportFormat -----------------------------------------------------------------------------

QString rawValue(ExportFormat f) { return latin1(traits(f).rawValue); }
QString title(ExportFormat f) { return latin1(traits(f).title); }
QString hint(ExportFormat f) { return QString::fromUtf8(traits(f).hint); }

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

QList<ExportPoint> points(const RunResult &result)
{
    QList<ExportPoint> out;
    out.reserve(detail::pointCount(result));
    detail::forEachPoint(result, [&out](const ExportPoint &p) { out.append(p); });
    return out;
}

QString fileName(const RunResult &result, ExportFormat format)
{
    const QString stamp = QLocale::c().toString(result.startDate.toLocalTime(), u"yyyy-MM-dd-HHmm"_s);
    return u"paceloom-"_s + stamp + u'-' + sportKey(result.kind) + u'.' + fileExtension(format);
}

QString iso(const QDateTime &date)
{
    ExportText::ByteWriter out(40);
    ExportText::appendIso(out, date.toMSecsSinceEpoch());
    return QString::fromLatin1(out.take());
}

QString fixed(double value, int decimals)
{
    ExportText::ByteWriter out(400);
    ExportText::appendFixed(out, value, decimals);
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

ExportFile write(const RunResult &result, ExportFormat format, const QString &directory)
{
    const QString name = fileName(result, format);
    const QString dir = directory.isEmpty() ? QDir::tempPath() : directory;
    const QString path = QDir(dir).filePath(name);

    // QSaveFile writes a side file and renames it over the target only when everything was written.
    // Unbuffered, so a failing write reports the system's reason rather than "Unknown error".
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw ExportWriteError(path, file.error(), file.errorString());

    // A short write (disk full, size limit) is retried once more so the system names the reason.
    qint64 total = 0;
    const auto sink = [&file, &total](const char *bytes, qsizetype size) {
        qsizetype written = 0;
        while (written < size) {
            const qint64 n = file.write(bytes + written, size - written);
            if (n <= 0)
                return false;
            written += qsizetype(n);
        }
        total += size;
        return true;
    };
    // The text formats stream through a small buffer instead of holding megabytes at once; the
    // bytes are those of data(result, format).
    bool written = false;
    switch (format) {
    case ExportFormat::fit: {
        const QByteArray bytes = fitData(result);
        written = sink(bytes.constData(), bytes.size());
        break;
    }
    case ExportFormat::tcx:
    case ExportFormat::gpx: {
        ExportText::ByteWriter out(256 * 1024, sink);
        if (format == ExportFormat::tcx)
            detail::writeTcx(result, out);
        else
            detail::writeGpx(result, out);
        written = out.flush();
        break;
    }
    }
    if (!written) {
        const auto error = file.error() == QFileDevice::NoError ? QFileDevice::WriteError : file.error();
        const QString reason = file.errorString();
        file.cancelWriting();
        throw ExportWriteError(path, error, reason);
    }
    if (!file.commit())
        throw ExportWriteError(path, file.error(), file.errorString());
    return ExportFile{name, QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()), format, total};
}

}  // namespace Exporters

}  // namespace paceloom
