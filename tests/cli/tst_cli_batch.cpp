// SPDX-License-Identifier: GPL-3.0-or-later
// paceloom-cli batch as a process: its log lines, the files of every workout, the app's recording
// flow, the daily-limit stop, Ctrl-C, the progress line on a terminal and bad arguments.
#include "child_process.h"
#include "export/exporters.h"
#include "prefs/app_settings.h"
#include "prefs/preferences.h"
#include "prefs/quota_store.h"
#include "readers.h"
#include "records/history_store.h"
#include "synthesis/batch_planner.h"
#include "synthesis/coding.h"
#include "synthesis/format.h"
#include "synthesis/generator.h"
#include "test_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>

#include <sys/resource.h>

#include <csignal>
#include <ctime>

using namespace paceloom;
using namespace paceloom::testing;
using namespace Qt::StringLiterals;

namespace {

// File names carry wall-clock time without a zone, so the tests read them back in this one. It has
// to be the zone that environment() gives the tool and initTestCase() gives this process.
const QTimeZone shanghai("Asia/Shanghai");

using Run = ChildRun;

// Empty parts are dropped, so the newline that ends the output adds no entry and the exact line
// counts in the tests hold.
QStringList lines(const QString &text) { return text.split(u'\n', Qt::SkipEmptyParts); }

// Hidden and system entries are listed too, so a side file left under a dot name makes a
// comparison fail. The result is sorted by name, and an expected list must be sorted the same way.
QStringList filesIn(const QString &directory)
{
    return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// "✓ 05-01 07:32 户外跑步 6.0km · 文件 paceloom-2024-05-01-0732-run.tcx .fit .gpx"
const QRegularExpression fileLine(
    uR"(^✓ (\d\d-\d\d \d\d:\d\d) (户外跑步|室内跑步|户外行走|户外骑行) (\d+\.\d)km · 文件 (paceloom-(\d{4}-\d\d-\d\d-\d{4})-(run|tread|walk|bike)(-\d+)?)\.tcx \.fit( \.gpx)?$)"_s);

}  // namespace

// Qt Test runs the slots in the order they are declared, and they share one temporary home, so
// settings, consent, today's count and history carry over from slot to slot. That order matters:
// threeDaysOfTwo() expects no history file yet, and writeHealthRecordsLikeTheTab() expects that
// nobody has decided about health writes, so neither can follow a slot that authorizes them. Files
// for export go to a directory that belongs to one test run.
class TestCliBatch : public QObject {
    Q_OBJECT

    QTemporaryDir home;

    // Both XDG variables point into the temporary home, which keeps the tool away from the real
    // user's settings and history. iniPath() and historyPath() spell out the same two directories,
    // so a change here must be made there as well.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TZ"_s, u"Asia/Shanghai"_s);
        env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        return env;
    }

    // A `fileSizeLimit` (bytes) is set in the child: a file beyond it fails with EFBIG.
    Run runCli(const QStringList &arguments, const QString &workingDirectory = {},
               rlim_t fileSizeLimit = RLIM_INFINITY) const
    {
        // Both settings outlast the exec: the resource limit stays with the process, and an
        // ignored signal stays ignored in the new program. The size is captured by value, so the
        // function does not depend on this frame.
        const auto limit = [fileSizeLimit] {
            const struct rlimit size{fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &size);
            ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails instead of ending the process
        };
        // Without a limit an empty function is passed, so an ordinary run changes neither the
        // resource limit nor the signal handling of the child.
        return runChild(QStringLiteral(PACELOOM_CLI), arguments, environment(), {}, workingDirectory, 120000,
                        fileSizeLimit == RLIM_INFINITY ? std::function<void()>() : std::function<void()>(limit));
    }

    QString iniPath() const { return home.filePath(u"config/Paceloom/Paceloom.ini"_s); }
    QString historyPath() const { return home.filePath(u"data/Paceloom/history.json"_s); }

