// SPDX-License-Identifier: GPL-3.0-or-later
// paceloom-cli as a process: exit codes, what it prints and the files it leaves.
#include "child_process.h"
#include "test_compare.h"
#include "export/exporters.h"
#include "files/private_file.h"
#include "health_fixtures.h"
#include "prefs/preferences.h"
#include "readers.h"
#include "records/history_store.h"
#include "synthesis/coding.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <ctime>

#include <sys/resource.h>

using namespace paceloom;
using namespace paceloom::testing;
using namespace Qt::StringLiterals;

namespace {

using Run = ChildRun;

// `home` (when given) holds the app's stores for this run instead of the test's shared one; a
// `fileSizeLimit` (bytes) is set in the child, so a file beyond it fails with EFBIG.
Run runCli(const QStringList &arguments, const QByteArray &input = {}, const QString &workingDirectory = {},
           const QString &locale = {}, const QString &home = {}, rlim_t fileSizeLimit = RLIM_INFINITY)
{
    // A copy of this process's environment, so the XDG folders that initTestCase() sets with
    // qputenv() reach the tool unless `home` replaces them below.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tool names its files by local time, so the zone is pinned: a start of 07:45:30Z has to
    // give 1545 in the name wherever the tests run.
    env.insert(u"TZ"_s, u"Asia/Shanghai"_s);
    // LC_ALL outranks LANG and the single LC_ variables, so this one setting decides the locale
    // whatever the environment holds.
    if (!locale.isEmpty())
        env.insert(u"LC_ALL"_s, locale);
    if (!home.isEmpty()) {
        env.insert(u"XDG_DATA_HOME"_s, home + u"/data"_s);
        env.insert(u"XDG_CONFIG_HOME"_s, home + u"/config"_s);
    }
    const auto limit = [fileSizeLimit] {
        // Soft and hard limit are set alike. The size is captured by value, so the function does
        // not depend on this call's parameter.
        const struct rlimit size{fileSizeLimit, fileSizeLimit};
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails instead of ending the process
    };
    // Without a limit an empty function is passed, so neither the file size nor the signal
    // handling is touched for ordinary runs.
    return runChild(QStringLiteral(PACELOOM_CLI), arguments, env, input, workingDirectory, 60000,
                    fileSizeLimit == RLIM_INFINITY ? std::function<void()>() : std::function<void()>(limit));
}

// Starts the tool once per call, so the plan's start date is the moment of that call. A failed run
// gives empty bytes instead of a test failure here; the test that uses the plan then fails on its
// own checks.
QByteArray defaultPlan()
{
    const Run run = runCli({u"plan"_s});
    return run.exitCode == 0 ? run.out.toUtf8() : QByteArray();
}

// The default plan with one key replaced or removed (an undefined value removes it).
QByteArray editedPlan(const QString &key, const QJsonValue &value)
{
    // If the default plan could not be had, the document parses to an empty object, and the result
    // holds at most the one inserted key.
    QJsonObject plan = QJsonDocument::fromJson(defaultPlan()).object();
    if (value.isUndefined())
        plan.remove(key);
    else
        plan.insert(key, value);
    return QJsonDocument(plan).toJson();
}

// Every file a test makes goes through the real readers.
QString readerProblems(const QString &path, ActivityKind)
{
    // The file name's ending picks the reader, and whatever is neither .gpx nor .tcx is decoded as
    // FIT. The answer is text for a failure message; the callers take empty text as a file without
    // problems.
    const QByteArray bytes = readFile(path);
    if (path.endsWith(u".gpx"_s))
        return readers::xmlProblems(bytes, readers::gpxSchema(), u"gpx"_s);
    if (path.endsWith(u".tcx"_s))
        return readers::xmlProblems(bytes, readers::tcxSchema(), u"tcx"_s);
    return readers::fitProblems(readers::decodeFit(bytes));
}

}  // namespace

// Runs the tool as a child process for each case and judges it by exit code, output and the files
// left. Across the cases, exit 2 means the arguments or input could not be understood, and 1 that
// a well-formed request was refused or failed. Qt Test runs the slots in the order declared, which
// matters for the shared `home`: writeHealthUsesTheAppsStores() needs it untouched and leaves
// consent given and the daily count at 50. Later tests that write to health pass a home of their
// own.
class TestCli : public QObject {
    Q_OBJECT

    QTemporaryDir home;

private slots:
    // Qt Test runs this before the other slots and skips them if it fails, so a tool that was not
    // built gives one clear message instead of a failure per test.
    void initTestCase()
    {
        // The test process takes the same zone as the children, so local times worked out on
        // either side agree. tzset() makes the C library take up the changed variable.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        QVERIFY2(QFileInfo(QStringLiteral(PACELOOM_CLI)).isExecutable(), PACELOOM_CLI " is not built");
        // The app's stores (preferences, history, health database) live in a private home here.
        QVERIFY(home.isValid());
        // Set in this process and not per run: runCli() copies the environment on each call, so
        // the runs without a `home` share these stores, and the user's own data stays out of the
        // tests.
        qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    }

