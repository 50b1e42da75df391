// SPDX-License-Identifier: GPL-3.0-or-later
// The value records of one synthetic workout: the plan the user asked for, the result the
// generator produced, and their member records and enumerations.
#pragma once

#include "hr_profile.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QTimeZone>
#include <QUuid>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace paceloom {

// The enumerations below are known to QMetaType and QML by their names.
Q_NAMESPACE

// ---- ActivityKind -------------------------------------------------------------------------

enum class ActivityKind { outdoorRun, indoorRun, outdoorWalk, outdoorRide };
Q_ENUM_NS(ActivityKind)

struct ActivityKindTraits {
    ActivityKind kind;
    std::string_view rawValue;
    const char *title;      // UTF-8, the translation source (context "ActivityKind")
    const char *subtitle;   // UTF-8, the same
    std::string_view symbol;
    std::string_view sportKey;
    bool isIndoor;
    bool countsSteps;
    int paceCapSeconds;
    int paceFloorSeconds;
    double caloriesPerKm;
};

// In declaration order; the enumeration's value indexes this table.
inline constexpr std::array<ActivityKindTraits, 4> activityKindTable{{
    {ActivityKind::outdoorRun, "outdoor_run", QT_TRANSLATE_NOOP("ActivityKind", "户外跑步"), QT_TRANSLATE_NOOP("ActivityKind", "室外 · 可带路线"), "figure.run", "run", false, true, 240, 1800, 1.036},
    {ActivityKind::indoorRun, "indoor_run", QT_TRANSLATE_NOOP("ActivityKind", "室内跑步"), QT_TRANSLATE_NOOP("ActivityKind", "跑步机 · 无路线"), "figure.run.treadmill", "tread", true, true, 240, 1800, 1.036},
    {ActivityKind::outdoorWalk, "outdoor_walk", QT_TRANSLATE_NOOP("ActivityKind", "户外行走"), QT_TRANSLATE_NOOP("ActivityKind", "室外 · 可带路线"), "figure.walk", "walk", false, true, 300, 3600, 0.85},
    {ActivityKind::outdoorRide, "outdoor_ride", QT_TRANSLATE_NOOP("ActivityKind", "户外骑行"), QT_TRANSLATE_NOOP("ActivityKind", "室外 · 可带路线"), "figure.outdoor.cycle", "bike", false, false, 60, 1200, 0.5},
}};

inline constexpr std::array<ActivityKind, 4> allActivityKinds{
    ActivityKind::outdoorRun, ActivityKind::indoorRun, ActivityKind::outdoorWalk, ActivityKind::outdoorRide};

constexpr const ActivityKindTraits &traits(ActivityKind k) { return activityKindTable[static_cast<std::size_t>(k)]; }

QString rawValue(ActivityKind k);
inline QString id(ActivityKind k) { return rawValue(k); }
QString title(ActivityKind k);
QString subtitle(ActivityKind k);
QString symbol(ActivityKind k);
QString sportKey(ActivityKind k);
constexpr bool isIndoor(ActivityKind k) { return traits(k).isIndoor; }
constexpr bool supportsRoute(ActivityKind k) { return !traits(k).isIndoor; }
constexpr bool countsSteps(ActivityKind k) { return traits(k).countsSteps; }
constexpr bool showsPace(ActivityKind k) { return traits(k).countsSteps; }
// The running speed of the same effort, which the heart-rate model rates. A ride covers ground
// four times as fast for it: the fastest ride accepted (60 s/km) counts as the fastest run
// (240 s/km), and a 20 km/h ride as a 5 km/h jog. Runs and walks are rated as they are.
constexpr double effortSpeed(ActivityKind k, double metresPerSecond)
{
    return k == ActivityKind::outdoorRide
        ? metresPerSecond * double(traits(k).paceCapSeconds) / double(traits(ActivityKind::outdoorRun).paceCapSeconds)
        : metresPerSecond;
}
constexpr int paceCapSeconds(ActivityKind k) { return traits(k).paceCapSeconds; }
constexpr int paceFloorSeconds(ActivityKind k) { return traits(k).paceFloorSeconds; }
constexpr double caloriesPerKm(ActivityKind k) { return traits(k).caloriesPerKm; }
std::optional<ActivityKind> parseActivityKind(QStringView raw);

