// SPDX-License-Identifier: GPL-3.0-or-later
// The SQLite health store on its own: where and how the file is made, the schema, share decisions,
// all-or-nothing saves and units, reading without writing, refusing files it must not touch, and
// keeping whole workouts when a writer is killed mid-write.
#include "health_fixtures.h"
#include "kill_delays.h"

#include "health/health_database.h"
#include "health/health_schema.h"
#include "health/health_writer.h"
#include "health/sqlite_health_store.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

QList<HealthObjectType> allTypes() { return QList<HealthObjectType>(allHealthObjectTypes.begin(), allHealthObjectTypes.end()); }

// Runs one query on a connection of its own and returns the first column of every row as text.
QStringList query(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW)
                rows.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))));
        } else {
            rows.append(u"error: "_s + QString::fromUtf8(sqlite3_errmsg(db)));
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return rows;
}

QString scalar(const QString &path, const char *sql)
{
    const QStringList rows = query(path, sql);
    return rows.isEmpty() ? QString() : rows.first();
}

QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

Workout workoutAt(const QDateTime &start)
{
    return Workout{QUuid::createUuid(), WorkoutActivityType::running, start, start.addSecs(600), 50, 2000, {}};
}

QuantitySample sampleAt(HealthObjectType type, const QDateTime &start, double value = 1)
{
    return QuantitySample{QUuid::createUuid(), type, value, traits(type).unit, start, start.addSecs(10)};
}

QList<QuantitySample> withoutIds(QList<QuantitySample> samples)
{
    for (QuantitySample &s : samples)
        s.uuid = QUuid();
    return samples;
}


// ---- Another connection setting the file up between two statements of a reader ---------------

// Sets the file up as the first writer does and saves one workout; 0 when it worked.
QString setUpAndSave(const QString &path)
{
    SqliteHealthStore writer(path);
    HealthStoreOutcome outcome = writer.setAuthorization(allTypes(), AuthorizationStatus::sharingAuthorized);
    if (outcome.success)
        outcome = writer.save({workoutAt(fixtures::fixtureStart())});
    return outcome.success ? QString() : outcome.error.value_or(u"refused without a reason"_s);
}

// Every connection the process opens gets a statement hook (an SQLite auto-extension). While
// armed, the hook has the file set up and a workout saved, by another connection of this process
// or by another process, right before the `at`-th statement of a read-only connection, so a
// reader meets that commit at a chosen point.
struct SetupMidRead {
    QString path;
    bool byProcess = false;
    int at = 0;
    int seen = 0;
    bool firing = false;
    bool fired = false;
    QString writerError;
};
SetupMidRead *midRead = nullptr;

int setUpBeforeStatement(unsigned, void *, void *statement, void *)
{
    SetupMidRead *m = midRead;
    if (!m || m->firing || m->fired || sqlite3_db_readonly(sqlite3_db_handle(static_cast<sqlite3_stmt *>(statement)), "main") != 1)
        return 0;
    // While the store holds the set-up lock, nobody else sets the file up: no gap to try there.
    if (QFileInfo::exists(m->path + u".init-lock"_s))
        return 0;
    if (++m->seen != m->at)
        return 0;
    m->firing = true;
    if (m->byProcess) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {u"--set-up"_s, m->path});
        if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            m->writerError = u"the child failed: "_s + QString::fromUtf8(child.readAllStandardError());
    } else {
        m->writerError = setUpAndSave(m->path);
    }
    m->firing = false;
    m->fired = true;
    return 0;
}

int hookStatements(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, setUpBeforeStatement, nullptr);
    return SQLITE_OK;
}

// ---- The writer child of the kill test ----------------------------------------------------------

// Each workout of the child: 3 metadata entries, 184 samples (distance, energy, steps, 181 heart
// rates) and a route long enough that a kill often lands in the middle of it.
constexpr int samplesPerWorkout = 184;
constexpr int locationsPerRoute = 3000;

// Writes workouts through the health writer in a loop until killed.
int runKillableWriter(const QString &path, int round)
{
    auto store = std::make_shared<SqliteHealthStore>(path);
    if (!store->setAuthorization(allTypes(), AuthorizationStatus::sharingAuthorized).success)
        return 2;
    const HealthWriter writer(store);
    const QDateTime base = fixtures::fixtureStart().addDays(100 * round);
    for (qint64 i = 0;; ++i) {
        const RunResult r =
            fixtures::result(ActivityKind::outdoorRun, 1800, 5000, locationsPerRoute, base.addSecs(3600 * i));
        const HealthWriteReport report = writer.writeNow(r, HealthWriteOptions{true, true, true});
        if (report.sampleCount != samplesPerWorkout || !report.routeSaved)
            return 3;
        if (i == 0) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}

}  // namespace

class TestSqliteHealthStore : public QObject {
    Q_OBJECT

private slots:
    void defaultLocation();
    void createsPrivateFiles();
    void ownFolderIsTightened_data();
    void ownFolderIsTightened();
    void schemaIsVersioned();
    void workoutsKeepTheirCounts();
    void authorizationPersists();
    void authorizationDismissedOrPartial();
    void authorizationIsPerApp();
    void savesRequireGrant_data();
    void savesRequireGrant();
    void saveIsAllOrNothing_data();
    void saveIsAllOrNothing();
    void duplicateSaveIsRefused();
    void attachNeedsSavedWorkout();
    void routeBuilderRules();
    void storedValuesReadBack();
    void unknownStoredValuesAreLeftOut_data();
    void unknownStoredValuesAreLeftOut();
    void unitKeepsAllOrNothing();
    void readingNeverWrites();
    void readerMeetsSetupAtAnyPoint_data();
    void readerMeetsSetupAtAnyPoint();
    void refusesForeignFiles_data();
    void refusesForeignFiles();
    void fileChangedAfterItsCheckIsCheckedAgain_data();
    void fileChangedAfterItsCheckIsCheckedAgain();
    void writtenShapesAreTheMigrations();
    void killedWriterLeavesWholeWorkouts();
    void soundFileIsScannedOnce_data();
    void soundFileIsScannedOnce();
    void writersAtOnceKeepEachOthersNotes();
};

void TestSqliteHealthStore::defaultLocation()
{
    QStandardPaths::setTestModeEnabled(true);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QCOMPARE(SqliteHealthStore::defaultDatabasePath(), data + u"/PaceloomHealth/health.sqlite"_s);
    // Beside the app's own data directory, never inside it.
    QVERIFY(!SqliteHealthStore::defaultDatabasePath().startsWith(data + u"/Paceloom/"_s));

    const HealthWriter writer;  // on its own store at the default location
    const auto *store = dynamic_cast<const SqliteHealthStore *>(writer.store().get());
    QVERIFY(store);
    QCOMPARE(store->databasePath(), SqliteHealthStore::defaultDatabasePath());
    QVERIFY(writer.isAvailable());
}

