// SPDX-License-Identifier: GPL-3.0-or-later
// The range of every number a plan or a result can carry: wide enough for everything the app's
// controls set, narrow enough for every file format and the health store to hold the outcome.
// Decoding a plan or a result refuses a value outside its range with an error naming the key
// (Coding::checkRanges).
#pragma once

#include "models.h"

#include <QString>

#include <array>
#include <string_view>

namespace paceloom {

enum class RangedValue {
    // plan
    startDate,
    durationMinutes,
    distanceKm,
    restBpm,
    maxBpm,
    paceMaxSec,
    cadence,
    weightKg,
    laneLengthMeters,
    centerLatitude,
    centerLongitude,
    headingDegrees,
    seed,
    routePoints,
    // result
    durationSeconds,
    distanceMeters,
    heartRate,
    activeEnergyKcal,
    steps,
    latitude,
    longitude,
    altitude,
    speed,
    splitIndex,
    splitDistanceMeters,
    splitDurationSeconds,
    heartRates,
    route,
    splits,
};

enum class RangeKind {
    number,  // a value of the field itself
    date,    // milliseconds since 1970 (UTC)
    count,   // the number of elements of a list
};

struct RangedValueTraits {
    RangedValue value;
    std::string_view key;  // the JSON key, as the error names it
    RangeKind kind;
    double minimum;
    double maximum;
};

// Every instant a record may hold: four-digit years in every time zone and after adding the
// longest workout, so file names and JSON never show a wrapped or empty date.
inline constexpr double earliestDateMs = -2208988800000.0;  // 1900-01-01T00:00:00Z
inline constexpr double latestDateMs = 253402128000000.0;   // 9999-12-30T00:00:00Z

// Longest route a plan, a stored route or an imported file may carry.
inline constexpr qsizetype maxRoutePoints = 100000;

// In declaration order; the enumeration's value indexes this table.
inline constexpr std::array<RangedValueTraits, 29> rangedValueTable{{
    {RangedValue::startDate, "startDate", RangeKind::date, earliestDateMs, latestDateMs},
    // Duration and distance reach past the generator's limits so that its own messages answer there.
    {RangedValue::durationMinutes, "durationMinutes", RangeKind::number, 0, 1440},
    {RangedValue::distanceKm, "distanceKm", RangeKind::number, 0, 1000},
    // Heart-rate fields are clamped before use; FIT keeps a heart rate in one byte.
    {RangedValue::restBpm, "restBpm", RangeKind::number, 0, 254},
    {RangedValue::maxBpm, "maxBpm", RangeKind::number, 0, 254},
    {RangedValue::paceMaxSec, "paceMaxSec", RangeKind::number, 0, 3600},
    // One byte in FIT and TCX.
    {RangedValue::cadence, "cadence", RangeKind::number, 0, 254},
    // 50 km at the highest energy per km stays within FIT's and TCX's 16-bit calories.
    {RangedValue::weightKg, "weightKg", RangeKind::number, 0, 500},
    // The shape is calibrated over one whole lap; this bounds its cost.
    {RangedValue::laneLengthMeters, "laneLengthMeters", RangeKind::number, 50, 1000},
    {RangedValue::centerLatitude, "centerLatitude", RangeKind::number, -90, 90},
    {RangedValue::centerLongitude, "centerLongitude", RangeKind::number, -180, 180},
    {RangedValue::headingDegrees, "headingDegrees", RangeKind::number, -360, 360},
    // Only the low 32 bits shape the track; any 64-bit seed is fine.
    {RangedValue::seed, "seed", RangeKind::number, -9223372036854775808.0, 9223372036854775807.0},
    {RangedValue::routePoints, "routePoints", RangeKind::count, 0, double(maxRoutePoints)},

    {RangedValue::durationSeconds, "durationSeconds", RangeKind::number, 0, 14400},
    {RangedValue::distanceMeters, "distanceMeters", RangeKind::number, 0, 50000},
    {RangedValue::heartRate, "bpm", RangeKind::number, 0, 254},
    {RangedValue::activeEnergyKcal, "activeEnergyKcal", RangeKind::number, 0, 65534},
    {RangedValue::steps, "steps", RangeKind::number, 0, 65534},
    {RangedValue::latitude, "latitude", RangeKind::number, -90, 90},
    {RangedValue::longitude, "longitude", RangeKind::number, -180, 180},
    // FIT stores altitude as (metres + 500) × 5 in 16 bits.
    {RangedValue::altitude, "altitude", RangeKind::number, -500, 9000},
    // Whatever the longest route gives over the shortest workout (the FIT writer leaves out a
    // speed past its 16 bits rather than wrap it); -1 is an unknown speed, as a location has it.
    {RangedValue::speed, "speed", RangeKind::number, -1, 1e12},
    {RangedValue::splitIndex, "index", RangeKind::number, 1, 50},
    {RangedValue::splitDistanceMeters, "distanceMeters", RangeKind::number, 0, 1000},
    {RangedValue::splitDurationSeconds, "durationSeconds", RangeKind::number, 0, 14400},
    // One sample a second over the longest workout.
    {RangedValue::heartRates, "heartRates", RangeKind::count, 0, 14401},
    {RangedValue::route, "route", RangeKind::count, 0, double(maxRoutePoints)},
    {RangedValue::splits, "splits", RangeKind::count, 0, 50},
}};

constexpr const RangedValueTraits &traits(RangedValue v) { return rangedValueTable[static_cast<std::size_t>(v)]; }

namespace ValueRanges {

constexpr double minimum(RangedValue v) { return traits(v).minimum; }
constexpr double maximum(RangedValue v) { return traits(v).maximum; }
// False for NaN.
constexpr bool contains(RangedValue v, double value) { return value >= minimum(v) && value <= maximum(v); }

// The problem text of a value outside its range, e.g. "1e+300 is out of range (0 … 500)".
QString outOfRange(RangedValue v, double value);

}  // namespace ValueRanges

}  // namespace paceloom
