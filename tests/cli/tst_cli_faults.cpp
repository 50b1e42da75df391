// SPDX-License-Identifier: GPL-3.0-or-later
// paceloom-cli at the edges, as a process on real files: a full or read-only folder (a tmpfs and a
// read-only bind mount in the test's own mount namespace, which stop root as well), a database
// another program holds locked, a moved clock or zone, a killed writer, HOME unset. Each case
// checks the exact message, the exit code and what is on disk afterwards.
#include "child_process.h"
#include "health/sqlite_health_store.h"
#include "prefs/preferences.h"
#include "prefs/quota_store.h"
#include "private_mounts.h"
#include "records/history_store.h"
#include "recording/pending_mark.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

using namespace paceloom;
using namespace paceloom::testing;
using namespace Qt::StringLiterals;

namespace {

QStringList lines(const QString &text) { return text.split(u'\n', Qt::SkipEmptyParts); }

// The stores of one case in a folder of their own: the app's settings, history and health
// database as the tool finds them through XDG_CONFIG_HOME and XDG_DATA_HOME.
struct Home {
    QTemporaryDir dir;
    QString zone = u"Asia/Shanghai"_s;

    QString path(const QString &name) const { return dir.filePath(name); }
    QString settingsFolder() const { return path(u"config/Paceloom"_s); }
    QString iniPath() const { return settingsFolder() + u"/Paceloom.ini"_s; }
    QString dataFolder() const { return path(u"data/Paceloom"_s); }
    QString historyPath() const { return dataFolder() + u"/history.json"_s; }
    QString databasePath() const { return path(u"data/PaceloomHealth/health.sqlite"_s); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TZ"_s, zone);
        env.insert(u"XDG_DATA_HOME"_s, path(u"data"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, path(u"config"_s));
        return env;
    }
    ChildRun run(const QStringList &arguments, const QString &workingDirectory = {}) const
    {
        return runChild(QStringLiteral(PACELOOM_CLI), arguments, environment(), {}, workingDirectory);
    }
    bool authorize() const { return run({u"health"_s, u"authorize"_s, u"--yes"_s}).exitCode == 0; }
    qsizetype workoutCount() const
    {
        SqliteHealthStore store(databasePath());
        QString error;
        const qsizetype n = store.workouts(&error).size();
        return error.isEmpty() ? n : -1;
    }
    QList<HistoryEntry> history() const { return HistoryStore::readFile(historyPath()).value_or(QList<HistoryEntry>{}); }
};

// Three treadmill runs (no route, so quick) on one day, through the app's recording flow.
const QStringList threeRuns{u"batch"_s,     u"--from"_s,    u"2024-06-10"_s, u"--to"_s,     u"2024-06-10"_s,
                            u"--per-day"_s, u"3"_s,         u"--weights"_s,  u"tread=1"_s, u"--write-health"_s};

QStringList batchOf(int perDay)
{
    QStringList args = threeRuns;
    args[args.indexOf(u"--per-day"_s) + 1] = QString::number(perDay);
    return args;
}

// Fills the file system of `folder` to the last byte.
bool fill(const QString &folder)
{
    QFile filler(folder + u"/filler"_s);
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    return true;
}

QString integrity(const QString &database)
{
    sqlite3 *db = nullptr;
    QString result;
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            result = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return result;
}

}  // namespace

class TestCliFaults : public QObject {
    Q_OBJECT

    // Entered first, on the main thread, which starts every child.
    PrivateMounts mounts;
    QByteArray plan;

    void needMounts()
    {
        if (!mounts.available())
            QSKIP("no mount namespace of our own here (needs CAP_SYS_ADMIN)");
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(QStringLiteral(PACELOOM_CLI)).isExecutable(), PACELOOM_CLI " is not built");
        Home home;
        const ChildRun run = home.run({u"plan"_s});
        QCOMPARE(run.exitCode, 0);
        plan = run.out.toUtf8();
    }