void TestSqliteHealthStore::createsPrivateFiles()
{
    // Private whatever the umask, including every folder made on the way.
    const mode_t previous = ::umask(0);
    const auto restore = qScopeGuard([previous] { ::umask(previous); });
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"data/PaceloomHealth"_s);
    const QString path = folder + u"/health.sqlite"_s;
    SqliteHealthStore store(path);
    QVERIFY(store.isHealthDataAvailable());
    QVERIFY(!QFileInfo::exists(path));  // nothing happens before first use
    QVERIFY(store.setAuthorization(allTypes(), AuthorizationStatus::sharingAuthorized).success);
    QVERIFY(store.save({workoutAt(fixtures::fixtureStart())}).success);

    const auto ownerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                             QFile::WriteUser | QFile::ExeUser;
    QCOMPARE(QFileInfo(folder).permissions(), ownerFolder);
    QCOMPARE(QFileInfo(dir.filePath(u"data"_s)).permissions(), ownerFolder);
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    QCOMPARE(QFileInfo(path).permissions(), ownerOnly);
    QVERIFY(QFileInfo::exists(path + u"-wal"_s));
    QCOMPARE(QFileInfo(path + u"-wal"_s).permissions(), ownerOnly);
    QCOMPARE(QFileInfo(path + u"-shm"_s).permissions(), ownerOnly);
    QCOMPARE(scalar(path, "PRAGMA journal_mode"), u"wal"_s);
}

// The default folder is the app's own and is closed again when it was left open; a folder the
// user named for the database is theirs and keeps its modes.
void TestSqliteHealthStore::ownFolderIsTightened_data()
{
    QTest::addColumn<bool>("defaultFolder");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("own folder left open") << true << 0777 << 0700;
    QTest::newRow("own folder readable by others") << true << 0755 << 0700;
    QTest::newRow("own folder already private") << true << 0700 << 0700;
    QTest::newRow("a folder the user named") << false << 0777 << 0777;
    QTest::newRow("a folder the user named, shared read") << false << 0755 << 0755;
}

void TestSqliteHealthStore::ownFolderIsTightened()
{
    QFETCH(bool, defaultFolder);
    QFETCH(int, before);
    QFETCH(int, after);
    const mode_t previous = ::umask(0);
    QTemporaryDir home;
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    const auto restore = qScopeGuard([&] {
        ::umask(previous);
        qputenv("XDG_DATA_HOME", savedData);
        QStandardPaths::setTestModeEnabled(true);
    });
    QStandardPaths::setTestModeEnabled(false);
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(u"data"_s)));
    const QString folder = defaultFolder ? QFileInfo(SqliteHealthStore::defaultDatabasePath()).absolutePath()
                                         : home.filePath(u"mine"_s);
    QVERIFY(folder.startsWith(home.path()));
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(before)), 0);

    // Given by its path, as the command-line tool's --db does: the default folder is still ours.
    SqliteHealthStore store(folder + u"/health.sqlite"_s);
    QString error;
    QVERIFY(store.workouts(&error).isEmpty());  // reading changes nothing, modes included
    QCOMPARE(error, QString());
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), before);

    QVERIFY(store.setAuthorization(allTypes(), AuthorizationStatus::sharingAuthorized).success);
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), after);
    QCOMPARE(::stat(QFile::encodeName(folder + u"/health.sqlite"_s).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0600);
}

void TestSqliteHealthStore::schemaIsVersioned()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"health.sqlite"_s);
    {
        SqliteHealthStore store(path);
        QVERIFY(store.setAuthorization({HealthObjectType::workout}, AuthorizationStatus::notDetermined).success);
    }
    QCOMPARE(scalar(path, "PRAGMA user_version"), QString::number(SqliteHealthStore::schemaVersion));
    QCOMPARE(query(path, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
             (QStringList{u"authorizations"_s, u"quantity_samples"_s, u"route_locations"_s, u"workout_metadata"_s,
                          u"workout_routes"_s, u"workouts"_s}));
    // Opening again migrates nothing and keeps the rows.
    {
        SqliteHealthStore store(path);
        QVERIFY(store.setAuthorization(allTypes(), AuthorizationStatus::sharingAuthorized).success);
        QVERIFY(store.save({workoutAt(fixtures::fixtureStart())}).success);
    }
    SqliteHealthStore again(path);
    QCOMPARE(again.workouts().size(), 1);
    QCOMPARE(scalar(path, "PRAGMA user_version"), QString::number(SqliteHealthStore::schemaVersion));
}

// The listing's sample and point counts are kept with each workout: right after every way rows
// come and go, and for a file of the version before, read as it is and then migrated.
void TestSqliteHealthStore::workoutsKeepTheirCounts()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"health.sqlite"_s);
    const Location point{31.2, 121.4, 5, 4, 6, -1, 3, fixtures::fixtureStart()};
    QList<Workout> saved;
    {
        SqliteHealthStore store(path);
        QVERIFY(store.setAuthorization(allTypes(), AuthorizationStatus::sharingAuthorized).success);
        for (int n = 0; n < 3; ++n) {
            Workout w = workoutAt(fixtures::fixtureStart().addDays(n));
            w.metadata = {{u"note"_s, u"day %1"_s.arg(n)}, {u"flag"_s, n == 1}};
            QVERIFY(store.save({w, sampleAt(HealthObjectType::heartRate, w.startDate)}).success);  // not attached
            QList<QuantitySample> samples;
            for (int k = 0; k <= n * 40; ++k)
                samples.append(sampleAt(HealthObjectType::heartRate, w.startDate.addSecs(k)));
            QVERIFY(store.addSamples(samples, w).success);
            for (int r = 0; r < n; ++r) {
                auto builder = store.makeRouteBuilder();
                QVERIFY(builder->insertRouteData(QList<Location>(150 + r, point)).success);
                QVERIFY(builder->finishRoute(w).route);
            }
            saved.append(w);
        }
    }
    // What counting the rows gives, newest first as the listing.
    const auto truth = [&] {
        return query(path, "SELECT (SELECT count(*) FROM quantity_samples s WHERE s.workout_id = w.id) || '/' || "
                           "(SELECT count(*) FROM route_locations l JOIN workout_routes r ON l.route_id = r.id "
                           "WHERE r.workout_id = w.id) FROM workouts w ORDER BY w.start_ms DESC, w.id DESC");
    };
    // Both readings: the full rows, and the summaries a listing steps through, which must agree
    // with them on every field they share.
    const auto listed = [&] {
        QStringList out;
        const QList<StoredWorkout> rows = SqliteHealthStore(path).workouts();
        for (const StoredWorkout &w : rows)
            out.append(QString::number(w.sampleCount) + u'/' + QString::number(w.routeLocationCount));
        QStringList summaries;
        qsizetype n = 0;
        const auto error = SqliteHealthStore(path).forEachWorkoutSummary(u"note"_s, [&](const WorkoutSummary &s) {
            const StoredWorkout *row = n < rows.size() ? &rows[n++] : nullptr;
            const bool same = row && s.startMs == row->workout.startDate.toMSecsSinceEpoch()
                && s.endMs == row->workout.endDate.toMSecsSinceEpoch() && s.activityType == row->workout.activityType
                && s.totalDistanceMeters == row->workout.totalDistanceMeters
                && QString::fromUtf8(s.keyText) == row->workout.metadata.value(u"note"_s).toString();
            summaries.append(same ? QString::number(s.sampleCount) + u'/' + QString::number(s.routeLocationCount)
                                  : u"differs"_s);
        });
        return error ? QStringList{*error} : summaries == out ? out : summaries;
    };
    QCOMPARE(truth(), (QStringList{u"81/301"_s, u"41/150"_s, u"1/0"_s}));
    QCOMPARE(listed(), truth());

    // Rows taken away and moved by hand.
    query(path, "DELETE FROM quantity_samples WHERE id IN (SELECT id FROM quantity_samples WHERE workout_id IS NOT NULL LIMIT 5)");
    query(path, "UPDATE quantity_samples SET workout_id = (SELECT min(id) FROM workouts) WHERE id IN "
                "(SELECT id FROM quantity_samples WHERE workout_id = (SELECT max(id) FROM workouts) LIMIT 7)");
    query(path, "DELETE FROM route_locations WHERE route_id = (SELECT min(id) FROM workout_routes) AND seq < 10");
    query(path, "DELETE FROM workout_routes WHERE id = (SELECT max(id) FROM workout_routes)");
    query(path, "UPDATE workout_routes SET workout_id = (SELECT min(id) FROM workouts) WHERE id = (SELECT min(id) FROM workout_routes)");
    QCOMPARE(listed(), truth());
    QVERIFY(truth() != (QStringList{u"81/301"_s, u"41/150"_s, u"1/0"_s}));

    // The version before: no kept counts. Read as it is, counted when listed; the first write
    // migrates it and fills them in.
    for (const char *step : {"DROP TRIGGER samples_removed", "DROP TRIGGER samples_moved", "DROP TRIGGER route_locations_removed",
                             "DROP TRIGGER route_locations_moved", "DROP TRIGGER workout_routes_removed",
                             "DROP TRIGGER workout_routes_moved", "ALTER TABLE workouts DROP COLUMN sample_count",
                             "ALTER TABLE workouts DROP COLUMN route_location_count", "PRAGMA user_version = 1"})
        QCOMPARE(query(path, step), QStringList());
    QCOMPARE(listed(), truth());
    QCOMPARE(scalar(path, "PRAGMA user_version"), u"1"_s);
    {
        SqliteHealthStore store(path);
        const Workout w = workoutAt(fixtures::fixtureStart().addDays(9));
        QVERIFY(store.save({w}).success);
        QVERIFY(store.addSamples({sampleAt(HealthObjectType::heartRate, w.startDate)}, w).success);
    }
    QCOMPARE(scalar(path, "PRAGMA user_version"), QString::number(SqliteHealthStore::schemaVersion));
    QCOMPARE(listed(), truth());
    QCOMPARE(listed().first(), u"1/0"_s);
}

