// SPDX-License-Identifier: GPL-3.0-or-later
// The health writer against a real database: what lands in it, how each failure of the store
// turns into an error or a warning, and writes running side by side.
#include "faulty_health_store.h"
#include "health_fixtures.h"

#include "health/health_writer.h"
#include "health/sqlite_health_store.h"
#include "synthesis/generator.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <sqlite3.h>

#include <variant>

using namespace paceloom;
using namespace paceloom::fixtures;
using namespace Qt::StringLiterals;

namespace {

using Outcome = std::variant<HealthWriteReport, HealthWriterError>;

// QFuture::result() blocks until the write ends and rethrows an exception stored in the future.
// Turning HealthWriterError into a value lets a test check success and failure the same way; an
// exception of another type still escapes and fails the test.
Outcome outcomeOf(QFuture<HealthWriteReport> &future)
{
    try {
        return future.result();
    } catch (const HealthWriterError &error) {
        return error;
    }
}

// The wait happens inside this call, so a temporary HealthWriter passed by a test lives until its
// write has ended.
Outcome writeAndWait(const HealthWriter &writer, const RunResult &result, const HealthWriteOptions &options)
{
    QFuture<HealthWriteReport> future = writer.write(result, options);
    return outcomeOf(future);
}

// Builds a prompt that answers at once, with true for each type asked about unless it is in
// denied. The set is captured by value because the prompt stays in the store after this function
// returns. An answered prompt gives a map; a dismissed one gives std::nullopt, as in failures().
SqliteHealthStore::AuthorizationPrompt answering(std::set<HealthObjectType> denied = {})
{
    return [denied](const QString &, const QList<HealthObjectType> &types) {
        QMap<HealthObjectType, bool> answers;
        for (HealthObjectType t : types)
            answers.insert(t, !denied.contains(t));
        return std::optional(answers);
    };
}

// The first flag turns on heart rates; the other two cover the steps and the route. Distance and
// energy have no flag here: they depend on their values, as zeroEnergyWritesNoEnergySample shows
// with all three flags off.
const HealthWriteOptions allOn{true, true, true};

// A store of its own in a temporary folder, every type granted unless told otherwise.
struct Env {
    // Must stay declared before store: members are built in this order, and the store's path comes
    // from this folder. They are destroyed in reverse, so Env lets go of the store before the
    // folder is removed.
    QTemporaryDir dir;
    std::shared_ptr<SqliteHealthStore> store;

    explicit Env(std::set<HealthObjectType> denied = {})
        : store(std::make_shared<SqliteHealthStore>(dir.filePath(u"health.sqlite"_s)))
    {
        store->setAuthorizationPrompt(answering(std::move(denied)));
    }
};

// The identifier is left null because the stored one can't be known ahead. Compare against lists
// that went through withoutIds(), or no sample will match. The unit comes from the type's traits,
// so a sample stored in another unit fails the comparison.
QuantitySample expectedSample(HealthObjectType type, double value, QDateTime start, QDateTime end)
{
    return {QUuid(), type, value, traits(type).unit, start, end};
}

// Samples without their identifiers, for comparison with a list built by hand.
QList<QuantitySample> withoutIds(QList<QuantitySample> samples)
{
    // The list was taken by value, so blanking the identifiers leaves the caller's samples as they
    // were.
    for (QuantitySample &s : samples)
        s.uuid = QUuid();
    return samples;
}

// Asks SQLite itself whether the file is sound, over a separate read-only connection. A sound
// database answers "ok". If opening, preparing or stepping fails, the answer stays empty, so a
// comparison with "ok" fails too.
QString integrity(const QString &path)
{
    sqlite3 *db = nullptr;
    QString answer;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            answer = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        // The text was copied into a QString above, as SQLite's pointer ends with the statement.
        // The statement has to be finalized before the close, which would otherwise refuse with
        // SQLITE_BUSY.
        sqlite3_finalize(s);
    }
    // Also needed after a failed open, since SQLite usually hands out a handle even then. Closing
    // a null handle does nothing.
    sqlite3_close(db);
    return answer;
}

// Each value is one row of failures_data(), and failures() turns it into a setup: a denied type, a
// dismissed prompt, a set of faults or a bad heart rate. Those ending in "Silently" give the store
// no words, which shows the text the writer falls back to. A new value needs both a row and a
// setup.
enum class Scenario {
    unavailable,
    authorizationError,
    promptDismissed,
    workoutDenied,
    heartRateDenied,
    routeDenied,
    workoutSaveFails,
    workoutSaveFailsSilently,
    attachFails,
    attachFailsSilently,
    separateSaveFails,
    routeInsertFails,
    routeInsertFailsSilently,
    routeFinishFailsSilently,
    attachAndRouteFail,
    negativeHeartRate,
    commitFails,
};

}  // namespace

