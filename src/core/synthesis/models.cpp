// SPDX-License-Identifier: GPL-3.0-or-later
#include "models.h"

#include "checked_number.h"

#include <QCoreApplication>

#include <cmath>

namespace paceloom {

namespace {

QString latin1(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// Returns a pointer into the table itself, or null when no row matches. The callers pass tables of
// static storage, so the row outlives the call.
template <typename Table>
auto parseRaw(const Table &table, QStringView raw) -> const typename Table::value_type *
{
    for (const auto &row : table)
        if (raw == QLatin1StringView(row.rawValue.data(), qsizetype(row.rawValue.size())))
            return &row;
    return nullptr;
}

}  // namespace

QString rawValue(ActivityKind k) { return latin1(traits(k).rawValue); }
// The context has to match the one given to QT_TRANSLATE_NOOP in the table; otherwise the lookup
// finds nothing and the source text is shown.
QString title(ActivityKind k) { return QCoreApplication::translate("ActivityKind", traits(k).title); }
QString subtitle(ActivityKind k) { return QCoreApplication::translate("ActivityKind", traits(k).subtitle); }
QString symbol(ActivityKind k) { return latin1(traits(k).symbol); }
QString sportKey(ActivityKind k) { return latin1(traits(k).sportKey); }
std::optional<ActivityKind> parseActivityKind(QStringView raw)
{
    if (auto row = parseRaw(activityKindTable, raw))
        return row->kind;
    return std::nullopt;
}

QString rawValue(Units u) { return latin1(traits(u).rawValue); }
QString title(Units u) { return QCoreApplication::translate("Units", traits(u).title); }
QString distanceSuffix(Units u) { return latin1(traits(u).distanceSuffix); }
std::optional<Units> parseUnits(QStringView raw)
{
    if (auto row = parseRaw(unitsTable, raw))
        return row->units;
    return std::nullopt;
}

QString rawValue(RouteMode m) { return latin1(traits(m).rawValue); }
QString title(RouteMode m) { return QCoreApplication::translate("RouteMode", traits(m).title); }
std::optional<RouteMode> parseRouteMode(QStringView raw)
{
    if (auto row = parseRaw(routeModeTable, raw))
        return row->mode;
    return std::nullopt;
}

// Rounds down, not toward zero: 1.5 ms becomes 1, but -1.5 ms becomes -2.
qint64 wholeMilliseconds(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    // Held within 64 bits: a plain cast of 9.2e15 s in milliseconds is undefined.
    return CheckedNumber::saturatedTruncate<qint64>(std::floor(seconds * 1000.0 + 1e-6));
}

QDateTime addSeconds(const QDateTime &date, double seconds)
{
    if (!date.isValid())
        return date;
    // The sum serves only the overflow test. The result comes from addMSecs() on the original
    // date, which keeps its time zone.
    qint64 msecs = 0;
    // An instant past the 64-bit millisecond range has no date: invalid rather than wrapped.
    if (__builtin_add_overflow(date.toMSecsSinceEpoch(), wholeMilliseconds(seconds), &msecs))
        return {};
    return date.addMSecs(wholeMilliseconds(seconds));
}

QString uuidText(const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// Never below 6 s, so speedKmh() can divide by it without a test of its own: 5 km in 30 min gives
// 5 / 0.5 = 10.
double RunPlan::durationSeconds() const { return std::max(durationMinutes, 0.1) * 60.0; }
double RunPlan::distanceMeters() const { return std::max(distanceKm, 0.0) * 1000.0; }
double RunPlan::averagePaceSecondsPerKm() const { return distanceKm > 0 ? durationSeconds() / distanceKm : 0.0; }
double RunPlan::speedKmh() const { return distanceKm / (durationSeconds() / 3600.0); }
QDateTime RunPlan::endDate() const { return addSeconds(startDate, durationSeconds()); }

// Scaled to a full kilometre so that a partial split compares with the others: 300 m in 108 s
// gives 108 / 0.3 = 360.
double KilometreSplit::paceSecondsPerKm() const
{
    return distanceMeters > 0 ? durationSeconds / (distanceMeters / 1000.0) : 0.0;
}

QDateTime RunResult::endDate() const { return addSeconds(startDate, durationSeconds); }
double RunResult::distanceKm() const { return distanceMeters / 1000.0; }
// A result stores its duration as given, with no minimum applied, so zero is tested here and gives
// a speed of 0.
double RunResult::speedKmh() const
{
    return durationSeconds > 0 ? (distanceMeters / 1000.0) / (durationSeconds / 3600.0) : 0.0;
}
double RunResult::averagePaceSecondsPerKm() const
{
    return distanceMeters > 0 ? durationSeconds / (distanceMeters / 1000.0) : 0.0;
}

}  // namespace paceloom
