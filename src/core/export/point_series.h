// The export point series, produced one point at a time so the writers can stream it without
// holding the whole list; Exporters::points collects the same points into a list.
#pragma once

#include "export/export_point.h"
#include "export/text_buffer.h"
#include "synthesis/geo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace paceloom::Exporters::detail {

// Nearest heart-rate sample by time; ties go to the earlier sample.
class HeartRateLookup {
public:
    explicit HeartRateLookup(const QList<HeartRateSample> &samples)
    {
        m_msecs.reserve(std::size_t(samples.size()));
        m_bpm.reserve(std::size_t(samples.size()));
        for (const HeartRateSample &s : samples) {
            m_msecs.push_back(s.date.toMSecsSinceEpoch());
            m_bpm.push_back(s.bpm);
        }
    }

    std::optional<int> at(qint64 msecs) const
    {
        const std::size_t count = m_msecs.size();
        if (count == 0)
            return std::nullopt;
        if (count == 1)
            return m_bpm[0];
        // The first sample after the instant, kept off both ends so it has a neighbour before it.
        const auto after = std::upper_bound(m_msecs.cbegin(), m_msecs.cend(), msecs);
        const std::size_t hi = std::clamp<std::size_t>(std::size_t(after - m_msecs.cbegin()), 1, count - 1);
        const std::size_t lo = hi - 1;
        const bool earlier = std::llabs(msecs - m_msecs[lo]) <= std::llabs(msecs - m_msecs[hi]);
        return m_bpm[earlier ? lo : hi];
    }

private:
    std::vector<qint64> m_msecs;
    std::vector<int> m_bpm;
};

// Instants on the 10 s grid keep milliseconds like every other date of a result.
inline qint64 msecsAfter(qint64 start, double seconds)
{
    return start + wholeMilliseconds(seconds);
}

// Grid times t = 0, 10, 20, … strictly below duration − 0.001.
inline qsizetype gridCount(double duration)
{
    const double limit = duration - 0.001;
    qsizetype n = 0;
    while (double(n) * 10.0 < limit)
        ++n;
    return n;
}

inline bool usesRoute(const RunResult &result) { return result.route.size() >= 2; }

inline qsizetype pointCount(const RunResult &result)
{
    return usesRoute(result) ? result.route.size() : gridCount(result.durationSeconds) + 1;
}

// Calls visit(const ExportPoint &) for every point in order.
template <typename Visit>
void forEachPoint(const RunResult &result, Visit &&visit)
{
    const std::optional<int> cadence =
        result.kind == ActivityKind::outdoorRide ? std::nullopt : std::optional<int>(std::max(0, result.cadence));
    const HeartRateLookup heartRate(result.heartRates);

    if (usesRoute(result)) {
        // The drawn route is stretched so that its last point carries the workout's distance.
        const QList<RouteSample> &route = result.route;
        std::vector<double> cumulative(std::size_t(route.size()), 0.0);
        for (qsizetype i = 1; i < route.size(); ++i) {
            const RouteSample &a = route.at(i - 1), &b = route.at(i);
            cumulative[std::size_t(i)] =
                cumulative[std::size_t(i - 1)] + Geo::distanceMeters(a.latitude, a.longitude, b.latitude, b.longitude);
        }
        const double total = cumulative.back();
        const double scale = total > 0 ? result.distanceMeters / total : 1.0;
        for (qsizetype i = 0; i < route.size(); ++i) {
            const RouteSample &s = route.at(i);
            const qint64 ms = s.date.toMSecsSinceEpoch();
            // 180° east is written as 180° west: GPX and FIT hold longitudes below 180 only.
            double latitude = s.latitude;
            double longitude = s.longitude;
            Geo::normalize(latitude, longitude);
            visit(ExportPoint{QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), latitude, longitude, s.altitude,
                              scale * cumulative[std::size_t(i)], s.speed, heartRate.at(ms), cadence});
        }
        return;
    }

    // No usable route: a timed series on the 10 s grid plus the exact end.
    const double distance = result.distanceMeters;
    const double duration = result.durationSeconds;
    const double speed = duration > 0 ? distance / duration : 0.0;
    const qint64 start = result.startDate.toMSecsSinceEpoch();
    const qsizetype steps = gridCount(duration);
    for (qsizetype k = 0; k < steps; ++k) {
        const double t = double(k) * 10.0;
        const qint64 ms = msecsAfter(start, t);
        visit(ExportPoint{QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), std::nullopt, std::nullopt, 0.0,
                          duration > 0 ? distance * t / duration : 0.0, speed, heartRate.at(ms), cadence});
    }
    const qint64 end = msecsAfter(start, duration);
    visit(ExportPoint{QDateTime::fromMSecsSinceEpoch(end, Qt::UTC), std::nullopt, std::nullopt, 0.0, distance, speed,
                      heartRate.at(end), cadence});
}

// The text writers, streaming into a buffer that either holds the whole document or passes it on.
void writeGpx(const RunResult &result, ExportText::ByteWriter &out);
void writeTcx(const RunResult &result, ExportText::ByteWriter &out);

}  // namespace paceloom::Exporters::detail