void TestSqliteHealthStore::authorizationPersists()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"health.sqlite"_s);
    int asked = 0;
    QList<HealthObjectType> lastAsked;
    const auto prompt = [&](const QString &app, const QList<HealthObjectType> &types) {
        ++asked;
        lastAsked = types;
        if (app != SqliteHealthStore::defaultAppId())
            return std::optional<QMap<HealthObjectType, bool>>();
        return std::optional(QMap<HealthObjectType, bool>{{HealthObjectType::workout, true},
                                                          {HealthObjectType::heartRate, false}});
    };
    {
        SqliteHealthStore store(path);
        store.setAuthorizationPrompt(prompt);
        const HealthStoreOutcome outcome =
            store.requestAuthorization({HealthObjectType::workout, HealthObjectType::heartRate}, {});
        QVERIFY(outcome.success);
        QCOMPARE(asked, 1);
        QCOMPARE(store.authorizationStatus(HealthObjectType::workout), AuthorizationStatus::sharingAuthorized);
        QCOMPARE(store.authorizationStatus(HealthObjectType::heartRate), AuthorizationStatus::sharingDenied);
        // Decided types are not asked again.
        QVERIFY(store.requestAuthorization({HealthObjectType::workout, HealthObjectType::heartRate}, {}).success);
        QCOMPARE(asked, 1);
    }
    SqliteHealthStore reopened(path);
    reopened.setAuthorizationPrompt(prompt);
    QCOMPARE(reopened.authorizationStatus(HealthObjectType::workout), AuthorizationStatus::sharingAuthorized);
    QCOMPARE(reopened.authorizationStatus(HealthObjectType::heartRate), AuthorizationStatus::sharingDenied);
    // Only the new type is put to the user.
    reopened.requestAuthorization({HealthObjectType::workout, HealthObjectType::stepCount}, {});
    QCOMPARE(asked, 2);
    QCOMPARE(lastAsked, QList<HealthObjectType>{HealthObjectType::stepCount});
    // The user's switch replaces a decision.
    QVERIFY(reopened.setAuthorization({HealthObjectType::heartRate}, AuthorizationStatus::sharingAuthorized).success);
    QCOMPARE(reopened.authorizationStatus(HealthObjectType::heartRate), AuthorizationStatus::sharingAuthorized);
}

void TestSqliteHealthStore::authorizationDismissedOrPartial()
{
    QTemporaryDir dir;
    SqliteHealthStore store(dir.filePath(u"health.sqlite"_s));

    // No prompt at all, then a dismissed one: both fail without words and decide nothing.
    HealthStoreOutcome outcome = store.requestAuthorization({HealthObjectType::workout}, {});
    QVERIFY(!outcome.success);
    QVERIFY(!outcome.error);
    store.setAuthorizationPrompt([](const QString &, const QList<HealthObjectType> &) { return std::nullopt; });
    outcome = store.requestAuthorization({HealthObjectType::workout}, {});
    QVERIFY(!outcome.success);
    QVERIFY(!outcome.error);
    QCOMPARE(store.authorizationStatus(HealthObjectType::workout), AuthorizationStatus::notDetermined);

    // Answering some types keeps those answers; the rest stays open and the request fails.
    store.setAuthorizationPrompt([](const QString &, const QList<HealthObjectType> &) {
        return std::optional(QMap<HealthObjectType, bool>{{HealthObjectType::workout, true}});
    });
    outcome = store.requestAuthorization({HealthObjectType::workout, HealthObjectType::heartRate}, {});
    QVERIFY(!outcome.success);
    QCOMPARE(store.authorizationStatus(HealthObjectType::workout), AuthorizationStatus::sharingAuthorized);
    QCOMPARE(store.authorizationStatus(HealthObjectType::heartRate), AuthorizationStatus::notDetermined);
}

void TestSqliteHealthStore::authorizationIsPerApp()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"health.sqlite"_s);
    SqliteHealthStore ours(path);
    SqliteHealthStore theirs(path, u"OtherApp"_s);
    QVERIFY(ours.setAuthorization(allTypes(), AuthorizationStatus::sharingAuthorized).success);
    QCOMPARE(theirs.authorizationStatus(HealthObjectType::workout), AuthorizationStatus::notDetermined);
    const HealthStoreOutcome refused = theirs.save({workoutAt(fixtures::fixtureStart())});
    QCOMPARE(refused.error.value_or(QString()), u"还没有决定是否允许写入「体能训练」"_s);
}