// ---- Units ----------------------------------------------------------------------------------

enum class Units { metric, imperial };
Q_ENUM_NS(Units)

struct UnitsTraits {
    Units units;
    std::string_view rawValue;
    const char *title;  // UTF-8
    std::string_view distanceSuffix;
    double distanceFactor;
};

inline constexpr std::array<UnitsTraits, 2> unitsTable{{
    {Units::metric, "metric", QT_TRANSLATE_NOOP("Units", "公里"), "km", 1.0},
    {Units::imperial, "imperial", QT_TRANSLATE_NOOP("Units", "英里"), "mi", 0.621371},
}};

inline constexpr std::array<Units, 2> allUnits{Units::metric, Units::imperial};

constexpr const UnitsTraits &traits(Units u) { return unitsTable[static_cast<std::size_t>(u)]; }
QString rawValue(Units u);
inline QString id(Units u) { return rawValue(u); }
QString title(Units u);
QString distanceSuffix(Units u);
constexpr double distanceFactor(Units u) { return traits(u).distanceFactor; }
std::optional<Units> parseUnits(QStringView raw);

// ---- RouteMode ------------------------------------------------------------------------------

enum class RouteMode { track, paste, library, none };
Q_ENUM_NS(RouteMode)

struct RouteModeTraits {
    RouteMode mode;
    std::string_view rawValue;
    const char *title;  // UTF-8
};

inline constexpr std::array<RouteModeTraits, 4> routeModeTable{{
    {RouteMode::track, "track", QT_TRANSLATE_NOOP("RouteMode", "田径场")},
    {RouteMode::paste, "paste", QT_TRANSLATE_NOOP("RouteMode", "粘贴坐标")},
    {RouteMode::library, "library", QT_TRANSLATE_NOOP("RouteMode", "路线库")},
    {RouteMode::none, "none", QT_TRANSLATE_NOOP("RouteMode", "不带路线")},
}};

inline constexpr std::array<RouteMode, 4> allRouteModes{RouteMode::track, RouteMode::paste, RouteMode::library,
                                                       RouteMode::none};

constexpr const RouteModeTraits &traits(RouteMode m) { return routeModeTable[static_cast<std::size_t>(m)]; }
QString rawValue(RouteMode m);
inline QString id(RouteMode m) { return rawValue(m); }
QString title(RouteMode m);
std::optional<RouteMode> parseRouteMode(QStringView raw);

// ---- Records --------------------------------------------------------------------------------

// Adds a (possibly fractional) number of seconds to an instant. Instants keep milliseconds;
// the sub-millisecond part is dropped (the tiny bias absorbs binary rounding like 4.35 * 1000).
QDateTime addSeconds(const QDateTime &date, double seconds);
// Seconds as whole milliseconds, the precision of every date here: sub-millisecond parts are
// cut off (with a hair of tolerance, so 0.001 s stays 1 ms); 0 for NaN and infinities.
qint64 wholeMilliseconds(double seconds);
// The canonical upper-case text of an id, as every file and screen shows it.
QString uuidText(const QUuid &id);

struct RoutePoint {
    QUuid id;
    double latitude = 0;
    double longitude = 0;

    bool operator==(const RoutePoint &) const = default;
};

struct TrackConfig {
    double laneLengthMeters = 0;
    double centerLatitude = 0;
    double centerLongitude = 0;
    double headingDegrees = 0;

    bool operator==(const TrackConfig &) const = default;
};

// The track a new workout starts on: a 400 m lane at 30.2687, 120.1551 with its long axis north.
inline constexpr TrackConfig standardTrack{400, 30.2687, 120.1551, 0};
// The seed a new workout, a new batch and the plan example start with.
inline constexpr qint64 standardSeed = 7;

