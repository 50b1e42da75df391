// SPDX-License-Identifier: GPL-3.0-or-later
// The export point series of one workout, held column by column. Built once per workout and read
// by every writer of it: the route's cumulative distance costs one haversine per segment, and
// building it three times (once per format) was most of an export's time. Exporters::points
// turns the same columns into ExportPoint records.
//
// Distance follows time as the kilometre splits say (Pacing), so a lap's points cover that lap. A route
// is walked on a grid of whole seconds (its points filled in between), not point by point: FIT
// holds whole seconds, and readers take points far apart in time for a pause.
#pragma once

#include "export/export_point.h"
#include "export/text_buffer.h"

#include <optional>
#include <vector>

namespace paceloom::Exporters::detail {

// Instants on the 10 s grid keep milliseconds like every other date of a result.
inline qint64 msecsAfter(qint64 start, double seconds)
{
    return start + wholeMilliseconds(seconds);
}

// How distance follows time: as the splits tell it, which the formats with laps need, or at the
// workout's average speed, which holds nothing of the splits' random wobble (GPX has no laps).
enum class Pacing { splits, steady };

class PointSeries {
public:
    explicit PointSeries(const RunResult &result, Pacing pacing = Pacing::splits);

    qsizetype size() const { return qsizetype(m_msecs.size()); }
    // Whether the points carry coordinates (a route of two samples or more).
    bool located() const { return !m_latitude.empty(); }

    qint64 msecs(qsizetype i) const { return m_msecs[std::size_t(i)]; }
    // Degrees, the longitude within [-180, 180); only when located().
    double latitude(qsizetype i) const { return m_latitude[std::size_t(i)]; }
    double longitude(qsizetype i) const { return m_longitude[std::size_t(i)]; }
    double altitude(qsizetype i) const { return m_altitude.empty() ? 0.0 : m_altitude[std::size_t(i)]; }
    double distance(qsizetype i) const { return m_distance[std::size_t(i)]; }
    double speed(qsizetype i) const { return m_speed.empty() ? m_constantSpeed : m_speed[std::size_t(i)]; }
    bool hasHeartRate() const { return !m_heartRate.empty(); }
    int heartRate(qsizetype i) const { return m_heartRate[std::size_t(i)]; }
    // The same for every point; absent for a ride.
    const std::optional<int> &cadence() const { return m_cadence; }

    ExportPoint point(qsizetype i) const;

private:
    std::vector<qint64> m_msecs;
    std::vector<double> m_latitude;
    std::vector<double> m_longitude;
    std::vector<double> m_altitude;  // empty: 0 everywhere
    std::vector<double> m_distance;
    std::vector<double> m_speed;     // empty: m_constantSpeed everywhere
    double m_constantSpeed = 0;
    std::vector<int> m_heartRate;    // empty: no heart rate
    std::optional<int> m_cadence;
};

// When each split's lap ends, in split order (none without splits). A point belongs to the first
// lap that ends at or after it; the last lap also takes any point after its end.
std::vector<qint64> lapEnds(const RunResult &result);

// Each split's time as a lap, in split order (one lap of the whole workout without splits): the
// step between its ends on a quarter-second grid, so the laps add up to the workout's time in
// binary as in decimal. pytrainer sums lap times in floating point and truncates: laps rounded one
// by one gave a 150-minute ride as 8999.9 s, 2:29:59.
std::vector<double> lapSeconds(const RunResult &result);

// The writers, streaming into a buffer that either holds the whole document or passes it on.
void writeGpx(const RunResult &result, const PointSeries &points, ExportText::ByteWriter &out);
void writeTcx(const RunResult &result, const PointSeries &points, ExportText::ByteWriter &out);
QByteArray fitData(const RunResult &result, const PointSeries &points);

// What the text writers reserve for a whole document.
qsizetype gpxReserve(const PointSeries &points);
qsizetype tcxReserve(const RunResult &result, const PointSeries &points);

}  // namespace paceloom::Exporters::detail
