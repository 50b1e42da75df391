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
    // at() searches by bisection, so the samples must come in ascending time order; they are
    // copied here as given, not sorted.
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
        // With samples at 0, 10 and 20 s, an instant of 15 s finds index 2 and compares 10 with
        // 20; anything past 20 s is held at index 2. With one sample the bounds would cross, hence
        // the early return above.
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
    // A duration of 30 s counts 0, 10 and 20 only; 30 is left to the exact end that the
    // constructor adds, so the two do not coincide.
    const double limit = duration - 0.001;
    qsizetype n = 0;
    while (double(n) * 10.0 < limit)
        ++n;
    return n;
}

// Distance against time as the splits tell it: straight between the ends of the splits, so each
// lap's points cover the lap's own distance in the lap's own time. A straight line from start to
// end when there are no splits or they do not add up to the workout.
class Timeline {
public:
    Timeline(const RunResult &result, Pacing pacing)
    {
        const double duration = result.durationSeconds;
        const double distance = result.distanceMeters;
        m_time.push_back(0);
        m_distance.push_back(0);
        double t = 0, d = 0;
        bool usable = pacing == Pacing::splits && !result.splits.isEmpty();
        for (const KilometreSplit &split : result.splits) {
            if (!(split.durationSeconds > 0) || !(split.distanceMeters >= 0)) {
                usable = false;
                break;
            }
            t += split.durationSeconds;
            d += split.distanceMeters;
            m_time.push_back(t);
            m_distance.push_back(d);
        }
        // The splits leave out a last bit under 20 m: the last one runs to the end.
        usable = usable && std::abs(t - duration) <= 1e-6 * std::max(1.0, duration) && d <= distance + 1e-6
            && d >= distance - 20.0 - 1e-6;
        if (!usable) {
            m_time.assign({0.0, duration});
            m_distance.assign({0.0, distance});
        }
        m_time.back() = duration;
        m_distance.back() = distance;
    }

    // Distance and speed at t; t must not decrease from one call to the next.
    double distanceAt(double t)
    {
        seek(t);
        const double span = m_time[m_at + 1] - m_time[m_at];
        const double f = span > 0 ? std::clamp((t - m_time[m_at]) / span, 0.0, 1.0) : 1.0;
        return m_distance[m_at] + f * (m_distance[m_at + 1] - m_distance[m_at]);
    }
    double speedAt(double t)
    {
        seek(t);
        const double span = m_time[m_at + 1] - m_time[m_at];
        return span > 0 ? (m_distance[m_at + 1] - m_distance[m_at]) / span : 0.0;
    }

private:
    void seek(double t)
    {
        while (m_at + 2 < m_time.size() && t >= m_time[m_at + 1])
            ++m_at;
    }

    std::vector<double> m_time;
    std::vector<double> m_distance;
    std::size_t m_at = 0;
};

// Whole seconds between the points of a route: about the 5 m between the points of a track shape
// at the workout's speed, and whole so that FIT's whole-second times step evenly and never twice
// on one second. A pasted route's points, however far apart, are filled in at the same step so
// that no reader takes a long gap for a pause.
double routeStep(double distance, double duration)
{
    const double speed = distance / duration;
    return std::clamp(std::round(5.0 / speed), 1.0, 10.0);
}

}  // namespace