struct RunPlan {
    ActivityKind kind = ActivityKind::outdoorRun;
    QDateTime startDate;
    double durationMinutes = 0;
    double distanceKm = 0;
    HrProfile hrProfile;
    int cadence = 0;
    double weightKg = 0;
    RouteMode routeMode = RouteMode::none;
    TrackConfig track;
    QString pastedCoordinates;
    QList<RoutePoint> routePoints;
    qint64 seed = 0;

    double durationSeconds() const;
    double distanceMeters() const;
    double averagePaceSecondsPerKm() const;
    double speedKmh() const;
    QDateTime endDate() const;

    bool operator==(const RunPlan &) const = default;
};

struct HeartRateSample {
    QDateTime date;
    int bpm = 0;

    bool operator==(const HeartRateSample &) const = default;
};

struct RouteSample {
    QDateTime date;
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double speed = 0;

    bool operator==(const RouteSample &) const = default;
};

struct KilometreSplit {
    int index = 0;
    double distanceMeters = 0;
    double durationSeconds = 0;

    int id() const { return index; }
    double paceSecondsPerKm() const;

    bool operator==(const KilometreSplit &) const = default;
};

struct RunResult {
    ActivityKind kind = ActivityKind::outdoorRun;
    QDateTime startDate;
    double durationSeconds = 0;
    double distanceMeters = 0;
    int averageHeartRate = 0;
    int maxHeartRate = 0;
    int cadence = 0;
    double weightKg = 0;
    double activeEnergyKcal = 0;
    qint64 steps = 0;
    QList<HeartRateSample> heartRates;
    QList<RouteSample> route;
    QList<KilometreSplit> splits;

    QDateTime endDate() const;
    double distanceKm() const;
    double speedKmh() const;
    double averagePaceSecondsPerKm() const;
    bool hasRoute() const { return !route.isEmpty(); }

    bool operator==(const RunResult &) const = default;
};

// ---- Hashing --------------------------------------------------------------------------------
// Over every field in declaration order, so records that compare equal hash equal.

inline size_t qHash(ActivityKind k, size_t seed = 0) noexcept { return qHashMulti(seed, int(k)); }
inline size_t qHash(Units u, size_t seed = 0) noexcept { return qHashMulti(seed, int(u)); }
inline size_t qHash(RouteMode m, size_t seed = 0) noexcept { return qHashMulti(seed, int(m)); }

// An absent value hashes apart from a present one.
template <typename T>
size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

inline size_t qHash(const HrProfile &p, size_t seed = 0)
{
    return qHashMulti(seed, p.restBpm, p.maxBpm, p.paceMaxSec);
}

inline size_t qHash(const RoutePoint &p, size_t seed = 0)
{
    return qHashMulti(seed, p.id, p.latitude, p.longitude);
}

inline size_t qHash(const TrackConfig &t, size_t seed = 0)
{
    return qHashMulti(seed, t.laneLengthMeters, t.centerLatitude, t.centerLongitude, t.headingDegrees);
}

inline size_t qHash(const RunPlan &p, size_t seed = 0)
{
    return qHashMulti(seed, p.kind, p.startDate, p.durationMinutes, p.distanceKm, p.hrProfile, p.cadence, p.weightKg,
                      p.routeMode, p.track, p.pastedCoordinates, p.routePoints, p.seed);
}

inline size_t qHash(const HeartRateSample &s, size_t seed = 0) { return qHashMulti(seed, s.date, s.bpm); }

inline size_t qHash(const RouteSample &s, size_t seed = 0)
{
    return qHashMulti(seed, s.date, s.latitude, s.longitude, s.altitude, s.speed);
}

inline size_t qHash(const KilometreSplit &s, size_t seed = 0)
{
    return qHashMulti(seed, s.index, s.distanceMeters, s.durationSeconds);
}

inline size_t qHash(const RunResult &r, size_t seed = 0)
{
    return qHashMulti(seed, r.kind, r.startDate, r.durationSeconds, r.distanceMeters, r.averageHeartRate,
                      r.maxHeartRate, r.cadence, r.weightKg, r.activeEnergyKcal, r.steps, r.heartRates, r.route,
                      r.splits);
}

}  // namespace paceloom