// Lets a test table carry a Scenario through Qt's meta-type system. The macro specializes a Qt
// template and so must stand at global scope, after the unnamed namespace has closed.
Q_DECLARE_METATYPE(Scenario)

class TestHealthWriter : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order declared. One ending in _data is not a test: it fills
    // the table for the slot of the same name, which then runs once per row.
    void successPathEndToEnd();
    void generatedResult();
    void routeLocationsAtTheEdges_data();
    void routeLocationsAtTheEdges();
    void perKind_data();
    void perKind();
    void heartRateSpans();
    void zeroEnergyWritesNoEnergySample();
    void nothingToAttach();
    void singleRouteSampleIsNotWritten();
    void twoWritesAreTwoWorkouts();
    void unknownTypesAreSkipped();
    void failures_data();
    void failures();
    void requestAuthorizationAlone();
    void concurrentWrites();
};

// Writes the 30-minute fixture and reads back all that was stored, so it pins the writer's full
// output: workout, metadata, sample order and route. A deliberate change to any of these has to be
// made here too.
void TestHealthWriter::successPathEndToEnd()
{
    Env env;
    const HealthWriter writer(env.store);
    QVERIFY(writer.isAvailable());
    const RunResult r = outdoorRun();
    const QDateTime start = r.startDate;
    const QDateTime end = start.addSecs(1800);

    const Outcome outcome = writeAndWait(writer, r, allOn);
    QVERIFY(std::holds_alternative<HealthWriteReport>(outcome));
    // The 181 heart rates are one every 10 s from 0 to 1790 s, which is 180, plus one at 1800 s.
    // Distance, energy and steps bring the samples to 184.
    QCOMPARE(std::get<HealthWriteReport>(outcome), (HealthWriteReport{true, 184, 181, true, 61, {}}));

    QString error;
    const QList<StoredWorkout> stored = env.store->workouts(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(stored.size(), 1);
    const Workout &w = stored[0].workout;
    QCOMPARE(w.activityType, WorkoutActivityType::running);
    QCOMPARE(w.startDate, start);
    QCOMPARE(w.endDate, end);
    QCOMPARE(w.totalDistanceMeters, 5000.0);
    QCOMPARE(w.totalEnergyBurnedKcal, r.activeEnergyKcal);
    QCOMPARE(w.metadata.size(), 3);
    // The type is checked as well as the value, because toBool() on a missing key would also give
    // false.
    QCOMPARE(w.metadata.value(u"HKIndoorWorkout"_s).typeId(), QMetaType::Bool);
    QCOMPARE(w.metadata.value(u"HKIndoorWorkout"_s).toBool(), false);
    QCOMPARE(w.metadata.value(u"PaceloomActivity"_s).toString(), u"outdoor_run"_s);
    const QString external = w.metadata.value(u"HKExternalUUID"_s).toString();
    QVERIFY(!QUuid::fromString(external).isNull());
    // 32 hex digits and 4 hyphens: the form without braces, which QUuid::toString() would add by
    // default and make it 38.
    QCOMPARE(external.size(), 36);
    QCOMPARE(external, external.toUpper());
    QCOMPARE(stored[0].sourceAppId, SqliteHealthStore::defaultAppId());
    QCOMPARE(stored[0].sampleCount, 184);
    QCOMPARE(stored[0].routeLocationCount, 61);

    // Samples in the writer's order: distance, energy, steps, then every heart rate.
    QList<QuantitySample> expected{
        expectedSample(HealthObjectType::distanceWalkingRunning, 5000, start, end),
        expectedSample(HealthObjectType::activeEnergyBurned, r.activeEnergyKcal, start, end),
        expectedSample(HealthObjectType::stepCount, double(r.steps), start, end),
    };
    // A heart rate lasts 10 s but never past the end of the workout. The one at 1790 s ends at
    // 1800 s, and the last one, at 1800 s, has zero length.
    for (const HeartRateSample &h : r.heartRates)
        expected.append(expectedSample(HealthObjectType::heartRate, h.bpm, h.date, std::min(h.date.addSecs(10), end)));
    // The lists are compared position by position, so the order counts and a missing, extra or
    // doubled sample fails.
    QCOMPARE(withoutIds(env.store->samples(w.uuid)), expected);
    QVERIFY(env.store->unattachedSamples().isEmpty());

    const QList<WorkoutRoute> routes = env.store->routes(w.uuid);
    QCOMPARE(routes.size(), 1);
    QCOMPARE(routes[0].locationCount, 61);
    QList<Location> expectedLocations;
    // The 4, 6 and -1 are the same for every point and don't come from the route. Speeds below
    // zero become 0: the first point goes from -1 to 0, while the others keep 5000 / 1800, about
    // 2.78.
    for (const RouteSample &p : r.route)
        expectedLocations.append({p.latitude, p.longitude, p.altitude, 4, 6, -1, std::max(p.speed, 0.0), p.date});
    QCOMPARE(r.route[0].speed, -1.0);  // the fixture's first point shows the clamp
    QCOMPARE(env.store->routeLocations(routes[0].uuid), expectedLocations);
}

void TestHealthWriter::generatedResult()
{
    // What the generator really produces goes in whole: a 10 km track run.
    RunPlan plan;
    plan.kind = ActivityKind::outdoorRun;
    plan.startDate = fixtureStart();
    plan.durationMinutes = 55;
    plan.distanceKm = 10;
    plan.cadence = 170;
    plan.weightKg = 60;
    plan.routeMode = RouteMode::track;
    plan.track = TrackConfig{400, 31.2304, 121.4737, 15};
    plan.seed = 7;
    // The counts are not fixed here, so the checks below take them from r. The route needs at
    // least two points, or the writer would leave it out and the expected report would be wrong.
    const RunResult r = Generator::generate(plan);
    QVERIFY(r.route.size() >= 2);

    Env env;
    const Outcome outcome = writeAndWait(HealthWriter(env.store), r, allOn);
    QVERIFY(std::holds_alternative<HealthWriteReport>(outcome));
    QCOMPARE(std::get<HealthWriteReport>(outcome),
             (HealthWriteReport{true, 3 + r.heartRates.size(), r.heartRates.size(), true, r.route.size(), {}}));
    const QList<StoredWorkout> stored = env.store->workouts();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].workout.endDate, r.endDate());
    const QList<WorkoutRoute> routes = env.store->routes(stored[0].workout.uuid);
    QCOMPARE(routes.size(), 1);
    const QList<Location> locations = env.store->routeLocations(routes[0].uuid);
    QCOMPARE(locations.size(), r.route.size());
    // QCOMPARE allows doubles a relative difference of about 1e-12, far finer than any rounding of
    // the coordinates for display would be. The index ties each location to its route sample, so a
    // changed order fails as well.
    for (qsizetype i = 0; i < locations.size(); ++i) {
        QCOMPARE(locations[i].latitude, r.route[i].latitude);
        QCOMPARE(locations[i].longitude, r.route[i].longitude);
        QCOMPARE(locations[i].timestamp, r.route[i].date);
    }
}