    // The same moment is 16 December in Kiritimati (UTC+14) and 15 December in Pago Pago
    // (UTC-11): each day has its own 50, and a zone moved back finds its day's count.
    void dailyLimitFollowsEachZonesDay()
    {
        Home home;
        QVERIFY(home.authorize());
        const QTimeZone kiritimati("Pacific/Kiritimati");
        const QTimeZone pagoPago("Pacific/Pago_Pago");
        if (!kiritimati.isValid() || !pagoPago.isValid())
            QSKIP("no time zone data for the Pacific");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The days change at 10:00 and 11:00 UTC; a run across either would count on another day.
        const int minute = now.time().hour() * 60 + now.time().minute();
        if (std::abs(minute - 600) < 3 || std::abs(minute - 660) < 3)
            QSKIP("too close to midnight in the Pacific");
        const QString kiritimatiDay = QuotaStore::dayKey(now, kiritimati);
        const QString pagoPagoDay = QuotaStore::dayKey(now, pagoPago);
        QVERIFY(kiritimatiDay != pagoPagoDay);
        {
            QVERIFY(QDir().mkpath(home.settingsFolder()));
            SettingsPreferences prefs(home.iniPath());
            QuotaStore quota(prefs, kiritimati);
            QVERIFY(quota.record(49, now));
        }

        home.zone = u"Pacific/Pago_Pago"_s;
        ChildRun run = home.run(threeRuns);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(lines(run.out).last(), u"· 完成：成功 3 条 / 失败 0 条"_s);

        home.zone = u"Pacific/Kiritimati"_s;
        run = home.run(threeRuns);
        QCOMPARE(run.exitCode, 1);
        const QStringList log = lines(run.out);
        QCOMPARE(log.size(), 3);
        QVERIFY2(log.at(1).startsWith(u"✓ 06-10 "_s), qPrintable(log.at(1)));
        QCOMPARE(log.at(2), u"✗ 今日上限已满，停止"_s);
        QCOMPARE(run.err, u"paceloom-cli: 今日已生成 50 条，达到上限 50 条/天，批量停止。\n"_s);

        QCOMPARE(home.workoutCount(), 4);
        SettingsPreferences prefs(home.iniPath());
        QCOMPARE(prefs.string(QString::fromUtf16(QuotaStore::dayStorageKey)), kiritimatiDay);
        QCOMPARE(prefs.intValue(QString::fromUtf16(QuotaStore::countStorageKey)), std::optional(50));
        QCOMPARE(prefs.string(QString::fromUtf16(QuotaStore::recentDaysStorageKey)), pagoPagoDay + u":3"_s);
    }

    // A database that cannot be reached is an error with its path and reason, never an empty
    // store; nothing is created on the way.
    void unreachableDatabaseIsNoEmptyStore_data()
    {
        QTest::addColumn<QString>("database");  // relative to the case's home
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("needsNonRoot");
        QTest::newRow("a path through a file") << u"plain.txt/health.sqlite"_s << u"Not a directory"_s << false;
        QTest::newRow("a name too long") << QString(300, u'n') + u"/health.sqlite"_s << u"File name too long"_s << false;
        QTest::newRow("a folder of mode 000") << u"closed/health.sqlite"_s << u"Permission denied"_s << true;
    }

