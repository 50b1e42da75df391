// SPDX-License-Identifier: GPL-3.0-or-later
// paceloom-cli fed what a hostile or careless user gives it, as a process on real files: settings
// out of range, endless and huge inputs, pipes and devices where files belong, a writer killed
// between its renames, --result-json at a device, another user's folders, weights that overflow,
// damaged or foreign databases and results generate could not have made. Each case checks the
// message, the exit code and what is on disk afterwards.
#include "child_process.h"
#include "health/sqlite_health_store.h"
#include "records/history_store.h"
#include "test_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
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

// One case's stores, found by the tool through XDG_CONFIG_HOME and XDG_DATA_HOME.
struct Home {
    QTemporaryDir dir;

    QString path(const QString &name) const { return dir.filePath(name); }
    QString settingsFolder() const { return path(u"config/Paceloom"_s); }
    QString iniPath() const { return settingsFolder() + u"/Paceloom.ini"_s; }
    QString dataFolder() const { return path(u"data/Paceloom"_s); }
    QString historyPath() const { return dataFolder() + u"/history.json"_s; }
    QString databasePath() const { return path(u"data/PaceloomHealth/health.sqlite"_s); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TZ"_s, u"Asia/Shanghai"_s);
        env.insert(u"XDG_DATA_HOME"_s, path(u"data"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, path(u"config"_s));
        return env;
    }
    ChildRun run(const QStringList &arguments, const QByteArray &input = {}) const
    {
        return runChild(QStringLiteral(PACELOOM_CLI), arguments, environment(), input, dir.path(), 60000);
    }
    bool authorize() const { return run({u"health"_s, u"authorize"_s, u"--yes"_s}).exitCode == 0; }
    QList<HistoryEntry> history() const { return HistoryStore::readFile(historyPath()).value_or(QList<HistoryEntry>{}); }
    qsizetype workoutCount() const
    {
        SqliteHealthStore store(databasePath());
        QString error;
        const qsizetype n = store.workouts(&error).size();
        return error.isEmpty() ? n : -1;
    }
};

// Treadmill runs (no route, so quick) on one day, written into the health store.
QStringList treadmillRuns(int count)
{
    return {u"batch"_s,     u"--from"_s, u"2024-06-10"_s,     u"--to"_s,   u"2024-06-10"_s,
            u"--per-day"_s, QString::number(count), u"--weights"_s, u"tread=1"_s, u"--write-health"_s};
}

// Every name under `folder` (hidden ones too) with its type and a digest of its bytes: what a
// run must leave exactly as it was.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        QByteArray entry = QByteArray::number(st.st_mode, 8) + ' ' + QByteArray::number(st.st_uid);
        // The sparse gigabyte of a case by its size and time; the rest by its bytes.
        if (S_ISREG(st.st_mode) && st.st_size > 16 * 1024 * 1024)
            entry += ' ' + QByteArray::number(qint64(st.st_size)) + ' ' + QByteArray::number(qint64(st.st_mtime));
        else if (S_ISREG(st.st_mode))
            entry += ' ' + QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex();
        out.insert(QDir(folder).relativeFilePath(path), entry);
    }
    return out;
}

QStringList sideFiles(const QString &folder)
{
    QStringList out;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.contains(u".tmp-"_s))
            out.append(name);
    return out;
}

QString energyOfWorkouts(const QString &database)
{
    sqlite3 *db = nullptr;
    QStringList values;
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT total_energy_kcal FROM workouts", -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                values.append(QString::number(sqlite3_column_double(s, 0)));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return values.join(u',');
}

// The pid of a process that has ended: a side file named with it was left by a killed writer.
qint64 endedPid()
{
    QProcess p;
    p.start(u"true"_s, {});
    p.waitForFinished();
    return p.processId() ? p.processId() : 999999;
}

bool xmllintValid(const QString &file, const QString &schema)
{
    QProcess xmllint;
    xmllint.start(u"xmllint"_s, {u"--noout"_s, u"--schema"_s, schema, file});
    return xmllint.waitForFinished(60000) && xmllint.exitStatus() == QProcess::NormalExit && xmllint.exitCode() == 0;
}

}  // namespace

class TestCliHostile : public QObject {
    Q_OBJECT