void TestHealthWriter::routeLocationsAtTheEdges_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("storedLatitude");
    QTest::addColumn<double>("storedLongitude");
    // The store keeps full doubles: a value just below 180 stays, as nothing rounds it up.
    QTest::newRow("just below 180 east") << 0.000688 << 179.9999997 << 0.000688 << 179.9999997;
    // Both name the same meridian, and the store keeps the western form. The row above shows that
    // the change applies to 180 itself and not to values merely near it.
    QTest::newRow("180 east is 180 west") << 10.0 << 180.0 << 10.0 << -180.0;
    QTest::newRow("180 west") << -10.0 << -180.0 << -10.0 << -180.0;
    QTest::newRow("north pole") << 90.0 << 0.0 << 90.0 << 0.0;
    // At a pole every longitude is the same place, yet the given one is kept and not reset to 0.
    QTest::newRow("south pole") << -90.0 << 179.9999999999 << -90.0 << 179.9999999999;
}

void TestHealthWriter::routeLocationsAtTheEdges()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, storedLatitude);
    QFETCH(double, storedLongitude);
    RunResult r = outdoorRun();
    // All 61 points share one place and differ in time. The size check below therefore also shows
    // that repeated coordinates are not merged.
    for (RouteSample &p : r.route) {
        p.latitude = latitude;
        p.longitude = longitude;
    }
    Env env;
    const Outcome outcome = writeAndWait(HealthWriter(env.store), r, allOn);
    QVERIFY(std::holds_alternative<HealthWriteReport>(outcome));
    const QList<StoredWorkout> stored = env.store->workouts();
    QCOMPARE(stored.size(), 1);
    const QList<WorkoutRoute> routes = env.store->routes(stored[0].workout.uuid);
    QCOMPARE(routes.size(), 1);
    const QList<Location> locations = env.store->routeLocations(routes[0].uuid);
    QCOMPARE(locations.size(), r.route.size());
    for (const Location &l : locations) {
        QCOMPARE(l.latitude, storedLatitude);
        QCOMPARE(l.longitude, storedLongitude);
    }
}

