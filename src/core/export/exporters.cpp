#include "export/exporters.h"

#include "export/text_buffer.h"
#include "synthesis/geo.h"

#include <QDir>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <vector>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

QString latin1(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// Nearest heart-rate sample by time; ties go to the earlier sample.
class HeartRateLookup {
public:
    explicit HeartRateLookup(const QList<HeartRateSample> &samples) : m_samples(samples)
    {
        m_msecs.reserve(std::size_t(samples.size()));
        for (const HeartRateSample &s : samples)
            m_msecs.push_back(s.date.toMSecsSinceEpoch());
    }

    std::optional<int> at(qint64 msecs) const
    {
        const qsizetype count = qsizetype(m_msecs.size());
        if (count == 0)
            return std::nullopt;
        qsizetype lo = 0, hi = count - 1;
        if (count >= 3) {
            do {
                const qsizetype mid = (lo + hi) / 2;
                if (msecs < m_msecs[std::size_t(mid)])
                    hi = mid;
                else
                    lo = mid;
            } while (hi - lo > 1);
        }
        const qint64 dl = msecs - m_msecs[std::size_t(lo)];
        const qint64 dh = msecs - m_msecs[std::size_t(hi)];
        const bool earlier = std::llabs(dl) <= std::llabs(dh);
        return m_samples.at(earlier ? lo : hi).bpm;
    }

private:
    const QList<HeartRateSample> &m_samples;
    std::vector<qint64> m_msecs;
};

QDateTime utc(qint64 msecs) { return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC); }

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
    const std::optional<int> cadence =
        result.kind == ActivityKind::outdoorRide ? std::nullopt : std::optional<int>(std::max(0, result.cadence));
    const HeartRateLookup heartRate(result.heartRates);
    QList<ExportPoint> out;

    const QList<RouteSample> &route = result.route;
    if (route.size() >= 2) {
        std::vector<double> cumulative(std::size_t(route.size()), 0.0);
        for (qsizetype i = 1; i < route.size(); ++i) {
            const RouteSample &a = route.at(i - 1), &b = route.at(i);
            cumulative[std::size_t(i)] =
                cumulative[std::size_t(i - 1)] + Geo::distanceMeters(a.latitude, a.longitude, b.latitude, b.longitude);
        }
        const double total = cumulative.back();
        const double scale = total > 0 ? result.distanceMeters / total : 1.0;
        out.reserve(route.size());
        for (qsizetype i = 0; i < route.size(); ++i) {
            const RouteSample &s = route.at(i);
            const qint64 ms = s.date.toMSecsSinceEpoch();
            out.append(ExportPoint{utc(ms), s.latitude, s.longitude, s.altitude,
                                   scale * cumulative[std::size_t(i)], s.speed, heartRate.at(ms), cadence});
        }
        return out;
    }

    // No usable route: a timed series on a 10 s grid plus the exact end.
    const double distance = result.distanceMeters;
    const double duration = result.durationSeconds;
    const double speed = duration > 0 ? distance / duration : 0.0;
    const qint64 start = result.startDate.toMSecsSinceEpoch();
    const auto msAt = [start](double t) {
        return std::isfinite(t) ? start + static_cast<qint64>(std::floor(t * 1000.0 + 1e-6)) : start;
    };
    const double limit = duration - 0.001;
    out.reserve(limit > 0 && limit < 1e7 ? qsizetype(limit / 10.0) + 2 : 1);
    for (qsizetype k = 0;; ++k) {
        const double t = double(k) * 10.0;
        if (!(t < limit))
            break;
        const qint64 ms = msAt(t);
        out.append(ExportPoint{utc(ms), std::nullopt, std::nullopt, 0.0, duration > 0 ? distance * t / duration : 0.0,
                               speed, heartRate.at(ms), cadence});
    }
    const qint64 end = msAt(duration);
    out.append(ExportPoint{utc(end), std::nullopt, std::nullopt, 0.0, distance, speed, heartRate.at(end), cadence});
    return out;
}

QString fileName(const RunResult &result, ExportFormat format)
{
    const QString stamp = QLocale::c().toString(result.startDate.toLocalTime(), u"yyyy-MM-dd-HHmm"_s);
    return u"paceloom-"_s + stamp + u'-' + sportKey(result.kind) + u'.' + fileExtension(format);
}

QString iso(const QDateTime &date)
{
    QByteArray out;
    ExportText::appendIso(out, date.toMSecsSinceEpoch());
    return QString::fromLatin1(out);
}

QString fixed(double value, int decimals)
{
    QByteArray out;
    ExportText::appendFixed(out, value, decimals);
    return QString::fromLatin1(out);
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
    const QByteArray bytes = data(result, format);

    // QSaveFile writes a side file and renames it over the target only when everything was written.
    // Unbuffered, so a failing write reports the system's reason rather than "Unknown error".
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw ExportWriteError(path, file.error(), file.errorString());
    // A short write (disk full, size limit) is retried once more so the system names the reason.
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            const auto error = file.error() == QFileDevice::NoError ? QFileDevice::WriteError : file.error();
            const QString reason = file.errorString();
            file.cancelWriting();
            throw ExportWriteError(path, error, reason);
        }
        written += qsizetype(n);
    }
    if (!file.commit())
        throw ExportWriteError(path, file.error(), file.errorString());
    return ExportFile{name, QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()), format, bytes.size()};
}

}  // namespace Exporters

}  // namespace paceloom