    QByteArray plan;

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(QStringLiteral(PACELOOM_CLI)).isExecutable(), PACELOOM_CLI " is not built");
        Home home;
        const ChildRun run = home.run({u"plan"_s});
        QCOMPARE(run.exitCode, 0);
        plan = run.out.toUtf8();
    }

    // A number in the settings file outside what a plan may hold is the default, said once; the
    // history stays readable and the export passes its schema. Once: 1e308 gave an energy of
    // infinity, a history entry of null that the next run set aside (4 entries down to 1), and
    // 2^31 gave 13 348 758 356 kcal in the store and a TCX its schema refuses.
    void settingsOutOfRange_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<QString>("warning");
        QTest::newRow("weight 1e308") << QByteArray("weight=1e308")
                                      << u"paceloom.prefs: setting paceloom.settings.weight: 1e+308 is out of range (0 … 500); the default 62 is used"_s;
        QTest::newRow("weight 2^31") << QByteArray("weight=2147483648")
                                     << u"paceloom.prefs: setting paceloom.settings.weight: 2147483648 is out of range (0 … 500); the default 62 is used"_s;
        QTest::newRow("weight negative") << QByteArray("weight=-70")
                                         << u"paceloom.prefs: setting paceloom.settings.weight: -70 is out of range (0 … 500); the default 62 is used"_s;
        QTest::newRow("distance 1e20") << QByteArray("distance=1e20")
                                       << u"paceloom.prefs: setting paceloom.settings.distance: 1e+20 is out of range (0 … 1000); the default 6 is used"_s;
        QTest::newRow("cadence a word") << QByteArray("cadence=fast")
                                        << u"paceloom.prefs: setting paceloom.settings.cadence: \"fast\" is not a number of its kind; the default 172 is used"_s;
    }
    void settingsOutOfRange()
    {
        QFETCH(QByteArray, setting);
        QFETCH(QString, warning);
        Home home;
        QVERIFY(home.authorize());
        QCOMPARE(home.run(treadmillRuns(3)).exitCode, 0);
        QCOMPARE(home.history().size(), 3);

        QByteArray ini = readFile(home.iniPath());
        ini.replace("[General]\n", "[General]\npaceloom.settings." + setting + '\n');
        writeFile(home.iniPath(), ini);
        QVERIFY(QDir().mkpath(home.path(u"out"_s)));
        QStringList args = treadmillRuns(1);
        args << u"--out"_s << home.path(u"out"_s);
        const ChildRun run = home.run(args);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(lines(run.out).last(), u"· 完成：成功 1 条 / 失败 0 条"_s);
        QCOMPARE(run.err.count(warning), 1);

        // The next run reads its own history: four entries, nothing set aside.
        QCOMPARE(home.run({u"health"_s, u"list"_s}).exitCode, 0);
        QCOMPARE(home.history().size(), 4);
        QCOMPARE(QDir(home.dataFolder()).entryList({u"*.damaged-*"_s}, QDir::Files), QStringList());
        QCOMPARE(home.workoutCount(), 4);
        for (const QString &kcal : energyOfWorkouts(home.databasePath()).split(u','))
            QVERIFY2(kcal.toDouble() > 0 && kcal.toDouble() < 65535, qPrintable(kcal));
        const QStringList tcx = QDir(home.path(u"out"_s)).entryList({u"*.tcx"_s});
        QCOMPARE(tcx.size(), 1);
        QVERIFY(xmllintValid(home.path(u"out/"_s) + tcx.first(),
                             QStringLiteral(PACELOOM_SCHEMA_DIR "/tcx-with-activityext.xsd")));
        // The file keeps what the user wrote.
        QVERIFY(readFile(home.iniPath()).contains("paceloom.settings." + setting));
    }

    // Every input has a bound; a pipe or device given as a file is refused at once. Once:
    // /dev/zero as a plan grew to 23 GB, a pipe blocked until killed.
    void endlessAndHugeInputs_data()
    {
        QTest::addColumn<QStringList>("arguments");  // "PIPE" and "HUGE" name the case's files
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");
        const QByteArray tooMuch(64 * 1024 * 1024 + 1, ' ');
        QTest::newRow("plan /dev/zero") << QStringList{u"generate"_s, u"--plan"_s, u"/dev/zero"_s} << QByteArray() << 2
                                        << u"paceloom-cli: cannot read plan /dev/zero: is a device, not a regular file\n"_s;
        QTest::newRow("plan a pipe") << QStringList{u"generate"_s, u"--plan"_s, u"PIPE"_s} << QByteArray() << 2
                                     << u"paceloom-cli: cannot read plan PIPE: is a named pipe, not a regular file\n"_s;
        QTest::newRow("plan of 1 GB") << QStringList{u"generate"_s, u"--plan"_s, u"HUGE"_s} << QByteArray() << 2
                                      << u"paceloom-cli: cannot read plan HUGE: larger than 64 MB\n"_s;
        QTest::newRow("plan on stdin past the bound") << QStringList{u"generate"_s, u"--plan"_s, u"-"_s} << tooMuch << 2
                                                      << u"paceloom-cli: cannot read the plan from standard input: larger than 64 MB\n"_s;
        QTest::newRow("template /dev/zero") << QStringList{u"batch"_s, u"--template"_s, u"/dev/zero"_s, u"--from"_s, u"2024-06-10"_s,
                                                          u"--to"_s, u"2024-06-10"_s, u"--out"_s, u"."_s}
                                            << QByteArray() << 2
                                            << u"paceloom-cli: cannot read template /dev/zero: is a device, not a regular file\n"_s;
        QTest::newRow("template on stdin past the bound")
            << QStringList{u"batch"_s, u"--template"_s, u"-"_s, u"--from"_s, u"2024-06-10"_s, u"--to"_s, u"2024-06-10"_s,
                           u"--out"_s, u"."_s}
            << tooMuch << 2 << u"paceloom-cli: cannot read the template from standard input: larger than 64 MB\n"_s;
        QTest::newRow("result /dev/zero") << QStringList{u"health"_s, u"write"_s, u"/dev/zero"_s} << QByteArray() << 2
                                          << u"paceloom-cli: cannot read result /dev/zero: is a device, not a regular file\n"_s;
        QTest::newRow("result a pipe") << QStringList{u"health"_s, u"write"_s, u"PIPE"_s} << QByteArray() << 2
                                       << u"paceloom-cli: cannot read result PIPE: is a named pipe, not a regular file\n"_s;
        QTest::newRow("result of 1 GB") << QStringList{u"health"_s, u"write"_s, u"HUGE"_s} << QByteArray() << 2
                                        << u"paceloom-cli: cannot read result HUGE: larger than 64 MB\n"_s;
        // SQLite would wait on the pipe for good.
        QTest::newRow("health list, --db a pipe") << QStringList{u"health"_s, u"list"_s, u"--db"_s, u"PIPE"_s} << QByteArray() << 1
                                                  << u"paceloom-cli: 无法打开健康数据库：is not a regular file (a named pipe), not a database file (PIPE)\n"_s;
        QTest::newRow("health authorize, --db a pipe")
            << QStringList{u"health"_s, u"authorize"_s, u"--yes"_s, u"--db"_s, u"PIPE"_s} << QByteArray() << 1
            << u"paceloom-cli: 无法打开健康数据库：is not a regular file (a named pipe), not a database file (PIPE)\n"_s;
    }
    void endlessAndHugeInputs()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        Home home;
        QVERIFY(home.authorize());
        const QString pipe = home.path(u"pipe"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // Sparse: a gigabyte the disk does not hold.
        const QString huge = home.path(u"huge.json"_s);
        {
            QFile f(huge);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(1024LL * 1024 * 1024));
        }
        for (QString &a : arguments)
            a = a == u"PIPE" ? pipe : a == u"HUGE" ? huge : a;
        const QMap<QString, QByteArray> before = snapshot(home.dir.path());

        const ChildRun run = home.run(arguments, input);
        QVERIFY2(run.finished, "it waited for good");
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.err, QString(error).replace(u"PIPE"_s, pipe).replace(u"HUGE"_s, huge));
        QCOMPARE(run.out.contains(u".tcx"_s), false);
        // Nothing written, nothing replaced: the pipe is still a pipe.
        QCOMPARE(snapshot(home.dir.path()), before);
    }

    // A batch killed while it writes leaves hidden side files and perhaps half a set; the next
    // batch into the folder removes every side file of a writer that has ended, and no other.
    // Once: 26 hidden files (24.7 MB) stayed for good.
    void killedBatchLeavesNothingBehind()
    {
        Home home;
        const QString out = home.path(u"out"_s);
        QVERIFY(QDir().mkpath(out));
        // Outdoor runs: each set takes long enough to be caught writing.
        const QStringList batch{u"batch"_s,    u"--from"_s, u"2024-06-01"_s, u"--to"_s,     u"2024-06-10"_s, u"--per-day"_s,
                                u"5"_s,        u"--weights"_s, u"run=1"_s,   u"--out"_s,    out};
        QProcess killed;
        killed.setProcessEnvironment(home.environment());
        killed.start(QStringLiteral(PACELOOM_CLI), batch);
        QVERIFY(killed.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(!sideFiles(out).isEmpty(), 60000);
        ::kill(pid_t(killed.processId()), SIGKILL);
        QVERIFY(killed.waitForFinished());
        QCOMPARE(killed.exitStatus(), QProcess::CrashExit);

        // Planted beside them: a dead writer's (removed), a live writer's (this test: kept), and a
        // name that is not a side file of ours (kept).
        const QString dead = u".paceloom-2024-01-01-0700-run.tcx.tmp-"_s + QString::number(endedPid()) + u"-abc"_s;
        const QString live = u".paceloom-2024-01-01-0700-run.fit.tmp-"_s + QString::number(::getpid()) + u"-abc"_s;
        const QString foreign = u".notes.txt.tmp-1-abc"_s;
        for (const QString &name : {dead, live, foreign})
            writeFile(QDir(out).filePath(name), "half a file");
        // The killed batch's own, unless it renamed them in the moment before the kill.
        QVERIFY(sideFiles(out).size() >= 3);

        const ChildRun run = home.run({u"batch"_s, u"--from"_s, u"2024-07-01"_s, u"--to"_s, u"2024-07-01"_s, u"--per-day"_s,
                                       u"1"_s, u"--weights"_s, u"run=1"_s, u"--out"_s, out});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(sideFiles(out), (QStringList{foreign, live}));
        // Every set written whole by the second run, and each format present for it (an outdoor
        // run: a treadmill run has no GPX).
        QCOMPARE(QDir(out).entryList({u"*2024-07-01*"_s}, QDir::Files).size(), 3);
    }

    // A writer killed between the renames of a set left one visible file without the others;
    // the next writer in the folder finishes the set from the side files, all synced before the
    // first rename.
    void setKilledBetweenRenamesIsCompleted()
    {
        Home home;
        const QString out = home.path(u"out"_s);
        QVERIFY(QDir().mkpath(out));
        writeFile(home.path(u"plan.json"_s), plan);
        QProcessEnvironment env = home.environment();
        env.insert(u"PACELOOM_CRASH_AT"_s, u"export-renamed"_s);
        const QStringList generate{u"generate"_s, u"--plan"_s, home.path(u"plan.json"_s), u"--out"_s, out,
                                   u"--start"_s, u"2024-06-10T07:30:00+08:00"_s};
        const ChildRun killed = runChild(QStringLiteral(PACELOOM_CLI), generate, env, {}, home.dir.path(), 60000);
        QVERIFY(killed.crashed);
        const QStringList stem{u"paceloom-2024-06-10-0730-run.*"_s};
        QCOMPARE(QDir(out).entryList(stem, QDir::Files), QStringList{u"paceloom-2024-06-10-0730-run.tcx"_s});
        QCOMPARE(sideFiles(out).size(), 2);
        QCOMPARE(QDir(out).entryList({u"*.set-*"_s}, QDir::Files | QDir::Hidden).size(), 1);

        QStringList next = generate;
        next.last() = u"2024-06-11T07:30:00+08:00"_s;
        const ChildRun run = home.run(next);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QDir(out).entryList(stem, QDir::Files),
                 (QStringList{u"paceloom-2024-06-10-0730-run.fit"_s, u"paceloom-2024-06-10-0730-run.gpx"_s,
                              u"paceloom-2024-06-10-0730-run.tcx"_s}));
        QCOMPARE(sideFiles(out), QStringList());
        QCOMPARE(QDir(out).entryList({u"*.set-*"_s}, QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(xmllintValid(out + u"/paceloom-2024-06-10-0730-run.gpx"_s, QStringLiteral(PACELOOM_SCHEMA_DIR "/gpx.xsd")));
        QCOMPARE(QDir(out).entryList({u"paceloom-2024-06-11-0730-run.*"_s}, QDir::Files).size(), 3);
    }

    // --result-json writes a regular file or standard output, and never replaces anything else.
    // Once: as root it turned /dev/full into a regular file, a pipe into a file, and "-" into a
    // file named "-".
    void resultJsonTargets_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("error");
        QTest::newRow("/dev/full") << u"/dev/full"_s
                                   << u"paceloom-cli: --result-json: /dev/full is not a regular file; --result-json writes a regular file, or standard output for -\n"_s;
        QTest::newRow("a pipe") << u"PIPE"_s
                                << u"paceloom-cli: --result-json: PIPE is not a regular file; --result-json writes a regular file, or standard output for -\n"_s;
        QTest::newRow("a folder") << u"FOLDER"_s
                                  << u"paceloom-cli: --result-json: FOLDER is a folder; --result-json writes a regular file, or standard output for -\n"_s;
    }
    void resultJsonTargets()
    {
        QFETCH(QString, target);
        QFETCH(QString, error);
        Home home;
        writeFile(home.path(u"plan.json"_s), plan);
        QVERIFY(QDir().mkpath(home.path(u"out"_s)));
        QCOMPARE(::mkfifo(QFile::encodeName(home.path(u"pipe"_s)).constData(), 0600), 0);
        QVERIFY(QDir().mkpath(home.path(u"folder"_s)));
        target = target == u"PIPE" ? home.path(u"pipe"_s) : target == u"FOLDER" ? home.path(u"folder"_s) : target;
        struct stat was {};
        QCOMPARE(::lstat(QFile::encodeName(target).constData(), &was), 0);
        const QMap<QString, QByteArray> before = snapshot(home.dir.path());

        const ChildRun run = home.run({u"generate"_s, u"--plan"_s, home.path(u"plan.json"_s), u"--out"_s,
                                       home.path(u"out"_s), u"--result-json"_s, target});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, QString(error).replace(u"PIPE"_s, home.path(u"pipe"_s)).replace(u"FOLDER"_s, home.path(u"folder"_s)));
        QCOMPARE(run.out, QString());
        struct stat is {};
        QCOMPARE(::lstat(QFile::encodeName(target).constData(), &is), 0);
        QCOMPARE(is.st_mode, was.st_mode);
        QCOMPARE(is.st_rdev, was.st_rdev);
        QCOMPARE(snapshot(home.dir.path()), before);  // no export files either
    }

    void resultJsonToStandardOutput()
    {
        Home home;
        writeFile(home.path(u"plan.json"_s), plan);
        const ChildRun run = home.run({u"generate"_s, u"--plan"_s, u"-"_s, u"--result-json"_s, u"-"_s, u"--format"_s,
                                       u"gpx"_s},
                                      plan);
        QCOMPARE(run.exitCode, 0);
        QJsonParseError parsed;
        const QJsonDocument result = QJsonDocument::fromJson(run.out.toUtf8(), &parsed);
        QCOMPARE(parsed.error, QJsonParseError::NoError);
        QVERIFY(result.object().contains(u"route"_s));
        QVERIFY2(QRegularExpression(u"^paceloom-.*\\.gpx  \\d+ bytes\\n$"_s).match(run.err).hasMatch(), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(home.path(u"-"_s)));
        // What it printed is a result health write takes.
        writeFile(home.path(u"result.json"_s), run.out.toUtf8());
        QVERIFY(home.authorize());
        QCOMPARE(home.run({u"health"_s, u"write"_s, home.path(u"result.json"_s)}).exitCode, 0);
        QCOMPARE(home.workoutCount(), 1);
    }

    // Data and settings folders that another user owns are refused like the health folder:
    // nothing is read from them (an INI that user swapped in) or written there. Once: a warning,
    // and then history.json and Paceloom.ini written into them.
    void anotherUsersFolders_data()
    {
        QTest::addColumn<bool>("asOtherUser");  // run the tool as uid 65534 over folders root owns
        QTest::newRow("folders of uid 65534") << false;
        QTest::newRow("run as uid 65534 over root's folders") << true;
    }
    void anotherUsersFolders()
    {
        QFETCH(bool, asOtherUser);
        if (::geteuid() != 0)
            QSKIP("making another user's folder needs root");
        Home home;
        QVERIFY(home.authorize());
        QVERIFY(QDir().mkpath(home.dataFolder()));
        QVERIFY(QDir().mkpath(home.settingsFolder()));
        writeFile(home.iniPath(), "[General]\npaceloom.settings.weight=80\n");
        constexpr uid_t other = 65534;
        const uid_t folderOwner = asOtherUser ? 0 : other;
        for (const QString &folder : {home.dataFolder(), home.settingsFolder()}) {
            QCOMPARE(::chown(QFile::encodeName(folder).constData(), folderOwner, folderOwner), 0);
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        }
        QCOMPARE(::chown(QFile::encodeName(home.iniPath()).constData(), folderOwner, folderOwner), 0);
        QString program = QStringLiteral(PACELOOM_CLI);
        QStringList args = treadmillRuns(1);
        if (asOtherUser) {
            // A way to the tool and the case's home.
            if (QStandardPaths::findExecutable(u"setpriv"_s).isEmpty())
                QSKIP("no setpriv here");
            QCOMPARE(::chmod(QFile::encodeName(home.dir.path()).constData(), 0755), 0);
            QCOMPARE(::chmod(QFile::encodeName(home.path(u"data"_s)).constData(), 0777), 0);
            QCOMPARE(::chmod(QFile::encodeName(home.path(u"config"_s)).constData(), 0755), 0);
            args = QStringList{u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, program} + args;
            program = QStandardPaths::findExecutable(u"setpriv"_s);
        }
        const QMap<QString, QByteArray> before = snapshot(home.path(u"config"_s));
        const QMap<QString, QByteArray> beforeData = snapshot(home.dataFolder());

        const ChildRun run = runChild(program, args, home.environment(), {}, home.dir.path(), 60000);
        QCOMPARE(run.exitCode, 1);
        // The write asks the health database first: as the other user it cannot open root's, and
        // says so; as root it is the settings folder that refuses the day's count.
        const QString reason =
            asOtherUser ? home.databasePath() : home.settingsFolder() + u": belongs to another user"_s;
        QVERIFY2(run.out.contains(u"✗ "_s) && run.out.contains(reason), qPrintable(run.out));
        QVERIFY2(run.err.contains(u"cannot prepare "_s + home.settingsFolder() + u" - belongs to another user"_s),
                 qPrintable(run.err));
        QCOMPARE(lines(run.out).last(), u"· 完成：成功 0 条 / 失败 1 条"_s);
        QCOMPARE(snapshot(home.path(u"config"_s)), before);
        QCOMPARE(snapshot(home.dataFolder()), beforeData);
        QCOMPARE(home.workoutCount(), 0);
    }

    // Weights that are not finite or add up past the largest number are refused. Once:
    // run=1e308,walk=1e308 drew only rides.
    void overflowingWeights_data()
    {
        QTest::addColumn<QString>("weights");
        QTest::addColumn<QString>("error");
        QTest::newRow("sum past the largest double") << u"run=1e308,walk=1e308"_s
                                                     << u"--weights: the weights add up to more than the largest number; give smaller ones"_s;
        QTest::newRow("past the largest double") << u"run=1e400"_s << u"--weights: the weight of \"run\" is not a number of 0 or more"_s;
        QTest::newRow("infinity") << u"run=inf,walk=1"_s << u"--weights: the weight of \"run\" is not a number of 0 or more"_s;
        QTest::newRow("not a number") << u"run=nan"_s << u"--weights: the weight of \"run\" is not a number of 0 or more"_s;
    }
    void overflowingWeights()
    {
        QFETCH(QString, weights);
        QFETCH(QString, error);
        Home home;
        const QMap<QString, QByteArray> before = snapshot(home.dir.path());
        const ChildRun run = home.run({u"batch"_s, u"--from"_s, u"2024-06-10"_s, u"--to"_s, u"2024-06-10"_s,
                                       u"--weights"_s, weights, u"--out"_s, u"."_s});
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, u"paceloom-cli: "_s + error + u"; run 'paceloom-cli batch --help'\n"_s);
        QCOMPARE(snapshot(home.dir.path()), before);
    }

    // health write and list on a damaged or foreign database, and results generate could not have
    // made: refused with the reason, the database and the history as they were.
    void refusedHealthWrites_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");  // RESULT names the result file, DB the database
        QTest::newRow("damaged pages") << u"damaged"_s << 1
                                       << u"paceloom-cli: 写入训练记录失败：无法打开健康数据库：the file is damaged ("_s;
        QTest::newRow("user_version -1") << u"version -1"_s << 1
                                         << u"paceloom-cli: 申请健康权限失败：「DB」不是 Paceloom 的健康数据库，已拒绝使用，文件保持原样\n"_s;
        QTest::newRow("no time for 1 km") << u"durationSeconds=0"_s << 2 << u"paceloom-cli: RESULT: 户外跑步最快只能 4:00 一公里，现在是 0:06\n"_s;
        QTest::newRow("a millisecond for 1 km") << u"durationSeconds=0.001"_s << 2
                                                << u"paceloom-cli: RESULT: 户外跑步最快只能 4:00 一公里，现在是 0:06\n"_s;
        QTest::newRow("no distance") << u"distanceMeters=0"_s << 2 << u"paceloom-cli: RESULT: 距离必须大于 0\n"_s;
        QTest::newRow("no heart rate") << u"heartRates=[]"_s << 2
                                       << u"paceloom-cli: RESULT: RunResult.heartRates: no heart rate samples\n"_s;
    }
    void refusedHealthWrites()
    {
        QFETCH(QString, fault);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        Home home;
        QVERIFY(home.authorize());
        writeFile(home.path(u"plan.json"_s), plan);
        // One workout in the store and the history first, from a real result.
        const QString first = home.path(u"first.json"_s);
        const QString second = home.path(u"second.json"_s);
        for (const QString &path : {first, second})
            QCOMPARE(home.run({u"generate"_s, u"--plan"_s, home.path(u"plan.json"_s), u"--out"_s, home.dir.path(),
                               u"--format"_s, u"gpx"_s, u"--result-json"_s, path})
                         .exitCode,
                     0);
        QCOMPARE(home.run({u"health"_s, u"write"_s, first}).exitCode, 0);

        QJsonObject result = QJsonDocument::fromJson(readFile(second)).object();
        if (fault == u"damaged") {
            // Everything in the main file first, then the table pages after the schema's damaged.
            sqlite3 *handle = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(home.databasePath()).constData(), &handle), SQLITE_OK);
            QCOMPARE(sqlite3_exec(handle, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(handle);
            QFile db(home.databasePath());
            QVERIFY(db.open(QIODevice::ReadWrite));
            QVERIFY(db.size() > 16384 * 4);
            for (qint64 page = 1; page * 16384 < db.size(); ++page) {
                QVERIFY(db.seek(page * 16384 + 100));
                db.write(QByteArray(3000, '\xff'));
            }
        } else if (fault == u"version -1") {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(home.databasePath()).constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db, "PRAGMA user_version = -1", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        } else {
            const qsizetype eq = fault.indexOf(u'=');
            const QString key = fault.left(eq);
            const QString value = fault.mid(eq + 1);
            result.insert(key, value == u"[]" ? QJsonValue(QJsonArray()) : QJsonValue(value.toDouble()));
            if (key == u"durationSeconds" || key == u"distanceMeters")
                result.insert(u"distanceMeters"_s, key == u"distanceMeters" ? 0.0 : 1000.0);
            writeFile(second, QJsonDocument(result).toJson());
        }
        const QMap<QString, QByteArray> before = snapshot(home.path(u"data"_s));

        const ChildRun run = home.run({u"health"_s, u"write"_s, second});
        QCOMPARE(run.exitCode, exitCode);
        const QString expected = QString(error).replace(u"RESULT"_s, second).replace(u"DB"_s, home.databasePath());
        QVERIFY2(expected.endsWith(u'\n') ? run.err == expected : run.err.startsWith(expected), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        if (fault != u"damaged" && fault != u"version -1")
            QCOMPARE(snapshot(home.path(u"data"_s)), before);
        else
            QCOMPARE(readFile(home.databasePath()).size(), QFileInfo(home.databasePath()).size());
        // The health store file itself is never changed by a refused write.
        QCOMPARE(snapshot(home.path(u"data/PaceloomHealth"_s)).value(u"health.sqlite"_s),
                 before.value(u"PaceloomHealth/health.sqlite"_s));
        if (fault == u"version -1") {
            const ChildRun list = home.run({u"health"_s, u"list"_s});
            QCOMPARE(list.exitCode, 1);
            QCOMPARE(list.err, u"paceloom-cli: 「"_s + home.databasePath() + u"」不是 Paceloom 的健康数据库，已拒绝使用，文件保持原样\n"_s);
        }
    }
};

QTEST_GUILESS_MAIN(TestCliHostile)
#include "tst_cli_hostile.moc"