// Tells the kinds apart by what the writer derives from them: the workout type, the indoor flag,
// the type of the distance sample, and whether steps and a route are written at all.
void TestHealthWriter::perKind_data()
{
    QTest::addColumn<ActivityKind>("kind");
    QTest::addColumn<WorkoutActivityType>("activityType");
    QTest::addColumn<bool>("indoor");
    QTest::addColumn<HealthObjectType>("distanceType");
    QTest::addColumn<bool>("stepSample");
    QTest::addColumn<bool>("route");

    QTest::newRow("outdoor run") << ActivityKind::outdoorRun << WorkoutActivityType::running << false
                                 << HealthObjectType::distanceWalkingRunning << true << true;
    QTest::newRow("treadmill never has a route") << ActivityKind::indoorRun << WorkoutActivityType::running << true
                                                 << HealthObjectType::distanceWalkingRunning << true << false;
    QTest::newRow("walk") << ActivityKind::outdoorWalk << WorkoutActivityType::walking << false
                          << HealthObjectType::distanceWalkingRunning << true << true;
    QTest::newRow("ride has no steps") << ActivityKind::outdoorRide << WorkoutActivityType::cycling << false
                                       << HealthObjectType::distanceCycling << false << true;
}

void TestHealthWriter::perKind()
{
    QFETCH(ActivityKind, kind);
    QFETCH(WorkoutActivityType, activityType);
    QFETCH(bool, indoor);
    QFETCH(HealthObjectType, distanceType);
    QFETCH(bool, stepSample);
    QFETCH(bool, route);

    Env env;
    // The fixture gives 20 route points to every kind, the treadmill included, so a missing route
    // is the writer's choice and not a lack of input.
    RunResult r = result(kind, 1800, 5000, 20);
    r.steps = 4000;  // even a ride that claims steps writes none
    const Outcome outcome = writeAndWait(HealthWriter(env.store), r, allOn);
    QVERIFY(std::holds_alternative<HealthWriteReport>(outcome));
    const HealthWriteReport report = std::get<HealthWriteReport>(outcome);
    QCOMPARE(report.routeSaved, route);
    QCOMPARE(report.routePointCount, route ? 20 : 0);
    // Leaving out steps or a route because of the kind is normal and must not be reported as a
    // failure.
    QVERIFY(report.warnings.isEmpty());

    const QList<StoredWorkout> stored = env.store->workouts();
    QCOMPARE(stored.size(), 1);
    const Workout &w = stored[0].workout;
    QCOMPARE(w.activityType, activityType);
    QCOMPARE(w.metadata.value(u"HKIndoorWorkout"_s).toBool(), indoor);
    QCOMPARE(w.metadata.value(u"PaceloomActivity"_s).toString(), rawValue(kind));
    const QList<QuantitySample> samples = env.store->samples(w.uuid);
    // The distance comes first in the writer's order, so the first sample shows which distance
    // type was chosen.
    QCOMPARE(samples.first().type, distanceType);
    const bool hasSteps = std::any_of(samples.cbegin(), samples.cend(),
                                      [](const QuantitySample &s) { return s.type == HealthObjectType::stepCount; });
    QCOMPARE(hasSteps, stepSample);
    QCOMPARE(env.store->routes(w.uuid).size(), route ? 1 : 0);
}

// Distance and energy are zero and the other flags are off, so the heart rates are the only
// samples stored and their spans can be listed whole.
void TestHealthWriter::heartRateSpans()
{
    Env env;
    RunResult r = result(ActivityKind::outdoorRun, 30, 0, 0);
    r.activeEnergyKcal = 0;
    const QDateTime start = r.startDate;
    // Times off both ends of the 30 s workout. The first, at -3 s, is moved to 0 and ends at 10,
    // not at the 7 that ten seconds from its own time would give.
    r.heartRates = {{start.addSecs(-3), 100}, {start.addSecs(10), 110}, {start.addSecs(20), 120},
                    {start.addSecs(30), 130}, {start.addSecs(35), 140}};

    const Outcome outcome = writeAndWait(HealthWriter(env.store), r, {true, false, false});
    QVERIFY(std::holds_alternative<HealthWriteReport>(outcome));
    // Four of the five: the report counts what was written, so the heart rate at 35 s is missing
    // from both numbers.
    QCOMPARE(std::get<HealthWriteReport>(outcome), (HealthWriteReport{true, 4, 4, false, 0, {}}));

    const QList<StoredWorkout> stored = env.store->workouts();
    QCOMPARE(stored.size(), 1);
    // Both times are in seconds from the start of the workout.
    const auto hr = [&](int bpm, int from, int to) {
        return expectedSample(HealthObjectType::heartRate, bpm, start.addSecs(from), start.addSecs(to));
    };
    // One before the start is moved to it; one at the end has zero length; one past the end is dropped.
    QCOMPARE(withoutIds(env.store->samples(stored[0].workout.uuid)),
             (QList<QuantitySample>{hr(100, 0, 10), hr(110, 10, 20), hr(120, 20, 30), hr(130, 30, 30)}));
}

