// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-built results for the export tests: small enough to reason about byte by byte.
#pragma once

#include "synthesis/models.h"

#include <QDateTime>

#include <cmath>

namespace fixtures {

using namespace paceloom;

inline QDateTime at(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs); }

// 2024-05-01 07:30 in Asia/Shanghai, the zone the tests run in.
inline QDateTime may1() { return at("2024-04-30T23:30:00.000Z"); }

// Heart-rate samples every `step` seconds from the start through `duration`, bpm climbing from
// `first` by one each and starting over after 60 samples.
inline QList<HeartRateSample> heartRates(const QDateTime &start, double duration, int step = 10, int first = 120)
{
    QList<HeartRateSample> out;
    int i = 0;
    for (double t = 0; t < duration; t += step)
        out.append({addSeconds(start, t), first + i++ % 60});
    out.append({addSeconds(start, duration), first + i % 60});
    return out;
}

// Degrees of longitude along the equator that measure `meters` on the 6371 km sphere.
inline double equatorDegrees(double meters) { return meters / 6371000.0 * 180.0 / M_PI; }

// A result without route or splits.
inline RunResult plain(ActivityKind kind, double durationSeconds, double distanceMeters)
{
    RunResult r;
    r.kind = kind;
    r.startDate = may1();
    r.durationSeconds = durationSeconds;
    r.distanceMeters = distanceMeters;
    const bool ride = kind == ActivityKind::outdoorRide;
    r.cadence = ride ? 0 : 172;
    r.weightKg = 62;
    r.activeEnergyKcal = std::round(62 * distanceMeters / 1000 * caloriesPerKm(kind));
    r.steps = ride ? 0 : qint64(std::round(durationSeconds / 60 * 172));
    r.heartRates = heartRates(r.startDate, durationSeconds);
    r.averageHeartRate = 140;
    r.maxHeartRate = 160;
    return r;
}

// `count` route samples `spacing` metres apart going east along a parallel, one every `step` s.
inline QList<RouteSample> route(const QDateTime &start, int count, double spacing, double step, double latitude = 31.2304,
                                double longitude = 121.4737, double altitude = 12.34)
{
    QList<RouteSample> out;
    const double degrees = equatorDegrees(spacing) / std::cos(latitude * M_PI / 180.0);
    for (int i = 0; i < count; ++i)
        out.append({addSeconds(start, i * step), latitude, longitude + i * degrees, altitude, spacing / step});
    return out;
}

// An outdoor result with route and kilometre splits summing to the duration.
inline RunResult withRoute(ActivityKind kind, double durationSeconds, double distanceMeters, int samples)
{
    RunResult r = plain(kind, durationSeconds, distanceMeters);
    r.route = route(r.startDate, samples, distanceMeters / (samples - 1), durationSeconds / (samples - 1));
    const int full = int(distanceMeters / 1000);
    const double rest = distanceMeters - full * 1000;
    const double perMetre = durationSeconds / distanceMeters;
    for (int i = 0; i < full; ++i)
        r.splits.append({i + 1, 1000, 1000 * perMetre});
    if (rest > 20)
        r.splits.append({full + 1, rest, rest * perMetre});
    return r;
}

// 25 s and 100 m with a three-sample route and one split: the golden documents in tests/data/export.
inline RunResult shortRun()
{
    RunResult r = plain(ActivityKind::outdoorRun, 25, 100);
    r.cadence = 171;
    r.steps = 71;
    r.activeEnergyKcal = 6;
    r.heartRates = {{at("2024-04-30T23:30:00Z"), 118}, {at("2024-04-30T23:30:10Z"), 131},
                    {at("2024-04-30T23:30:20Z"), 142}, {at("2024-04-30T23:30:25Z"), 147}};
    r.route = {{at("2024-04-30T23:30:00Z"), 31.2304, 121.4737, 12.34, 3.9},
               {at("2024-04-30T23:30:12.500Z"), 31.23085, 121.4737, 12.96, 4.05},
               {at("2024-04-30T23:30:25Z"), 31.2313, 121.4737, 13.0, 4.0}};
    r.splits = {{1, 100, 25}};
    return r;
}

}  // namespace fixtures