void TestSqliteHealthStore::savesRequireGrant_data()
{
    QTest::addColumn<AuthorizationStatus>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("granted") << AuthorizationStatus::sharingAuthorized << QString();
    QTest::newRow("denied") << AuthorizationStatus::sharingDenied << u"没有写入「步数」的权限"_s;
    QTest::newRow("undecided") << AuthorizationStatus::notDetermined << u"还没有决定是否允许写入「步数」"_s;
}

void TestSqliteHealthStore::savesRequireGrant()
{
    QFETCH(AuthorizationStatus, status);
    QFETCH(QString, error);
    QTemporaryDir dir;
    SqliteHealthStore store(dir.filePath(u"health.sqlite"_s));
    QVERIFY(store.setAuthorization({HealthObjectType::workout, HealthObjectType::heartRate},
                                   AuthorizationStatus::sharingAuthorized)
                .success);
    QVERIFY(store.setAuthorization({HealthObjectType::stepCount}, status).success);
    const Workout w = workoutAt(fixtures::fixtureStart());
    QVERIFY(store.save({w}).success);

    const QList<QuantitySample> both{sampleAt(HealthObjectType::heartRate, w.startDate),
                                     sampleAt(HealthObjectType::stepCount, w.startDate)};
    const HealthStoreOutcome attached = store.addSamples(both, w);
    QCOMPARE(attached.success, error.isEmpty());
    QCOMPARE(attached.error.value_or(QString()), error);
    // A refused call stores none of its samples, not even the permitted heart rate.
    QCOMPARE(store.samples(w.uuid).size(), error.isEmpty() ? 2 : 0);
}

void TestSqliteHealthStore::saveIsAllOrNothing_data()
{
    QTest::addColumn<int>("broken");  // which object of the call is bad
    QTest::addColumn<QString>("error");
    QTest::newRow("wrong unit") << 0 << u"数据无效：「心率」样本的单位不对"_s;
    QTest::newRow("ends before it starts") << 1 << u"数据无效：「心率」样本结束时间早于开始时间"_s;
    QTest::newRow("not a number") << 2 << u"数据无效：「心率」样本的数值不是有效的数"_s;
}

void TestSqliteHealthStore::saveIsAllOrNothing()
{
    QFETCH(int, broken);
    QFETCH(QString, error);
    QTemporaryDir dir;
    SqliteHealthStore store(dir.filePath(u"health.sqlite"_s));
    QVERIFY(store.setAuthorization(allTypes(), AuthorizationStatus::sharingAuthorized).success);
    const QDateTime start = fixtures::fixtureStart();
    QuantitySample bad = sampleAt(HealthObjectType::heartRate, start);
    if (broken == 0)
        bad.unit = HealthUnit::meter;
    else if (broken == 1)
        bad.endDate = start.addSecs(-1);
    else
        bad.value = std::numeric_limits<double>::quiet_NaN();

    const HealthStoreOutcome outcome =
        store.save({workoutAt(start), sampleAt(HealthObjectType::heartRate, start), bad});
    QVERIFY(!outcome.success);
    QCOMPARE(outcome.error.value_or(QString()), error);
    QVERIFY(store.workouts().isEmpty());
    QVERIFY(store.unattachedSamples().isEmpty());
}

void TestSqliteHealthStore::duplicateSaveIsRefused()
{
    QTemporaryDir dir;
    SqliteHealthStore store(dir.filePath(u"health.sqlite"_s));
    QVERIFY(store.setAuthorization(allTypes(), AuthorizationStatus::sharingAuthorized).success);
    const Workout w = workoutAt(fixtures::fixtureStart());
    QVERIFY(store.save({w}).success);
    // The second call would add a new workout before reaching the repeated one: it must not.
    const HealthStoreOutcome again = store.save({workoutAt(fixtures::fixtureStart().addDays(1)), w});
    QVERIFY(!again.success);
    QCOMPARE(again.error.value_or(QString()), u"这条数据已经保存过了"_s);
    QCOMPARE(store.workouts().size(), 1);
}

void TestSqliteHealthStore::attachNeedsSavedWorkout()
{
    QTemporaryDir dir;
    SqliteHealthStore store(dir.filePath(u"health.sqlite"_s));
    QVERIFY(store.setAuthorization(allTypes(), AuthorizationStatus::sharingAuthorized).success);
    const Workout never = workoutAt(fixtures::fixtureStart());
    const HealthStoreOutcome outcome = store.addSamples({sampleAt(HealthObjectType::heartRate, never.startDate)}, never);
    QCOMPARE(outcome.error.value_or(QString()), u"这条训练记录不在健康数据库里"_s);
    QVERIFY(store.unattachedSamples().isEmpty());
}

void TestSqliteHealthStore::routeBuilderRules()
{
    QTemporaryDir dir;
    SqliteHealthStore store(dir.filePath(u"health.sqlite"_s));
    QVERIFY(store.setAuthorization(allTypes(), AuthorizationStatus::sharingAuthorized).success);
    const Workout w = workoutAt(fixtures::fixtureStart());
    QVERIFY(store.save({w}).success);
    const Location good{31.2, 121.4, 5, 4, 6, -1, 3, w.startDate};

    auto empty = store.makeRouteBuilder();
    QCOMPARE(empty->finishRoute(w).error.value_or(QString()), u"路线里没有轨迹点"_s);

    auto builder = store.makeRouteBuilder();
    Location offEarth = good;
    offEarth.latitude = 91;
    QCOMPARE(builder->insertRouteData({good, offEarth}).error.value_or(QString()), u"数据无效：轨迹点的坐标不是有效的数"_s);
    QVERIFY(builder->insertRouteData({good}).success);
    QVERIFY(builder->insertRouteData({good}).success);  // insertions add up
    const RouteFinishOutcome finished = builder->finishRoute(w);
    QVERIFY(finished.route);
    QCOMPARE(finished.route->locationCount, 2);
    QCOMPARE(finished.route->workoutUuid, w.uuid);
    QCOMPARE(builder->finishRoute(w).error.value_or(QString()), u"这条路线已经收尾，不能再改动"_s);
    QCOMPARE(store.routes(w.uuid).size(), 1);

    // Long routes go in by chunks of rows; every field of every location must come back in order.
    QList<Location> long_;
    for (int k = 0; k < 150; ++k)
        long_.append({31 + k * 1e-4, 121 - k * 1e-4, 5.5 + k, 4, 6, k % 2 ? -1.0 : 90.0 + k, k * 0.1, w.startDate.addMSecs(k * 1500)});
    auto longBuilder = store.makeRouteBuilder();
    QVERIFY(longBuilder->insertRouteData(long_.first(100)).success);
    QVERIFY(longBuilder->insertRouteData(long_.sliced(100)).success);
    const RouteFinishOutcome longRoute = longBuilder->finishRoute(w);
    QVERIFY(longRoute.route);
    QCOMPARE(store.routeLocations(longRoute.route->uuid), long_);

    auto orphan = store.makeRouteBuilder();
    QVERIFY(orphan->insertRouteData({good}).success);
    QCOMPARE(orphan->finishRoute(workoutAt(w.startDate)).error.value_or(QString()), u"这条训练记录不在健康数据库里"_s);
}