// The distance is the one sample left: energy is zero, and the fixture's 1720 steps (10 minutes at
// 172) and its heart rates are switched off by the flags.
void TestHealthWriter::zeroEnergyWritesNoEnergySample()
{
    Env env;
    RunResult r = result(ActivityKind::outdoorRun, 600, 1000, 0);
    r.activeEnergyKcal = 0;
    const Outcome outcome = writeAndWait(HealthWriter(env.store), r, {false, false, false});
    QVERIFY(std::holds_alternative<HealthWriteReport>(outcome));
    QCOMPARE(std::get<HealthWriteReport>(outcome).sampleCount, 1);
    const QList<StoredWorkout> stored = env.store->workouts();
    QCOMPARE(stored[0].workout.totalEnergyBurnedKcal, 0.0);
    const QList<QuantitySample> samples = env.store->samples(stored[0].workout.uuid);
    QCOMPARE(samples.size(), 1);
    QCOMPARE(samples[0].type, HealthObjectType::distanceWalkingRunning);
}

// With no distance, no energy and every flag off there are no samples at all, and the ten route
// points are not asked for. The workout must still be saved, without a warning about the empty
// list.
void TestHealthWriter::nothingToAttach()
{
    Env env;
    RunResult r = result(ActivityKind::outdoorRun, 600, 0, 10);
    r.activeEnergyKcal = 0;
    const Outcome outcome = writeAndWait(HealthWriter(env.store), r, {false, false, false});
    QVERIFY(std::holds_alternative<HealthWriteReport>(outcome));
    QCOMPARE(std::get<HealthWriteReport>(outcome), (HealthWriteReport{true, 0, 0, false, 0, {}}));
    const QList<StoredWorkout> stored = env.store->workouts();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].sampleCount, 0);
    QCOMPARE(stored[0].routeLocationCount, 0);
    QVERIFY(env.store->unattachedSamples().isEmpty());
}

// One point makes no path, so the writer leaves the route out even with the route flag on. That
// counts as nothing to write and not as a failed route, hence no warning.
void TestHealthWriter::singleRouteSampleIsNotWritten()
{
    Env env;
    const RunResult r = result(ActivityKind::outdoorRun, 600, 2000, 1);
    const Outcome outcome = writeAndWait(HealthWriter(env.store), r, allOn);
    QVERIFY(std::holds_alternative<HealthWriteReport>(outcome));
    const HealthWriteReport report = std::get<HealthWriteReport>(outcome);
    QCOMPARE(report.routeSaved, false);
    QCOMPARE(report.routePointCount, 0);
    QVERIFY(report.warnings.isEmpty());
    QCOMPARE(env.store->workouts()[0].routeLocationCount, 0);
}

// The writer doesn't recognise a result it has written before: each write gets a new workout
// identifier and a new external one, and both keep their full 184 samples.
void TestHealthWriter::twoWritesAreTwoWorkouts()
{
    Env env;
    const HealthWriter writer(env.store);
    const RunResult r = outdoorRun();
    QVERIFY(std::holds_alternative<HealthWriteReport>(writeAndWait(writer, r, allOn)));
    QVERIFY(std::holds_alternative<HealthWriteReport>(writeAndWait(writer, r, allOn)));
    const QList<StoredWorkout> stored = env.store->workouts();
    QCOMPARE(stored.size(), 2);
    QVERIFY(stored[0].workout.uuid != stored[1].workout.uuid);
    QVERIFY(stored[0].workout.metadata.value(u"HKExternalUUID"_s) != stored[1].workout.metadata.value(u"HKExternalUUID"_s));
    QCOMPARE(stored[0].sampleCount, 184);
    QCOMPARE(stored[1].sampleCount, 184);
}

