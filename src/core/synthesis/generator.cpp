// SPDX-License-Identifier: GPL-3.0-or-later
#include "generator.h"

#include "checked_number.h"
#include "format.h"
#include "route_input.h"
#include "value_ranges.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace paceloom {

using namespace Qt::StringLiterals;

// ---- GenerationError ------------------------------------------------------------------------

GenerationError::GenerationError(Case c, QString label, double limit, double actual)
    : m_case(c), m_label(std::move(label)), m_limit(limit), m_actual(actual)
{
    // Built here, once the other fields are set, so that what() can be noexcept and return a
    // pointer that lives as long as this object's bytes.
    m_what = errorDescription().toUtf8();
}

GenerationError GenerationError::distanceNotPositive() { return GenerationError(Case::distanceNotPositive); }
GenerationError GenerationError::distanceTooLong() { return GenerationError(Case::distanceTooLong); }
GenerationError GenerationError::durationTooLong() { return GenerationError(Case::durationTooLong); }
GenerationError GenerationError::paceTooFast(QString label, double cap, double actual)
{
    return GenerationError(Case::paceTooFast, std::move(label), cap, actual);
}
GenerationError GenerationError::paceTooSlow(QString label, double floor)
{
    return GenerationError(Case::paceTooSlow, std::move(label), floor);
}
GenerationError GenerationError::routeTooLong(qsizetype limit)
{
    // The limit shares the double field with the pace limits; errorDescription() casts it back to
    // an integer so that it prints as a whole number.
    return GenerationError(Case::routeTooLong, {}, double(limit));
}
GenerationError GenerationError::pastedRouteTooShort()
{
    return GenerationError(Case::pastedRouteTooShort);
}
GenerationError GenerationError::noLibraryRoute()
{
    return GenerationError(Case::noLibraryRoute);
}

QString GenerationError::errorDescription() const
{
    // Without a default label the compiler can warn when a new case has no text. The empty return
    // after the switch serves only values outside the enumeration.
    switch (m_case) {
    case Case::distanceNotPositive:
        return QCoreApplication::translate("GenerationError", "距离必须大于 0");
    case Case::distanceTooLong:
        return QCoreApplication::translate("GenerationError", "距离超过 50 公里");
    case Case::durationTooLong:
        return QCoreApplication::translate("GenerationError", "时长超过 4 小时");
    case Case::paceTooFast:
        // %1 the activity kind's title, %2 the fastest pace allowed, %3 the plan's pace.
        return QCoreApplication::translate("GenerationError", "%1最快只能 %2 一公里，现在是 %3")
            .arg(m_label, Format::clock(m_limit), Format::clock(m_actual));
    case Case::paceTooSlow:
        return QCoreApplication::translate("GenerationError", "%1最慢只能 %2 一公里").arg(m_label, Format::clock(m_limit));
    case Case::routeTooLong:
        return QCoreApplication::translate("GenerationError", "轨迹点太多（超过 %1 个）").arg(qint64(m_limit));
    case Case::pastedRouteTooShort:
        return QCoreApplication::translate("GenerationError", "粘贴的坐标不足两个点，或者格式不是 lat,lng。");
    case Case::noLibraryRoute:
        return QCoreApplication::translate("GenerationError", "路线库还没选一条路线。");
    }
    return {};
}

const char *GenerationError::what() const noexcept { return m_what.constData(); }

bool GenerationError::operator==(const GenerationError &other) const
{
    // m_what follows from the other fields.
    return m_case == other.m_case && m_label == other.m_label && m_limit == other.m_limit
        && m_actual == other.m_actual;
}

// ---- Generator ------------------------------------------------------------------------------

namespace {

// Whole number nearest to v, halves away from zero.
qint64 roundWhole(double v) { return CheckedNumber::saturatedRound<qint64>(v); }

// The points a plan's route would follow, without building a track (whose size is fixed).
qsizetype routePointCount(const RunPlan &plan)
{
    // A kind that supports no route counts as zero points, so points left over in such a plan
    // cannot trip the size limit.
    if (!supportsRoute(plan.kind))
        return 0;
    switch (plan.routeMode) {
    case RouteMode::paste:
        // Points already in the plan win over the pasted text, which is parsed only when there are
        // none. validate() counts pasted points by the same rule.
        return plan.routePoints.isEmpty() ? Generator::parseCoordinates(plan.pastedCoordinates).size()
                                          : plan.routePoints.size();
    case RouteMode::library:
        return plan.routePoints.size();
    case RouteMode::track:
    case RouteMode::none:
        break;
    }
    return 0;
}

}  // namespace