void TestSqliteHealthStore::storedValuesReadBack()
{
    // The rows themselves, read with plain SQL: what another reader of the file would see.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"health.sqlite"_s);
    SqliteHealthStore store(path);
    QVERIFY(store.setAuthorization(allTypes(), AuthorizationStatus::sharingAuthorized).success);
    Workout w = workoutAt(fixtures::fixtureStart());
    w.activityType = WorkoutActivityType::cycling;
    w.metadata = {{u"HKIndoorWorkout"_s, true}, {u"PaceloomActivity"_s, u"outdoor_ride"_s}, {u"gear"_s, 2.5}, {u"code"_s, u"1e5"_s}};
    QVERIFY(store.save({w, sampleAt(HealthObjectType::distanceCycling, w.startDate, 2000)}).success);

    QCOMPARE(query(path, "SELECT activity_type || '|' || start_ms || '|' || end_ms || '|' || total_energy_kcal || "
                         "'|' || total_distance_m || '|' || app_id FROM workouts"),
             QStringList{u"cycling|1714548600000|1714549200000|50.0|2000.0|Paceloom"_s});
    QCOMPARE(query(path, "SELECT key || '=' || value_type || ':' || value FROM workout_metadata ORDER BY key"),
             (QStringList{u"HKIndoorWorkout=bool:1"_s, u"PaceloomActivity=text:outdoor_ride"_s, u"code=text:1e5"_s,
                          u"gear=number:2.5"_s}));
    QCOMPARE(query(path, "SELECT type || '|' || value || '|' || unit || '|' || (workout_id IS NULL) FROM quantity_samples"),
             QStringList{u"distance_cycling|2000.0|m|1"_s});
    QCOMPARE(query(path, "SELECT app_id || '|' || type || '|' || status FROM authorizations WHERE type = 'heart_rate'"),
             QStringList{u"Paceloom|heart_rate|granted"_s});
    const QList<StoredWorkout> back = store.workouts();
    QCOMPARE(back.size(), 1);
    QCOMPARE(back[0].workout, w);
}

void TestSqliteHealthStore::unknownStoredValuesAreLeftOut_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<int>("workouts");
    QTest::addColumn<int>("samples");
    QTest::newRow("sample type") << QByteArray("UPDATE quantity_samples SET type = 'blood_glucose' WHERE value = 2")
                                 << u"unknown sample type blood_glucose"_s << 2 << 1;
    QTest::newRow("unit") << QByteArray("UPDATE quantity_samples SET unit = 'mmol/L' WHERE value = 2")
                          << u"unknown unit mmol/L"_s << 2 << 1;
    QTest::newRow("activity type") << QByteArray("UPDATE workouts SET activity_type = 'swimming' WHERE start_ms > "
                                                 "(SELECT min(start_ms) FROM workouts)")
                                   << u"unknown activity type swimming"_s << 1 << 2;
}

void TestSqliteHealthStore::unknownStoredValuesAreLeftOut()
{
    // A row a later version (or another program) wrote is never read as heart rate or running.
    QFETCH(QByteArray, change);
    QFETCH(QString, logged);
    QFETCH(int, workouts);
    QFETCH(int, samples);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"health.sqlite"_s);
    SqliteHealthStore store(path);
    QVERIFY(store.setAuthorization(allTypes(), AuthorizationStatus::sharingAuthorized).success);
    const Workout w = workoutAt(fixtures::fixtureStart());
    QVERIFY(store.save({w, workoutAt(w.startDate.addDays(1))}).success);
    QVERIFY(store.addSamples({sampleAt(HealthObjectType::heartRate, w.startDate, 1),
                              sampleAt(HealthObjectType::heartRate, w.startDate, 2)},
                             w)
                .success);
    QCOMPARE(query(path, change.constData()), QStringList());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^left out a row of "_s + QRegularExpression::escape(path) +
                                                          u" with "_s + QRegularExpression::escape(logged) + u'$'));
    QString error;
    QCOMPARE(store.workouts(&error).size(), workouts);
    const QList<QuantitySample> kept = store.samples(w.uuid, &error);
    QCOMPARE(error, QString());
    QCOMPARE(kept.size(), samples);
    QCOMPARE(kept.first().value, 1.0);
    QCOMPARE(kept.first().type, HealthObjectType::heartRate);
}

void TestSqliteHealthStore::unitKeepsAllOrNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"health.sqlite"_s);
    SqliteHealthStore store(path);
    QVERIFY(store.setAuthorization(allTypes(), AuthorizationStatus::sharingAuthorized).success);
    const Workout first = workoutAt(fixtures::fixtureStart());
    const Location here{31.2, 121.4, 5, 4, 6, -1, 3, first.startDate};

    // Work that gives up takes back every call it made, each of which succeeded on its own.
    HealthStoreOutcome outcome = store.performAtomically([&] {
        const bool saved = store.save({first}).success &&
                           store.addSamples({sampleAt(HealthObjectType::heartRate, first.startDate)}, first).success;
        auto builder = store.makeRouteBuilder();
        const bool routed = builder->insertRouteData({here, here}).success && builder->finishRoute(first).route;
        return !(saved && routed);
    });
    QVERIFY(!outcome.success);
    QVERIFY(!outcome.error);
    QCOMPARE(scalar(path, "SELECT (SELECT count(*) FROM workouts) + (SELECT count(*) FROM quantity_samples) + "
                          "(SELECT count(*) FROM workout_routes) + (SELECT count(*) FROM route_locations)"),
             u"0"_s);

    // A call that fails inside the unit takes back only its own part; the rest commits together,
    // and no other connection sees any of it before then.
    const QList<QuantitySample> attached{sampleAt(HealthObjectType::stepCount, first.startDate)};
    QString seenMeanwhile;
    bool saved = false, attachedToo = false;
    std::optional<QString> repeated;
    outcome = store.performAtomically([&] {
        saved = store.save({first}).success;
        // Its loose sample goes in before the repeated workout is refused, and must go again.
        repeated = store.save({sampleAt(HealthObjectType::heartRate, first.startDate), first}).error;
        attachedToo = store.addSamples(attached, first).success;
        seenMeanwhile = scalar(path, "SELECT count(*) FROM workouts");
        return true;
    });
    QVERIFY(saved);
    QCOMPARE(repeated.value_or(QString()), u"这条数据已经保存过了"_s);
    QVERIFY(attachedToo);
    QVERIFY(outcome.success);
    QCOMPARE(seenMeanwhile, u"0"_s);
    QCOMPARE(store.workouts().size(), 1);
    QCOMPARE(withoutIds(store.samples(first.uuid)), withoutIds(attached));
    QVERIFY(store.unattachedSamples().isEmpty());
}

