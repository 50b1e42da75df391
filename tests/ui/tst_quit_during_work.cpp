// SPDX-License-Identifier: GPL-3.0-or-later
// Quitting while a write or a batch runs: the app's composition (stores first, the screens' models
// or its whole window over them) in a child process, quit at a chosen moment with the app's own
// shutdown step, then the stores it leaves read back. Without that step the stores went while the thread pool still
// wrote through them ("QMutex destroyed locked", then heap corruption).
#include "batch_model.h"
#include "child_process.h"
#include "app_start.h"
#include "generate_model.h"
#include "health_access.h"
#include "work_in_flight.h"
#include "health/sqlite_health_store.h"
#include "prefs/app_settings.h"
#include "prefs/preferences.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"
#include "records/route_library.h"
#include "recording/pending_mark.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <optional>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

QString databasePath(const QString &folder)
{
    return folder + u"/health/health.sqlite"_s;
}
QString historyPath(const QString &folder)
{
    return folder + u"/history.json"_s;
}
QString settingsPath(const QString &folder)
{
    return folder + u"/Paceloom.ini"_s;
}

// The stores as the app's main makes them, in the folder given.
struct Stores : StartStores {
    explicit Stores(const QString &folder)
        : StartStores(StoreFiles{.preferences = settingsPath(folder),
                                 .history = historyPath(folder),
                                 .routes = folder + u"/routes.json"_s,
                                 .health = databasePath(folder),
                                 .healthAppId = u"org.paceloom.tests"_s})
    { }
};

// Another program holding the database's write lock, so a save waits for it.
struct WriteLock {
    sqlite3 *db = nullptr;
    explicit WriteLock(const QString &path)
    {
        if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK
            || sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
        }
    }
    void release()
    {
        if (db)
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        db = nullptr;
    }
    ~WriteLock() { release(); }
};

bool hasPendingEntry(const HistoryStore &history)
{
    for (const HistoryEntry &entry : history.entries())
        if (entry.isPending())
            return true;
    return false;
}