    // Today's count as the app keeps it.
    void setUsedToday(int used)
    {
        // The count is written to the ini file that the tool reads. Its day is reckoned in the
        // system time zone, which initTestCase() has made equal to the tool's; otherwise the two
        // could disagree about what today is.
        SettingsPreferences prefs(iniPath());
        QuotaStore quota(prefs, QTimeZone::systemTimeZone());
        quota.reset(QDateTime::currentDateTime());
        // For 0 the reset alone is enough. A QVERIFY that fails here returns from this helper, not
        // from the test that called it.
        if (used > 0)
            QVERIFY(quota.record(used, QDateTime::currentDateTime()));
    }

private slots:
    void initTestCase()
    {
        // tzset() makes the C library take up the changed variable. This comes before the first
        // local time is used, because later slots parse file names as local time and count the
        // day's quota in the system zone.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        QVERIFY2(QFileInfo(QStringLiteral(PACELOOM_CLI)).isExecutable(), PACELOOM_CLI " is not built");
        QVERIFY(home.isValid());
        // The temporary home starts out empty, so the directory of the ini file has to be made
        // before settings are stored in it.
        QVERIFY(QDir().mkpath(QFileInfo(iniPath()).path()));
        // The user's defaults, which the batch's template takes.
        SettingsPreferences prefs(iniPath());
        AppSettings settings(prefs);
        // Later slots expect this distance in their output: 5.0km in the log lines and 5000.0
        // metres in the history entries.
        settings.setDefaultDistanceKm(5);
        settings.setDefaultDurationMinutes(32);
        settings.setDefaultCadence(168);
        settings.setDefaultWeightKg(58.5);
        settings.setRestBpm(55);
    }

