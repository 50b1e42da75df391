// SPDX-License-Identifier: GPL-3.0-or-later
// Several paceloom-cli processes record at once into one set of stores, as the app and scripts
// do: nothing is lost, and together they never pass the daily limit.
#include "health/sqlite_health_store.h"
#include "prefs/preferences.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"
#include "recording/workout_recorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <memory>
#include <sys/stat.h>
#include <vector>

using namespace paceloom;
using namespace Qt::StringLiterals;

class TestConcurrentRecording : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    QTemporaryDir out;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TZ"_s, u"UTC"_s);
        env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        env.insert(u"TMPDIR"_s, home.filePath(u"tmp"_s));
        return env;
    }

    std::unique_ptr<QProcess> start(const QStringList &arguments, const QByteArray &input = {},
                                    const QString &configHome = {}) const
    {
        QProcessEnvironment env = environment();
        if (!configHome.isEmpty())
            env.insert(u"XDG_CONFIG_HOME"_s, configHome);
        return startWith(env, arguments, input);
    }

    static std::unique_ptr<QProcess> startWith(const QProcessEnvironment &env, const QStringList &arguments,
                                               const QByteArray &input = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->start(QStringLiteral(PACELOOM_CLI), arguments);
        process->write(input);
        process->closeWriteChannel();
        return process;
    }

    // `writers` processes at once, each recording `each` workouts one after another; the exit
    // codes of every run.
    QList<int> record(int writers, int each)
    {
        const QStringList generate{u"generate"_s, u"--plan"_s, u"-"_s, u"--out"_s, out.path(), u"--format"_s,
                                   u"fit"_s, u"--duration"_s, u"20"_s, u"--distance"_s, u"3"_s, u"--write-health"_s};
        QList<int> codes;
        std::vector<std::unique_ptr<QProcess>> running(writers);
        std::vector<int> done(writers, 0);
        for (int w = 0; w < writers; ++w)
            running[w] = start(generate, m_plan);
        for (bool busy = true; busy;) {
            busy = false;
            for (int w = 0; w < writers; ++w) {
                if (!running[w])
                    continue;
                busy = true;
                if (!running[w]->waitForFinished(20))
                    continue;
                codes.append(running[w]->exitStatus() == QProcess::NormalExit ? running[w]->exitCode() : -1);
                m_errors += QString::fromUtf8(running[w]->readAllStandardError());
                running[w] = ++done[w] < each ? start(generate, m_plan) : nullptr;
            }
        }
        return codes;
    }

    QString historyPath() const { return home.filePath(u"data/Paceloom/history.json"_s); }
    QString settingsPath() const { return home.filePath(u"config/Paceloom/Paceloom.ini"_s); }
    qsizetype workoutsInDatabase() const
    {
        SqliteHealthStore store(home.filePath(u"data/PaceloomHealth/health.sqlite"_s));
        return store.workouts().size();
    }
    std::optional<int> storedCount() const { return SettingsPreferences(settingsPath()).intValue(u"paceloom.quota.count"_s); }

    QByteArray m_plan;
    QString m_errors;

    // A home of its own under `root`, as environment(): data, config and temporary folders.
    static QProcessEnvironment homeAt(const QString &root)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TZ"_s, u"UTC"_s);
        env.insert(u"XDG_DATA_HOME"_s, root + u"/data"_s);
        env.insert(u"XDG_CONFIG_HOME"_s, root + u"/config"_s);
        env.insert(u"TMPDIR"_s, root + u"/tmp"_s);
        return env;
    }

    // One run to its end; its exit code, or -1 when it did not exit by itself.
    int run(const QProcessEnvironment &env, const QStringList &arguments, QString *err = nullptr)
    {
        auto p = startWith(env, arguments, m_plan);
        if (!p->waitForFinished(30000))
            return -2;
        if (err)
            *err = QString::fromUtf8(p->readAllStandardError());
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    }

    QStringList writeOne() const
    {
        return {u"generate"_s, u"--plan"_s, u"-"_s, u"--out"_s, out.path(), u"--format"_s, u"fit"_s,
                u"--duration"_s, u"20"_s, u"--distance"_s, u"3"_s, u"--write-health"_s};
    }

    static int mode(const QString &path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid() && out.isValid());
        ::umask(0);  // inherited by every run: nothing may rely on the umask to be private
        auto plan = start({u"plan"_s});
        QVERIFY(plan->waitForFinished(10000));
        m_plan = plan->readAllStandardOutput();
        QVERIFY(!m_plan.isEmpty());
        auto authorize = start({u"health"_s, u"authorize"_s, u"--yes"_s});
        QVERIFY(authorize->waitForFinished(10000));
        QCOMPARE(authorize->exitCode(), 0);
    }

    // N writers × M workouts: N×M in the database, the history and the count.
    void writersAtOnceLoseNothing()
    {
        constexpr int writers = 4;
        constexpr int each = 3;
        const QList<int> codes = record(writers, each);
        QVERIFY2(codes == QList<int>(writers * each, 0), qPrintable(m_errors));
        QCOMPARE(workoutsInDatabase(), writers * each);
        const std::optional<QList<HistoryEntry>> history = HistoryStore::readFile(historyPath());
        QVERIFY(history);
        QCOMPARE(history->size(), writers * each);
        for (const HistoryEntry &e : *history)
            QVERIFY(e.wroteToHealth);
        QCOMPARE(storedCount(), std::optional(writers * each));
    }

    // With 48 counted today, four writers at once: exactly two get through.
    void limitHoldsAcrossProcesses()
    {
        const qsizetype before = workoutsInDatabase();
        const qsizetype historyBefore = HistoryStore::readFile(historyPath())->size();
        SettingsPreferences prefs(settingsPath());
        prefs.setString(u"paceloom.quota.day"_s, QuotaStore::dayKey(QDateTime::currentDateTimeUtc(), QTimeZone::utc()));
        prefs.setInteger(u"paceloom.quota.count"_s, 48);
        m_errors.clear();

        const QList<int> codes = record(4, 1);
        QCOMPARE(codes.count(0), 2);
        QCOMPARE(codes.count(1), 2);
        QCOMPARE(m_errors.count(u"今日已生成 50 条，本地上限 50 条/天（按自然日重置）。"_s), 2);
        QCOMPARE(storedCount(), std::optional(50));
        QCOMPARE(workoutsInDatabase(), before + 2);
        QCOMPARE(HistoryStore::readFile(historyPath())->size(), historyBefore + 2);
    }

    // A daily count that cannot be stored stops the write with the file and the reason: an
    // unwritable settings file never lifts the limit.
    void unstorableCountStopsTheWrite()
    {
        const QString blocker = home.filePath(u"not-a-folder"_s);
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const qsizetype before = workoutsInDatabase();
        auto run = start({u"generate"_s, u"--plan"_s, u"-"_s, u"--out"_s, out.path(), u"--format"_s, u"fit"_s,
                          u"--write-health"_s},
                         m_plan, blocker);
        QVERIFY(run->waitForFinished(20000));
        const QString err = QString::fromUtf8(run->readAllStandardError());
        QCOMPARE(run->exitCode(), 1);
        QVERIFY2(err.contains(u"paceloom-cli: 无法记录今日生成次数："_s + blocker + u"/Paceloom/Paceloom.ini.lock: "_s),
                 qPrintable(err));
        QVERIFY2(err.contains(u"paceloom.prefs: cannot lock"_s), qPrintable(err));
        QCOMPARE(workoutsInDatabase(), before);
    }

    // Every run above was under umask 000: the files and folders the tool made for itself are
    // private all the same.
    void storesArePrivate_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("mode");
        QTest::newRow("data folder") << u"data/Paceloom"_s << 0700;
        QTest::newRow("history") << u"data/Paceloom/history.json"_s << 0600;
        QTest::newRow("settings folder") << u"config/Paceloom"_s << 0700;
        QTest::newRow("settings") << u"config/Paceloom/Paceloom.ini"_s << 0600;
    }

    void storesArePrivate()
    {
        QFETCH(QString, path);
        QFETCH(int, mode);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(home.filePath(path)).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), mode);
    }

    // A process killed at each step of a write, then the next run: after the crash the health
    // database, the history and the count differ at most by a workout counted but not written or
    // an entry still pending; the next run completes the entry from the database, and never
    // brings back one the user deleted.
    void killedAtEachStep_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("deleteBeforeNextRun");
        QTest::addColumn<int>("workoutsAfterCrash");
        QTest::addColumn<int>("entriesAfterCrash");  // -1: one, pending
        QTest::addColumn<int>("settled");            // the crashed entry after the next run: 1 written, 0 not, -1 absent
        QTest::addColumn<QString>("message");
        QTest::newRow("counted") << u"counted"_s << false << 0 << 0 << -1 << QString();
        QTest::newRow("entry pending") << u"pending"_s << false << 0 << -1 << 0 << WorkoutRecorder::interruptedMessage();
        QTest::newRow("committed") << u"committed"_s << false << 1 << -1 << 1 << WorkoutRecorder::interruptedAfterWriteMessage();
        QTest::newRow("committed, entry deleted") << u"committed"_s << true << 1 << -1 << -1 << QString();
        QTest::newRow("completed") << u"completed"_s << false << 1 << 1 << 1 << QString();
    }

    void killedAtEachStep()
    {
        QFETCH(QString, step);
        QFETCH(bool, deleteBeforeNextRun);
        QFETCH(int, workoutsAfterCrash);
        QFETCH(int, entriesAfterCrash);
        QFETCH(int, settled);
        QFETCH(QString, message);
        QTemporaryDir root;
        const QProcessEnvironment env = homeAt(root.path());
        QCOMPARE(run(env, {u"health"_s, u"authorize"_s, u"--yes"_s}), 0);
        const QString history = root.filePath(u"data/Paceloom/history.json"_s);
        const QString settings = root.filePath(u"config/Paceloom/Paceloom.ini"_s);
        SqliteHealthStore database(root.filePath(u"data/PaceloomHealth/health.sqlite"_s));
        const auto marks = [&history] {
            return QDir(QFileInfo(history).absolutePath()).entryList({u"history.json.writing-*"_s}, QDir::Files);
        };

        QProcessEnvironment crashing = env;
        crashing.insert(u"PACELOOM_CRASH_AT"_s, step);
        QCOMPARE(run(crashing, writeOne()), -1);  // killed, no clean-up
        QCOMPARE(marks().size(), step == u"counted"_s ? 0 : 1);  // the write was marked from its entry on
        QCOMPARE(database.workouts().size(), workoutsAfterCrash);
        QCOMPARE(SettingsPreferences(settings).intValue(u"paceloom.quota.count"_s), std::optional(1));
        const QList<HistoryEntry> crashed = HistoryStore::readFile(history).value_or(QList<HistoryEntry>{});
        QCOMPARE(crashed.size(), entriesAfterCrash == 0 ? 0 : 1);
        if (entriesAfterCrash != 0)
            QCOMPARE(crashed.first().isPending(), entriesAfterCrash == -1);
        if (workoutsAfterCrash == 1) {
            // Whole, and findable by the entry's id.
            const StoredWorkout w = database.workouts().first();
            QVERIFY(w.sampleCount > 0);
            QVERIFY(w.routeLocationCount > 0);
            QCOMPARE(w.workout.metadata.value(u"HKExternalUUID"_s).toString(), uuidText(crashed.first().id));
        }
        if (deleteBeforeNextRun)
            HistoryStore(history).remove(crashed.first().id);

        QString err;
        QCOMPARE(run(env, writeOne(), &err), 0);
        QCOMPARE(database.workouts().size(), workoutsAfterCrash + 1);
        QCOMPARE(SettingsPreferences(settings).intValue(u"paceloom.quota.count"_s), std::optional(2));
        const QList<HistoryEntry> after = *HistoryStore::readFile(history);
        QVERIFY(after.first().wroteToHealth);  // the new run's own
        QCOMPARE(after.size(), settled == -1 ? 1 : 2);
        if (settled != -1) {
            QCOMPARE(after[1].id, crashed.first().id);
            QCOMPARE(after[1].wroteToHealth, settled == 1);
            QCOMPARE(after[1].message, message);
        }
        for (const HistoryEntry &e : after)
            QVERIFY(!e.isPending());
        QCOMPARE(marks(), QStringList());
        QCOMPARE(err.contains(u"completing the history entry"_s), entriesAfterCrash == -1 && !deleteBeforeNextRun);
    }

    // A settings file found damaged: the tool refuses to write today and says why, the file is
    // kept aside, and nothing reaches the health database.
    void damagedSettingsFileStopsTheTool_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("cut short") << QByteArray("[General]\npaceloom.quota.count=3\npaceloom.quota.d");
        QTest::newRow("garbage") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10);
        QTest::newRow("count without its day") << QByteArray("[General]\npaceloom.quota.count=3\n");
    }

    void damagedSettingsFileStopsTheTool()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir root;
        const QProcessEnvironment env = homeAt(root.path());
        QCOMPARE(run(env, {u"health"_s, u"authorize"_s, u"--yes"_s}), 0);
        const QString settings = root.filePath(u"config/Paceloom/Paceloom.ini"_s);
        QVERIFY(QDir().mkpath(QFileInfo(settings).absolutePath()));
        QFile f(settings);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();

        QString err;
        QCOMPARE(run(env, writeOne(), &err), 1);
        QVERIFY2(err.contains(u"今日已生成 50 条，本地上限 50 条/天（按自然日重置）。"_s), qPrintable(err));
        QVERIFY2(err.contains(u"paceloom.prefs: the daily count cannot be trusted"_s), qPrintable(err));
        SqliteHealthStore database(root.filePath(u"data/PaceloomHealth/health.sqlite"_s));
        QCOMPARE(database.workouts().size(), 0);
        const QStringList aside = QDir(QFileInfo(settings).absolutePath()).entryList({u"Paceloom.ini.damaged-*"_s});
        if (bytes.endsWith('\n')) {
            QCOMPARE(aside.size(), 0);  // readable, only its count is not to be trusted
        } else {
            QCOMPARE(aside.size(), 1);
            QVERIFY2(err.contains(u"paceloom.prefs: could not read "_s + settings + u" - kept it as "_s), qPrintable(err));
        }
        // Still refused on a second try: the used-up day is stored, not only shown.
        QCOMPARE(run(env, writeOne()), 1);
        QCOMPARE(database.workouts().size(), 0);
    }

    // Folders of the app's own that an earlier version (or the umask) left open are closed again;
    // folders the user named keep their modes.
    void looseFoldersOfItsOwnAreTightened()
    {
        QTemporaryDir root;
        const QProcessEnvironment env = homeAt(root.path());
        const QStringList own{u"data/Paceloom"_s, u"data/PaceloomHealth"_s, u"config/Paceloom"_s};
        const QStringList theirs{u"exports"_s, u"named-db"_s};
        for (const QString &folder : own + theirs) {
            QVERIFY(QDir().mkpath(root.filePath(folder)));
            QCOMPARE(::chmod(QFile::encodeName(root.filePath(folder)).constData(), 0777), 0);
        }
        QCOMPARE(run(env, {u"health"_s, u"authorize"_s, u"--yes"_s}), 0);
        QCOMPARE(run(env, {u"generate"_s, u"--plan"_s, u"-"_s, u"--out"_s, root.filePath(u"exports"_s), u"--format"_s,
                           u"gpx"_s, u"--write-health"_s, u"--result-json"_s, root.filePath(u"result.json"_s)}),
                 0);
        QCOMPARE(run(env, {u"health"_s, u"authorize"_s, u"--yes"_s, u"--db"_s, root.filePath(u"named-db/h.sqlite"_s)}), 0);
        for (const QString &folder : own)
            QCOMPARE(mode(root.filePath(folder)), 0700);
        for (const QString &folder : theirs)
            QCOMPARE(mode(root.filePath(folder)), 0777);
        QCOMPARE(mode(root.filePath(u"named-db/h.sqlite"_s)), 0600);
    }
};

QTEST_GUILESS_MAIN(TestConcurrentRecording)
#include "tst_concurrent_recording.moc"