void TestSqliteHealthStore::readingNeverWrites()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"PaceloomHealth"_s);
    const QString path = folder + u"/health.sqlite"_s;
    const auto everyRead = [](SqliteHealthStore &store) {
        QString error;
        const QUuid someone = QUuid::createUuid();
        const bool empty = store.workouts(&error).isEmpty() && store.samples(someone, &error).isEmpty() &&
                           store.unattachedSamples(&error).isEmpty() && store.routes(someone, &error).isEmpty() &&
                           store.routeLocations(someone, &error).isEmpty() &&
                           store.authorizationStatus(HealthObjectType::workout) == AuthorizationStatus::notDetermined;
        return empty ? error : u"not empty"_s;
    };

    // A missing store reads as empty and stays missing, folder and all; so does asking for
    // authorization with nobody to answer.
    {
        SqliteHealthStore store(path);
        QCOMPARE(everyRead(store), QString());
        QCOMPARE(store.requestAuthorization(allTypes(), {}).success, false);
        QVERIFY(!QFileInfo::exists(folder));
    }

    // An empty file (as another process creates it before building the tables) reads as empty.
    QVERIFY(QDir().mkpath(folder));
    {
        QFile empty(path);
        QVERIFY(empty.open(QIODevice::WriteOnly));
    }
    {
        SqliteHealthStore store(path);
        QCOMPARE(everyRead(store), QString());
    }
    QCOMPARE(QFileInfo(path).size(), 0);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{u"health.sqlite"_s});

    // Reading a store with workouts in it leaves its file exactly as it was.
    {
        SqliteHealthStore writer(path);
        QVERIFY(writer.setAuthorization(allTypes(), AuthorizationStatus::sharingAuthorized).success);
        QVERIFY(writer.save({workoutAt(fixtures::fixtureStart())}).success);
    }
    const QByteArray before = digest(path);
    {
        SqliteHealthStore reader(path);
        QString error;
        QCOMPARE(reader.workouts(&error).size(), 1);
        QCOMPARE(error, QString());
    }
    QCOMPARE(digest(path), before);
    // A reader of a WAL database shares SQLite's index file beside it; it writes no log.
    QCOMPARE(QFileInfo(path + u"-wal"_s).size(), 0);
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        QVERIFY2(name.startsWith(u"health.sqlite"_s), qPrintable(name));
}

void TestSqliteHealthStore::readerMeetsSetupAtAnyPoint_data()
{
    QTest::addColumn<bool>("writing");  // the store meeting the set-up writes a workout of its own
    QTest::addColumn<bool>("byProcess");
    QTest::newRow("reader, another connection") << false << false;
    QTest::newRow("reader, another process") << false << true;
    QTest::newRow("writer, another connection") << true << false;
    QTest::newRow("writer, another process") << true << true;
}

void TestSqliteHealthStore::readerMeetsSetupAtAnyPoint()
{
    // The file as the first writer leaves it just before building the tables: switched to WAL,
    // version 0, nothing in it. Another store looks at it while that writer finishes, with the
    // writer's commit landing before each of its read-only statements in turn, until it runs out
    // of them. It sees the file before or after, never a mix of both that looks foreign.
    QFETCH(bool, writing);
    QFETCH(bool, byProcess);
    QVERIFY(sqlite3_auto_extension(reinterpret_cast<void (*)()>(hookStatements)) == SQLITE_OK);
    const auto unhook = qScopeGuard([] {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(hookStatements));
        midRead = nullptr;
    });
    int gaps = 0;
    for (int at = 1;; ++at) {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"health.sqlite"_s);
        QCOMPARE(query(path, "PRAGMA journal_mode = WAL"), QStringList{u"wal"_s});
        SetupMidRead setup;
        setup.path = path;
        setup.byProcess = byProcess;
        setup.at = at;
        midRead = &setup;
        QString error;
        QList<StoredWorkout> seen;
        {
            SqliteHealthStore store(path);
            if (writing) {
                HealthStoreOutcome outcome = store.setAuthorization(allTypes(), AuthorizationStatus::sharingAuthorized);
                if (outcome.success)
                    outcome = store.save({workoutAt(fixtures::fixtureStart().addDays(1))});
                error = outcome.error.value_or(QString());
            } else {
                seen = store.workouts(&error);
            }
        }
        midRead = nullptr;
        if (!setup.fired)
            break;  // the store was done before this statement
        QVERIFY2(setup.writerError.isEmpty(), qPrintable(setup.writerError));
        QVERIFY2(error.isEmpty(), qPrintable(u"commit before statement %1: "_s.arg(at) + error));
        QVERIFY(seen.size() <= 1);
        QCOMPARE(SqliteHealthStore(path).workouts().size(), writing ? 2 : 1);
        ++gaps;
    }
    QVERIFY(gaps >= 2);  // at least the look at the version and the look at the tables
}

void TestSqliteHealthStore::fileChangedAfterItsCheckIsCheckedAgain_data()
{
    QTest::addColumn<QByteArray>("change");  // made by another connection, or "replace"
    QTest::addColumn<QString>("error");  // {path} stands for the file
    const QString foreign = u"「{path}」不是 Paceloom 的健康数据库，已拒绝使用，文件保持原样"_s;
    QTest::newRow("a column added") << QByteArray("ALTER TABLE workouts ADD COLUMN note TEXT") << foreign;
    QTest::newRow("a table of another program")
        << QByteArray("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)") << foreign;
    QTest::newRow("a newer version") << QByteArray("PRAGMA user_version = 7")
                                     << u"健康数据库来自更新版本的 Paceloom（版本 7），这一版无法使用它"_s;
    // Another program's file renamed over ours: the same schema cookie, another file.
    QTest::newRow("another file under the name") << QByteArray("replace") << foreign;
}

// A store keeps what it found of the file it checked and reads the tables again only when SQLite's
// count of schema changes moved: a change made between its read and its first write, or another
// file under the name, is still refused by that write, as by the next store's read.
void TestSqliteHealthStore::fileChangedAfterItsCheckIsCheckedAgain()
{
    QFETCH(QByteArray, change);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"health.sqlite"_s);
    error.replace(u"{path}"_s, path);
    {
        SqliteHealthStore writer(path);
        QVERIFY(writer.setAuthorization(allTypes(), AuthorizationStatus::sharingAuthorized).success);
        QVERIFY(writer.save({workoutAt(fixtures::fixtureStart())}).success);
    }
    // Read first: the store has checked the file and keeps its read-only connection until it writes.
    SqliteHealthStore store(path);
    QCOMPARE(store.workouts().size(), 1);

    if (change == "replace") {
        const QString other = dir.filePath(u"other.sqlite"_s);
        QCOMPARE(query(other, "CREATE TABLE notes (body TEXT)"), QStringList());
        QCOMPARE(
            query(other, qPrintable(u"PRAGMA user_version = "_s + QString::number(SqliteHealthStore::schemaVersion))),
            QStringList());
        // Our version and as many schema changes as ours has seen: only the file tells them apart.
        const QString cookie = scalar(path, "PRAGMA schema_version");
        QCOMPARE(query(other, qPrintable(u"PRAGMA schema_version = "_s + cookie)), QStringList());
        QCOMPARE(scalar(other, "PRAGMA schema_version"), cookie);
        QFile::remove(path + u"-wal"_s);
        QFile::remove(path + u"-shm"_s);
        QCOMPARE(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    } else {
        QCOMPARE(query(path, change.constData()), QStringList());
    }
    const QByteArray before = digest(path);
    QCOMPARE(store.save({workoutAt(fixtures::fixtureStart().addDays(1))}).error.value_or(QString()), error);
    QCOMPARE(store.setAuthorization(allTypes(), AuthorizationStatus::sharingDenied).error.value_or(QString()), error);
    QString readError;
    QVERIFY(SqliteHealthStore(path).workouts(&readError).isEmpty());
    QCOMPARE(readError, error);
    QCOMPARE(digest(path), before);
}

