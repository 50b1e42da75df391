// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-built results for the health tests and benchmarks: the shape the generator produces
// (heart rate every 10 s plus one at the end, a timed route), with values easy to check.
#pragma once

#include "synthesis/models.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <numbers>

namespace paceloom::fixtures {

inline QDateTime fixtureStart() { return QDateTime(QDate(2024, 5, 1), QTime(7, 30), QTimeZone::utc()); }

// `routePoints` route samples spread evenly over the duration, lapping a 400 m circle.
inline RunResult result(ActivityKind kind, double durationSeconds, double distanceMeters, qsizetype routePoints,
                        QDateTime start = fixtureStart())
{
    RunResult r;
    r.kind = kind;
    r.startDate = start;
    r.durationSeconds = durationSeconds;
    r.distanceMeters = distanceMeters;
    r.averageHeartRate = 150;
    r.maxHeartRate = 172;
    r.cadence = countsSteps(kind) ? 172 : 0;
    r.weightKg = 65;
    r.activeEnergyKcal = std::round(65 * distanceMeters / 1000 * caloriesPerKm(kind));
    r.steps = countsSteps(kind) ? qint64(std::llround(durationSeconds / 60 * 172)) : 0;
    for (double t = 0; t < durationSeconds - 1e-9; t += 10)
        r.heartRates.append({addSeconds(start, t), 120 + int(t / 10) % 50});
    r.heartRates.append({addSeconds(start, durationSeconds), 171});
    const double radius = 400 / (2 * std::numbers::pi);
    for (qsizetype i = 0; i < routePoints; ++i) {
        const double f = routePoints > 1 ? double(i) / double(routePoints - 1) : 0;
        const double angle = f * distanceMeters / radius;
        r.route.append({addSeconds(start, f * durationSeconds), 31.2304 + radius * std::sin(angle) / 111'320.0,
                        121.4737 + radius * std::cos(angle) / 95'000.0, 4.0 + i % 7,
                        i == 0 ? -1.0 : distanceMeters / durationSeconds});
    }
    const int fullKm = int(distanceMeters / 1000);
    for (int i = 1; i <= fullKm; ++i)
        r.splits.append({i, 1000, durationSeconds / (distanceMeters / 1000)});
    return r;
}

// A 5 km outdoor run of 30 minutes: 181 heart rates, a 61-point route.
inline RunResult outdoorRun() { return result(ActivityKind::outdoorRun, 1800, 5000, 61); }

// The largest result a plan allows: 50 km in 4 hours, 1441 heart rates, 10001 route points.
inline RunResult longestTrackRun() { return result(ActivityKind::outdoorRun, 14400, 50000, 10001); }

}  // namespace paceloom::fixtures