void TestHealthWriter::unknownTypesAreSkipped()
{
    Env env;
    QList<HealthObjectType> asked;
    // Set on the inner store, since the wrapper passes authorization on to it. The list is
    // captured by reference and filled during the write; writeAndWait returns after that, so
    // reading it below is in order.
    env.store->setAuthorizationPrompt([&asked](const QString &, const QList<HealthObjectType> &types) {
        asked = types;
        QMap<HealthObjectType, bool> answers;
        for (HealthObjectType t : types)
            answers.insert(t, true);
        return std::optional(answers);
    });
    // No faults, so the wrapper differs from the real store only in the types it claims not to
    // know.
    auto faulty = std::make_shared<FaultyHealthStore>(env.store, std::set<Fault>{});
    faulty->unknownTypes = {HealthObjectType::heartRate, HealthObjectType::stepCount};

    const Outcome outcome = writeAndWait(HealthWriter(faulty), outdoorRun(), allOn);
    QVERIFY(std::holds_alternative<HealthWriteReport>(outcome));
    // Of the 184 samples, 181 heart rates and one step count fall away, which leaves distance and
    // energy. The report has no warning, and the checks below show the user was not asked about
    // types the platform lacks.
    QCOMPARE(std::get<HealthWriteReport>(outcome), (HealthWriteReport{true, 2, 0, true, 61, {}}));
    QVERIFY(!asked.contains(HealthObjectType::heartRate));
    QVERIFY(!asked.contains(HealthObjectType::stepCount));
    QVERIFY(asked.contains(HealthObjectType::workout));
    QVERIFY(asked.contains(HealthObjectType::workoutRoute));
}

// Two kinds of result: an error, after which the database must hold nothing, or a success with
// warnings. In the successful rows the 184 samples are either attached to the workout or loose,
// never split between the two.
void TestHealthWriter::failures_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<QString>("error");  // empty: the write succeeds
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<int>("workouts");
    QTest::addColumn<int>("attached");
    QTest::addColumn<int>("loose");
    QTest::addColumn<bool>("route");

    const QString samplesFailed = u"写入距离 / 能量 / 步数 / 心率样本失败："_s;
    // The attach warning quotes the whole inner error, so the store's words come after two
    // prefixes: the one about the fallback, then samplesFailed.
    const QString attachWarning = u"挂到训练记录失败，改为单独保存样本："_s + samplesFailed;
    const QString routeWarning = u"路线写入失败：写入路线失败："_s;

    QTest::newRow("unavailable") << Scenario::unavailable
                                 << u"这台设备不支持 HealthKit（模拟器也可能没有健康数据源）"_s << QStringList{} << 0
                                 << 0 << 0 << false;
    QTest::newRow("authorization error") << Scenario::authorizationError << u"申请健康权限失败：数据库被锁定"_s
                                         << QStringList{} << 0 << 0 << 0 << false;
    QTest::newRow("prompt dismissed")
        << Scenario::promptDismissed << u"健康权限被拒绝：去「设置 → 健康数据访问」里打开写入权限"_s
        << QStringList{} << 0 << 0 << 0 << false;
    QTest::newRow("workout type denied") << Scenario::workoutDenied
                                         << u"健康权限被拒绝：去「设置 → 健康数据访问」里打开写入权限"_s << QStringList{} << 0
                                         << 0 << 0 << false;
    // A thrown error keeps nothing: the workout goes with its samples.
    QTest::newRow("heart rate denied") << Scenario::heartRateDenied << samplesFailed + u"没有写入「心率」的权限"_s
                                       << QStringList{} << 0 << 0 << 0 << false;
    QTest::newRow("a heart rate of -1 bpm")
        << Scenario::negativeHeartRate << samplesFailed + u"数据无效：「心率」样本的数值不是有效的数"_s << QStringList{}
        << 0 << 0 << 0 << false;
    // A unit that can't commit is reported in the same words as a failed workout save, though the
    // calls inside it went through.
    QTest::newRow("the unit cannot commit") << Scenario::commitFails << u"写入训练记录失败：磁盘已满"_s
                                            << QStringList{} << 0 << 0 << 0 << false;
    // The route is optional: without permission for it the workout and its 184 attached samples
    // stay, and the refusal becomes a warning.
    QTest::newRow("route type denied") << Scenario::routeDenied << QString()
                                       << QStringList{routeWarning + u"没有写入「体能训练路线」的权限"_s} << 1 << 184
                                       << 0 << false;
    QTest::newRow("workout save fails") << Scenario::workoutSaveFails << u"写入训练记录失败：磁盘已满"_s
                                        << QStringList{} << 0 << 0 << 0 << false;
    QTest::newRow("workout save fails without words") << Scenario::workoutSaveFailsSilently
                                                      << u"写入训练记录失败：未知错误"_s << QStringList{} << 0 << 0
                                                      << 0 << false;
    // The samples are saved on their own, so they count as loose and the workout has none
    // attached. The route is independent of this and still goes in.
    QTest::newRow("attach fails, separate save works")
        << Scenario::attachFails << QString() << QStringList{attachWarning + u"关联失败"_s} << 1 << 0 << 184 << true;
    QTest::newRow("attach fails without words") << Scenario::attachFailsSilently << QString()
                                                << QStringList{attachWarning + u"未知错误"_s} << 1 << 0 << 184 << true;
    // Once the fallback fails as well, the attach problem is no longer a warning: the write ends
    // in an error, and the workout saved before it goes too.
    QTest::newRow("separate save fails too") << Scenario::separateSaveFails << samplesFailed + u"存储空间不足"_s
                                             << QStringList{} << 0 << 0 << 0 << false;
    QTest::newRow("route insert fails") << Scenario::routeInsertFails << QString()
                                        << QStringList{routeWarning + u"坐标无效"_s} << 1 << 184 << 0 << false;
    QTest::newRow("route insert fails without words") << Scenario::routeInsertFailsSilently << QString()
                                                      << QStringList{routeWarning + u"插入轨迹点失败"_s} << 1 << 184
                                                      << 0 << false;
    // Inserting and finishing have different fallback texts, so a warning without the store's
    // words still tells which step failed.
    QTest::newRow("route finish fails without words") << Scenario::routeFinishFailsSilently << QString()
                                                      << QStringList{routeWarning + u"收尾路线失败"_s} << 1 << 184
                                                      << 0 << false;
    // The warnings follow the order of the steps, samples before route, and the test compares them
    // as a list.
    QTest::newRow("attach and route fail")
        << Scenario::attachAndRouteFail << QString()
        << QStringList{attachWarning + u"未知错误"_s, routeWarning + u"插入轨迹点失败"_s} << 1 << 0 << 184 << false;
}

