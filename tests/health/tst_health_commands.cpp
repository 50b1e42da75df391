// The health commands of the command-line tool, called directly with a scripted terminal.
#include "health_fixtures.h"

#include "health_commands.h"

#include "health/health_writer.h"
#include "health/sqlite_health_store.h"
#include "prefs/preferences.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"
#include "synthesis/coding.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <ctime>

using namespace paceloom;
using namespace paceloom::fixtures;
using namespace Qt::StringLiterals;

namespace {

// A terminal whose input is scripted and whose output is kept.
struct ScriptedConsole {
    // The order of the members matters: the streams hold pointers to the strings above them, and
    // console is built from the streams, so each must exist before the next. QTextStream cannot be
    // copied, so the struct cannot be either, and the pointers stay right.
    QString input;
    QString output;
    QString errors;
    QTextStream in{&input, QIODevice::ReadOnly};
    QTextStream out{&output, QIODevice::WriteOnly};
    QTextStream err{&errors, QIODevice::WriteOnly};
    HealthCommands::Console console;

    // Passing false for `interactive` stands for a run from a script, where nobody can answer a
    // question.
    explicit ScriptedConsole(QString typed, bool interactive = true)
        : input(std::move(typed)), console{in, out, err, interactive}
    {
    }
};

// Keeps the order of allHealthObjectTypes, so a list can be compared with every().
QList<AuthorizationStatus> statuses(SqliteHealthStore &store)
{
    QList<AuthorizationStatus> out;
    for (HealthObjectType t : allHealthObjectTypes)
        out.append(store.authorizationStatus(t));
    return out;
}

// The 7 has to match the number of types in allHealthObjectTypes, because lists of different
// lengths never compare equal.
QList<AuthorizationStatus> every(AuthorizationStatus s) { return QList<AuthorizationStatus>(7, s); }

// QVERIFY returns only from this helper: a failed grant marks the test as failed, but the calling
// test runs on.
void grantAll(SqliteHealthStore &store)
{
    QVERIFY(store.setAuthorization({allHealthObjectTypes.begin(), allHealthObjectTypes.end()},
                                   AuthorizationStatus::sharingAuthorized)
                .success);
}

}  // namespace

// Tests that need a database make it in a temporary folder of their own, so they do not depend on
// each other's order. Only the environment set by initTestCase(), which Qt Test runs first, is
// shared.
class TestHealthCommands : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void authorize_data();
    void authorize();
    void authorizeReplacesEarlierDecision();
    void listShowsNewestFirst();
    void listDoesNotCreateTheStore();
    void refusesForeignDatabase();
    void writeReportsOrFails();
    void reportText_data();
    void reportText();
    void runDispatches();

private:
    // A member and not a local, so the private home lasts until the last test has ended.
    QTemporaryDir home;
};

void TestHealthCommands::initTestCase()
{
    // Fixed local time zone: the listing shows local start times.
    qputenv("TZ", "Asia/Shanghai");
    // Makes the C library take up the new TZ value, which it may have read before.
    tzset();
    // "health write" counts and records in the app's own stores: keep them in a private home.
    QVERIFY(home.isValid());
    qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
}

// Exit code 0 means that a decision was stored, whether yes or no; 1 means that none was made and
// the types stay undecided.
void TestHealthCommands::authorize_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("interactive");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<AuthorizationStatus>("status");

    QTest::newRow("--yes") << true << false << QString() << 0 << AuthorizationStatus::sharingAuthorized;
    QTest::newRow("answered y") << false << true << u"y\n"_s << 0 << AuthorizationStatus::sharingAuthorized;
    // The spaces around the answer check that it is trimmed before it is compared.
    QTest::newRow("answered 是") << false << true << u" 是 \n"_s << 0 << AuthorizationStatus::sharingAuthorized;
    QTest::newRow("answered n") << false << true << u"n\n"_s << 0 << AuthorizationStatus::sharingDenied;
    QTest::newRow("enter means no") << false << true << u"\n"_s << 0 << AuthorizationStatus::sharingDenied;
    // Differs from the row above by the missing line end: an empty line is an answer, the end of
    // the input is not.
    QTest::newRow("end of input decides nothing") << false << true << QString() << 1
                                                  << AuthorizationStatus::notDetermined;
    // A "y" is waiting in the input, yet it must not count, as there is no terminal to have asked
    // the question.
    QTest::newRow("no terminal decides nothing") << false << false << u"y\n"_s << 1
                                                 << AuthorizationStatus::notDetermined;
}

