// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_plan.h"

#include <algorithm>
#include <cmath>

namespace paceloom {

QList<QDateTime> BatchPlan::days(const QTimeZone &calendar) const
{
    const QDate firstDate = startDay.toTimeZone(calendar).date();
    const QDate lastDate = endDay.toTimeZone(calendar).date();
    // startOfDay gives the first valid moment when midnight falls into a gap.
    const QDateTime first = firstDate.startOfDay(calendar);
    if (!first.isValid())
        return {};
    const QDateTime last = lastDate.startOfDay(calendar);
    // A reversed range still gives its first day.
    if (!last.isValid() || last < first)
        return {first};

    QList<QDateTime> result;
    // Both ends count: 3 to 5 March is 2 + 1 = 3 days.
    result.reserve(std::min<qint64>(firstDate.daysTo(lastDate) + 1, maxDays));
    QDate date = firstDate;
    QDateTime day = first;
    for (;;) {
        result.append(day);
        if (result.size() >= maxDays)
            break;
        // Calendar days, not 24 h, so every element stays a local midnight.
        date = date.addDays(1);
        const QDateTime next = date.startOfDay(calendar);
        if (!next.isValid() || next > last)
            break;
        day = next;
    }
    return result;
}

qint64 BatchPlan::totalRuns() const
{
    return qint64(days(QTimeZone::systemTimeZone()).size()) * std::max(runsPerDay, 0);
}

QList<std::pair<ActivityKind, double>> BatchPlan::normalizedWeights() const
{
    std::array<double, allActivityKinds.size()> values{};
    double largest = 0;
    for (std::size_t i = 0; i < allActivityKinds.size(); ++i) {
        const double w = weights.value(allActivityKinds[i], 0.0);
        values[i] = w > 0 && std::isfinite(w) ? w : 0.0;
        largest = std::max(largest, values[i]);
    }
    // Over the largest first: weights near the largest double would add up to infinity, and
    // every share would be NaN.
    double sum = 0;
    for (double &v : values) {
        v = largest > 0 ? v / largest : 0.0;
        sum += v;
    }
    QList<std::pair<ActivityKind, double>> shares;
    shares.reserve(qsizetype(allActivityKinds.size()));
    for (std::size_t i = 0; i < allActivityKinds.size(); ++i)
        shares.append({allActivityKinds[i], sum > 0 ? values[i] / sum : 0.25});
    return shares;
}

}  // namespace paceloom
