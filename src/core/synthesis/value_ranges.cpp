#include "value_ranges.h"

#include "coding.h"
#include "generator.h"

#include <charconv>
#include <cmath>

namespace paceloom::ValueRanges {

using namespace Qt::StringLiterals;

namespace {

// Whole numbers in full, others in the shortest round-trip form, as they were written.
QString numberText(double value)
{
    if (std::trunc(value) == value && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    char buffer[32];
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, res.ptr - buffer);
}

QString dateText(double msecs)
{
    return Coding::encodeDate(QDateTime::fromMSecsSinceEpoch(qint64(msecs), Qt::UTC), Coding::DateStyle::wholeSeconds);
}

QString key(RangedValue v) { return QString::fromLatin1(traits(v).key.data(), qsizetype(traits(v).key.size())); }

}  // namespace

QString outOfRange(RangedValue v, double value)
{
    const RangedValueTraits &t = traits(v);
    switch (t.kind) {
    case RangeKind::number:
        return numberText(value) + u" is out of range ("_s + numberText(t.minimum) + u" … "_s + numberText(t.maximum)
            + u')';
    case RangeKind::date:
        return u"out of range ("_s + dateText(t.minimum) + u" … "_s + dateText(t.maximum) + u')';
    case RangeKind::count:
        return numberText(value) + u" elements, at most "_s + numberText(t.maximum);
    }
    return {};
}

void check(RangedValue v, double value, const QString &path)
{
    if (!contains(v, value))
        throw Coding::DecodeError(path, outOfRange(v, value));
}

void checkDate(const QDateTime &date, const QString &path)
{
    const double ms = date.isValid() ? double(date.toMSecsSinceEpoch()) : std::numeric_limits<double>::quiet_NaN();
    if (!contains(RangedValue::startDate, ms))
        throw Coding::DecodeError(path, outOfRange(RangedValue::startDate, ms));
}

void checkCount(RangedValue v, qsizetype count, const QString &path)
{
    check(v, double(count), path);
}

namespace {

// Checks `value` under `record.key`, the key taken from the table.
void field(RangedValue v, double value, const QString &record)
{
    check(v, value, record + u'.' + key(v));
}

}  // namespace

void check(const RunPlan &plan, const QString &path)
{
    checkDate(plan.startDate, path + u".startDate"_s);
    field(RangedValue::durationMinutes, plan.durationMinutes, path);
    field(RangedValue::distanceKm, plan.distanceKm, path);
    const QString profile = path + u".hrProfile"_s;
    field(RangedValue::restBpm, plan.hrProfile.restBpm, profile);
    field(RangedValue::maxBpm, plan.hrProfile.maxBpm, profile);
    field(RangedValue::paceMaxSec, plan.hrProfile.paceMaxSec, profile);
    field(RangedValue::cadence, plan.cadence, path);
    field(RangedValue::weightKg, plan.weightKg, path);
    const QString track = path + u".track"_s;
    field(RangedValue::laneLengthMeters, plan.track.laneLengthMeters, track);
    field(RangedValue::centerLatitude, plan.track.centerLatitude, track);
    field(RangedValue::centerLongitude, plan.track.centerLongitude, track);
    field(RangedValue::headingDegrees, plan.track.headingDegrees, track);
    field(RangedValue::seed, double(plan.seed), path);
    field(RangedValue::routePoints, double(plan.routePoints.size()), path);
    // Pasted text is read only when there are no points; parsing stops one past the limit.
    if (plan.routeMode == RouteMode::paste && plan.routePoints.isEmpty()) {
        const qsizetype pasted = Generator::parseCoordinates(plan.pastedCoordinates).size();
        if (pasted > maxRoutePoints)
            throw Coding::DecodeError(path + u".pastedCoordinates"_s,
                                      u"more than "_s + numberText(double(maxRoutePoints)) + u" points"_s);
    }
}

void check(const RunResult &result, const QString &path)
{
    checkDate(result.startDate, path + u".startDate"_s);
    field(RangedValue::durationSeconds, result.durationSeconds, path);
    field(RangedValue::distanceMeters, result.distanceMeters, path);
    check(RangedValue::heartRate, result.averageHeartRate, path + u".averageHeartRate"_s);
    check(RangedValue::heartRate, result.maxHeartRate, path + u".maxHeartRate"_s);
    field(RangedValue::cadence, result.cadence, path);
    field(RangedValue::weightKg, result.weightKg, path);
    field(RangedValue::activeEnergyKcal, result.activeEnergyKcal, path);
    field(RangedValue::steps, double(result.steps), path);

    field(RangedValue::heartRates, double(result.heartRates.size()), path);
    for (qsizetype i = 0; i < result.heartRates.size(); ++i) {
        const QString at = path + u".heartRates["_s + QString::number(i) + u']';
        checkDate(result.heartRates[i].date, at + u".date"_s);
        field(RangedValue::heartRate, result.heartRates[i].bpm, at);
    }
    field(RangedValue::route, double(result.route.size()), path);
    for (qsizetype i = 0; i < result.route.size(); ++i) {
        const RouteSample &s = result.route[i];
        const QString at = path + u".route["_s + QString::number(i) + u']';
        checkDate(s.date, at + u".date"_s);
        field(RangedValue::latitude, s.latitude, at);
        field(RangedValue::longitude, s.longitude, at);
        field(RangedValue::altitude, s.altitude, at);
        field(RangedValue::speed, s.speed, at);
    }
    field(RangedValue::splits, double(result.splits.size()), path);
    for (qsizetype i = 0; i < result.splits.size(); ++i) {
        const KilometreSplit &s = result.splits[i];
        const QString at = path + u".splits["_s + QString::number(i) + u']';
        field(RangedValue::splitIndex, s.index, at);
        field(RangedValue::splitDistanceMeters, s.distanceMeters, at);
        field(RangedValue::splitDurationSeconds, s.durationSeconds, at);
    }
}

}  // namespace paceloom::ValueRanges