void TestHealthCommands::authorize()
{
    QFETCH(bool, yes);
    QFETCH(bool, interactive);
    QFETCH(QString, typed);
    QFETCH(int, exitCode);
    QFETCH(AuthorizationStatus, status);

    QTemporaryDir dir;
    SqliteHealthStore store(dir.filePath(u"health.sqlite"_s));
    ScriptedConsole term(typed, interactive);
    QCOMPARE(HealthCommands::authorize(store, yes, term.console), exitCode);
    // Compares the whole list, so an answer that reached only some of the types fails.
    QCOMPARE(statuses(store), every(status));

    // Every share type is named, with its decision before the question.
    QVERIFY(term.output.startsWith(u"健康数据库："_s + store.databasePath() + u'\n'));
    for (HealthObjectType t : allHealthObjectTypes)
        QVERIFY2(term.output.contains(u"  "_s + title(t) + u"（未决定）\n"_s), qPrintable(title(t)));
    // The question appears only when there is someone to answer it and --yes has not answered
    // already.
    QCOMPARE(term.output.contains(u"[y/N]"_s), !yes && interactive);
    if (!interactive && !yes)
        QVERIFY(term.errors.contains(u"--yes"_s));
}

// Both runs use the same store, so the second one starts from a stored refusal.
void TestHealthCommands::authorizeReplacesEarlierDecision()
{
    QTemporaryDir dir;
    SqliteHealthStore store(dir.filePath(u"health.sqlite"_s));
    ScriptedConsole refuse(u"n\n"_s);
    QCOMPARE(HealthCommands::authorize(store, false, refuse.console), 0);
    QCOMPARE(statuses(store), every(AuthorizationStatus::sharingDenied));

    ScriptedConsole script(QString(), false);
    QCOMPARE(HealthCommands::authorize(store, true, script.console), 0);
    // The decision is printed as it stood before the run, so the refusal still shows although
    // --yes is about to replace it.
    QVERIFY(script.output.contains(u"  心率（已拒绝）\n"_s));
    QCOMPARE(statuses(store), every(AuthorizationStatus::sharingAuthorized));
}

// The workouts are written as middle, newest, oldest. Neither that order nor its reverse is the
// expected one, so only sorting by start time passes.
void TestHealthCommands::listShowsNewestFirst()
{
    QTemporaryDir dir;
    auto store = std::make_shared<SqliteHealthStore>(dir.filePath(u"health.sqlite"_s));
    grantAll(*store);
    const HealthWriter writer(store);
    const HealthWriteOptions all{true, true, true};
    writer.writeNow(outdoorRun(), all);
    writer.writeNow(result(ActivityKind::outdoorRide, 5400, 30250, 0, fixtureStart().addDays(1)), all);
    writer.writeNow(result(ActivityKind::indoorRun, 4000, 10000, 0, fixtureStart().addDays(-1)), all);

    // The braces are needed: with round brackets around QString() this line would declare a
    // function.
    ScriptedConsole term{QString()};
    QCOMPARE(HealthCommands::list(*store, term.console), 0);
    // The fixture starts at 07:30 UTC, shown as 15:30 in the fixed zone. The sample counts include
    // heart rates, one per 10 s plus one at the end: 5400 s give 541, and 2 more samples make 543
    // for the ride. The runs have 3 more: 181 + 3 = 184 and 401 + 3 = 404.
    QCOMPARE(term.output, u"健康数据库："_s + store->databasePath() + u"\n"_s
                              u"2024-05-02 15:30  户外骑行  30.25 km  1:30:00  样本 543  路线 0 点\n"_s
                              u"2024-05-01 15:30  户外跑步  5.00 km  30:00  样本 184  路线 61 点\n"_s
                              u"2024-04-30 15:30  室内跑步  10.00 km  1:06:40  样本 404  路线 0 点\n"_s);
    QVERIFY(term.errors.isEmpty());
}