    // Three days of two: the tab's lines, the files of every workout (checked by the real readers),
    // each workout exactly the one its slot plans, with the seed 7 + 13n.
    void threeDaysOfTwo()
    {
        QTemporaryDir out;
        const Run run = runCli({u"batch"_s, u"--from"_s, u"2024-05-01"_s, u"--to"_s, u"2024-05-03"_s, u"--per-day"_s,
                                u"2"_s, u"--out"_s, out.path()});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        QVERIFY2(!run.out.contains(u'\x1b') && !run.out.contains(u'\r'), "no progress line without a terminal");

        const QStringList log = lines(run.out);
        // Eight lines are the plan line, six workouts and the closing line, which is why workout n
        // stands at index n + 1 below.
        QCOMPARE(log.size(), 8);
        QCOMPARE(log.first(), u"· 计划 3 天 × 2 条 = 6 条"_s);
        QCOMPARE(log.last(), u"· 完成：成功 6 条 / 失败 0 条"_s);

        // The settings are read back from the ini file the tool used, so values that
        // initTestCase() left alone, such as the maximum heart rate, also agree on both sides.
        SettingsPreferences prefs(iniPath());
        const AppSettings settings(prefs);
        BatchPlan plan;
        // The current time given here differs from the moment the tool took for itself. The byte
        // comparison below therefore also shows that the template's own start does not reach a
        // slot's result.
        plan.templatePlan = BatchPlanner::templatePlan(
            QDateTime::currentDateTime(), settings.defaultDurationMinutes(), settings.defaultDistanceKm(),
            HrProfile::fromEditedValues(settings.restBpm(), settings.maxBpm(), settings.paceMaxSec()),
            settings.defaultCadence(), settings.defaultWeightKg(), RouteMode::track, 7);

        QStringList expectedFiles;
        // n runs on across the days instead of starting again on each: n = 3 is the second slot of
        // 2 May, with seed 7 + 39 = 46.
        for (int n = 0; n < 6; ++n) {
            // The groups are 1 the logged time, 2 the title, 3 the kilometres, 4 the file name
            // without extension, 5 its date and time, 6 its sport word, 7 a number after a clash
            // of names, and 8 the GPX extension, empty when there is none.
            const QRegularExpressionMatch m = fileLine.match(log.at(n + 1));
            QVERIFY2(m.hasMatch(), qPrintable(log.at(n + 1)));
            // fromString() yields a local time and toTimeZone() keeps the instant, so the hour and
            // minute survive only because this process already runs in the Shanghai zone.
            const QDateTime start =
                QDateTime::fromString(m.captured(5), u"yyyy-MM-dd-HHmm"_s).toTimeZone(shanghai);
            // Integer division pairs the slots: n = 0 and 1 give 1 May, 2 and 3 give 2 May, 4 and
            // 5 give 3 May.
            QCOMPARE(start.date(), QDate(2024, 5, 1 + n / 2));
            // The first slot of a day starts in the window, the second 7 minutes after its own draw.
            const int minutes = start.time().hour() * 60 + start.time().minute() - (n % 2) * 7;
            // The end of the window is excluded: 07:00 gives 420 and passes, 21:00 in a first slot
            // gives 1260 and fails. A second slot at 21:03 gives 1263 - 7 = 1256 and passes.
            QVERIFY2(minutes >= 7 * 60 && minutes < 21 * 60, qPrintable(log.at(n + 1)));
            QCOMPARE(m.captured(1), Format::dateTime(start));
            QCOMPARE(m.captured(3), u"5.0"_s);

            // The kind is recovered from the sport word in the file name. Comparing its title with
            // the logged one then ties the log line to the file. The pattern admits four sport
            // words, and a word without a matching key would leave the outdoor run set here.
            ActivityKind kind = ActivityKind::outdoorRun;
            for (ActivityKind k : allActivityKinds)
                if (sportKey(k) == m.captured(6))
                    kind = k;
            QCOMPARE(m.captured(2), title(kind));
            // The workout is generated again from what the log line reveals. The name has no
            // seconds, so the rebuilt start is a whole minute.
            const RunResult result = Generator::generate(BatchPlanner::slotPlan(plan, kind, start, n));
            // A treadmill run has no route, so no GPX.
            QCOMPARE(m.captured(8).isEmpty(), kind == ActivityKind::indoorRun);
            for (ExportFormat format : allExportFormats) {
                if (format == ExportFormat::gpx && kind == ActivityKind::indoorRun)
                    continue;
                // Group 4 includes a clash number such as "-2", so two workouts of the same minute
                // are each looked up under their own name.
                const QString name = m.captured(4) + u'.' + fileExtension(format);
                expectedFiles << name;
                const QByteArray bytes = readFile(out.filePath(name));
                // The GPX holds no splits, so none of their random wobble: byte for byte the slot's.
                if (format == ExportFormat::gpx)
                    QVERIFY2(bytes == Exporters::gpxData(result), qPrintable(name));
                // FIT is binary and goes through a decoder; the other two formats are XML and are
                // checked against their schema. An empty text means that the reader found no
                // problem.
                const QString problems =
                    format == ExportFormat::fit
                        ? readers::fitProblems(readers::decodeFit(bytes))
                        : readers::xmlProblems(bytes, format == ExportFormat::gpx ? readers::gpxSchema() : readers::tcxSchema(),
                                               fileExtension(format));
                QVERIFY2(problems.isEmpty(), qPrintable(name + u": "_s + problems));
            }
        }
        // The names were gathered by slot and format, while filesIn() sorts by name. Equality then
        // rules out extra files as well as absent ones.
        expectedFiles.sort();
        QCOMPARE(filesIn(out.path()), expectedFiles);
        // Files only: nothing counted, nothing in the history.
        QVERIFY(!QFileInfo::exists(historyPath()));
    }