// The shapes a file of each version must have are written out in the code; they are the ones the
// migrations make.
void TestSqliteHealthStore::writtenShapesAreTheMigrations()
{
    QVERIFY(HealthSchema::expectedShape(0).isEmpty());
    for (int version = 1; version <= HealthSchema::currentVersion; ++version) {
        QVERIFY(!HealthSchema::expectedShape(version).isEmpty());
        QCOMPARE(HealthSchema::expectedShape(version), HealthSchema::migratedShape(version));
    }
    QVERIFY(HealthSchema::expectedShape(HealthSchema::currentVersion + 1).isEmpty());
}

void TestSqliteHealthStore::refusesForeignFiles_data()
{
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<QString>("error");  // {path} stands for the file
    const QString foreign = u"「{path}」不是 Paceloom 的健康数据库，已拒绝使用，文件保持原样"_s;
    // Not even SQLite's: judged by its first bytes, before SQLite sees it.
    QTest::newRow("not a database") << QByteArray("garbage") << foreign;
    QTest::newRow("from a newer version")
        << QByteArray("PRAGMA user_version = 7")
        << u"健康数据库来自更新版本的 Paceloom（版本 7），这一版无法使用它"_s;
    QTest::newRow("another program's tables") << QByteArray("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
                                                            "INSERT INTO notes (body) VALUES ('keep me')")
                                              << foreign;
    QTest::newRow("our version number, another schema")
        << QByteArray("CREATE TABLE workouts (id INTEGER PRIMARY KEY, name TEXT); PRAGMA user_version = 1")
        << foreign;
}

void TestSqliteHealthStore::refusesForeignFiles()
{
    QFETCH(QByteArray, setup);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"health.sqlite"_s);
    error.replace(u"{path}"_s, path);
    if (setup == "garbage") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
    } else {
        QCOMPARE(query(path, setup.constData()), QStringList());
    }
    const QByteArray before = digest(path);
    QVERIFY(!before.isEmpty());
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);

    // Every way in, reading or writing, meets the same refusal.
    SqliteHealthStore store(path);
    store.setAuthorizationPrompt([](const QString &, const QList<HealthObjectType> &) {
        return std::optional(QMap<HealthObjectType, bool>{{HealthObjectType::workout, true}});
    });
    QString readError;
    QVERIFY(store.workouts(&readError).isEmpty());
    QCOMPARE(readError, error);
    QCOMPARE(store.requestAuthorization({HealthObjectType::workout}, {}).error.value_or(QString()), error);
    QCOMPARE(store.setAuthorization(allTypes(), AuthorizationStatus::sharingAuthorized).error.value_or(QString()),
             error);
    QCOMPARE(store.save({workoutAt(fixtures::fixtureStart())}).error.value_or(QString()), error);
    QCOMPARE(store.performAtomically([] { return true; }).error.value_or(QString()), error);
    // Where the answer cannot carry the refusal, the log keeps it with the file.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^share decision for workout in "_s +
                                                          QRegularExpression::escape(path) + u" read as undecided: "_s +
                                                          QRegularExpression::escape(error) + u'$'));
    QCOMPARE(store.authorizationStatus(HealthObjectType::workout), AuthorizationStatus::notDetermined);

    QCOMPARE(digest(path), before);  // the file is left as it was, with no journal beside it
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), files);
}

void TestSqliteHealthStore::killedWriterLeavesWholeWorkouts()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"health.sqlite"_s);
    QRandomGenerator delays = testing::killDelays();
    int previousWorkouts = -1;
    for (int round = 0; round < 15; ++round) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {u"--killable-writer"_s, path, QString::number(round)});
        QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));
        QVERIFY2(child.waitForReadyRead(30000), "the writer never finished its first workout");
        QThread::msleep(delays.bounded(5, 150));  // the moment of the kill
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);  // it was still writing when killed

        QCOMPARE(query(path, "PRAGMA integrity_check"), QStringList{u"ok"_s});
        QCOMPARE(scalar(path, "PRAGMA foreign_key_check"), QString());
        // Every workout is whole: its metadata, all its samples attached, its one complete route;
        // nothing of a workout that was cut off is left behind.
        QCOMPARE(scalar(path, "SELECT count(*) FROM workouts w WHERE "
                              "(SELECT count(*) FROM workout_metadata m WHERE m.workout_id = w.id) != 3 OR "
                              "(SELECT count(*) FROM quantity_samples s WHERE s.workout_id = w.id) != 184 OR "
                              "(SELECT count(*) FROM workout_routes r WHERE r.workout_id = w.id) != 1"),
                 u"0"_s);
        QCOMPARE(scalar(path, "SELECT count(*) FROM workout_routes r WHERE "
                              "(SELECT count(*) FROM route_locations l WHERE l.route_id = r.id) != 3000"),
                 u"0"_s);
        QCOMPARE(scalar(path, "SELECT count(*) FROM quantity_samples WHERE workout_id IS NULL"), u"0"_s);
        const int workouts = scalar(path, "SELECT count(*) FROM workouts").toInt();
        QVERIFY(workouts > previousWorkouts);  // each round really wrote
        previousWorkouts = workouts;
    }
    static_assert(samplesPerWorkout == 184 && locationsPerRoute == 3000, "the queries above spell them out");
    // The store opens the survivor and keeps writing into it.
    SqliteHealthStore store(path);
    QVERIFY(store.save({workoutAt(fixtures::fixtureStart().addYears(1))}).success);
    QCOMPARE(store.workouts().size(), previousWorkouts + 1);
}

// A file found sound, and written since only through our connections, is not scanned for damaged
// pages again; anything that may have changed it outside them (another program's write, a log
// left behind, another file under the name, the record gone) brings the scan back, and damaged
// pages are still refused.
void TestSqliteHealthStore::soundFileIsScannedOnce_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<bool>("scanned");
    QTest::addColumn<bool>("damaged");
    QTest::newRow("nothing") << QByteArray() << false << false;
    QTest::newRow("a row written by another program") << QByteArray("row") << true << false;
    QTest::newRow("a log left with frames") << QByteArray("log") << true << false;
    QTest::newRow("a copy with the same mtime under the name") << QByteArray("replace") << true << false;
    QTest::newRow("the record gone") << QByteArray("forget") << true << false;
    QTest::newRow("pages damaged") << QByteArray("damage") << true << true;
    QTest::newRow("pages damaged, mtime put back") << QByteArray("damage touch") << true << true;
    QTest::newRow("a row written, then pages damaged") << QByteArray("row damage") << true << true;
}