    void unreachableDatabaseIsNoEmptyStore()
    {
        QFETCH(QString, database);
        QFETCH(QString, reason);
        QFETCH(bool, needsNonRoot);
        if (needsNonRoot && ::geteuid() == 0)
            QSKIP("root enters every folder");
        Home home;
        writeFile(home.path(u"plain.txt"_s), "a file, not a folder");
        QVERIFY(QDir().mkdir(home.path(u"closed"_s)));
        QVERIFY(QFile::setPermissions(home.path(u"closed"_s), {}));
        const QString path = home.path(database);

        for (const QStringList &command : {QStringList{u"list"_s}, QStringList{u"authorize"_s, u"--yes"_s}}) {
            const ChildRun run = home.run(QStringList{u"health"_s} + command + QStringList{u"--db"_s, path});
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.out, u"Health database: "_s + path + u'\n');
            QCOMPARE(run.err, u"paceloom-cli: 无法打开健康数据库："_s + reason + u" ("_s + path + u")\n"_s);
        }
        QVERIFY(QFile::setPermissions(home.path(u"closed"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QCOMPARE(QDir(home.path(u"closed"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), {});
        QCOMPARE(readFile(home.path(u"plain.txt"_s)), QByteArray("a file, not a folder"));
    }

    // A file that is not an SQLite database is someone else's at any size: refused by both
    // commands, and byte for byte as it was, with nothing made beside it.
    void foreignFileOfAnySizeIsLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("1 byte") << QByteArray("x");
        QTest::newRow("2 bytes") << QByteArray("xy");
        QTest::newRow("a zero byte") << QByteArray(1, '\0');
        QTest::newRow("15 bytes of the header") << QByteArray("SQLite format 3");
        QTest::newRow("a text file") << QByteArray("shopping list\nmilk\n");
        QTest::newRow("4 KiB of zeros") << QByteArray(4096, '\0');
    }

    void foreignFileOfAnySizeIsLeftAlone()
    {
        QFETCH(QByteArray, bytes);
        Home home;
        const QString path = home.path(u"notes.db"_s);
        writeFile(path, bytes);
        const QString refusal = u"paceloom-cli: 「"_s + path + u"」不是 Paceloom 的健康数据库，已拒绝使用，文件保持原样\n"_s;

        ChildRun run = home.run({u"health"_s, u"list"_s, u"--db"_s, path});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, refusal);
        QVERIFY(!run.out.contains(u"no workouts"_s));
        run = home.run({u"health"_s, u"authorize"_s, u"--yes"_s, u"--db"_s, path});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, refusal);

        QCOMPARE(readFile(path), bytes);
        QCOMPARE(QDir(home.path(QString())).entryList({u"notes.db*"_s}, QDir::Files | QDir::Hidden), {u"notes.db"_s});
    }