// The child with the app's window over the stores: the terms accepted, "生成并写入「健康」"
// pressed, then the window closed and the app quit as a signal does, once the write waits for
// consent or at once. The screens' models belong to the window's engine here.
int windowChild(const QString &folder, const QString &moment)
{
    SettingsPreferences(settingsPath(folder)).setBool(u"terms_v1"_s, true);
    std::optional<Stores> stores(std::in_place, folder);
    const bool decided = moment == u"window-write"_s;
    if (decided)
        stores->database->setAuthorization(HealthWriter::shareTypes(*stores->database),
                                           AuthorizationStatus::sharingAuthorized);
    AppStart start;
    QQuickWindow *window = start.loadWindow(*stores);
    if (!window)
        return 20;
    window->show();
    QQuickItem *write = nullptr;
    if (!QTest::qWaitFor([&] { return (write = window->findChild<QQuickItem *>(u"writeButton"_s)); }, 20000))
        return 21;
    QMetaObject::invokeMethod(write, "activate");
    if (!decided && !QTest::qWaitFor([&] { return stores->health.consentPending(); }, 60000))
        return 22;
    QTimer::singleShot(0, window, [window] {
        window->close();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    const bool settled = WorkInFlight::settle(stores->health, std::chrono::seconds(30));
    return settled ? 0 : 23;
}

// The child: starts the work, quits at `moment`, and ends as main does. 0 when the shutdown step
// saw the work done; any crash shows in the parent as the child's exit status.
int quitChild(const QString &folder, const QString &moment)
{
    std::optional<Stores> stores(std::in_place, folder);
    const bool decided = moment != u"consent"_s && moment != u"batch-consent"_s;
    if (decided)
        stores->database->setAuthorization(HealthWriter::shareTypes(*stores->database),
                                           AuthorizationStatus::sharingAuthorized);
    // The screens, made after the stores and gone before them, as the engine in main.
    auto screens = std::make_unique<QObject>();
    std::optional<WriteLock> lock;
    if (moment.startsWith(u"batch"_s)) {
        auto *batch = new BatchModel(screens.get());
        batch->setSettings(&stores->settings);
        batch->setQuota(&stores->quota);
        batch->setHistory(&stores->history);
        batch->setHealth(&stores->health);
        batch->setStartDay(QDateTime::currentDateTime().addDays(-4));
        batch->setEndDay(QDateTime::currentDateTime().addDays(-1));
        batch->setRunsPerDay(10);
        batch->run();
        if (decided && !QTest::qWaitFor([batch] { return batch->doneCount() >= 1; }, 60000))
            return 10;
    } else {
        auto *generate = new GenerateModel(screens.get());
        generate->setSettings(&stores->settings);
        generate->setQuota(&stores->quota);
        generate->setHistory(&stores->history);
        generate->setHealth(&stores->health);
        if (moment == u"write"_s) {
            lock.emplace(databasePath(folder));
            if (!lock->db)
                return 11;
        }
        generate->write();
        // The write waits at the database's lock with its pending entry in the history.
        if (moment == u"write"_s && !QTest::qWaitFor([&] { return hasPendingEntry(stores->history); }, 60000))
            return 12;
    }
    if (!decided && !QTest::qWaitFor([&] { return stores->health.consentPending(); }, 60000))
        return 13;
    // The other program lets go once the quit waits for the write.
    if (lock)
        QTimer::singleShot(0, [&lock] { lock->release(); });
    const bool settled = WorkInFlight::settle(stores->health, std::chrono::seconds(30));
    screens.reset();
    stores.reset();
    return settled ? 0 : 14;
}

QString text(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *statement = nullptr;
    QString value;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return value;
}

}  // namespace

class TestQuitDuringWork : public QObject {
    Q_OBJECT

private slots:
    // The moments to quit at, and how many workouts the health store holds afterwards: none when
    // the write still waited for consent, the one whose save was under way, some of a batch.
    void storesStayWholeAndConsistent_data()
    {
        QTest::addColumn<QString>("moment");
        QTest::addColumn<int>("fewest");
        QTest::addColumn<int>("most");
        QTest::newRow("before consent") << u"consent"_s << 0 << 0;
        QTest::newRow("during the write") << u"write"_s << 1 << 1;
        QTest::newRow("at once after the write starts") << u"write-at-once"_s << 0 << 1;
        QTest::newRow("during a batch") << u"batch"_s << 1 << 39;
        QTest::newRow("a batch before consent") << u"batch-consent"_s << 0 << 0;
        QTest::newRow("the window, before consent") << u"window-consent"_s << 0 << 0;
        QTest::newRow("the window, at once after the write starts") << u"window-write"_s << 0 << 1;
    }

    void storesStayWholeAndConsistent()
    {
        QFETCH(QString, moment);
        QFETCH(int, fewest);
        QFETCH(int, most);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"QT_QUICK_BACKEND"_s, u"software"_s);
        const testing::ChildRun child = testing::runChild(
            QCoreApplication::applicationFilePath(), {u"--quit-child"_s, folder.path(), moment}, env, {}, {}, 120000);
        QVERIFY2(child.finished && !child.crashed, qPrintable(child.err.right(3000)));
        QVERIFY2(child.exitCode == 0, qPrintable(u"exit code %1\n"_s.arg(child.exitCode) + child.err.right(3000)));

        // The database: whole, and each workout with its samples or not there at all. A write
        // refused before it began has not made one.
        int workouts = 0;
        if (QFileInfo::exists(databasePath(folder.path()))) {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open_v2(QFile::encodeName(databasePath(folder.path())).constData(), &db,
                                     SQLITE_OPEN_READONLY, nullptr),
                     SQLITE_OK);
            const QString integrity = text(db, "PRAGMA integrity_check");
            workouts = text(db, "SELECT COUNT(*) FROM workouts").toInt();
            const int bare = text(db,
                                  "SELECT COUNT(*) FROM workouts w WHERE NOT EXISTS "
                                  "(SELECT 1 FROM quantity_samples s WHERE s.workout_id = w.id)")
                                 .toInt();
            sqlite3_close(db);
            QCOMPARE(integrity, u"ok"_s);
            QCOMPARE(bare, 0);
        }
        QVERIFY2(workouts >= fewest && workouts <= most, qPrintable(QString::number(workouts)));

        // The history: no entry left pending, each entry's workout there exactly when it says
        // written, and the day's count is the workouts written.
        const std::optional<QList<HistoryEntry>> entries = HistoryStore::readFile(historyPath(folder.path()));
        QVERIFY(entries);
        SqliteHealthStore store(databasePath(folder.path()), u"org.paceloom.tests"_s);
        int written = 0;
        for (const HistoryEntry &entry : *entries) {
            QVERIFY2(!entry.isPending(), qPrintable(uuidText(entry.id)));
            QCOMPARE(store.hasWorkout(uuidText(entry.id)), std::optional(entry.wroteToHealth));
            written += entry.wroteToHealth ? 1 : 0;
        }
        QCOMPARE(written, workouts);
        QCOMPARE(SettingsPreferences(settingsPath(folder.path()))
                     .intValue(QString::fromUtf16(QuotaStore::countStorageKey))
                     .value_or(0),
                 written);
        QVERIFY(PendingMark::marksBeside(historyPath(folder.path())).isEmpty());
        // No file half-written aside.
        const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString &name : left)
            QVERIFY2(name == u"history.json"_s || name == u"Paceloom.ini"_s || name.startsWith(u"Paceloom.ini.lock"_s)
                         || name.startsWith(u"history.json.lock"_s),
                     qPrintable(left.join(u", "_s)));
    }
};

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--quit-child" && QByteArray(argv[3]).startsWith("window"))
        return windowChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 4 && QByteArray(argv[1]) == "--quit-child")
        return quitChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestQuitDuringWork test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quit_during_work.moc"
