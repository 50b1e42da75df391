// SPDX-License-Identifier: GPL-3.0-or-later
// The draws of a batch: each slot's activity kind by weight, its start inside the hour window and
// the plan it runs, with the seed of its attempt. Shared by the Batch tab and the command line so
// both plan alike.
#pragma once

#include "synthesis/batch_plan.h"

#include <QDateTime>
#include <QMap>
#include <QTimeZone>

#include <functional>
#include <utility>

namespace paceloom {

class BatchPlanner {
public:
    // What a new batch starts with before the user changes anything.
    struct Defaults {
        static constexpr int runsPerDay = 2;
        static constexpr int windowStartHour = 7;
        static constexpr int windowEndHour = 21;  // exclusive
        static constexpr qint64 seed = standardSeed;
        static QMap<ActivityKind, double> weights();
    };

    // A uniform draw from [0, 1) and one from [0, bound); the system's random source unless a
    // test hands in its own.
    using UnitDraw = std::function<double()>;
    using BoundedDraw = std::function<quint32(quint32 bound)>;

    BatchPlanner();
    BatchPlanner(UnitDraw unit, BoundedDraw bounded);  // for unit testing

    // The first kind whose running share exceeds the draw; the last kind when rounding leaves
    // the shares' sum below it.
    ActivityKind pickKind(const BatchPlan &plan) const;
    static ActivityKind kindForDraw(const QList<std::pair<ActivityKind, double>> &shares, double draw);

    // A random minute inside the hour window of the day's calendar date, shifted by 7 minutes for
    // every earlier slot of that day; the shift may pass the window's end and midnight.
    QDateTime randomStart(const BatchPlan &plan, const QDateTime &day, int sequence, const QTimeZone &calendar) const;
    // The window's hours [first, last) as drawn: a reversed or empty window collapses to the hour
    // before its end.
    static std::pair<int, int> hourRange(int windowStartHour, int windowEndHour);

    // The plan of one slot: the template with the drawn kind and start, no route for a treadmill
    // run, and the seed of the attempt-th workout of the run (counted from 0, failures included).
    static RunPlan slotPlan(const BatchPlan &plan, ActivityKind kind, const QDateTime &start, qint64 attempt);
    static qint64 attemptSeed(qint64 baseSeed, qint64 attempt);

    // The batch template of edited values (sliders hold floats): cadence truncated toward zero,
    // on the standard track, without pasted or saved points.
    static RunPlan templatePlan(const QDateTime &now, double durationMinutes, double distanceKm, const HrProfile &hr,
                                double cadence, double weightKg, RouteMode routeMode, qint64 seed);

private:
    UnitDraw m_unit;
    BoundedDraw m_bounded;
};

}  // namespace paceloom