    // --write-health goes through the app's own flow: its consent, daily count and history.
    void writeHealthUsesTheAppsStores()
    {
        // The steps below build on each other: a refused write, the consent, an accepted write,
        // then the daily limit. Their order cannot change, since the history size and the count
        // are expected to carry over from step to step.
        QTemporaryDir out;
        // A lone "-" after --plan reads the plan from standard input. The same arguments serve
        // both runs, so only the consent given in between can explain the different outcome.
        const QStringList generate{u"generate"_s, u"--plan"_s, u"-"_s, u"--out"_s, out.path(), u"--write-health"_s};
        const QString historyPath = home.filePath(u"data/Paceloom/history.json"_s);

        // Nobody has been asked yet, and there is no terminal to ask on.
        Run run = runCli(generate, defaultPlan());
        QCOMPARE(run.exitCode, 1);
        // The sentence is the tool's own English, while the type names follow the app's language;
        // speaksTheAppsLanguage() covers what chooses it. runCli() selects no language for this
        // run, so the one in force comes from the surroundings.
        QCOMPARE(run.err, u"paceloom-cli: nothing is decided yet about writing 体能训练, 体能训练路线, 步行 + 跑步距离, "
                          "骑行距离, 活动能量, 步数, 心率 to the health store; run 'paceloom-cli health authorize' to decide\n"_s);
        QList<HistoryEntry> history = *HistoryStore::readFile(historyPath);
        // The refused write still leaves an entry, marked as not written to health.
        QCOMPARE(history.size(), 1);
        QVERIFY(!history.first().wroteToHealth);

        // --yes answers the consent question in advance, as there is no terminal here to answer
        // on.
        QCOMPARE(runCli({u"health"_s, u"authorize"_s, u"--yes"_s}).exitCode, 0);
        run = runCli(generate, defaultPlan());
        QCOMPARE(run.exitCode, 0);
        // Only the end is compared, because the lines about the exported files come first. The 214
        // samples are 211 of heart rate and 3 others.
        QVERIFY2(run.out.endsWith(u"已写入健康：训练 1 条 · 样本 214 条（心率 211） · 路线 1201 点\n"_s), qPrintable(run.out));
        history = *HistoryStore::readFile(historyPath);
        QCOMPARE(history.size(), 2);
        // The history has the newest entry first: this is the run that was just accepted, and the
        // refused one has moved to second place.
        QVERIFY(history.first().wroteToHealth);
        QCOMPARE(history.first().distanceMeters, 6000.0);

        run = runCli({u"health"_s, u"list"_s});
        QCOMPARE(run.exitCode, 0);
        // One workout after two generate runs also shows that the refused run put nothing into the
        // database.
        QCOMPARE(run.out.count(u'\n'), 2);  // the database, one workout
        QVERIFY(run.out.contains(u"户外跑步  6.00 km  35:00  214 samples  1201 route points"_s));

        // The app's daily count: one used today; at 50 the tool stops before writing anything.
        SettingsPreferences prefs(home.filePath(u"config/Paceloom/Paceloom.ini"_s));
        // Two runs were made but one is counted: the run refused for want of consent did not use
        // up any of the day's allowance.
        QCOMPARE(prefs.intValue(u"paceloom.quota.count"_s), std::optional(1));
        // The count is put straight at the limit, which spares 49 more runs; the next workout
        // would be the 51st.
        prefs.setInteger(u"paceloom.quota.count"_s, 50);
        QTemporaryDir empty;
        // A fresh folder is needed, since `out` already holds the files of the earlier runs and
        // could not show that this one wrote none.
        run = runCli({u"generate"_s, u"--plan"_s, u"-"_s, u"--out"_s, empty.path(), u"--write-health"_s}, defaultPlan());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err.trimmed(), u"paceloom-cli: 今日已生成 50 条，本地上限 50 条/天（按自然日重置）。"_s);
        QVERIFY(QDir(empty.path()).isEmpty());
        // Still 2: a run stopped by the daily limit leaves no history entry, unlike the one
        // stopped for want of consent.
        QCOMPARE(HistoryStore::readFile(historyPath)->size(), 2);
    }

    // The product's texts come in the app's language: its stored choice, else the desktop's.
    void speaksTheAppsLanguage_data()
    {
        // Empty text in `language` or `lang` means that the variable is removed from the child's
        // environment, not that it is set to nothing. Each row expects a refusal and a type name
        // in the same language, so a half-translated answer fails.
        QTest::addColumn<QString>("language");  // LANGUAGE; LANG is set apart
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("stored");  // paceloom.settings.language; none when empty
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("typeLine");
        const QString english = u"Distance over 50 km"_s;
        const QString chinese = u"距离超过 50 公里"_s;
        QTest::newRow("LANGUAGE=en") << "en" << "C.UTF-8" << "" << english << "  Workouts (not decided)";
        // The two variables disagree on purpose: LANGUAGE asks for Chinese, LANG for English, and
        // LANGUAGE has to win.
        QTest::newRow("LANGUAGE=zh_CN") << "zh_CN" << "en_US.UTF-8" << "" << chinese << "  体能训练 (not decided)";
        // With LANGUAGE removed, LANG alone decides.
        QTest::newRow("English desktop") << "" << "en_GB.UTF-8" << "" << english << "  Workouts (not decided)";
        // Where the desktop names no language the tool's own English decides, not half of a line.
        QTest::newRow("C locale") << "" << "C.UTF-8" << "" << english << "  Workouts (not decided)";
        QTest::newRow("LANG unset") << "" << "" << "" << english << "  Workouts (not decided)";
        // In this row and the next the stored choice contradicts both variables, which shows that
        // it outranks the desktop.
        QTest::newRow("chosen English") << "zh_CN" << "zh_CN.UTF-8" << "en" << english << "  Workouts (not decided)";
        QTest::newRow("chosen Chinese") << "en" << "en_US.UTF-8" << "zh" << chinese << "  体能训练 (not decided)";
        // A stored "system" is no language of its own: it hands the decision back to the
        // variables, where LANGUAGE=en again beats a Chinese LANG.
        QTest::newRow("chosen system") << "en" << "zh_CN.UTF-8" << "system" << english << "  Workouts (not decided)";
    }
    void speaksTheAppsLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, lang);
        QFETCH(QString, stored);
        QFETCH(QString, refusal);
        QFETCH(QString, typeLine);
        QTemporaryDir own;
        // Without a stored choice no settings file is made, so these rows also cover a home in
        // which the app has not run yet.
        if (!stored.isEmpty()) {
            // The folder as the app leaves it after its first start.
            QVERIFY(!PrivateFile::makePrivateDirectory(own.filePath(u"config/Paceloom"_s)));
            QVERIFY(SettingsPreferences(own.filePath(u"config/Paceloom/Paceloom.ini"_s)).setString(u"paceloom.settings.language"_s, stored));
        }
        // The environment is built here and not by runCli(), which can add LC_ALL but cannot
        // remove a variable.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL and LC_MESSAGES outrank LANG. One left over from the surroundings would decide
        // the language and make the row's LANG meaningless.
        for (const QString &name : {u"LANGUAGE"_s, u"LC_ALL"_s, u"LC_MESSAGES"_s})
            env.remove(name);
        if (!language.isEmpty())
            env.insert(u"LANGUAGE"_s, language);
        if (lang.isEmpty())
            env.remove(u"LANG"_s);
        else
            env.insert(u"LANG"_s, lang);
        // A store of its own for each row, so that one row's stored language and consent cannot
        // affect the next.
        env.insert(u"XDG_DATA_HOME"_s, own.filePath(u"data"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, own.filePath(u"config"_s));
        QTemporaryDir out;
        // 60 km is a valid number above the 50 km limit, so the request is understood and then
        // refused with one of the product's translated texts.
        const Run refused = runChild(QStringLiteral(PACELOOM_CLI),
                                     {u"generate"_s, u"--plan"_s, u"-"_s, u"--out"_s, out.path(), u"--distance"_s, u"60"_s},
                                     env, defaultPlan(), {}, 60000);
        QCOMPARE(refused.exitCode, 1);
        QCOMPARE(refused.err, u"paceloom-cli: "_s + refusal + u'\n');
        // The tool's own words stay English; the health store's type names follow the language.
        const Run asked = runChild(QStringLiteral(PACELOOM_CLI), {u"health"_s, u"authorize"_s}, env, {}, {}, 60000);
        // Without --yes and without a terminal nothing gets decided, so the list shows its state
        // as "(not decided)". That part stays English in the Chinese rows too, next to a
        // translated type name.
        QVERIFY2(asked.out.contains(u"Paceloom writes these types into the health store:\n"_s + typeLine), qPrintable(asked.out));
    }

    // Looks for the main parts of the two larger help texts; answers_data() pins the first line of
    // the help for the single commands.
    void help()
    {
        const Run top = runCli({u"--help"_s});
        QCOMPARE(top.exitCode, 0);
        QVERIFY(top.out.contains(u"  plan "_s));
        QVERIFY(top.out.contains(u"  generate "_s));
        QVERIFY(top.out.contains(u"Exit codes"_s));

        const Run generate = runCli({u"generate"_s, u"--help"_s});
        QCOMPARE(generate.exitCode, 0);
        QVERIFY(generate.out.startsWith(u"Usage: paceloom-cli generate [options]\n"_s));
        for (const char *option : {"--plan", "--out", "--format", "--result-json", "--kind", "--start", "--duration",
                                   "--distance", "--seed"})
            QVERIFY2(generate.out.contains(QLatin1String(option)), option);
    }

    // Every command's help, and the exact answer to each misuse and malformed input: a clear
    // line on standard error and exit 2, with any value repeated cut to a readable length.
    void answers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("fileName");  // written to the working directory first, if given
        QTest::addColumn<QByteArray>("fileBytes");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("firstLine");  // of stdout for exit 0, of stderr otherwise

        // Adds a row that writes no file and expects exit 0 with the usage line first on standard
        // output.
        const auto help = [](const char *name, const QStringList &args, const QString &usage) {
            QTest::newRow(name) << args << QString() << QByteArray() << 0 << u"Usage: paceloom-cli "_s + usage;
        };
        help("--help", {u"--help"_s}, u"<command> [options]"_s);
        help("help", {u"help"_s}, u"<command> [options]"_s);
        help("plan --help", {u"plan"_s, u"--help"_s}, u"plan [options]"_s);
        help("generate -h", {u"generate"_s, u"-h"_s}, u"generate [options]"_s);
        // Both ways of asking have to lead to the same text: "help generate" here and "generate
        // -h" in the row above expect one usage line.
        help("help generate", {u"help"_s, u"generate"_s}, u"generate [options]"_s);
        help("health --help", {u"health"_s, u"--help"_s}, u"health <command> [options]"_s);
        help("health help", {u"health"_s, u"help"_s}, u"health <command> [options]"_s);
        help("health authorize --help", {u"health"_s, u"authorize"_s, u"--help"_s}, u"health authorize [options]"_s);
        help("health list -h", {u"health"_s, u"list"_s, u"-h"_s}, u"health list [options]"_s);
        help("health write --help", {u"health"_s, u"write"_s, u"--help"_s}, u"health write [options] RESULT.json"_s);
        help("help health write", {u"help"_s, u"health"_s, u"write"_s}, u"health write [options] RESULT.json"_s);
        help("health help list", {u"health"_s, u"help"_s, u"list"_s}, u"health list [options]"_s);

        // Longer than any message should repeat, and within what one argument may hold.
        const QString longText(100'000, u'x');
        // A repeated value is cut to 60 characters with the ellipsis counted in: 59 letters and
        // "…".
        const QString cut = QString(59, u'x') + u'…';
        const QByteArray plan = defaultPlan();
        // Twenty million characters would not fit into an argument, so this value comes in through
        // the plan file and shows that values read from files are cut as well.
        QJsonObject hugeKind = QJsonDocument::fromJson(plan).object();
        hugeKind.insert(u"kind"_s, QString(20'000'000, u'x'));
        QJsonObject result = Coding::encode(fixtures::outdoorRun());
        const QByteArray resultBytes = QJsonDocument(result).toJson();
        result.insert(u"kind"_s, QString(20'000'000, u'x'));
        const QByteArray hugeKindResult = QJsonDocument(result).toJson();
        // Encoded afresh, because `result` still carries the huge kind from above; without this
        // the document would have two faults, and the missing key might not be the one reported.
        result = Coding::encode(fixtures::outdoorRun());
        result.remove(u"steps"_s);
        const QByteArray missingSteps = QJsonDocument(result).toJson();

        // Adds a row whose first line on standard error is the tool's name and `message`. Most
        // rows keep the default exit code 2; a file is written only when the row names one.
        const auto misuse = [](const char *name, const QStringList &args, const QString &message,
                               const QString &fileName = {}, const QByteArray &bytes = {}, int exitCode = 2) {
            QTest::newRow(name) << args << fileName << bytes << exitCode << u"paceloom-cli: "_s + message;
        };
        misuse("no command", {}, u"no command given"_s);
        misuse("unknown command", {u"export"_s}, u"unknown command \"export\"; run 'paceloom-cli --help' for the list"_s);
        misuse("long unknown command", {longText},
               u"unknown command \""_s + cut + u"\"; run 'paceloom-cli --help' for the list"_s);
        // The two dashes count towards the 60 characters: 2 dashes, 57 letters and the ellipsis.
        misuse("long unknown option", {u"generate"_s, u"--"_s + longText},
               u"unknown option \"--"_s + QString(57, u'x') + u"…\"; run 'paceloom-cli generate --help'"_s);
        misuse("missing option value", {u"generate"_s, u"--plan"_s},
               u"missing value after '--plan'; run 'paceloom-cli generate --help'"_s);
        // The plan file is valid and present, so the long value of --kind is the one thing wrong
        // with the call. The rows for --format and --start are built alike.
        misuse("long --kind", {u"generate"_s, u"--plan"_s, u"plan.json"_s, u"--kind"_s, longText},
               u"--kind: unknown kind \""_s + cut + u"\"; use one of outdoor_run, indoor_run, outdoor_walk, outdoor_ride"_s,
               u"plan.json"_s, plan);
        misuse("long --format", {u"generate"_s, u"--plan"_s, u"plan.json"_s, u"--format"_s, longText},
               u"unknown format \""_s + cut + u"\"; use tcx, fit or gpx"_s, u"plan.json"_s, plan);
        misuse("long --start", {u"generate"_s, u"--plan"_s, u"plan.json"_s, u"--start"_s, longText},
               u"--start: \""_s + cut + u"\" is not an ISO 8601 time such as 2024-05-01T07:30:00+08:00"_s,
               u"plan.json"_s, plan);
        misuse("20 MB kind in the plan", {u"generate"_s, u"--plan"_s, u"plan.json"_s},
               u"plan.json: RunPlan.kind: unknown value \""_s + cut + u'"', u"plan.json"_s,
               QJsonDocument(hugeKind).toJson());
        misuse("no health command", {u"health"_s}, u"no health command given"_s);
        misuse("unknown health command", {u"health"_s, u"erase"_s},
               u"unknown health command \"erase\"; run 'paceloom-cli health --help' for the list"_s);
        // --yes belongs to "health authorize". Options are checked per command, so "health list"
        // has to refuse it as unknown.
        misuse("option of another command", {u"health"_s, u"list"_s, u"--yes"_s},
               u"unknown option \"--yes\"; run 'paceloom-cli health list --help'"_s);
        misuse("--db without its file", {u"health"_s, u"authorize"_s, u"--db"_s},
               u"missing value after '--db'; run 'paceloom-cli health authorize --help'"_s);
        misuse("long extra argument", {u"health"_s, u"list"_s, longText},
               u"unexpected argument \""_s + cut + u"\"; run 'paceloom-cli health list --help'"_s);
        misuse("write without a result", {u"health"_s, u"write"_s},
               u"missing RESULT.json; run 'paceloom-cli health write --help'"_s);
        // The first result exists and is valid, which leaves the second argument as the only
        // possible complaint.
        misuse("write with two results", {u"health"_s, u"write"_s, u"result.json"_s, u"other.json"_s},
               u"unexpected argument \"other.json\"; run 'paceloom-cli health write --help'"_s, u"result.json"_s,
               resultBytes);
        // No file name is given for the row, so nothing is written and the system's own reason has
        // to appear in the message.
        misuse("unreadable result", {u"health"_s, u"write"_s, u"missing.json"_s},
               u"cannot read result missing.json: No such file or directory"_s);
        // The input is the single byte "{", so offset 1 is the end of the text, where the closing
        // brace is missed.
        misuse("malformed result", {u"health"_s, u"write"_s, u"result.json"_s},
               u"result.json: RunResult: not valid JSON at offset 1: unterminated object"_s, u"result.json"_s,
               QByteArray("{"));
        misuse("result without a key", {u"health"_s, u"write"_s, u"result.json"_s},
               u"result.json: RunResult.steps: missing"_s, u"result.json"_s, missingSteps);
        misuse("20 MB kind in the result", {u"health"_s, u"write"_s, u"result.json"_s},
               u"result.json: RunResult.kind: unknown value \""_s + cut + u'"', u"result.json"_s, hugeKindResult);
    }

    // Runs one row of answers_data() in a fresh working directory with a fresh home. It pins the
    // exit code and the first line, which stream speaks and, after a refusal, that nothing was
    // left on disk.
    void answers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, fileBytes);
        QFETCH(int, exitCode);
        QFETCH(QString, firstLine);

        QTemporaryDir dir;
        QTemporaryDir store;  // a health database, history or count, should anything make one
        if (!fileName.isEmpty())
            writeFile(dir.filePath(fileName), fileBytes);
        // The rows name their files without a folder, so the tool has to start in `dir`. As no row
        // gives --out, files exported by mistake would land there too and be found below.
        const Run run = runCli(arguments, {}, dir.path(), {}, store.path());
        QVERIFY(!run.crashed);
        QCOMPARE(run.exitCode, exitCode);
        const QString &shown = exitCode == 0 ? run.out : run.err;
        QCOMPARE(shown.section(u'\n', 0, 0), firstLine);
        // The other stream has to stay silent: help prints nothing on standard error, and a
        // refusal nothing on standard output, where a script would read results.
        QVERIFY2((exitCode == 0 ? run.err : run.out).isEmpty(), qPrintable(run.err + run.out));
        // A refused input leaves nothing behind: no file, no store.
        if (exitCode != 0) {
            // Hidden files are listed too, so a leftover temporary file with a leading dot also
            // fails the test.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                     fileName.isEmpty() ? QStringList{} : QStringList{fileName});
            // isEmpty() counts folders as well, so even a data or config folder without any file
            // in it would be noticed.
            QVERIFY(QDir(store.path()).isEmpty());
        }
    }

    // --write-health and "health write" write what the user switched on in the app's settings.
    void writeHealthTakesTheSettingsSwitches_data()
    {
        QTest::addColumn<bool>("heartRate");
        QTest::addColumn<bool>("steps");
        QTest::addColumn<bool>("route");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("listed");

        // The samples are 211 of heart rate, 1 of steps and 2 that no switch here controls. The
        // rows below follow from that: without heart rate 214 - 211 = 3 remain, without steps 213.
        QTest::newRow("all on") << true << true << true << u"已写入健康：训练 1 条 · 样本 214 条（心率 211） · 路线 1201 点"_s
                                << u"214 samples  1201 route points"_s;
        QTest::newRow("no heart rate") << false << true << true << u"已写入健康：训练 1 条 · 样本 3 条（心率 0） · 路线 1201 点"_s
                                       << u"3 samples  1201 route points"_s;
        QTest::newRow("no steps") << true << false << true << u"已写入健康：训练 1 条 · 样本 213 条（心率 211） · 路线 1201 点"_s
                                  << u"213 samples  1201 route points"_s;
        // Without a route the report drops that part altogether, while the list still prints it as
        // 0 route points.
        QTest::newRow("no route") << true << true << false << u"已写入健康：训练 1 条 · 样本 214 条（心率 211）"_s
                                  << u"214 samples  0 route points"_s;
    }

    void writeHealthTakesTheSettingsSwitches()
    {
        QFETCH(bool, heartRate);
        QFETCH(bool, steps);
        QFETCH(bool, route);
        QFETCH(QString, report);
        QFETCH(QString, listed);

        QTemporaryDir own;
        // The folder has to exist before the settings are stored in it, as the app has not been
        // started in this home.
        QVERIFY(QDir(own.path()).mkpath(u"config/Paceloom"_s));
        {
            // The inner block ends the settings object before the first child starts, so the tool
            // meets the file in its final state.
            SettingsPreferences prefs(own.filePath(u"config/Paceloom/Paceloom.ini"_s));
            QVERIFY(prefs.setBool(u"paceloom.settings.writeHeartRate"_s, heartRate));
            QVERIFY(prefs.setBool(u"paceloom.settings.writeSteps"_s, steps));
            QVERIFY(prefs.setBool(u"paceloom.settings.writeRoute"_s, route));
        }
        // The consent is stored per home, so it has to be given again here; otherwise both writes
        // below would be refused, whatever the switches say.
        QCOMPARE(runCli({u"health"_s, u"authorize"_s, u"--yes"_s}, {}, {}, {}, own.path()).exitCode, 0);
        const QString resultPath = own.filePath(u"result.json"_s);
        // One format gives one file line, so the health report is exactly what follows the first
        // line break. The result file is saved for the second write below.
        Run run = runCli({u"generate"_s, u"--plan"_s, u"-"_s, u"--out"_s, own.path(), u"--format"_s, u"gpx"_s,
                          u"--result-json"_s, resultPath, u"--write-health"_s},
                         defaultPlan(), {}, {}, own.path());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.section(u'\n', 1), report + u'\n');
        // The saved result written again goes the same way.
        run = runCli({u"health"_s, u"write"_s, resultPath}, {}, {}, {}, own.path());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, report + u'\n');
        run = runCli({u"health"_s, u"list"_s}, {}, {}, {}, own.path());
        // The same result written twice is listed twice: a second write adds another workout and
        // does not replace the first.
        QCOMPARE(run.out.count(listed), 2);
    }

    void undecidedConsentIsWhatTheHistorySays_data()
    {
        // Only the command varies; the expectations are the same for the three ways of writing to
        // health and stand in the test itself.
        QTest::addColumn<QString>("command");
        QTest::newRow("generate --write-health") << u"generate"_s;
        QTest::newRow("health write") << u"health write"_s;
        QTest::newRow("batch --write-health") << u"batch"_s;
    }

    // Nothing refused the write, so the history does not say so: it keeps the line printed.
    void undecidedConsentIsWhatTheHistorySays()
    {
        QFETCH(QString, command);
        QTemporaryDir own;
        const QString resultPath = own.filePath(u"result.json"_s);
        Run run;
        // Each branch ends with one attempt to write to a home in which consent was never asked
        // for.
        if (command == u"generate"_s) {
            run = runCli({u"generate"_s, u"--plan"_s, u"-"_s, u"--out"_s, own.path(), u"--format"_s, u"gpx"_s,
                          u"--write-health"_s},
                         defaultPlan(), {}, {}, own.path());
        } else if (command == u"health write"_s) {
            // This run only produces the result file. It does not write to health and adds no
            // history entry, which is why the single entry expected below must come from "health
            // write".
            QCOMPARE(runCli({u"generate"_s, u"--plan"_s, u"-"_s, u"--out"_s, own.path(), u"--format"_s, u"gpx"_s,
                             u"--result-json"_s, resultPath},
                            defaultPlan(), {}, {}, own.path())
                         .exitCode,
                     0);
            run = runCli({u"health"_s, u"write"_s, resultPath}, {}, {}, {}, own.path());
        } else {
            // One day with one workout per day makes a batch of one, so the history again has a
            // single entry. A batch takes no plan, hence the empty input.
            run = runCli({u"batch"_s, u"--from"_s, u"2024-05-01"_s, u"--to"_s, u"2024-05-01"_s, u"--per-day"_s, u"1"_s,
                          u"--out"_s, own.path(), u"--write-health"_s},
                         {}, {}, {}, own.path());
        }
        // The exact code is left open, but the run must have ended by itself: a crash or a run
        // that did not finish must not pass as a refusal.
        QVERIFY2(run.finished && !run.crashed && run.exitCode != 0, qPrintable(run.out + run.err));
        const std::optional<QList<HistoryEntry>> history =
            HistoryStore::readFile(own.filePath(u"data/Paceloom/history.json"_s));
        // QVERIFY leaves the function on failure, so the uses of `history` below are reached only
        // when the file could be read.
        QVERIFY(history);
        QCOMPARE(history->size(), 1);
        const HistoryEntry &entry = history->first();
        QVERIFY(!entry.wroteToHealth);
        // The start and the end are checked separately, because the type names between them depend
        // on the app's language.
        QVERIFY2(entry.message.startsWith(u"nothing is decided yet about writing "_s), qPrintable(entry.message));
        QVERIFY2(entry.message.endsWith(u"; run 'paceloom-cli health authorize' to decide"_s), qPrintable(entry.message));
        // The word means "refuse". An entry containing it would tell the user that somebody turned
        // the write down, although the question was still open.
        QVERIFY2(!entry.message.contains(u"拒绝"_s), qPrintable(entry.message));
        // Both streams are searched together, so the check does not depend on which one a command
        // uses for this line.
        QVERIFY2((run.out + run.err).contains(entry.message), qPrintable(run.out + run.err));
    }

    // Pins the default plan, on which other tests build their numbers: 6 km in 35 minutes is where
    // 6000 m, 2100 s and the file name ending in "run" come from.
    void planHasTheAppDefaults()
    {
        // Taken before the tool starts, since the plan's start date is the time of the run; the 5
        // seconds allow for starting the process.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const Run run = runCli({u"plan"_s});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        // The output is decoded with the app's own code, so this also proves that "plan" prints a
        // document that "generate" can read.
        const RunPlan plan = Coding::decode<RunPlan>(Coding::parseDocument(run.out.toUtf8(), u"RunPlan"_s));
        QCOMPARE(plan.kind, ActivityKind::outdoorRun);
        COMPARE_NEAR(plan.startDate.toSecsSinceEpoch(), before, 5);
        QCOMPARE(plan.durationMinutes, 35.0);
        QCOMPARE(plan.distanceKm, 6.0);
        // The extra parentheses are needed: without them the preprocessor would split the braces
        // at their commas and see too many arguments for the macro.
        QCOMPARE(plan.hrProfile, (HrProfile{60, 190, 240}));
        QCOMPARE(plan.cadence, 172);
        QCOMPARE(plan.weightKg, 62.0);
        QCOMPARE(plan.routeMode, RouteMode::track);
        QCOMPARE(plan.track, (TrackConfig{400, 30.2687, 120.1551, 0}));
        QCOMPARE(plan.seed, qint64(7));
    }

    void generateWritesAllThreeAndTheResult()
    {
        QTemporaryDir dir;
        const QString resultPath = dir.filePath(u"result.json"_s);
        // Plan from standard input, files into the working directory, under a decimal-comma locale
        // (the bytes must not change with it).
        const Run run = runCli({u"generate"_s, u"--plan"_s, u"-"_s, u"--start"_s, u"2024-05-01T07:30:00+08:00"_s,
                                u"--result-json"_s, resultPath},
                               defaultPlan(), dir.path(), u"de_DE.UTF-8"_s);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));

        const RunResult result = Coding::decode<RunResult>(Coding::parseDocument(readFile(resultPath), u"RunResult"_s));
        // 07:30 at +08:00 is 23:30 UTC on the day before, so the date changes as well.
        QCOMPARE(result.startDate, QDateTime::fromString(u"2024-04-30T23:30:00Z"_s, Qt::ISODate));
        QCOMPARE(result.distanceMeters, 6000.0);
        // The plan's 35 minutes in seconds: 35 × 60.
        QCOMPARE(result.durationSeconds, 2100.0);
        QVERIFY(result.route.size() > 100);
        QVERIFY(!result.splits.isEmpty());

        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // Without --format the tool writes every format, and its lines have to come in the
            // order of this array.
            const ExportFormat format = allExportFormats[std::size_t(i)];
            // Date and time in the name are local: the start was given at +08:00, the same offset
            // as the pinned zone, so 07:30 stays 0730.
            const QString name = u"paceloom-2024-05-01-0730-run."_s + fileExtension(format);
            const QByteArray bytes = readFile(dir.filePath(name));
            QCOMPARE(lines[i], name + u"  "_s + QString::number(bytes.size()) + u" bytes"_s);
            // The files are exactly what the writers make of the result the tool reports.
            QVERIFY2(bytes == Exporters::data(result, format), qPrintable(name));
            // The comparison above only shows that the tool and the writers agree. The separate
            // readers check that the content is valid for its format.
            const QString problems = readerProblems(dir.filePath(name), result.kind);
            QVERIFY2(problems.isEmpty(), qPrintable(name + u": "_s + problems));
        }
    }

    // Overrides the plan's values one by one and finds them in the file names, the saved result
    // and the files. A second run that differs in the seed then has to give a different track.
    void flagsOverrideThePlan()
    {
        QTemporaryDir dir;
        // The plan and the result live apart from the output folder, so that the count of files
        // there covers exports only.
        QTemporaryDir planDir;
        const QString planPath = planDir.filePath(u"plan.json"_s);
        QFile planFile(planPath);
        QVERIFY(planFile.open(QIODevice::WriteOnly));
        planFile.write(defaultPlan());
        // Closing flushes the plan to disk before the child process reads it.
        planFile.close();
        const QString resultPath = planDir.filePath(u"result.json"_s);

        // "fit" is asked for twice on purpose: a repeated format is written once, and the files
        // come in the order of first mention, FIT before TCX.
        const Run run = runCli({u"generate"_s, u"--plan"_s, planPath, u"--out"_s, dir.path(), u"--kind"_s,
                                u"outdoor_walk"_s, u"--start"_s, u"2024-05-01T07:45:30Z"_s, u"--duration"_s, u"50.5"_s,
                                u"--distance"_s, u"5.25"_s, u"--seed"_s, u"99"_s, u"--format"_s, u"fit"_s,
                                u"--format"_s, u"tcx"_s, u"--format"_s, u"fit"_s, u"--result-json"_s, resultPath});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        // 07:45:30 UTC is 15:45:30 in the pinned zone, and the name leaves the seconds out, hence
        // 1545.
        QVERIFY(lines[0].startsWith(u"paceloom-2024-05-01-1545-walk.fit  "_s));
        QVERIFY(lines[1].startsWith(u"paceloom-2024-05-01-1545-walk.tcx  "_s));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);

        const RunResult result = Coding::decode<RunResult>(Coding::parseDocument(readFile(resultPath), u"RunResult"_s));
        QCOMPARE(result.kind, ActivityKind::outdoorWalk);
        // Fractions of a minute count: 50.5 × 60 = 3030 seconds.
        QCOMPARE(result.durationSeconds, 3030.0);
        QCOMPARE(result.distanceMeters, 5250.0);
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files)) {
            const QString problems = readerProblems(dir.filePath(name), result.kind);
            QVERIFY2(problems.isEmpty(), qPrintable(name + u": "_s + problems));
        }

        // Another seed draws another track.
        const Run other = runCli({u"generate"_s, u"--plan"_s, planPath, u"--out"_s, dir.path(), u"--kind"_s,
                                  u"outdoor_walk"_s, u"--start"_s, u"2024-05-01T07:45:30Z"_s, u"--duration"_s, u"50.5"_s,
                                  u"--distance"_s, u"5.25"_s, u"--seed"_s, u"100"_s, u"--format"_s, u"tcx"_s,
                                  u"--result-json"_s, resultPath});
        QCOMPARE(other.exitCode, 0);
        // The second run has overwritten the same result file; the first result was decoded before
        // that, so both can be compared.
        const RunResult second = Coding::decode<RunResult>(Coding::parseDocument(readFile(resultPath), u"RunResult"_s));
        // One difference is enough. The point at index 10 is included so that two tracks which
        // happen to share their starting point still count as different.
        QVERIFY(second.route.first().latitude != result.route.first().latitude ||
                second.route.first().longitude != result.route.first().longitude ||
                second.route.at(10).latitude != result.route.at(10).latitude);
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("planText");  // written to plan.json in the test directory
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");  // expected in standard error

        // Fetched once and shared by the rows whose fault lies in a flag; there the plan itself is
        // valid.
        const QByteArray plan = defaultPlan();
        const QStringList withPlan{u"generate"_s, u"--plan"_s, u"plan.json"_s};
        QTest::newRow("malformed JSON") << withPlan << QByteArray("{\"kind\": ") << 2
                                        << u"paceloom-cli: plan.json: RunPlan: not valid JSON"_s;
        // An undefined value makes editedPlan() remove the key, so the plan is complete except for
        // its seed.
        QTest::newRow("missing key") << withPlan << editedPlan(u"seed"_s, QJsonValue::Undefined) << 2
                                     << u"paceloom-cli: plan.json: RunPlan.seed: missing\n"_s;
        QTest::newRow("unknown kind in plan") << withPlan << editedPlan(u"kind"_s, u"treadmill"_s) << 2
                                              << u"plan.json: RunPlan.kind: unknown value"_s;
        QTest::newRow("unreadable plan") << QStringList{u"generate"_s, u"--plan"_s, u"missing.json"_s} << QByteArray() << 2
                                         << u"cannot read plan missing.json: No such file or directory"_s;
        QTest::newRow("no plan") << QStringList{u"generate"_s} << QByteArray() << 2 << u"missing --plan"_s;
        // 50.5 km in the plan's 35 minutes would also be far too fast, at about 42 seconds per
        // kilometre; the refusal expected is the one about the distance.
        QTest::newRow("too long") << withPlan + QStringList{u"--distance"_s, u"50.5"_s} << plan << 1
                                  << u"paceloom-cli: 距离超过 50 公里\n"_s;
        // 10 minutes for the plan's 6 km are 600 / 6 = 100 seconds per kilometre, the 1:40 in the
        // message, against the 4:00 allowed.
        QTest::newRow("too fast") << withPlan + QStringList{u"--duration"_s, u"10"_s} << plan << 1
                                  << u"paceloom-cli: 户外跑步最快只能 4:00 一公里，现在是 1:40\n"_s;
        // The Generate screen's two refusals, given by the tool alike.
        QTest::newRow("paste without points") << withPlan << editedPlan(u"routeMode"_s, u"paste"_s) << 1
                                              << u"paceloom-cli: 粘贴的坐标不足两个点，或者格式不是 lat,lng。\n"_s;
        QTest::newRow("library without a route")
            << withPlan << editedPlan(u"routeMode"_s, u"library"_s) << 1 << u"paceloom-cli: 路线库还没选一条路线。\n"_s;
        QTest::newRow("unknown format") << withPlan + QStringList{u"--format"_s, u"kml"_s} << plan << 2
                                        << u"unknown format \"kml\""_s;
        QTest::newRow("unknown kind flag") << withPlan + QStringList{u"--kind"_s, u"treadmill"_s} << plan << 2
                                           << u"--kind: unknown kind \"treadmill\""_s;
        QTest::newRow("bad start") << withPlan + QStringList{u"--start"_s, u"tomorrow"_s} << plan << 2
                                   << u"--start: \"tomorrow\""_s;
        // A decimal comma is refused and not read as 6 or 65.
        QTest::newRow("bad distance") << withPlan + QStringList{u"--distance"_s, u"6,5"_s} << plan << 2
                                      << u"--distance: \"6,5\""_s;
        QTest::newRow("bad seed") << withPlan + QStringList{u"--seed"_s, u"7.5"_s} << plan << 2 << u"--seed: \"7.5\""_s;
        // 1440 minutes are one day. A value outside an option's range counts as malformed input
        // and gives 2, unlike the limits on distance and pace, which give 1.
        QTest::newRow("duration past its range") << withPlan + QStringList{u"--duration"_s, u"2000"_s} << plan << 2
                                                 << u"paceloom-cli: --duration: 2000 is out of range (0 … 1440)\n"_s;
        // The expected text stops after the lower bound, so the row does not pin where the range
        // ends.
        QTest::newRow("start before its range") << withPlan + QStringList{u"--start"_s, u"1850-01-01T00:00:00Z"_s}
                                                << plan << 2 << u"paceloom-cli: --start: out of range (1900-"_s;
        // 1e300 is a valid JSON number, so the parser lets it through and the range check of the
        // field has to catch it.
        QTest::newRow("plan value past its range") << withPlan << editedPlan(u"weightKg"_s, 1e300) << 2
                                                   << u"plan.json: RunPlan.weightKg: 1e+300 is out of range (0 … 500)"_s;
        QTest::newRow("unknown option") << withPlan + QStringList{u"--frob"_s} << plan << 2
                                        << u"unknown option \"--frob\"; run 'paceloom-cli generate --help'"_s;
        QTest::newRow("unknown command") << QStringList{u"export"_s} << QByteArray() << 2 << u"unknown command \"export\""_s;
        // A missing folder is made (see tst_cli_routes); one that cannot be is named with the reason.
        QTest::newRow("out folder under a file") << withPlan + QStringList{u"--out"_s, u"plan.json/new"_s} << plan << 1
                                                 << u"cannot make folder "_s;
    }

    // Checks one row of errors_data() against a part of standard error. A row whose text ends in a
    // line break also pins where the message stops.
    void errors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, planText);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // Rows without plan text leave the folder empty, as the unreadable plan needs. The file
        // object ends with this block, which closes and flushes it before the tool runs.
        if (!planText.isEmpty()) {
            QFile f(dir.filePath(u"plan.json"_s));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(planText);
        }
        const Run run = runCli(arguments, {}, dir.path());
        QVERIFY(!run.crashed);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        // Nothing but the plan is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 planText.isEmpty() ? QStringList{} : QStringList{u"plan.json"_s});
    }

    // FIT cannot hold a time before 1989-12-31; the other formats are still written.
    void fitRefusalLeavesTheOtherFormats()
    {
        QTemporaryDir dir;
        const Run run = runCli({u"generate"_s, u"--plan"_s, u"-"_s, u"--start"_s, u"1980-06-01T07:30:00+08:00"_s},
                               defaultPlan(), dir.path());
        QVERIFY(!run.crashed);
        // The run counts as failed although two files were written, so a script notices that the
        // set is not complete.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(u"FIT 只能记录 1989-12-31 到 2126-02-06 之间的时间"_s), qPrintable(run.err));
        // entryList() sorts by name, so GPX comes before TCX whatever order they were written in.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{u"paceloom-1980-06-01-0730-run.gpx"_s, u"paceloom-1980-06-01-0730-run.tcx"_s}));
        QVERIFY(run.out.contains(u"paceloom-1980-06-01-0730-run.gpx"_s));
    }

    // A workout's files appear as a set: one that cannot be written (beyond the file-size limit
    // here, as on a full disk) takes the others with it, and an earlier file stays as it was.
    void exportSetIsWholeOrNothing_data()
    {
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<QString>("failing");
        // The same format fails in the three rows but stands last, in the middle and first, so
        // there are two, one or no files already prepared when the failure comes.
        QTest::newRow("the last format fails") << QStringList{u"fit"_s, u"gpx"_s, u"tcx"_s} << u"tcx"_s;
        QTest::newRow("the middle format fails") << QStringList{u"gpx"_s, u"tcx"_s, u"fit"_s} << u"tcx"_s;
        QTest::newRow("the first format fails") << QStringList{u"tcx"_s, u"fit"_s, u"gpx"_s} << u"tcx"_s;
    }

    // Differs from the FIT refusal above: there a format cannot hold the workout and the others
    // stay, here a write fails and the whole set has to go.
    void exportSetIsWholeOrNothing()
    {
        QFETCH(QStringList, formats);
        QFETCH(QString, failing);
        QTemporaryDir dir;
        // The earlier file is a GPX, a format that does fit under the limit. Replacing it before
        // the TCX has failed would lose the old export, which is what this file would show.
        const QString earlier = dir.filePath(u"paceloom-2024-05-01-0730-run.gpx"_s);
        QFile old(earlier);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier export");
        old.close();

        // The 35-minute run's FIT (~33 KB) and GPX (~290 KB) fit under 350 KB, its TCX (~440 KB) does not.
        QStringList arguments{u"generate"_s, u"--plan"_s, u"-"_s, u"--start"_s, u"2024-05-01T07:30:00+08:00"_s,
                              u"--out"_s, dir.path()};
        for (const QString &format : formats)
            arguments << u"--format"_s << format;
        // 350 × 1024 is 358,400 bytes, between the sizes of the GPX and the TCX. A change to the
        // default plan or the writers that moves either size across it would defeat the test.
        const Run run = runCli(arguments, defaultPlan(), {}, {}, {}, 350 * 1024);
        QVERIFY(run.finished && !run.crashed);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err, u"paceloom-cli: cannot write "_s + dir.filePath(u"paceloom-2024-05-01-0730-run."_s + failing)
                              + u": File too large\n"_s);
        // Files that did fit must not be announced either, since they are not kept.
        QCOMPARE(run.out, QString());
        // No new file, no side file, the earlier export untouched.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(earlier).fileName()});
        QCOMPARE(readFile(earlier), QByteArray("earlier export"));

        // Without the limit the same command writes the whole set.
        const Run again = runCli(arguments, defaultPlan());
        QCOMPARE(again.exitCode, 0);
        // The three new files include the GPX, which takes the place of the earlier export under
        // the same name; the next line checks its content.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
        QVERIFY(readFile(earlier) != QByteArray("earlier export"));
    }

    // Here the earlier export belongs to the very format whose write fails, and the limit comes
    // from a shell instead of runCli().
    void failedWriteLeavesNoPartialFile()
    {
        QTemporaryDir dir;
        const QString earlier = dir.filePath(u"paceloom-2024-05-01-0730-run.tcx"_s);
        QFile old(earlier);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier export");
        old.close();

        // Files may grow to 8 KiB only: the TCX of a 35-minute run cannot be written.
        QProcess shell;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TZ"_s, u"Asia/Shanghai"_s);
        shell.setProcessEnvironment(env);
        // No --out is given below, so the working directory is where the tool writes and where the
        // earlier file lies.
        shell.setWorkingDirectory(dir.path());
        // The empty trap makes the shell ignore the signal, and the program started by exec
        // inherits that together with the limit. exec also replaces the shell, so the exit status
        // is the tool's own. bash takes the argument after the script as $0, which keeps the
        // tool's path out of the quoting.
        shell.start(u"bash"_s, {u"-c"_s, u"trap '' XFSZ; ulimit -f 8; exec \"$0\" generate --plan - --start "
                                         "2024-05-01T07:30:00+08:00"_s,
                                QStringLiteral(PACELOOM_CLI)});
        QVERIFY(shell.waitForStarted(10000));
        shell.write(defaultPlan());
        // The tool reads its plan up to the end of standard input, which comes only once this
        // channel is closed.
        shell.closeWriteChannel();
        QVERIFY(shell.waitForFinished(60000));
        const QString err = QString::fromUtf8(shell.readAllStandardError());
        // Checked before the code, as an exit code means something only after a normal exit; a
        // process ended by the signal would be caught here.
        QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
        QCOMPARE(shell.exitCode(), 1);
        QVERIFY2(err.contains(u"cannot write "_s + earlier + u": File too large"_s), qPrintable(err));
        QCOMPARE(readFile(earlier), QByteArray("earlier export"));
        // The old export is the only file, hidden ones included, so no half-written copy stays
        // beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(earlier).fileName()});
    }
};

// The tests need only processes and files, so the main function without a GUI is enough and no
// display is required.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
