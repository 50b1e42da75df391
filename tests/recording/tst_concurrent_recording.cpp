// Several paceloom-cli processes record at once into one set of stores, as the app and scripts
// do: nothing is lost, and together they never pass the daily limit.
#include "health/sqlite_health_store.h"
#include "prefs/preferences.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"

#include <QDir>
#include <QFile>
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
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = environment();
        if (!configHome.isEmpty())
            env.insert(u"XDG_CONFIG_HOME"_s, configHome);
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
};

QTEST_GUILESS_MAIN(TestConcurrentRecording)
#include "tst_concurrent_recording.moc"