// Throws the first failure found, in the order distance, duration, pace, route size. Distance must
// come first because the pace divides by it.
void Generator::validateFigures(const RunPlan &plan)
{
    const double d = plan.distanceKm;
    // Written as a negation so that a NaN distance is refused too; an infinite one falls to the
    // upper limit below.
    if (!(d > 0) || !(d * 1000.0 > 0))
        throw GenerationError::distanceNotPositive();
    if (d * 1000.0 > maxDistanceMeters)
        throw GenerationError::distanceTooLong();

    // Durations of 0.1 minutes or less, negative ones included, count as 6 seconds, the same floor
    // that paceSecondsPerKm() applies.
    double seconds = 6;
    // A NaN duration enters this branch and then fails the negated limit test, so it is reported
    // as too long.
    if (!(plan.durationMinutes <= 0.1)) {
        seconds = plan.durationMinutes * 60.0;
        if (!(seconds <= maxTimeSeconds))
            throw GenerationError::durationTooLong();
    }

    // Seconds per kilometre, so a smaller number is faster: 30 minutes over 5 km is 1800 / 5 =
    // 360. The cap is therefore the lower bound and the floor the upper one.
    const double pace = seconds / d;
    const int cap = paceCapSeconds(plan.kind);
    const int floor = paceFloorSeconds(plan.kind);
    if (pace < cap)
        throw GenerationError::paceTooFast(title(plan.kind), cap, pace);
    if (pace > floor)
        throw GenerationError::paceTooSlow(title(plan.kind), floor);
    // Comes last because counting may parse the whole pasted text, which is wasted work for a plan
    // whose figures already fail.
    if (routePointCount(plan) > maxRoutePoints)
        throw GenerationError::routeTooLong(maxRoutePoints);
}

// Adds the check that a chosen route is present. generate() runs only validateFigures(), so a
// caller that wants the missing-route errors has to call this first.
void Generator::validate(const RunPlan &plan)
{
    validateFigures(plan);
    // Whatever the kind: the mode says where the route comes from, and it must be there.
    const qsizetype pasted =
        plan.routePoints.isEmpty() ? parseCoordinates(plan.pastedCoordinates).size() : plan.routePoints.size();
    if (plan.routeMode == RouteMode::paste && pasted < 2)
        throw GenerationError::pastedRouteTooShort();
    if (plan.routeMode == RouteMode::library && plan.routePoints.isEmpty())
        throw GenerationError::noLibraryRoute();
}

RunResult Generator::generate(const RunPlan &plan)
{
    validateFigures(plan);

    const double D = plan.durationSeconds();
    const double M = plan.distanceMeters();
    // Turns seconds per kilometre into metres per second: 1800 s over 5 km is 360 s/km, and 1000 /
    // 360 is about 2.78 m/s. The conditions keep both divisions away from zero.
    const double speed = plan.distanceKm > 0 && D / plan.distanceKm > 0 ? 1000.0 / (D / plan.distanceKm) : 0.0;
    const HrProfile profile = plan.hrProfile.sanitized();
    const double effort = effortSpeed(plan.kind, speed);

    RunResult result;
    result.kind = plan.kind;
    result.startDate = plan.startDate;
    result.durationSeconds = D;
    result.distanceMeters = M;
    result.weightKg = plan.weightKg;

    result.route = resolvedRoute(plan, M, plan.startDate, D);

    // The 10 s grid, then the end itself; the last two may be closer than 10 s.
    const qsizetype gridCount = CheckedNumber::saturatedRound<qsizetype>(std::ceil((D - 0.001) / heartRateInterval));
    // For D = 25 the grid holds 0, 10 and 20, so gridCount is 3 and the end sample makes four; the
    // reserve leaves one spare.
    result.heartRates.reserve(gridCount + 2);
    qint64 sum = 0;
    int highest = 0;
    // A plain UTC instant: a date carrying a zone object costs an allocation per sample.
    const QDateTime origin = plan.startDate.toUTC();
    // Appends one sample and keeps the running sum and maximum, so the average and peak below need
    // no second pass over the list.
    const auto sample = [&](double t) {
        const int bpm = profile.hrAt(effort, t, D);
        result.heartRates.append(HeartRateSample{addSeconds(origin, t), bpm});
        sum += bpm;
        // The first sample sets the maximum outright, so the initial 0 never takes part in the
        // comparison.
        highest = result.heartRates.size() == 1 ? bpm : std::max(highest, bpm);
    };
    for (qint64 i = 0;; ++i) {
        // Computed from the index rather than by repeated addition, so rounding errors do not
        // build up over a long workout.
        const double t = double(i) * heartRateInterval;
        // The small margin keeps the end from being sampled twice: for D = 30 the grid stops at
        // 20, and 30 comes only from the call after the loop.
        if (!(t < D - 0.001))
            break;
        sample(t);
    }
    // Runs whatever D is, so the list has at least one entry and the average below never divides
    // by zero.
    sample(D);

    result.splits = kilometreSplits(D, M);
    result.activeEnergyKcal = activeEnergyKcal(plan.kind, plan.weightKg, M);
    const bool steps = countsSteps(plan.kind);
    // Minutes times cadence: 30 minutes at 170 give 5100 steps. Kinds that count no steps get zero
    // for both steps and cadence.
    result.steps = steps ? roundWhole(D / 60.0 * plan.cadence) : 0;
    result.averageHeartRate = int(roundWhole(double(sum) / double(result.heartRates.size())));
    result.maxHeartRate = std::max(highest, result.averageHeartRate);
    result.cadence = steps ? plan.cadence : 0;
    return result;
}

