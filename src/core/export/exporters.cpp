#include "export/exporters.h"

#include "export/point_series.h"
#include "export/text_buffer.h"
#include "files/private_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>

#include <algorithm>
#include <cmath>

#include <unistd.h>

namespace paceloom {

Q_LOGGING_CATEGORY(lcExport, "paceloom.export")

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
    const auto fail = [&file]() -> ExportWriteError {
        const PrivateFile::Error &e = file.error();
        qCWarning(lcExport).noquote() << "cannot write" << e.path << "-" << e.reason;
        return ExportWriteError(e.path, e.error, e.reason);
    };
    if (!file.open())
        throw fail();

    const auto sink = [&file](const char *bytes, qsizetype size) { return file.write(bytes, size); };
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
    if (!written || !file.commit())
        throw fail();
    return ExportFile{name, QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()), format, file.size()};
}

}  // namespace Exporters

}  // namespace paceloom