void TestSqliteHealthStore::soundFileIsScannedOnce()
{
    QFETCH(QByteArray, change);
    QFETCH(bool, scanned);
    QFETCH(bool, damaged);
    // The record lives in the app's own data folder: here a home of this test's own.
    QTemporaryDir home;
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_DATA_HOME", savedData);
        QStandardPaths::setTestModeEnabled(true);
    });
    QStandardPaths::setTestModeEnabled(false);
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(u"data"_s)));
    const QString record = home.filePath(u"data/Paceloom/health-checks.json"_s);
    const QString path = home.filePath(u"mine/health.sqlite"_s);
    QVERIFY(QDir().mkpath(home.filePath(u"mine"_s)));
    QDateTime day = fixtures::fixtureStart();
    const auto saveOne = [&](int expectedScans) {
        const int before = HealthDatabase::fullChecks();
        SqliteHealthStore store(path);
        day = day.addDays(1);
        const HealthStoreOutcome outcome = store.save({workoutAt(day)});
        return std::pair(outcome, HealthDatabase::fullChecks() - before == expectedScans);
    };

    {
        const int before = HealthDatabase::fullChecks();
        SqliteHealthStore writer(path);
        QVERIFY(writer.setAuthorization(allTypes(), AuthorizationStatus::sharingAuthorized).success);
        QVERIFY(writer.save({workoutAt(day)}).success);
        QCOMPARE(HealthDatabase::fullChecks() - before, 1);  // a new file, scanned at its first write
    }
    // The app's folder is not made for the record: until the app keeps a history, each write scans.
    QVERIFY(!QFileInfo::exists(home.filePath(u"data/Paceloom"_s)));
    QVERIFY(QDir().mkpath(home.filePath(u"data/Paceloom"_s)));
    for (const int scans : {1, 0}) {
        const auto [outcome, asExpected] = saveOne(scans);
        QVERIFY(outcome.success);
        QVERIFY(asExpected);
        QVERIFY(QFileInfo::exists(record));
        QVERIFY(!QFileInfo::exists(path + u"-wal"_s));  // checkpointed at the close
    }

    const auto damagePages = [&] {
        QFile db(path);
        QVERIFY(db.open(QIODevice::ReadWrite));
        QVERIFY(db.size() > 16384 * 2);
        // Every page's header but the first's: the schema still reads, the tables do not.
        for (qint64 page = 1; page * 16384 < db.size(); ++page) {
            QVERIFY(db.seek(page * 16384));
            QCOMPARE(db.write(QByteArray(16, '\xff')), qint64(16));
        }
    };
    struct stat was { };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &was), 0);
    if (change.contains("row"))
        QCOMPARE(query(path, "UPDATE authorizations SET decided_ms = decided_ms + 1"), QStringList());
    if (change == "log") {
        // As a writer killed before its close leaves it: the frames never copied into the file.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "UPDATE authorizations SET decided_ms = decided_ms + 1", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        QVERIFY(QFileInfo(path + u"-wal"_s).size() > 0);
    }
    if (change == "replace") {
        const QString copy = home.filePath(u"mine/copy.sqlite"_s);
        QVERIFY(QFile::copy(path, copy));
        const timespec times[2] = {was.st_atim, was.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0), 0);
        QCOMPARE(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
    }
    if (change == "forget")
        QVERIFY(QFile::remove(record));
    if (change.contains("damage")) {
        damagePages();
        if (change.contains("touch")) {
            // Size and mtime as they were: only the ctime, which no call sets, tells.
            const timespec times[2] = {was.st_atim, was.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
            struct stat now { };
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &now), 0);
            QCOMPARE(now.st_size, was.st_size);
            QCOMPARE(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
        }
    }

    const QByteArray before = digest(path);
    const auto [outcome, asExpected] = saveOne(scanned ? 1 : 0);
    QVERIFY2(asExpected, scanned ? "not scanned" : "scanned");
    if (damaged) {
        QVERIFY(!outcome.success);
        QVERIFY2(outcome.error.value_or(QString()).contains(u"the file is damaged ("_s),
                 qPrintable(outcome.error.value_or(QString())));
        QCOMPARE(digest(path), before);  // left as it is
        // And again by the next process: a refused file is never noted as sound.
        const auto [again, scannedAgain] = saveOne(1);
        QVERIFY(!again.success);
        QVERIFY(scannedAgain);
    } else {
        QVERIFY2(outcome.success, qPrintable(outcome.error.value_or(QString())));
        // Noted again at that write's close: the next write scans nothing.
        const auto [next, notScanned] = saveOne(0);
        QVERIFY(next.success);
        QVERIFY(notScanned);
        QString readError;
        QCOMPARE(SqliteHealthStore(path).workouts(&readError).size(), 5);
        QCOMPARE(readError, QString());
    }
}

// Processes that close their stores at the same moment (the app and the command-line tool) each
// keep the note of their file: none is lost to another's rewrite of the record.
void TestSqliteHealthStore::writersAtOnceKeepEachOthersNotes()
{
    QTemporaryDir home;
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_DATA_HOME", savedData);
        QStandardPaths::setTestModeEnabled(true);
    });
    QStandardPaths::setTestModeEnabled(false);
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(u"data"_s)));
    QVERIFY(QDir().mkpath(home.filePath(u"data/Paceloom"_s)));

    constexpr int writers = 8;
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < writers; ++i) {
        children.push_back(std::make_unique<QProcess>());
        children.back()->start(QCoreApplication::applicationFilePath(),
                               {u"--set-up"_s, home.filePath(u"health-%1.sqlite"_s.arg(i))});
    }
    for (const auto &child : children) {
        QVERIFY(child->waitForFinished(60000));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QVERIFY2(child->exitCode() == 0, child->readAllStandardError().constData());
    }
    const int before = HealthDatabase::fullChecks();
    for (int i = 0; i < writers; ++i) {
        SqliteHealthStore store(home.filePath(u"health-%1.sqlite"_s.arg(i)));
        const HealthStoreOutcome outcome = store.save({workoutAt(fixtures::fixtureStart().addDays(1))});
        QVERIFY2(outcome.success, qPrintable(outcome.error.value_or(QString())));
    }
    QCOMPARE(HealthDatabase::fullChecks() - before, 0);
}

int main(int argc, char **argv)
{
    // The kill test runs this same program as the writer it kills.
    // The reader test has this same program set the file up from another process.
    if (argc == 3 && qstrcmp(argv[1], "--set-up") == 0) {
        QCoreApplication app(argc, argv);
        const QString error = setUpAndSave(QString::fromLocal8Bit(argv[2]));
        std::fputs(error.toLocal8Bit().constData(), stderr);
        return error.isEmpty() ? 0 : 1;
    }
    if (argc == 4 && qstrcmp(argv[1], "--killable-writer") == 0) {
        QCoreApplication app(argc, argv);
        return runKillableWriter(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    }
    QCoreApplication app(argc, argv);
    TestSqliteHealthStore test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sqlite_health_store.moc"