void TestHealthWriter::failures()
{
    QFETCH(Scenario, scenario);
    QFETCH(QString, error);
    QFETCH(QStringList, warnings);
    QFETCH(int, workouts);
    QFETCH(int, attached);
    QFETCH(int, loose);
    QFETCH(bool, route);

    // Worked out before Env is built, because its constructor moves the set into the prompt.
    std::set<HealthObjectType> denied;
    if (scenario == Scenario::workoutDenied)
        denied = {HealthObjectType::workout};
    else if (scenario == Scenario::heartRateDenied)
        denied = {HealthObjectType::heartRate};
    else if (scenario == Scenario::routeDenied)
        denied = {HealthObjectType::workoutRoute};
    Env env(denied);
    if (scenario == Scenario::promptDismissed)
        env.store->setAuthorizationPrompt([](const QString &, const QList<HealthObjectType> &) { return std::nullopt; });

    // A fault set with words left empty gives the store no description. Two different faults are
    // needed for separateSaveFails, since a failed attach alone is mended by the separate save.
    std::set<Fault> faults;
    std::optional<QString> words;
    switch (scenario) {
    case Scenario::unavailable: faults = {Fault::unavailable}; break;
    case Scenario::authorizationError: faults = {Fault::authorizationError}; words = u"数据库被锁定"_s; break;
    case Scenario::workoutSaveFails: faults = {Fault::saveWorkout}; words = u"磁盘已满"_s; break;
    case Scenario::workoutSaveFailsSilently: faults = {Fault::saveWorkout}; break;
    case Scenario::attachFails: faults = {Fault::attachSamples}; words = u"关联失败"_s; break;
    case Scenario::attachFailsSilently: faults = {Fault::attachSamples}; break;
    case Scenario::separateSaveFails: faults = {Fault::attachSamples, Fault::saveSamples}; words = u"存储空间不足"_s; break;
    case Scenario::routeInsertFails: faults = {Fault::insertRoute}; words = u"坐标无效"_s; break;
    case Scenario::routeInsertFailsSilently: faults = {Fault::insertRoute}; break;
    case Scenario::routeFinishFailsSilently: faults = {Fault::finishRoute}; break;
    case Scenario::attachAndRouteFail: faults = {Fault::attachSamples, Fault::insertRoute}; break;
    case Scenario::commitFails: faults = {Fault::commitUnit}; words = u"磁盘已满"_s; break;
    // The remaining scenarios need no fault: denied types and the dismissed prompt were set up
    // above, and the bad heart rate goes into the result below. The wrapper then just passes calls
    // on.
    default: break;
    }
    const HealthWriter writer(std::make_shared<FaultyHealthStore>(env.store, faults, words));
    RunResult r = outdoorRun();
    // One bad value among 181 is enough: the write fails as a whole and is not saved without that
    // sample.
    if (scenario == Scenario::negativeHeartRate)
        r.heartRates[5].bpm = -1;

    const Outcome outcome = writeAndWait(writer, r, allOn);
    if (error.isEmpty()) {
        QVERIFY(std::holds_alternative<HealthWriteReport>(outcome));
        const HealthWriteReport report = std::get<HealthWriteReport>(outcome);
        QCOMPARE(report.warnings, warnings);
        QCOMPARE(report.workoutSaved, true);
        QCOMPARE(report.sampleCount, 184);  // also when saved on their own
        QCOMPARE(report.heartRateSamples, 181);
        QCOMPARE(report.routeSaved, route);
        QCOMPARE(report.routePointCount, route ? 61 : 0);
    } else {
        QVERIFY(std::holds_alternative<HealthWriterError>(outcome));
        QCOMPARE(std::get<HealthWriterError>(outcome).errorDescription(), error);
    }

    // What stayed in the database: all of a successful write, with its fallbacks, or nothing.
    const QList<StoredWorkout> stored = env.store->workouts();
    QCOMPARE(stored.size(), workouts);
    if (workouts > 0) {
        QCOMPARE(stored[0].sampleCount, attached);
        QCOMPARE(stored[0].routeLocationCount, route ? 61 : 0);
    }
    // Read from the real store and not through the wrapper. This also runs after an error, where
    // it shows that no samples were left behind without their workout.
    QCOMPARE(env.store->unattachedSamples().size(), loose);
}