PointSeries::PointSeries(const RunResult &result, Pacing pacing)
    : m_cadence(result.kind == ActivityKind::outdoorRide ? std::nullopt
                                                          : std::optional<int>(std::max(0, result.cadence)))
{
    const HeartRateLookup heartRate(result.heartRates);
    const QList<RouteSample> &route = result.route;
    const double distance = result.distanceMeters;
    const double duration = result.durationSeconds;
    const qint64 start = result.startDate.toMSecsSinceEpoch();
    const bool timed = duration > 0 && distance > 0 && std::isfinite(duration) && std::isfinite(distance);

    if (route.size() >= 2 && timed) {
        // The drawn route, its longitudes unwrapped so that a step over 180° stays short.
        const auto n = std::size_t(route.size());
        std::vector<double> lat(n), lng(n), alt(n), along(n);
        Geo::PathMeter meter;
        for (std::size_t i = 0; i < n; ++i) {
            const RouteSample &s = route.at(qsizetype(i));
            meter.step(s.latitude, s.longitude);
            along[i] = meter.length();
            lat[i] = s.latitude;
            if (i == 0) {
                lng[i] = s.longitude;
            } else {
                double step = s.longitude - route.at(qsizetype(i - 1)).longitude;
                if (step > 180)
                    step -= 360;
                else if (step < -180)
                    step += 360;
                lng[i] = lng[i - 1] + step;
            }
            alt[i] = s.altitude;
        }
        const double length = meter.length();

        // Points every whole step, then the end, at least a second after the last of them.
        const double step = routeStep(distance, duration);
        std::vector<double> times;
        for (double t = 0; t == 0 || t <= duration - 1.0; t += step)
            times.push_back(t);
        times.push_back(duration);

        Timeline timeline(result, pacing);
        const std::size_t count = times.size();
        m_msecs.resize(count);
        m_latitude.resize(count);
        m_longitude.resize(count);
        m_altitude.resize(count);
        m_distance.resize(count);
        m_speed.resize(count);
        std::size_t seg = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const double t = times[k];
            const double d = k + 1 == count ? distance : timeline.distanceAt(t);
            // The drawn route is stretched so that its last point carries the workout's distance.
            const double g = length > 0 ? std::min(d * length / distance, length) : 0.0;
            while (seg + 2 < n && along[seg + 1] <= g)
                ++seg;
            const double piece = along[seg + 1] - along[seg];
            const double f = piece > 0 ? std::clamp((g - along[seg]) / piece, 0.0, 1.0) : (length > 0 ? 1.0 : 0.0);
            double latitude = lat[seg] + f * (lat[seg + 1] - lat[seg]);
            double longitude = lng[seg] + f * (lng[seg + 1] - lng[seg]);
            // 180° east is written as 180° west: GPX and FIT hold longitudes below 180 only.
            Geo::normalize(latitude, longitude);
            m_msecs[k] = msecsAfter(start, t);
            m_latitude[k] = latitude;
            m_longitude[k] = longitude;
            m_altitude[k] = alt[seg] + f * (alt[seg + 1] - alt[seg]);
            m_distance[k] = d;
            m_speed[k] = timeline.speedAt(std::min(t, duration));
        }
    } else if (route.size() >= 2) {
        // No time to spread the route over: its own points, as they are.
        const auto n = std::size_t(route.size());
        Geo::PathMeter meter;
        for (std::size_t i = 0; i < n; ++i) {
            const RouteSample &s = route.at(qsizetype(i));
            meter.step(s.latitude, s.longitude);
            double latitude = s.latitude;
            double longitude = s.longitude;
            Geo::normalize(latitude, longitude);
            m_msecs.push_back(s.date.toMSecsSinceEpoch());
            m_latitude.push_back(latitude);
            m_longitude.push_back(longitude);
            m_altitude.push_back(s.altitude);
            m_distance.push_back(meter.length());
            m_speed.push_back(s.speed);
        }
        const double total = meter.length();
        const double scale = total > 0 ? distance / total : 1.0;
        for (double &d : m_distance)
            d *= scale;
    } else {
        // No usable route: a timed series on the 10 s grid plus the exact end.
        m_constantSpeed = duration > 0 ? distance / duration : 0.0;
        const qsizetype steps = gridCount(duration);
        m_msecs.reserve(std::size_t(steps + 1));
        m_distance.reserve(std::size_t(steps + 1));
        Timeline timeline(result, pacing);
        if (timed)
            m_speed.reserve(std::size_t(steps + 1));
        for (qsizetype k = 0; k < steps; ++k) {
            const double t = double(k) * 10.0;
            m_msecs.push_back(msecsAfter(start, t));
            m_distance.push_back(timed ? timeline.distanceAt(t) : 0.0);
            if (timed)
                m_speed.push_back(timeline.speedAt(t));
        }
        m_msecs.push_back(msecsAfter(start, duration));
        m_distance.push_back(distance);
        if (timed)
            m_speed.push_back(timeline.speedAt(duration));
    }

    if (!heartRate.isEmpty()) {
        m_heartRate.resize(m_msecs.size());
        for (std::size_t i = 0; i < m_msecs.size(); ++i)
            m_heartRate[i] = heartRate.at(m_msecs[i]);
    }
}

std::vector<double> lapSeconds(const RunResult &result)
{
    const auto onGrid = [](double seconds) { return std::round(seconds * 4) / 4; };
    if (result.splits.isEmpty())
        return {onGrid(result.durationSeconds)};
    std::vector<double> seconds;
    seconds.reserve(std::size_t(result.splits.size()));
    double offset = 0;
    for (const KilometreSplit &split : result.splits) {
        seconds.push_back(onGrid(offset + split.durationSeconds) - onGrid(offset));
        offset += split.durationSeconds;
    }
    return seconds;
}

std::vector<qint64> lapEnds(const RunResult &result)
{
    std::vector<qint64> ends;
    const qint64 start = result.startDate.toMSecsSinceEpoch();
    double offset = 0;
    for (const KilometreSplit &split : result.splits) {
        offset += split.durationSeconds;
        ends.push_back(msecsAfter(start, offset));
    }
    return ends;
}

ExportPoint PointSeries::point(qsizetype i) const
{
    // Coordinates and heart rate are read only behind their checks, because the constructor leaves
    // those arrays empty when there is no data for them.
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