double Generator::paceSecondsPerKm(const RunPlan &plan)
{
    // Uses the same 0.1 minute floor as validateFigures(), and returns 0 instead of dividing when
    // the distance is not positive.
    return plan.distanceKm > 0 ? std::max(plan.durationMinutes, 0.1) * 60.0 / plan.distanceKm : 0.0;
}

QList<KilometreSplit> Generator::kilometreSplits(double durationSeconds, double distanceMeters)
{
    // Infinite values would ask for endless splits.
    if (!(durationSeconds > 0) || !(distanceMeters > 0) || !std::isfinite(durationSeconds)
        || !std::isfinite(distanceMeters))
        return {};
    const double k = distanceMeters / 1000.0;
    const double whole = std::floor(k);
    const double rest = k - whole;
    const qsizetype fullCount = CheckedNumber::saturatedTruncate<qsizetype>(whole);
    // A remainder of 20 m or less gets no split of its own: 5.5 km gives six splits, 5.01 km gives
    // five, and 0.015 km gives none. The full duration is still shared among the splits that
    // remain.
    const qsizetype count = fullCount + (rest > 0.02 ? 1 : 0);
    if (count == 0)
        return {};

    // The wobble is fresh on every call, never from the seeded shape generator.
    QRandomGenerator *random = QRandomGenerator::system();
    constexpr double twoPi = 2.0 * std::numbers::pi;
    const double phi1 = random->generateDouble() * twoPi;
    const double phi2 = random->generateDouble() * twoPi;

    QList<KilometreSplit> splits;
    splits.reserve(count);
    double total = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const double length = i < fullCount ? 1.0 : rest;
        // The two waves shift the weight by at most 5.5 percent, so a full kilometre weighs
        // between 0.945 and 1.055 and no weight can reach zero or below. Scaling by length gives a
        // half-kilometre remainder about half the time.
        const double w = length * (1.0 + 0.034 * std::sin(phi1 + 1.7 * double(i)) + 0.021 * std::cos(1.3 * phi2 + 0.9 * double(i)));
        total += w;
        // Holds the weight until the sum is known.
        splits.append(KilometreSplit{int(i + 1), length * 1000.0, w});
    }
    if (!(total > 0))
        return {};
    // Scales the weights so that the split times add up to the whole duration, apart from
    // floating-point rounding: weights 1.02 and 0.98 over 600 s become 306 s and 294 s.
    for (KilometreSplit &s : splits)
        s.durationSeconds = s.durationSeconds * durationSeconds / total;
    return splits;
}

double Generator::activeEnergyKcal(ActivityKind kind, double weightKg, double distanceMeters)
{
    // A negative or NaN weight fails the comparison and counts as zero, which makes the energy
    // zero for any finite distance.
    const double weight = weightKg > 0 ? weightKg : 0.0;
    return std::round(weight * (distanceMeters / 1000.0) * caloriesPerKm(kind));
}

}  // namespace paceloom