// One denied type doesn't fail the request: steps are refused here, yet it succeeds and the
// workout type is granted. A prompt that gives no answer does fail it.
void TestHealthWriter::requestAuthorizationAlone()
{
    Env env({HealthObjectType::stepCount});
    const HealthWriter writer(env.store);
    QFuture<void> granted = writer.requestAuthorization();
    granted.waitForFinished();  // throws on failure
    QCOMPARE(env.store->authorizationStatus(HealthObjectType::workout), AuthorizationStatus::sharingAuthorized);
    QCOMPARE(env.store->authorizationStatus(HealthObjectType::stepCount), AuthorizationStatus::sharingDenied);

    Env dismissed;
    dismissed.store->setAuthorizationPrompt({});
    // The writer is a temporary and is gone before the wait below, so the running request must
    // hold the store itself and not rely on the writer.
    QFuture<void> refused = HealthWriter(dismissed.store).requestAuthorization();
    try {
        refused.waitForFinished();
        QFAIL("a dismissed prompt must fail");
    } catch (const HealthWriterError &e) {
        QCOMPARE(e.kind(), HealthWriterError::Case::notAuthorized);
    }
    // No answer is not a refusal: the status stays undetermined instead of becoming denied.
    QCOMPARE(dismissed.store->authorizationStatus(HealthObjectType::workout), AuthorizationStatus::notDetermined);
}

// Eight writes over two connections to one file. Each must come back complete, without an error
// from a locked database, and the file must be sound afterwards.
void TestHealthWriter::concurrentWrites()
{
    Env env;
    // A second connection on the same file, as a second process would have.
    auto other = std::make_shared<SqliteHealthStore>(env.store->databasePath());
    // The prompt belongs to the store object and not to the file, so the second connection needs
    // its own.
    other->setAuthorizationPrompt(answering());
    const HealthWriter first(env.store);
    const HealthWriter second(other);

    // The global pool's limit normally follows the number of cores. With eight, even a small
    // machine can have as many tasks there as there are writes.
    QThreadPool::globalInstance()->setMaxThreadCount(8);
    QList<QFuture<HealthWriteReport>> futures;
    for (int i = 0; i < 8; ++i) {
        // Start times an hour apart tell the workouts apart later, whatever order the writes
        // finish in.
        const RunResult r = result(ActivityKind::outdoorRun, 1800, 5000, 61, fixtureStart().addSecs(3600 * i));
        // Odd numbers go to the first connection and even ones to the second, four each, so
        // neighbouring writes compete across connections.
        futures.append((i % 2 ? first : second).write(r, allOn));
    }
    for (QFuture<HealthWriteReport> &f : futures) {
        const Outcome outcome = outcomeOf(f);
        // get_if gives null for a report, so the error is looked at before std::get, which would
        // throw on the wrong alternative.
        if (const auto *error = std::get_if<HealthWriterError>(&outcome))
            QFAIL(error->what());  // the store's own words, not just "an exception"
        QCOMPARE(std::get<HealthWriteReport>(outcome), (HealthWriteReport{true, 184, 181, true, 61, {}}));
    }

    // Read over the first connection, which must also see the four workouts written by the second.
    const QList<StoredWorkout> stored = env.store->workouts();
    QCOMPARE(stored.size(), 8);
    for (int i = 0; i < 8; ++i) {
        // With i = 0 this expects the write started as number 7, at 14:30, and with i = 7 the one
        // at 7:30.
        QCOMPARE(stored[i].workout.startDate, fixtureStart().addSecs(3600 * (7 - i)));  // newest first
        QCOMPARE(stored[i].sampleCount, 184);
        QCOMPARE(stored[i].routeLocationCount, 61);
    }
    QCOMPARE(integrity(env.store->databasePath()), u"ok"_s);
}

QTEST_GUILESS_MAIN(TestHealthWriter)
#include "tst_health_writer.moc"