// Even the parent folder is missing at the start. Listing must report an empty store and leave the
// disk as it was, folder included.
void TestHealthCommands::listDoesNotCreateTheStore()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"PaceloomHealth/health.sqlite"_s);
    ScriptedConsole term{QString()};
    QCOMPARE(HealthCommands::run({u"list"_s, u"--db"_s, path}, term.console), 0);
    QCOMPARE(term.output, u"健康数据库："_s + path + u"\n（还没有训练记录）\n"_s);
    QVERIFY(term.errors.isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath(u"PaceloomHealth"_s)));
}

void TestHealthCommands::refusesForeignDatabase()
{
    // Another program's SQLite file must not turn into a health store.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"notes.sqlite"_s);
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep me')", nullptr, nullptr,
                          nullptr),
             SQLITE_OK);
    // Closing first releases the file, so the bytes read next are the finished database.
    sqlite3_close(db);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // Neither listing nor the share question touches it; both name it.
    const QString refusal = u"「"_s + path + u"」不是 Paceloom 的健康数据库，已拒绝使用，文件保持原样\n"_s;
    for (const QStringList &args : {QStringList{u"list"_s, u"--db"_s, path},
                                    QStringList{u"authorize"_s, u"--yes"_s, u"--db"_s, path}}) {
        ScriptedConsole term(QString(), false);
        QCOMPARE(HealthCommands::run(args, term.console), 1);
        QCOMPARE(term.errors, refusal);
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // Also rules out side files, such as a journal or a second database beside the first.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"notes.sqlite"_s});
}

// Goes through three stages on the same stores: no permission, permission granted, daily limit
// reached. The counts checked in each stage build on those of the stage before.
void TestHealthCommands::writeReportsOrFails()
{
    QTemporaryDir dir;
    auto store = std::make_shared<SqliteHealthStore>(dir.filePath(u"health.sqlite"_s));
    const HealthWriter writer(store);
    MemoryPreferences prefs;
    const QDateTime now = fixtureStart();
    // The quota and the recorder get the same fixed time, so the whole test falls on one day and
    // the count cannot start again midway.
    QuotaStore quota(prefs, QTimeZone(QByteArrayLiteral("Asia/Shanghai")), [now] { return now; });
    HistoryStore history(dir.filePath(u"history.json"_s));
    const WorkoutRecorder recorder(quota, history, writer, [now] { return now; });

    // Undecided: the writer's refusal text, nothing written or counted, the attempt in the history.
    const HealthCommands::WriteOutcome refused = HealthCommands::write(recorder, outdoorRun());
    QCOMPARE(refused, (HealthCommands::WriteOutcome{
                          false, u"健康权限被拒绝：去「设置 → 健康数据访问」里打开写入权限"_s}));
    QVERIFY(store->workouts().isEmpty());
    // A refused write must not use up the day's quota, although it does leave a history entry
    // marked as not written.
    QCOMPARE(quota.used(), 0);
    QCOMPARE(history.count(), 1);
    QVERIFY(!history.entries().first().wroteToHealth);

    grantAll(*store);
    QCOMPARE(HealthCommands::write(recorder, outdoorRun()),
             (HealthCommands::WriteOutcome{true, u"已写入健康：训练 1 条 · 样本 184 条（心率 181） · 路线 61 点"_s}));
    QCOMPARE(store->workouts().size(), 1);
    QCOMPARE(quota.used(), 1);
    QCOMPARE(history.count(), 2);

    // The app's daily limit holds here too.
    quota.reset(now);
    // After the reset, 50 recorded at once reach the limit exactly, so the next write is the first
    // one over it and the message names 50 of 50.
    QVERIFY(quota.record(50, now));
    QCOMPARE(HealthCommands::write(recorder, outdoorRun()),
             (HealthCommands::WriteOutcome{false, u"今日已生成 50 条，本地上限 50 条/天（按自然日重置）。"_s}));
    QCOMPARE(store->workouts().size(), 1);
    // A write stopped by the limit leaves no history entry, unlike the one refused for lack of
    // permission: the count stays at 2.
    QCOMPARE(history.count(), 2);
}

