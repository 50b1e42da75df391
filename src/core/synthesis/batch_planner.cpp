// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_planner.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <limits>

namespace paceloom {

namespace {

// Truncation toward zero, saturating where a double leaves the int range.
int truncatedInt(double value)
{
    // NaN has to go first: std::clamp would hand it through, as its comparisons are all false, and
    // casting NaN to int is undefined.
    if (std::isnan(value))
        return 0;
    // Both ends of int are exact as doubles, so the clamped value fits the cast: -2.9 gives -2 and
    // 1e12 gives 2147483647.
    return static_cast<int>(std::clamp(std::trunc(value), double(std::numeric_limits<int>::min()),
                                       double(std::numeric_limits<int>::max())));
}

}  // namespace

QMap<ActivityKind, double> BatchPlanner::Defaults::weights()
{
    return {{ActivityKind::outdoorRun, 0.4},
            {ActivityKind::indoorRun, 0.25},
            {ActivityKind::outdoorWalk, 0.2},
            {ActivityKind::outdoorRide, 0.15}};
}

BatchPlanner::BatchPlanner()
    : BatchPlanner([] { return QRandomGenerator::system()->generateDouble(); },
                   [](quint32 bound) { return QRandomGenerator::system()->bounded(bound); })
{
}

BatchPlanner::BatchPlanner(UnitDraw unit, BoundedDraw bounded) : m_unit(std::move(unit)), m_bounded(std::move(bounded))
{
}

ActivityKind BatchPlanner::kindForDraw(const QList<std::pair<ActivityKind, double>> &shares, double draw)
{
    // With shares 0.4, 0.25, 0.2 and 0.15 a draw of 0.5 passes 0.4 and stops at 0.65, the second
    // kind. A share of 0 leaves the sum where it was, so the loop never stops at it.
    double sum = 0;
    for (const auto &[kind, share] : shares) {
        sum += share;
        if (draw < sum)
            return kind;
    }
    return shares.isEmpty() ? ActivityKind::outdoorRun : shares.last().first;
}

ActivityKind BatchPlanner::pickKind(const BatchPlan &plan) const
{
    return kindForDraw(plan.normalizedWeights(), m_unit());
}

std::pair<int, int> BatchPlanner::hourRange(int windowStartHour, int windowEndHour)
{
    // A window of 21 to 7 gives lo = min(21, 6) = 6 and hi = max(7, 7) = 7, so only hour 6 is
    // left. hi ends up above lo, which randomStart() needs for a draw bound of at least 1.
    const int lo = std::min(windowStartHour, windowEndHour - 1);
    const int hi = std::max(windowEndHour, lo + 1);
    return {lo, hi};
}

QDateTime BatchPlanner::randomStart(const BatchPlan &plan, const QDateTime &day, int sequence,
                                    const QTimeZone &calendar) const
{
    const QDateTime base = day.toTimeZone(calendar).date().startOfDay(calendar);
    const auto [lo, hi] = hourRange(plan.windowStartHour, plan.windowEndHour);
    // The hour is drawn before the minute; a source handed in by a test sees the bounds hi - lo
    // and then 60, in that order.
    const qint64 hour = lo + qint64(m_bounded(quint32(hi - lo)));
    const qint64 minute = m_bounded(60);
    // Elapsed minutes from midnight, as the calendar adds minutes: on a day that loses an hour
    // the clock then reads one hour later.
    QDateTime t = base.addSecs((hour * 60 + minute) * 60);
    if (!t.isValid())
        t = base;
    return t.addSecs(qint64(sequence) * 7 * 60);
}

qint64 BatchPlanner::attemptSeed(qint64 baseSeed, qint64 attempt)
{
    // Wrapping 64-bit arithmetic, as the seed sequence is defined.
    return qint64(quint64(baseSeed) + 13u * quint64(attempt));
}

RunPlan BatchPlanner::slotPlan(const BatchPlan &plan, ActivityKind kind, const QDateTime &start, qint64 attempt)
{
    RunPlan slot = plan.templatePlan;
    slot.kind = kind;
    slot.startDate = start;
    // Only the mode changes; any points or pasted text of the template stay in the slot.
    if (kind == ActivityKind::indoorRun)
        slot.routeMode = RouteMode::none;
    slot.seed = attemptSeed(plan.templatePlan.seed, attempt);
    return slot;
}

RunPlan BatchPlanner::templatePlan(const QDateTime &now, double durationMinutes, double distanceKm, const HrProfile &hr,
                                   double cadence, double weightKg, RouteMode routeMode, qint64 seed)
{
    // The values are matched by position, so their order has to follow RunPlan's own; several
    // neighbours are plain numbers that would swap without an error.
    return RunPlan{ActivityKind::outdoorRun, now,         durationMinutes, distanceKm, hr,        truncatedInt(cadence),
                   weightKg,                 routeMode,   standardTrack,   QString(),  {},        seed};
}

}  // namespace paceloom
