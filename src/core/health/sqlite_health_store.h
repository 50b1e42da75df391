// SPDX-License-Identifier: GPL-3.0-or-later
// The health store of this machine: one SQLite database per user, in a folder of its own beside
// the app's data directory. It keeps workouts, quantity samples, routes and the share decisions
// of every app that writes into it.
#pragma once

#include "health_store.h"

#include <QByteArrayView>
#include <QMap>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace paceloom {

class HealthDatabase;

// A workout as listed to the user, with what hangs off it.
struct StoredWorkout {
    Workout workout;
    QString sourceAppId;
    qsizetype sampleCount = 0;         // samples attached to it
    qsizetype routeLocationCount = 0;  // locations of all its routes

    bool operator==(const StoredWorkout &) const = default;
};

// A workout as a listing shows it, read straight from its row: no metadata but the text kept under
// one key, no dates made.
struct WorkoutSummary {
    qint64 startMs = 0;  // since the epoch, UTC
    qint64 endMs = 0;
    WorkoutActivityType activityType = WorkoutActivityType::running;
    double totalDistanceMeters = 0;
    qint64 sampleCount = 0;
    qint64 routeLocationCount = 0;
    QByteArrayView keyText;  // UTF-8, empty when the key holds no text; valid during the call only
};

class SqliteHealthStore final : public HealthStore {
public:
    static constexpr int schemaVersion = 2;

    // GenericDataLocation/PaceloomHealth/health.sqlite; empty when the system names no data location.
    static QString defaultDatabasePath();
    // The identity under which this app's share decisions and objects are recorded.
    static QString defaultAppId();

    SqliteHealthStore();
    explicit SqliteHealthStore(QString databasePath, QString appId = defaultAppId());
    ~SqliteHealthStore() override;

    SqliteHealthStore(const SqliteHealthStore &) = delete;
    SqliteHealthStore &operator=(const SqliteHealthStore &) = delete;

    const QString &appId() const { return m_appId; }

    // HealthStore
    QString databasePath() const override { return m_path; }
    void setAuthorizationPrompt(AuthorizationPrompt prompt) override;
    bool isHealthDataAvailable() const override;
    bool supportsType(HealthObjectType type) const override;
    HealthStoreOutcome requestAuthorization(const QList<HealthObjectType> &shareTypes,
                                            const QList<HealthObjectType> &readTypes) override;
    AuthorizationStatus authorizationStatus(HealthObjectType type) override;
    HealthStoreOutcome save(const QList<HealthObject> &objects) override;
    HealthStoreOutcome addSamples(const QList<QuantitySample> &samples, const Workout &workout) override;
    std::unique_ptr<WorkoutRouteBuilder> makeRouteBuilder() override;
    HealthStoreOutcome performAtomically(const std::function<bool()> &work) override;
    std::optional<bool> hasWorkout(const QString &externalUuid) override;
    HealthStoreOutcome setAuthorization(const QList<HealthObjectType> &types, AuthorizationStatus status) override;
    std::optional<QString> readProblem() override;

    // Reading back. These open the file read-only and never create, convert or migrate it: a
    // missing file reads as empty. On failure they return nothing and put the reason into
    // `error` when given.
    QList<StoredWorkout> workouts(QString *error = nullptr);  // newest start first
    // The same workouts in the same order, each handed to `row` as the query steps to it and
    // kept nowhere: a listing of 40,000 workouts decodes no 120,000 metadata values into maps
    // of variants. `metadataKey` names the one metadata text each summary carries.
    std::optional<QString> forEachWorkoutSummary(const QString &metadataKey,
                                                 const std::function<void(const WorkoutSummary &)> &row);
    QList<QuantitySample> samples(const QUuid &workoutUuid, QString *error = nullptr);
    // Samples saved without a workout.
    QList<QuantitySample> unattachedSamples(QString *error = nullptr);
    QList<WorkoutRoute> routes(const QUuid &workoutUuid, QString *error = nullptr);
    QList<Location> routeLocations(const QUuid &routeUuid, QString *error = nullptr);

private:
    class RouteBuilder;
    friend class RouteBuilder;

    RouteFinishOutcome finishRoute(const QList<Location> &locations, const Workout &workout);

    QString m_path;
    QString m_appId;
    mutable QMutex m_promptMutex;
    AuthorizationPrompt m_prompt;
    std::unique_ptr<HealthDatabase> m_db;  // guards itself
};

}  // namespace paceloom
