// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/point_series.h"

#include "synthesis/geo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace paceloom::Exporters::detail {

namespace {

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

    bool isEmpty() const { return m_msecs.empty(); }

    // Only when not isEmpty().
    int at(qint64 msecs) const
    {
        const std::size_t count = m_msecs.size();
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

// Grid times t = 0, 10, 20, … strictly below duration − 0.001.
qsizetype gridCount(double duration)
{
    const double limit = duration - 0.001;
    qsizetype n = 0;
    while (double(n) * 10.0 < limit)
        ++n;
    return n;
}

}  // namespace

PointSeries::PointSeries(const RunResult &result)
    : m_cadence(result.kind == ActivityKind::outdoorRide ? std::nullopt
                                                          : std::optional<int>(std::max(0, result.cadence)))
{
    const HeartRateLookup heartRate(result.heartRates);
    const QList<RouteSample> &route = result.route;

    if (route.size() >= 2) {
        // The drawn route is stretched so that its last point carries the workout's distance.
        const auto n = std::size_t(route.size());
        m_msecs.resize(n);
        m_latitude.resize(n);
        m_longitude.resize(n);
        m_altitude.resize(n);
        m_distance.resize(n);
        m_speed.resize(n);
        Geo::PathMeter meter;
        for (std::size_t i = 0; i < n; ++i) {
            const RouteSample &s = route.at(qsizetype(i));
            meter.step(s.latitude, s.longitude);
            m_distance[i] = meter.length();

            m_msecs[i] = s.date.toMSecsSinceEpoch();
            // 180° east is written as 180° west: GPX and FIT hold longitudes below 180 only.
            double latitude = s.latitude;
            double longitude = s.longitude;
            Geo::normalize(latitude, longitude);
            m_latitude[i] = latitude;
            m_longitude[i] = longitude;
            m_altitude[i] = s.altitude;
            m_speed[i] = s.speed;
        }
        const double total = meter.length();
        const double scale = total > 0 ? result.distanceMeters / total : 1.0;
        for (double &d : m_distance)
            d *= scale;
    } else {
        // No usable route: a timed series on the 10 s grid plus the exact end.
        const double distance = result.distanceMeters;
        const double duration = result.durationSeconds;
        m_constantSpeed = duration > 0 ? distance / duration : 0.0;
        const qint64 start = result.startDate.toMSecsSinceEpoch();
        const qsizetype steps = gridCount(duration);
        m_msecs.reserve(std::size_t(steps + 1));
        m_distance.reserve(std::size_t(steps + 1));
        for (qsizetype k = 0; k < steps; ++k) {
            const double t = double(k) * 10.0;
            m_msecs.push_back(msecsAfter(start, t));
            m_distance.push_back(duration > 0 ? distance * t / duration : 0.0);
        }
        m_msecs.push_back(msecsAfter(start, duration));
        m_distance.push_back(distance);
    }

    if (!heartRate.isEmpty()) {
        m_heartRate.resize(m_msecs.size());
        for (std::size_t i = 0; i < m_msecs.size(); ++i)
            m_heartRate[i] = heartRate.at(m_msecs[i]);
    }
}

ExportPoint PointSeries::point(qsizetype i) const
{
    return ExportPoint{QDateTime::fromMSecsSinceEpoch(msecs(i), Qt::UTC),
                       located() ? std::optional(latitude(i)) : std::nullopt,
                       located() ? std::optional(longitude(i)) : std::nullopt,
                       altitude(i),
                       distance(i),
                       speed(i),
                       hasHeartRate() ? std::optional(heartRate(i)) : std::nullopt,
                       m_cadence};
}

}  // namespace paceloom::Exporters::detail