    // --write-health: the app's consent, count and history; without --out no files anywhere.
    void writeHealthRecordsLikeTheTab()
    {
        // The tool runs inside this empty directory, so files written there for want of --out
        // would show up in the check further down.
        QTemporaryDir cwd;
        setUsedToday(0);
        const QStringList batch{u"batch"_s, u"--from"_s, u"2024-06-10"_s, u"--to"_s, u"2024-06-10"_s, u"--per-day"_s,
                                u"3"_s, u"--weights"_s, u"tread=1"_s, u"--write-health"_s};

        // Nobody has decided about the writes: each workout fails, naming the command that
        // decides (not a refusal, nor the app's Settings screen), and the history says so.
        Run run = runCli(batch, cwd.path());
        // The run goes through all three workouts and prints its closing line, yet failed workouts
        // still make the exit code 1.
        QCOMPARE(run.exitCode, 1);
        QStringList log = lines(run.out);
        QCOMPARE(log.size(), 5);
        for (int i = 1; i <= 3; ++i)
            QVERIFY2(log.at(i).contains(u" 室内跑步 写入失败：nothing is decided yet about writing "_s)
                         && log.at(i).endsWith(u" to the health store; run 'paceloom-cli health authorize' to decide"_s),
                     qPrintable(log.at(i)));
        QCOMPARE(log.last(), u"· 完成：成功 0 条 / 失败 3 条"_s);
        // A failed write is recorded too, so the three attempts leave three entries.
        QCOMPARE(HistoryStore::readFile(historyPath())->size(), 3);

        // The decision is stored in the shared home, so the same batch succeeds the second time
        // and later slots find it made.
        QCOMPARE(runCli({u"health"_s, u"authorize"_s, u"--yes"_s}).exitCode, 0);
        run = runCli(batch, cwd.path());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        log = lines(run.out);
        QCOMPARE(log.size(), 5);
        // Any sample count from 190 to 199 passes; the distance is the 5 km default and has to
        // match exactly.
        static const QRegularExpression written(uR"(^✓ 06-10 \d\d:\d\d 室内跑步 5\.0km · 样本 19\d$)"_s);
        for (int i = 1; i <= 3; ++i)
            QVERIFY2(written.match(log.at(i)).hasMatch(), qPrintable(log.at(i)));
        QCOMPARE(log.last(), u"· 完成：成功 3 条 / 失败 0 条"_s);
        QVERIFY(filesIn(cwd.path()).isEmpty());

        const QList<HistoryEntry> history = *HistoryStore::readFile(historyPath());
        // Three failures from the first run and three writes from the second. The newest entries
        // come first, so indexes 0 to 2 are the successful ones.
        QCOMPARE(history.size(), 6);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(history.at(i).wroteToHealth);
            QCOMPARE(history.at(i).kind, ActivityKind::indoorRun);
            QCOMPARE(history.at(i).distanceMeters, 5000.0);
        }
        SettingsPreferences prefs(iniPath());
        // The count is 3 and not 6: it was reset at the start, and the failed workouts used up
        // none of the day's limit.
        QCOMPARE(prefs.intValue(u"paceloom.quota.count"_s), std::optional(3));
    }

    // 49 used today and 3 asked for: one is written, then the run stops with the limit line.
    void dailyLimitStopsTheRun()
    {
        // The consent is given again here, so this slot also works when it is run without the one
        // before it.
        QCOMPARE(runCli({u"health"_s, u"authorize"_s, u"--yes"_s}).exitCode, 0);
        // With a limit of 50 a day, 49 leaves room for exactly one workout out of the six planned.
        setUsedToday(49);
        // The history may not exist yet when this slot runs alone; that counts as zero entries.
        const qsizetype before = HistoryStore::readFile(historyPath()).value_or(QList<HistoryEntry>{}).size();
        const Run run = runCli({u"batch"_s, u"--from"_s, u"2024-06-11"_s, u"--to"_s, u"2024-06-12"_s, u"--per-day"_s,
                                u"3"_s, u"--write-health"_s});
        QCOMPARE(run.exitCode, 1);
        const QStringList log = lines(run.out);
        // The plan line, one workout and the stop line: a run ended by the limit prints no closing
        // line with totals.
        QCOMPARE(log.size(), 3);
        QCOMPARE(log.at(0), u"· 计划 2 天 × 3 条 = 6 条"_s);
        QVERIFY2(log.at(1).startsWith(u"✓ 06-11 "_s), qPrintable(log.at(1)));
        QCOMPARE(log.at(2), u"✗ 今日上限已满，停止"_s);
        QCOMPARE(run.err, u"paceloom-cli: 今日已生成 50 条，达到上限 50 条/天，批量停止。\n"_s);
        // One entry more, for the workout that was written. The slot refused by the limit leaves
        // none, unlike a write that fails for lack of consent.
        QCOMPARE(HistoryStore::readFile(historyPath())->size(), before + 1);
        SettingsPreferences prefs(iniPath());
        QCOMPARE(prefs.intValue(u"paceloom.quota.count"_s), std::optional(50));
    }

    // Ctrl-C, SIGTERM and SIGHUP alike: the workout in progress is finished, then the stop line;
    // every file is whole.
    void interruptStopsAfterTheWorkoutInProgress_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void interruptStopsAfterTheWorkoutInProgress()
    {
        QFETCH(int, signal);
        QTemporaryDir out;
        // The process is driven directly instead of through runCli(), because it has to be
        // signalled while it is still running.
        QProcess process;
        process.setProcessEnvironment(environment());
        // Ten days of 50 make 500 workouts, which leaves plenty of work undone when the signal
        // arrives. With a single format, one workout is one file.
        process.start(QStringLiteral(PACELOOM_CLI),
                      {u"batch"_s, u"--from"_s, u"2024-07-01"_s, u"--to"_s, u"2024-07-10"_s, u"--per-day"_s, u"50"_s,
                       u"--format"_s, u"fit"_s, u"--out"_s, out.path()});
        QVERIFY(process.waitForStarted(10000));
        QByteArray seen;
        QElapsedTimer waiting;
        waiting.start();
        // The signal must not be sent before a first workout is logged. The output is gathered in
        // one buffer, so a check mark whose UTF-8 bytes arrive in two reads is still found. The
        // loop also ends after a minute or when the process stops.
        while (!seen.contains("✓") && waiting.elapsed() < 60000 && process.state() == QProcess::Running) {
            process.waitForReadyRead(1000);
            seen += process.readAllStandardOutput();
        }
        QVERIFY2(seen.contains("✓"), seen.constData());
        // QProcess::terminate() would send SIGTERM on Unix whatever the row says, so kill() is
        // called with the row's own signal.
        QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
        QVERIFY(process.waitForFinished(60000));
        // A normal exit shows that the tool handled the signal; the default action of all three
        // would have ended the process and been reported as a crash.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        seen += process.readAllStandardOutput();

        const QStringList log = lines(QString::fromUtf8(seen));
        const qsizetype request = log.indexOf(u"· 收到中止请求，当前这条写完后停下"_s);
        // Index 0 is the plan line and index 1 the workout waited for, so the request is at 2 or
        // later; a request line that is absent gives -1 and fails too. From the request on, three
        // lines are allowed: itself, one workout and the closing line.
        QVERIFY2(request > 1, seen.constData());
        // At most the workout in progress follows the request.
        QVERIFY2(log.size() - request <= 3, seen.constData());
        qsizetype written = 0;
        for (const QString &line : log)
            written += line.startsWith(u"✓ "_s) ? 1 : 0;
        QVERIFY(written < 500);
        QCOMPARE(log.last(), u"· 已中止：成功 %1 条 / 失败 0 条"_s.arg(written));
        const QStringList files = filesIn(out.path());
        // One file for each logged success: a file begun but not logged, or a side file left
        // behind, would break the equality.
        QCOMPARE(files.size(), written);
        for (const QString &name : files)
            QVERIFY2(readers::fitProblems(readers::decodeFit(readFile(out.filePath(name)))).isEmpty(), qPrintable(name));
    }

    // A workout whose files cannot all be written leaves none of them: here every TCX (~370 KB)
    // is beyond the file-size limit, while its FIT and GPX would fit.
    void failedExportLeavesNoPartialSet_data()
    {
        // The formats are given in both orders, to cover a failure after other files of the set
        // were handled as well as one before them.
        QTest::addColumn<QStringList>("formats");
        QTest::newRow("the failing format last") << QStringList{u"fit"_s, u"gpx"_s, u"tcx"_s};
        QTest::newRow("the failing format first") << QStringList{u"tcx"_s, u"gpx"_s, u"fit"_s};
    }

    void failedExportLeavesNoPartialSet()
    {
        QFETCH(QStringList, formats);
        QTemporaryDir out;
        // Only outdoor runs are drawn, so the expected line can name one title, and the set
        // includes a GPX, which a treadmill run would not have.
        QStringList arguments{u"batch"_s, u"--from"_s, u"2024-07-01"_s, u"--to"_s, u"2024-07-01"_s, u"--per-day"_s,
                              u"3"_s, u"--weights"_s, u"run=1"_s, u"--out"_s, out.path()};
        for (const QString &format : formats)
            arguments << u"--format"_s << format;
        // 300 * 1024 is 307200 bytes, below the size of a TCX and above that of the other two
        // formats.
        const Run run = runCli(arguments, {}, 300 * 1024);
        QVERIFY(run.finished && !run.crashed);
        QCOMPARE(run.exitCode, 1);
        // A failed export belongs to the log on standard output; standard error stays empty.
        QCOMPARE(run.err, QString());
        const QStringList log = lines(run.out);
        QCOMPARE(log.size(), 5);
        QCOMPARE(log.first(), u"· 计划 1 天 × 3 条 = 3 条"_s);
        // The directory is escaped because its path goes into a pattern. The tail is the system's
        // text for EFBIG, which shows that the size limit caused the failure. Groups 1 and 2 are
        // the logged hour and minute, group 3 the same time in the file name, as in 07, 32 and
        // 0732.
        const QRegularExpression failed(u"^✗ 07-01 (\\d\\d):(\\d\\d) 户外跑步 写导出文件失败："_s
                                        + QRegularExpression::escape(out.path())
                                        + u"/paceloom-2024-07-01-(\\d{4})-run(-\\d)?\\.tcx: File too large$"_s);
        for (qsizetype i = 1; i <= 3; ++i) {
            const QRegularExpressionMatch match = failed.match(log[i]);
            QVERIFY2(match.hasMatch(), qPrintable(log[i]));
            QCOMPARE(match.captured(1) + match.captured(2), match.captured(3));  // the slot's own file
        }
        QCOMPARE(log.last(), u"· 完成：成功 0 条 / 失败 3 条"_s);
        // Nothing of any set, and no side file.
        QCOMPARE(filesIn(out.path()), QStringList());
    }

    // On a terminal a progress line (done of total, elapsed, the current workout) stays under the log.
    void progressLineOnATerminal()
    {
        QTemporaryDir out;
        QProcess script;
        QProcessEnvironment env = environment();
        // The tool and the directory reach the shell as variables, so the command below can quote
        // them and their paths need no escaping.
        env.insert(u"PACELOOM_CLI"_s, QStringLiteral(PACELOOM_CLI));
        env.insert(u"OUT"_s, out.path());
        script.setProcessEnvironment(env);
        // script runs the command on a pseudo-terminal; -e hands on the command's exit code, which
        // is checked below, and /dev/null takes the recording. The weights leave out the
        // treadmill, whose workouts have no GPX, so that three workouts give three files.
        script.start(u"script"_s, {u"-qec"_s,
                                   u"\"$PACELOOM_CLI\" batch --from 2024-08-01 --to 2024-08-01 --per-day 3 --weights run=1,walk=1,bike=1 --format gpx --out \"$OUT\""_s,
                                   u"/dev/null"_s});
        QVERIFY2(script.waitForStarted(10000), "script (util-linux) runs the tool on a terminal");
        script.closeWriteChannel();
        QVERIFY(script.waitForFinished(60000));
        QCOMPARE(script.exitCode(), 0);
        // The terminal turns a newline into a carriage return and a newline, hence the \r\n after
        // the closing line below.
        const QString screen = QString::fromUtf8(script.readAllStandardOutput());
        // The carriage return goes back to the first column and the escape sequence clears to the
        // end of the line, so a new progress line replaces the old one. The pattern needs just one
        // state, with two of three done, somewhere in the output.
        static const QRegularExpression progress(uR"(\r\x1b\[K进度 2/3 · 用时 \d+:\d\d · 正在生成 08-01 \d\d:\d\d \S+)"_s);
        QVERIFY2(progress.match(screen).hasMatch(), qPrintable(screen));
        // Each log line clears the progress line first, and the last one is cleared at the end.
        QVERIFY2(screen.contains(u"\r\x1b[K· 完成：成功 3 条 / 失败 0 条\r\n"_s), qPrintable(screen));
        QVERIFY2(screen.endsWith(u"\r\x1b[K"_s), qPrintable(screen));
        QCOMPARE(filesIn(out.path()).size(), 3);
    }

    void help()
    {
        const Run run = runCli({u"batch"_s, u"--help"_s});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith(u"Usage: paceloom-cli batch [options]\n"_s));
        for (const char *option : {"--from", "--to", "--per-day", "--window", "--weights", "--template", "--out",
                                   "--format", "--write-health"})
            QVERIFY2(run.out.contains(QLatin1String(option)), option);
        // The newline and two spaces tie the match to an entry in the command list, not to the
        // word batch in running text.
        QVERIFY(runCli({u"--help"_s}).out.contains(u"\n  batch "_s));
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("templateText");  // written to plan.json in the working directory
        QTest::addColumn<QString>("message");

        // This range is valid, so in the rows built with it the added option is the one thing
        // wrong.
        const QStringList range{u"batch"_s, u"--from"_s, u"2024-05-01"_s, u"--to"_s, u"2024-05-02"_s};
        const auto with = [&range](QStringList more) { return range + more; };
        QTest::newRow("no range") << QStringList{u"batch"_s} << QByteArray() << u"missing --from DAY and --to DAY"_s;
        QTest::newRow("no --to") << QStringList{u"batch"_s, u"--from"_s, u"2024-05-01"_s} << QByteArray()
                                 << u"missing --from DAY and --to DAY"_s;
        // The day has the right form but does not exist, since February 2024 ends on the 29th.
        QTest::newRow("bad day") << QStringList{u"batch"_s, u"--from"_s, u"2024-02-30"_s, u"--to"_s, u"2024-03-01"_s}
                                 << QByteArray() << u"--from: \"2024-02-30\" is not a day"_s;
        QTest::newRow("reversed range") << QStringList{u"batch"_s, u"--from"_s, u"2024-05-02"_s, u"--to"_s, u"2024-05-01"_s}
                                        << QByteArray() << u"--to 2024-05-01 is before --from 2024-05-02"_s;
        // Both ends count: the 365 days of 2023 plus 1 and 2 January 2024 make 367, one more than
        // the most allowed.
        QTest::newRow("over 366 days") << QStringList{u"batch"_s, u"--from"_s, u"2023-01-01"_s, u"--to"_s, u"2024-01-02"_s}
                                       << QByteArray() << u"span 367 days; at most 366"_s;
        QTest::newRow("per-day 0") << with({u"--per-day"_s, u"0"_s}) << QByteArray()
                                   << u"--per-day: \"0\" is not a whole number from 1 to 50"_s;
        // Together with the row for 0 this brackets the accepted range of 1 to 50 from both sides.
        QTest::newRow("per-day 51") << with({u"--per-day"_s, u"51"_s}) << QByteArray() << u"--per-day: \"51\""_s;
        QTest::newRow("per-day text") << with({u"--per-day"_s, u"two"_s}) << QByteArray() << u"--per-day: \"two\""_s;
        QTest::newRow("reversed window") << with({u"--window"_s, u"21-07"_s}) << QByteArray() << u"--window: \"21-07\""_s;
        QTest::newRow("window past midnight") << with({u"--window"_s, u"07-25"_s}) << QByteArray()
                                              << u"--window: \"07-25\" is not HH-HH"_s;
        QTest::newRow("window without end") << with({u"--window"_s, u"7"_s}) << QByteArray() << u"--window: \"7\""_s;
        QTest::newRow("negative weight") << with({u"--weights"_s, u"run=-1"_s}) << QByteArray()
                                         << u"--weights: the weight of \"run\" is not a number of 0 or more"_s;
        QTest::newRow("unknown kind") << with({u"--weights"_s, u"run=1,swim=1"_s}) << QByteArray()
                                      << u"--weights: unknown kind \"swim\"; use run, tread, walk or bike"_s;
        QTest::newRow("weight without value") << with({u"--weights"_s, u"run"_s}) << QByteArray()
                                              << u"--weights: \"run\" is not KIND=WEIGHT"_s;
        // run and outdoor_run are two names for one kind, so repeating it under the other name is
        // caught as well.
        QTest::newRow("kind twice") << with({u"--weights"_s, u"run=1,outdoor_run=2"_s}) << QByteArray()
                                    << u"--weights: \"outdoor_run\" is given twice"_s;
        QTest::newRow("unknown format") << with({u"--format"_s, u"kml"_s}) << QByteArray() << u"unknown format \"kml\""_s;
        // The relative name is resolved against the working directory, a fresh temporary one, so
        // the message ends in a full path.
        QTest::newRow("missing out directory") << with({u"--out"_s, u"nowhere"_s}) << QByteArray()
                                               << u"/nowhere is not a directory"_s;
        QTest::newRow("unreadable template") << with({u"--template"_s, u"missing.json"_s}) << QByteArray()
                                             << u"cannot read template missing.json: No such file or directory"_s;
        // The text is valid JSON but lacks keys. The expected message stops after "RunPlan.",
        // leaving open which absent key is named first.
        QTest::newRow("template without a key") << with({u"--template"_s, u"plan.json"_s})
                                                << QByteArray(R"({"kind": "outdoor_run"})")
                                                << u"plan.json: RunPlan."_s;
        QTest::newRow("unknown option") << with({u"--days"_s, u"3"_s}) << QByteArray() << u"days"_s;
        QTest::newRow("stray argument") << with({u"extra"_s}) << QByteArray() << u"extra"_s;
    }
    void badArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, templateText);
        QFETCH(QString, message);
        QTemporaryDir cwd;
        if (!templateText.isEmpty())
            writeFile(cwd.filePath(u"plan.json"_s), templateText);
        const Run run = runCli(arguments, cwd.path());
        QVERIFY(!run.crashed);
        // Code 2 marks arguments that were refused; a batch that ran and failed or was stopped
        // gives 1.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.startsWith(u"paceloom-cli: "_s) && run.err.contains(message), qPrintable(run.err));
        // Not even the plan line appears, so the arguments are refused before the batch starts.
        QVERIFY2(run.out.isEmpty(), qPrintable(run.out));
        QCOMPARE(filesIn(cwd.path()), templateText.isEmpty() ? QStringList{} : QStringList{u"plan.json"_s});
    }

    // A template sets what every workout shares: its kind and start are drawn, its seed starts the row.
    void templateSetsTheSharedValues()
    {
        QTemporaryDir out;
        const Run plan = runCli({u"plan"_s});
        QCOMPARE(plan.exitCode, 0);
        QByteArray text = plan.out.toUtf8();
        // replace() changes nothing when the text is not found. Such a miss still shows later: the
        // log would lack 3.5km, or the seeds would not start at 100.
        text.replace("\"distanceKm\": 6", "\"distanceKm\": 3.5");
        text.replace("\"seed\": 7", "\"seed\": 100");
        writeFile(out.filePath(u"plan.json"_s), text);
        // The window 6-7 draws minutes from 06:00 to 06:59. The second slot starts 7 minutes after
        // its draw, so it can reach 07:06, and the pattern below accepts both hours.
        const Run run = runCli({u"batch"_s, u"--from"_s, u"2024-09-01"_s, u"--to"_s, u"2024-09-01"_s, u"--per-day"_s,
                                u"2"_s, u"--weights"_s, u"bike=1"_s, u"--window"_s, u"6-7"_s, u"--template"_s,
                                out.filePath(u"plan.json"_s), u"--format"_s, u"gpx"_s, u"--out"_s, out.path()});
        QCOMPARE(run.exitCode, 0);
        const QStringList log = lines(run.out);
        QCOMPARE(log.size(), 4);
        // Two starts drawn in the same minute share a name; the second file then gets "-2".
        static const QRegularExpression ride(uR"(^✓ 09-01 (0[67]:\d\d) 户外骑行 3\.5km · 文件 (paceloom-2024-09-01-0[67]\d\d-bike(?:-\d+)?)\.gpx$)"_s);
        // The expected plan is decoded from the same text the tool is given, so just the kind,
        // start and seed are replaced for each slot.
        const RunPlan shared = Coding::decode<RunPlan>(Coding::parseDocument(text, u"RunPlan"_s));
        for (int n = 0; n < 2; ++n) {
            const QRegularExpressionMatch m = ride.match(log.at(n + 1));
            QVERIFY2(m.hasMatch(), qPrintable(log.at(n + 1)));
            RunPlan slot = shared;
            slot.kind = ActivityKind::outdoorRide;
            // "paceloom-" takes 9 characters and a stamp such as 2024-09-01-0612 takes 15, so this
            // drops the sport word and any clash number.
            slot.startDate = QDateTime::fromString(m.captured(2).mid(9, 15), u"yyyy-MM-dd-HHmm"_s);
            // The template's seed belongs to the first slot and the step is 13, giving 100 and
            // 113.
            slot.seed = 100 + 13 * n;
            QCOMPARE(readFile(out.filePath(m.captured(2) + u".gpx"_s)), Exporters::gpxData(Generator::generate(slot)));
        }
    }
};

// No GUI application is created, so the tests need no display. The class is declared in a source
// file, which is why its moc output is included at the end.
QTEST_GUILESS_MAIN(TestCliBatch)
#include "tst_cli_batch.moc"
