// SPDX-License-Identifier: GPL-3.0-or-later
// Real stores in a temporary folder for the view-model tests: preferences, quota, history, route
// library and an SQLite health store that has granted every share type.
#pragma once

#include "faulty_health_store.h"
#include "health/health_writer.h"
#include "health/sqlite_health_store.h"
#include "prefs/app_settings.h"
#include "prefs/preferences.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"
#include "records/route_library.h"

#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <memory>

namespace paceloom::fixtures {

// Lets a test hold a save until it says go, to act while a write is in flight.
class GatedHealthStore final : public HealthStore {
public:
    // Shares ownership of the wrapped store. Calls go straight through to it; only a save that
    // starts with a workout is held back first.
    explicit GatedHealthStore(std::shared_ptr<HealthStore> inner) : m_inner(std::move(inner)) {}

    // Both semaphores start with no permits. A test acquires this one to learn that the save has
    // arrived, then releases the gate to let it finish.
    QSemaphore entered;  // released when a workout save arrives
    QSemaphore gate;     // the save goes on once this is released

    QString databasePath() const override { return m_inner->databasePath(); }
    void setAuthorizationPrompt(AuthorizationPrompt prompt) override
    {
        m_inner->setAuthorizationPrompt(std::move(prompt));
    }
    bool isHealthDataAvailable() const override { return m_inner->isHealthDataAvailable(); }
    bool supportsType(HealthObjectType type) const override { return m_inner->supportsType(type); }
    HealthStoreOutcome requestAuthorization(const QList<HealthObjectType> &share,
                                            const QList<HealthObjectType> &read) override
    {
        return m_inner->requestAuthorization(share, read);
    }
    AuthorizationStatus authorizationStatus(HealthObjectType type) override { return m_inner->authorizationStatus(type); }
    HealthStoreOutcome setAuthorization(const QList<HealthObjectType> &types, AuthorizationStatus status) override
    {
        return m_inner->setAuthorization(types, status);
    }
    HealthStoreOutcome save(const QList<HealthObject> &objects) override
    {
        // Only the first object decides, so a list with its workout further back passes unheld.
        // The empty check must come before first().
        if (!objects.isEmpty() && std::holds_alternative<Workout>(objects.first())) {
            entered.release();
            // Blocks the calling thread with no timeout, so another thread must release the gate.
            // Each held save uses up one permit: two workout saves need two releases, and a permit
            // given in advance lets one through without waiting.
            gate.acquire();
        }
        return m_inner->save(objects);
    }
    HealthStoreOutcome addSamples(const QList<QuantitySample> &samples, const Workout &workout) override
    {
        return m_inner->addSamples(samples, workout);
    }
    std::unique_ptr<WorkoutRouteBuilder> makeRouteBuilder() override { return m_inner->makeRouteBuilder(); }
    std::optional<bool> hasWorkout(const QString &externalUuid) override { return m_inner->hasWorkout(externalUuid); }
    std::optional<QString> readProblem() override { return m_inner->readProblem(); }
    HealthStoreOutcome performAtomically(const std::function<bool()> &work) override
    {
        return m_inner->performAtomically(work);
    }

private:
    std::shared_ptr<HealthStore> m_inner;
};

// Members are built in the order declared and destroyed in reverse. The folder comes first so that
// it outlasts the stores with files in it, and the preferences, zone and clock come before the
// quota that is built from them.
struct Stores {
    QTemporaryDir dir;
    MemoryPreferences prefs;
    QTimeZone zone{QByteArrayLiteral("Asia/Shanghai")};
    // 09:00 in Shanghai is 01:00 UTC, so the date is 1 May in both zones.
    QDateTime clock = QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone(QByteArrayLiteral("Asia/Shanghai")));
    AppSettings settings{prefs};
    // The lambda reads the member whenever it is called, so a test moves the quota's time by
    // assigning to clock.
    QuotaStore quota{prefs, zone, [this] { return clock; }};
    HistoryStore history{dir.filePath(QStringLiteral("history.json"))};
    RouteLibrary routes{dir.filePath(QStringLiteral("routes.json"))};
    // Keeps the SQLite type within reach even after useStore() has put a wrapper in its place.
    std::shared_ptr<SqliteHealthStore> database;
    std::shared_ptr<HealthStore> store;
    std::unique_ptr<HealthWriter> writer;

    Stores()
    {
        database = std::make_shared<SqliteHealthStore>(dir.filePath(QStringLiteral("health/health.sqlite")),
                                                       QStringLiteral("org.paceloom.tests"));
        database->setAuthorization(HealthWriter::shareTypes(*database), AuthorizationStatus::sharingAuthorized);
        useStore(database);
    }

    void useStore(std::shared_ptr<HealthStore> s)
    {
        store = std::move(s);
        // Built from the member, since s is empty after the move. The previous writer is destroyed
        // here, so pointers to it must not be kept.
        writer = std::make_unique<HealthWriter>(store);
    }

    // Count `n` workouts today, as earlier writes would have.
    void useQuota(int n)
    {
        quota.reset(clock);
        // A failed QVERIFY returns from this helper only; the calling test runs on.
        QVERIFY(quota.record(n, clock));
    }

    std::function<QDateTime()> clockFunction()
    {
        // Captures this, so the function must not outlive the fixture.
        return [this] { return clock; };
    }
};

}  // namespace paceloom::fixtures