    // A workout written to the health store whose history entry cannot be kept is reported as
    // such on its line, in the closing line and the exit code; the reason is the system's.
    void writtenWithoutHistoryEntry_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("history folder full") << u"full"_s << u"No space left on device"_s;
        QTest::newRow("history folder read-only") << u"read-only"_s << u"Read-only file system"_s;
        QTest::newRow("history folder is a file") << u"file"_s << u"Not a directory"_s;
    }

    void writtenWithoutHistoryEntry()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        Home home;
        QVERIFY(home.authorize());
        // One entry already there, to show it is kept as it was.
        QCOMPARE(home.run(batchOf(1)).exitCode, 0);
        const QByteArray historyBefore = readFile(home.historyPath());
        if (fault == u"full"_s) {
            needMounts();
            QVERIFY(QDir(home.dataFolder()).removeRecursively() && QDir().mkpath(home.dataFolder()));
            QVERIFY(mounts.tmpfs(home.dataFolder(), 64 * 1024));
            writeFile(home.historyPath(), historyBefore);
            QVERIFY(fill(home.dataFolder()));
        } else if (fault == u"read-only"_s) {
            needMounts();
            QVERIFY(mounts.readOnly(home.dataFolder()));
        } else {
            QVERIFY(QDir(home.dataFolder()).removeRecursively());
            writeFile(home.dataFolder(), "in the way");
        }
        const auto unmount = qScopeGuard([&] { mounts.unmount(home.dataFolder()); });

        const ChildRun run = home.run(threeRuns);
        QCOMPARE(run.exitCode, 1);
        const QStringList log = lines(run.out);
        QCOMPARE(log.size(), 5);
        for (int i = 1; i <= 3; ++i)
            QVERIFY2(log.at(i).startsWith(u"✓ 06-10 "_s) && log.at(i).endsWith(u" · 未记入历史"_s), qPrintable(log.at(i)));
        QCOMPARE(log.last(), u"· 完成：成功 3 条 / 失败 0 条，其中 3 条未记入历史"_s);
        const QString summary = u"paceloom-cli: 3 written workout(s) are in the health store without their history entry: 无法保存历史记录："_s;
        const QStringList errors = lines(run.err);
        QVERIFY2(!errors.isEmpty() && errors.last().startsWith(summary) && errors.last().endsWith(u": "_s + reason),
                 qPrintable(run.err));

        QCOMPARE(home.workoutCount(), 4);
        QCOMPARE(integrity(home.databasePath()), u"ok"_s);
        if (fault != u"file"_s)
            QCOMPARE(readFile(home.historyPath()), historyBefore);
    }

    // A full settings folder names the disk, not a lock file it could not make.
    void fullSettingsFolderSaysSo()
    {
        needMounts();
        Home home;
        QVERIFY(home.authorize());
        QVERIFY(QDir().mkpath(home.settingsFolder()));
        QVERIFY(mounts.tmpfs(home.settingsFolder(), 16 * 1024));
        const auto unmount = qScopeGuard([&] { mounts.unmount(home.settingsFolder()); });
        QVERIFY(fill(home.settingsFolder()));

        const ChildRun run = home.run(batchOf(1));
        QCOMPARE(run.exitCode, 1);
        const QStringList log = lines(run.out);
        QCOMPARE(log.size(), 3);
        QVERIFY2(log.at(1).endsWith(u" 室内跑步 写入失败：无法记录今日生成次数："_s + home.iniPath()
                                    + u".lock: No space left on device"_s),
                 qPrintable(log.at(1)));
        QCOMPARE(log.last(), u"· 完成：成功 0 条 / 失败 1 条"_s);
        QCOMPARE(home.workoutCount(), 0);
        QVERIFY(!QFileInfo::exists(home.iniPath()));
    }

    // A data folder that became read-only after consent was given: the reason is the store's,
    // not "nothing is decided".
    void readOnlyDataFolderIsNoUndecidedConsent()
    {
        needMounts();
        Home home;
        QVERIFY(home.authorize());
        QTemporaryDir out;
        writeFile(out.filePath(u"plan.json"_s), plan);
        QVERIFY(mounts.readOnly(home.path(u"data"_s)));
        const auto unmount = qScopeGuard([&] { mounts.unmount(home.path(u"data"_s)); });

        const ChildRun run = home.run({u"generate"_s, u"--plan"_s, out.filePath(u"plan.json"_s), u"--out"_s, out.path(),
                                       u"--format"_s, u"gpx"_s, u"--write-health"_s});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(!run.err.contains(u"decided"_s), qPrintable(run.err));
        // Reading the decisions needs a file beside the database, which cannot be made.
        QVERIFY2(run.err.contains(u"paceloom-cli: 申请健康权限失败：无法打开健康数据库：its folder cannot be written "
                                  "(Read-only file system), and reading it needs a file beside it; SQLite says: "
                                  "unable to open database file"_s),
                 qPrintable(run.err));
        // The entry of the failed write cannot be kept either, and says why.
        QVERIFY2(run.err.endsWith(u"\n无法保存历史记录："_s + home.historyPath() + u".lock: cannot create the folder "_s
                                  + home.dataFolder() + u": Read-only file system\n"_s),
                 qPrintable(run.err));
        mounts.unmount(home.path(u"data"_s));
        QCOMPARE(home.workoutCount(), 0);
    }

    // A local time the clocks skip is named as such, with the way to give it.
    void startInsideTheDaylightSavingGap()
    {
        Home home;
        home.zone = u"Australia/Lord_Howe"_s;
        QTemporaryDir out;
        writeFile(out.filePath(u"plan.json"_s), plan);
        const ChildRun run = home.run({u"generate"_s, u"--plan"_s, out.filePath(u"plan.json"_s), u"--out"_s, out.path(),
                                       u"--start"_s, u"2026-10-04T02:15:00"_s});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, u"paceloom-cli: --start: \"2026-10-04T02:15:00\" does not exist in the local time zone "
                          "(Australia/Lord_Howe): the clocks skip it when daylight saving time begins; give it with "
                          "an offset, such as 2026-10-04T02:15:00+10:30\n"_s);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), {u"plan.json"_s});
        // With the offset it is a moment like any other.
        QCOMPARE(home.run({u"generate"_s, u"--plan"_s, out.filePath(u"plan.json"_s), u"--out"_s, out.path(),
                           u"--format"_s, u"gpx"_s, u"--start"_s, u"2026-10-04T02:15:00+10:30"_s})
                     .exitCode,
                 0);
    }

    // Another program holds the database locked: the batch stops after the first slot, with a
    // line saying so, instead of waiting out the lock for every slot.
    void lockedDatabaseStopsTheBatch()
    {
        Home home;
        QVERIFY(home.authorize());
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(home.databasePath()).constData(), &db), SQLITE_OK);
        const auto close = qScopeGuard([&] { sqlite3_close(db); });
        QCOMPARE(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

        const ChildRun run = home.run(batchOf(20));
        QCOMPARE(run.exitCode, 1);
        const QStringList log = lines(run.out);
        QCOMPARE(log.size(), 4);
        QVERIFY2(log.at(1).contains(u" 写入失败：写入训练记录失败："_s) && log.at(1).contains(u"database is locked"_s),
                 qPrintable(log.at(1)));
        QCOMPARE(log.at(2), u"✗ 健康数据库被另一个程序锁住，停止"_s);
        QCOMPARE(log.at(3), u"· 已中止：成功 0 条 / 失败 1 条"_s);
        const QStringList errors = lines(run.err);
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors.at(0).startsWith(u"paceloom-cli: 健康数据库被另一个程序锁住，批量停止：关掉占用它的程序后再试。（"_s),
                 qPrintable(errors.at(0)));
        QCOMPARE(errors.at(1), u"paceloom-cli: "_s + home.databasePath()
                                   + u" is locked by another program; close it, then run the batch again"_s);

        QCOMPARE(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        QCOMPARE(home.workoutCount(), 0);
        QCOMPARE(integrity(home.databasePath()), u"ok"_s);
        const QList<HistoryEntry> history = home.history();
        QCOMPARE(history.size(), 1);
        QVERIFY(!history.first().wroteToHealth);
        SettingsPreferences prefs(home.iniPath());
        QCOMPARE(prefs.intValue(QString::fromUtf16(QuotaStore::countStorageKey)), std::optional(0));
    }

    // Ctrl-C or SIGTERM while a workout is written (held here at another program's lock, its
    // pending entry in the history): the write goes on once the lock is let go and commits whole,
    // its entry is completed and counted; the batch then stops, generate reports as usual. The
    // signal's default action ended generate halfway, its entry left pending.
    void stopSignalWaitsForTheWrite_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("signalNumber");
        QTest::addColumn<int>("exitCode");
        const QStringList generate{u"generate"_s, u"--plan"_s, u"PLAN"_s, u"--out"_s, u"OUT"_s, u"--write-health"_s};
        QTest::newRow("generate, SIGINT") << generate << int(SIGINT) << 0;
        QTest::newRow("generate, SIGTERM") << generate << int(SIGTERM) << 0;
        QTest::newRow("health write, SIGTERM")
            << QStringList{u"health"_s, u"write"_s, u"RESULT"_s} << int(SIGTERM) << 0;
        QTest::newRow("batch, SIGINT") << batchOf(20) << int(SIGINT) << 1;
        QTest::newRow("batch, SIGTERM") << batchOf(20) << int(SIGTERM) << 1;
    }

    void stopSignalWaitsForTheWrite()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, signalNumber);
        QFETCH(int, exitCode);
        Home home;
        QVERIFY(home.authorize());
        QTemporaryDir out;
        writeFile(out.filePath(u"plan.json"_s), plan);
        QVERIFY(home.run({u"generate"_s, u"--plan"_s, out.filePath(u"plan.json"_s), u"--out"_s, out.path(),
                          u"--format"_s, u"gpx"_s, u"--result-json"_s, out.filePath(u"result.json"_s)})
                    .exitCode
                == 0);
        arguments.replaceInStrings(u"PLAN"_s, out.filePath(u"plan.json"_s));
        arguments.replaceInStrings(u"OUT"_s, out.path());
        arguments.replaceInStrings(u"RESULT"_s, out.filePath(u"result.json"_s));

        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(home.databasePath()).constData(), &db), SQLITE_OK);
        const auto close = qScopeGuard([&] { sqlite3_close(db); });
        QCOMPARE(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        QProcess tool;
        tool.setProcessEnvironment(home.environment());
        tool.start(QStringLiteral(PACELOOM_CLI), arguments);
        QVERIFY(tool.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(!home.history().isEmpty() && home.history().last().isPending(), 20000);
        QCOMPARE(::kill(pid_t(tool.processId()), signalNumber), 0);
        QCOMPARE(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        QVERIFY(tool.waitForFinished(60000));
        const QString said = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        QVERIFY2(tool.exitStatus() == QProcess::NormalExit, qPrintable(said));
        QVERIFY2(tool.exitCode() == exitCode, qPrintable(said));

        QCOMPARE(integrity(home.databasePath()), u"ok"_s);
        const QList<HistoryEntry> history = home.history();
        QVERIFY(!history.isEmpty());
        qsizetype written = 0;
        for (const HistoryEntry &entry : history) {
            QVERIFY2(!entry.isPending(), qPrintable(said));
            written += entry.wroteToHealth ? 1 : 0;
        }
        QVERIFY(written >= 1 && written < 20);
        QCOMPARE(home.workoutCount(), written);
        SettingsPreferences prefs(home.iniPath());
        QCOMPARE(prefs.intValue(QString::fromUtf16(QuotaStore::countStorageKey)), std::optional(int(written)));
        QVERIFY(PendingMark::marksBeside(home.historyPath()).isEmpty());
    }

    // A writer killed after its pending entry: the next batch completes the entry before it
    // starts its own.
    void batchSettlesInterruptedWrites()
    {
        Home home;
        QVERIFY(home.authorize());
        QProcessEnvironment env = home.environment();
        env.insert(u"PACELOOM_CRASH_AT"_s, u"pending"_s);
        const ChildRun killed = runChild(QStringLiteral(PACELOOM_CLI), batchOf(1), env);
        QVERIFY(killed.crashed);
        QCOMPARE(home.history().size(), 1);
        QVERIFY(home.history().first().isPending());

        const ChildRun run = home.run(batchOf(1));
        QCOMPARE(run.exitCode, 0);
        const QList<HistoryEntry> history = home.history();
        QCOMPARE(history.size(), 2);
        QVERIFY(!history.at(1).isPending());
        QCOMPARE(history.at(1).message, u"写入中断，未写入「健康」"_s);
        QVERIFY(!history.at(1).wroteToHealth);
        QVERIFY(history.at(0).wroteToHealth);
        QCOMPARE(home.workoutCount(), 1);
    }

    // Side files of writers that were killed go at the next start; a live writer's stays.
    void staleTemporaryFilesAreRemoved()
    {
        Home home;
        QVERIFY(home.authorize());
        QCOMPARE(home.run(batchOf(1)).exitCode, 0);
        // A process that has ended, for its pid.
        QProcess gone;
        gone.start(u"sleep"_s, {u"0.1"_s});
        QVERIFY(gone.waitForStarted(10000));
        const QString deadPid = QString::number(gone.processId());
        QVERIFY(gone.waitForFinished(10000));
        const QString livePid = QString::number(::getpid());
        const QStringList stale{home.settingsFolder() + u"/.Paceloom.ini.tmp-"_s + deadPid + u"-abc"_s,
                                home.dataFolder() + u"/.history.json.tmp-"_s + deadPid + u"-def"_s,
                                home.dataFolder() + u"/.history.json.tmp-olderversion"_s};
        const QStringList kept{home.settingsFolder() + u"/.Paceloom.ini.tmp-"_s + livePid + u"-ghi"_s,
                               home.dataFolder() + u"/.history.json.tmp-recentversion"_s,
                               home.dataFolder() + u"/.routes.json.tmp-"_s + deadPid + u"-notopened"_s};
        for (const QString &path : stale + kept)
            writeFile(path, "half a file");
        // Named by an earlier version, without its writer: judged by its age.
        const QDateTime old = QDateTime::currentDateTime().addSecs(-2 * 3600);
        QFile older(stale.last());
        QVERIFY(older.open(QIODevice::ReadWrite) && older.setFileTime(old, QFileDevice::FileModificationTime));
        older.close();

        QCOMPARE(home.run(batchOf(1)).exitCode, 0);
        for (const QString &path : stale)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        for (const QString &path : kept)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QCOMPARE(home.history().size(), 2);
    }

    // Without HOME (and without absolute XDG folders) there is no place for the stores: a clear
    // error, and nothing made under "/". Relative XDG folders are ignored, as their rules say.
    void userFolders_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        const QString noSettings = u"paceloom-cli: HOME is not set, so there is no folder for Paceloom's settings; set "
                                   "HOME, or XDG_CONFIG_HOME to an absolute path\n"_s;
        QTest::newRow("batch --write-health") << batchOf(1) << noSettings;
        QTest::newRow("generate --write-health")
            << QStringList{u"generate"_s, u"--plan"_s, u"PLAN"_s, u"--out"_s, u"OUT"_s, u"--write-health"_s} << noSettings;
        QTest::newRow("health write") << QStringList{u"health"_s, u"write"_s, u"PLAN"_s} << noSettings;
        QTest::newRow("health list")
            << QStringList{u"health"_s, u"list"_s}
            << u"paceloom-cli: HOME is not set, so there is no folder for Paceloom's data; set HOME, or XDG_DATA_HOME "
               "to an absolute path; or name the health database with --db FILE\n"_s;
    }

    void userFolders()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, error);
        QTemporaryDir out;
        writeFile(out.filePath(u"plan.json"_s), plan);
        arguments.replaceInStrings(u"PLAN"_s, out.filePath(u"plan.json"_s));
        arguments.replaceInStrings(u"OUT"_s, out.path());
        const bool rootStoresBefore = QFileInfo::exists(u"/.local"_s) || QFileInfo::exists(u"/.config"_s);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            env.remove(QString::fromLatin1(name));
        ChildRun run = runChild(QStringLiteral(PACELOOM_CLI), arguments, env, {}, out.path());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, error);
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), {u"plan.json"_s});
        if (!rootStoresBefore)
            QVERIFY(!QFileInfo::exists(u"/.local"_s) && !QFileInfo::exists(u"/.config"_s));

        // Relative folders are ignored: the stores stay under HOME whatever the current folder.
        QTemporaryDir home;
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_DATA_HOME"_s, u"relative/data"_s);
        env.insert(u"XDG_CONFIG_HOME"_s, u"relative/config"_s);
        QCOMPARE(runChild(QStringLiteral(PACELOOM_CLI), {u"health"_s, u"authorize"_s, u"--yes"_s}, env).exitCode, 0);
        run = runChild(QStringLiteral(PACELOOM_CLI), batchOf(1), env, {}, out.path());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!QFileInfo::exists(out.filePath(u"relative"_s)));
        QVERIFY(QFileInfo::exists(home.filePath(u".local/share/PaceloomHealth/health.sqlite"_s)));
        QCOMPARE(HistoryStore::readFile(home.filePath(u".local/share/Paceloom/history.json"_s))->size(), 1);
        QVERIFY(QFileInfo::exists(home.filePath(u".config/Paceloom/Paceloom.ini"_s)));
    }
};

QTEST_GUILESS_MAIN(TestCliFaults)
#include "tst_cli_faults.moc"