void TestHealthCommands::reportText_data()
{
    QTest::addColumn<HealthWriteReport>("report");
    QTest::addColumn<QString>("text");
    QTest::newRow("with route") << HealthWriteReport{true, 4, 211, true, 1203, {}}
                                << u"已写入健康：训练 1 条 · 样本 4 条（心率 211） · 路线 1203 点"_s;
    // Without a route its part is left out instead of showing 0 points, and the warnings share one
    // second line.
    QTest::newRow("no route, two warnings")
        << HealthWriteReport{true, 3, 0, false, 0, {u"甲"_s, u"乙"_s}}
        << u"已写入健康：训练 1 条 · 样本 3 条（心率 0）\n注意：甲；乙"_s;
}

void TestHealthCommands::reportText()
{
    QFETCH(HealthWriteReport, report);
    QFETCH(QString, text);
    QCOMPARE(WorkoutRecorder::statusText(report), text);
}

// The blocks share one database and depend on their order: the write is refused, then permission
// is given, then the same write succeeds. The final listing holds one workout, so neither the
// refused nor the invalid file left anything behind.
void TestHealthCommands::runDispatches()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(u"health.sqlite"_s);
    const QString resultFile = dir.filePath(u"result.json"_s);
    {
        // The block closes the file, so its content is on disk before a command reads it.
        QFile f(resultFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(Coding::encode(outdoorRun())).toJson());
    }
    const QString badFile = dir.filePath(u"bad.json"_s);
    {
        QFile f(badFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QJsonObject broken = Coding::encode(outdoorRun());
        // Takes one field out of an otherwise valid result, so the error can only be about that
        // field.
        broken.remove(u"steps"_s);
        f.write(QJsonDocument(broken).toJson());
    }

    {
        ScriptedConsole term(QString(), false);
        QCOMPARE(HealthCommands::run({u"write"_s, resultFile, u"--db"_s, db}, term.console), 1);
        QVERIFY(term.errors.startsWith(u"健康权限被拒绝"_s));
    }
    {
        ScriptedConsole term(QString(), false);
        QCOMPARE(HealthCommands::run({u"authorize"_s, u"--yes"_s, u"--db"_s, db}, term.console), 0);
    }
    {
        ScriptedConsole term(QString(), false);
        QCOMPARE(HealthCommands::run({u"write"_s, resultFile, u"--db"_s, db}, term.console), 0);
        QCOMPARE(term.output, u"已写入健康：训练 1 条 · 样本 184 条（心率 181） · 路线 61 点\n"_s);
    }
    {
        ScriptedConsole term(QString(), false);
        // Runs after permission was granted, so the failure comes from the file and not from a
        // missing decision.
        QCOMPARE(HealthCommands::run({u"write"_s, badFile, u"--db"_s, db}, term.console), 1);
        QCOMPARE(term.errors, u"结果文件无效：RunResult.steps: missing\n"_s);
    }
    {
        ScriptedConsole term(QString(), false);
        QCOMPARE(HealthCommands::run({u"list"_s, u"--db"_s, db}, term.console), 0);
        QCOMPARE(term.output.count(u'\n'), 2);  // the file, one workout
    }
    // Each misuse with the first line it prints before the usage.
    const QList<std::pair<QStringList, QString>> misuse{
        {{}, u"缺少命令。"_s},
        {{u"erase"_s}, u"不认识的命令：erase"_s},
        {{u"list"_s, u"--yes"_s}, u"不认识的选项：--yes"_s},
        {{u"authorize"_s, u"--force"_s}, u"不认识的选项：--force"_s},
        {{u"list"_s, u"--db"_s}, u"不认识的选项：--db"_s},
        {{u"list"_s, u"extra"_s}, u"多余的参数：extra"_s},
        {{u"write"_s}, u"write 需要一个结果文件。"_s},
    };
    // Misuse exits with 2, which keeps it apart from the 1 of a command that was understood but
    // failed.
    for (const auto &[args, why] : misuse) {
        ScriptedConsole term(QString(), false);
        QCOMPARE(HealthCommands::run(args, term.console), 2);
        QCOMPARE(term.errors.section(u'\n', 0, 0), why);
        QVERIFY(term.errors.contains(u"用法："_s));
        // The usage text goes to the error stream alone, so a script reading the output gets
        // nothing from a mistyped command.
        QVERIFY(term.output.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestHealthCommands)
#include "tst_health_commands.moc"
