// SPDX-License-Identifier: GPL-3.0-or-later
// The health store the writer talks to: the operations a phone's health service offers
// (availability, share authorization, saving objects, attaching samples to a workout, building a
// route), as blocking calls. The writer runs them off the main thread.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

namespace paceloom {

// ---- Types the store knows ------------------------------------------------------------------

enum class HealthObjectType {
    workout,
    workoutRoute,
    distanceWalkingRunning,
    distanceCycling,
    activeEnergyBurned,
    stepCount,
    heartRate,
};

enum class HealthUnit { meter, kilocalorie, count, countPerMinute };

struct HealthObjectTypeTraits {
    HealthObjectType type;
    std::string_view identifier;  // stored in the database
    const char *title;            // UTF-8, as the user reads it in messages (the translation source)
    bool isQuantity;
    HealthUnit unit;              // the one unit a quantity type accepts
};

inline constexpr std::array<HealthObjectTypeTraits, 7> healthObjectTypeTable{{
    {HealthObjectType::workout, "workout", QT_TRANSLATE_NOOP("HealthObjectType", "体能训练"), false, HealthUnit::count},
    {HealthObjectType::workoutRoute, "workout_route", QT_TRANSLATE_NOOP("HealthObjectType", "体能训练路线"), false, HealthUnit::count},
    {HealthObjectType::distanceWalkingRunning, "distance_walking_running", QT_TRANSLATE_NOOP("HealthObjectType", "步行 + 跑步距离"), true, HealthUnit::meter},
    {HealthObjectType::distanceCycling, "distance_cycling", QT_TRANSLATE_NOOP("HealthObjectType", "骑行距离"), true, HealthUnit::meter},
    {HealthObjectType::activeEnergyBurned, "active_energy_burned", QT_TRANSLATE_NOOP("HealthObjectType", "活动能量"), true, HealthUnit::kilocalorie},
    {HealthObjectType::stepCount, "step_count", QT_TRANSLATE_NOOP("HealthObjectType", "步数"), true, HealthUnit::count},
    {HealthObjectType::heartRate, "heart_rate", QT_TRANSLATE_NOOP("HealthObjectType", "心率"), true, HealthUnit::countPerMinute},
}};

inline constexpr std::array<HealthObjectType, 7> allHealthObjectTypes{
    HealthObjectType::workout,         HealthObjectType::workoutRoute,       HealthObjectType::distanceWalkingRunning,
    HealthObjectType::distanceCycling, HealthObjectType::activeEnergyBurned, HealthObjectType::stepCount,
    HealthObjectType::heartRate};

constexpr const HealthObjectTypeTraits &traits(HealthObjectType t)
{
    return healthObjectTypeTable[static_cast<std::size_t>(t)];
}
QString identifier(HealthObjectType t);
QString title(HealthObjectType t);
std::optional<HealthObjectType> parseHealthObjectType(QStringView identifier);

QString identifier(HealthUnit u);  // "m", "kcal", "count", "count/min"
std::optional<HealthUnit> parseHealthUnit(QStringView identifier);

enum class WorkoutActivityType { running, walking, cycling };
QString identifier(WorkoutActivityType a);  // "running", "walking", "cycling"
std::optional<WorkoutActivityType> parseWorkoutActivityType(QStringView identifier);

enum class AuthorizationStatus { notDetermined, sharingDenied, sharingAuthorized };

// ---- Objects ----------------------------------------------------------------------------------

namespace HealthMetadataKey {
inline constexpr QStringView indoorWorkout = u"HKIndoorWorkout";
inline constexpr QStringView externalUuid = u"HKExternalUUID";
}  // namespace HealthMetadataKey

struct Workout {
    QUuid uuid;
    WorkoutActivityType activityType = WorkoutActivityType::running;
    QDateTime startDate;
    QDateTime endDate;
    double totalEnergyBurnedKcal = 0;
    double totalDistanceMeters = 0;
    QVariantMap metadata;  // values are bool, QString or double

    bool operator==(const Workout &) const = default;
};

struct QuantitySample {
    QUuid uuid;
    HealthObjectType type = HealthObjectType::distanceWalkingRunning;
    double value = 0;
    HealthUnit unit = HealthUnit::meter;
    QDateTime startDate;
    QDateTime endDate;

    bool operator==(const QuantitySample &) const = default;
};

using HealthObject = std::variant<Workout, QuantitySample>;

// One fix of a route, as a location service would report it.
struct Location {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double horizontalAccuracy = 0;  // metres
    double verticalAccuracy = 0;    // metres
    double course = -1;             // degrees; negative when unknown
    double speed = 0;               // metres per second
    QDateTime timestamp;

