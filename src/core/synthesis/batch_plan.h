// SPDX-License-Identifier: GPL-3.0-or-later
// A batch: a range of days, runs per day in an hour window, the kinds' weights and the plan each
// run starts from. Expanded into runs by BatchPlanner.
#pragma once

#include "models.h"

#include <QMap>

#include <utility>

namespace paceloom {

struct BatchPlan {
    QDateTime startDay;
    QDateTime endDay;
    int runsPerDay = 0;
    int windowStartHour = 0;
    int windowEndHour = 0;
    QMap<ActivityKind, double> weights;  // iterates in declaration order of the kinds
    RunPlan templatePlan;                // JSON key "template"

    // Longest range a batch covers.
    static constexpr int maxDays = 366;

    // Start of every calendar day from startDay's to endDay's, in the given zone, at most 366.
    QList<QDateTime> days(const QTimeZone &calendar) const;
    // days() in the system time zone times max(runsPerDay, 0).
    qint64 totalRuns() const;
    // One share per kind in declaration order; the shares add up to 1.
    QList<std::pair<ActivityKind, double>> normalizedWeights() const;

    bool operator==(const BatchPlan &) const = default;
};

inline size_t qHash(const BatchPlan &p, size_t seed = 0)
{
    // QMap has no qHash of its own; its entries iterate in key order, as equality compares them.
    size_t weights = qHashMulti(seed, p.weights.size());
    for (auto it = p.weights.cbegin(); it != p.weights.cend(); ++it)
        weights = qHashMulti(weights, it.key(), it.value());
    return qHashMulti(seed, p.startDay, p.endDay, p.runsPerDay, p.windowStartHour, p.windowEndHour, weights,
                      p.templatePlan);
}

}  // namespace paceloom