    bool operator==(const Location &) const = default;
};

struct WorkoutRoute {
    QUuid uuid;
    QUuid workoutUuid;
    qsizetype locationCount = 0;

    bool operator==(const WorkoutRoute &) const = default;
};

// ---- Outcomes ---------------------------------------------------------------------------------

// How a platform call completes: a success flag and, maybe, a description of the failure.
struct HealthStoreOutcome {
    bool success = false;
    std::optional<QString> error;
    // The store is locked by another program: later calls fail alike until it lets go.
    bool busy = false;

    static HealthStoreOutcome ok() { return {true, std::nullopt}; }
    static HealthStoreOutcome failure(QString description) { return {false, std::move(description)}; }
    static HealthStoreOutcome silentFailure() { return {false, std::nullopt}; }
    static HealthStoreOutcome lockedFailure(QString description) { return {false, std::move(description), true}; }
};

struct RouteFinishOutcome {
    std::optional<WorkoutRoute> route;
    std::optional<QString> error;
};

// ---- Interfaces -------------------------------------------------------------------------------

// Collects the locations of one route, then attaches them to a saved workout in one go.
class WorkoutRouteBuilder {
public:
    virtual ~WorkoutRouteBuilder() = default;
    virtual HealthStoreOutcome insertRouteData(const QList<Location> &locations) = 0;
    virtual RouteFinishOutcome finishRoute(const Workout &workout) = 0;
};

// Every call blocks until the store has answered; callers keep it off the main thread.
// Implementations are safe to call from several threads at once.
class HealthStore {
public:
    // The platform's permission sheet: answers the share request for the listed undecided
    // types: true grants, false denies, a type left out stays undecided. std::nullopt means the
    // prompt was dismissed. Called on the writer's thread, never with the store locked.
    using AuthorizationPrompt = std::function<std::optional<QMap<HealthObjectType, bool>>(
        const QString &appId, const QList<HealthObjectType> &undecided)>;

    virtual ~HealthStore() = default;

    // Where the store keeps its data, as the user is shown it.
    virtual QString databasePath() const = 0;
    // Without a prompt every undecided type stays undecided.
    virtual void setAuthorizationPrompt(AuthorizationPrompt prompt) = 0;

    // Cheap, no I/O: whether a health store exists here at all.
    virtual bool isHealthDataAvailable() const = 0;
    // Whether the store knows this type; a writer skips a type it does not know.
    virtual bool supportsType(HealthObjectType type) const = 0;
    // Asks about the share types not yet decided. Success means every requested type now has a
    // decision (granted or denied); a dismissed prompt fails without an error description.
    virtual HealthStoreOutcome requestAuthorization(const QList<HealthObjectType> &shareTypes,
                                                    const QList<HealthObjectType> &readTypes) = 0;
    virtual AuthorizationStatus authorizationStatus(HealthObjectType type) = 0;
    // The user's own switch for this app, as a settings page would set it; replaces any decision.
    virtual HealthStoreOutcome setAuthorization(const QList<HealthObjectType> &types, AuthorizationStatus status) = 0;
    // All objects or none.
    virtual HealthStoreOutcome save(const QList<HealthObject> &objects) = 0;
    // Saves the samples attached to an already saved workout; all or none.
    virtual HealthStoreOutcome addSamples(const QList<QuantitySample> &samples, const Workout &workout) = 0;
    // The builder must not outlive the store that made it.
    virtual std::unique_ptr<WorkoutRouteBuilder> makeRouteBuilder() = 0;
    // Runs `work` on this thread as one unit: what its saves, attachments and routes store is
    // kept together when it returns true and the unit commits, and none of it otherwise. A call
    // that fails inside the unit takes back only its own part, so `work` may fall back and carry
    // on. Other writers wait meanwhile, so `work` must not wait on a person (authorization).
    // Fails without an error description when `work` returned false.
    virtual HealthStoreOutcome performAtomically(const std::function<bool()> &work) = 0;
    // Whether a saved workout carries this external identifier (HealthMetadataKey::externalUuid);
    // nothing when the store cannot tell now. Reading only.
    virtual std::optional<bool> hasWorkout(const QString &externalUuid) = 0;
    // Why the store's data cannot be read (not ours, damaged, from a newer version); nothing
    // when it can, or when there is none yet. Reading only.
    virtual std::optional<QString> readProblem() = 0;
};

}  // namespace paceloom
