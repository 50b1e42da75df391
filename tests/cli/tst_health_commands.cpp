// SPDX-License-Identifier: GPL-3.0-or-later
// The health commands of the command-line tool, called directly with a scripted terminal.
#include "health_fixtures.h"

#include "cli_stores.h"
#include "health_commands.h"

#include "health/health_writer.h"
#include "health/sqlite_health_store.h"
#include "prefs/preferences.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"
#include "synthesis/coding.h"
#include "test_environment.h"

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
    // The three strings must stay declared ahead of the streams that point at them. Members are
    // initialised in declaration order, so input already holds the typed text when the stream over
    // it is opened.
    QString input;
    QString output;
    QString errors;
    QTextStream in{&input, QIODevice::ReadOnly};
    // A QTextStream over a QString appends to that string, which lets the tests read output and
    // errors directly after a command returns.
    QTextStream out{&output, QIODevice::WriteOnly};
    QTextStream err{&errors, QIODevice::WriteOnly};
    // Declared after the streams because it is built from them.
    HealthCommands::Console console;

    // interactive tells the command whether it may ask a question. With false, text can still be
    // waiting in the input, and the authorize rows use that to show that it is not taken as an
    // answer.
    explicit ScriptedConsole(QString typed, bool interactive = true)
        : input(std::move(typed)), console{in, out, err, interactive}
    {
    }
};

// Gives one status per type in the order of allHealthObjectTypes, so a whole store can be compared
// with a single expected list.
QList<AuthorizationStatus> statuses(SqliteHealthStore &store)
{
    QList<AuthorizationStatus> out;
    for (HealthObjectType t : allHealthObjectTypes)
        out.append(store.authorizationStatus(t));
    return out;
}

// The parentheses matter: they build seven copies of s. Seven is the number of share types, so a
// new type makes each comparison with statuses() fail until this number follows.
QList<AuthorizationStatus> every(AuthorizationStatus s) { return QList<AuthorizationStatus>(7, s); }

// types is the list of titles already joined with ", " in the store's order. The text has no
// program name, because that is added when the command prints it.
QString undecidedText(const QString &types)
{
    return u"nothing is decided yet about writing "_s + types +
           u" to the health store; run 'paceloom-cli health authorize' to decide"_s;
}

// Starts with a line break because it follows the reason in the same outcome text. It carries its
// own program name, since the one added on printing covers just the first line.
QString refusedHint(const QString &types)
{
    return u"\npaceloom-cli: writing "_s + types + u" is refused; run 'paceloom-cli health authorize --yes' to allow it"_s;
}

// Needed before a direct write or save, as a new store has no decision for any type. A failing
// QVERIFY here returns from this helper and marks the test failed, but the calling test keeps
// running.
void grantAll(SqliteHealthStore &store)
{
    QVERIFY(store.setAuthorization({allHealthObjectTypes.begin(), allHealthObjectTypes.end()},
                                   AuthorizationStatus::sharingAuthorized)
                .success);
}

// One health command as the tool runs it: over a composition root of its own.
int runHealth(const QStringList &args, HealthCommands::Console &console)
{
    // The stores live for one call. Whatever one command leaves for the next has to pass through
    // the files on disk, as it does between two runs of the tool.
    cli::CliStores stores;
    return HealthCommands::run(stores, args, console);
}

}  // namespace

// Tests the commands at two levels. Most tests hand a store in a temporary folder straight to
// authorize, list or write, while those using runHealth also cover argument parsing, exit codes
// and printed errors. Qt Test runs the slots in declaration order, after initTestCase has set the
// environment that they share.
class TestHealthCommands : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void authorize_data();
    void authorize();
    void authorizeReplacesEarlierDecision();
    void listShowsNewestFirst();
    void listShowsLocalTimesAndKinds();
    void listDoesNotCreateTheStore();
    void refusesForeignDatabase();
    void writeReportsOrFails();
    void writeNamesDecisionsAndTakesSwitches_data();
    void writeNamesDecisionsAndTakesSwitches();
    void reportText_data();
    void reportText();
    void runDispatches();
    void storesOpenTheUsersFilesOnFirstUse();

private:
    // Lives as long as the test object. CliStores finds it through the XDG variables, so quota and
    // history written by runHealth collect here across tests.
    QTemporaryDir home;
};

void TestHealthCommands::initTestCase()
{
    // Fixed local time zone: the listing shows local start times.
    qputenv("TZ", "Asia/Shanghai");
    // The C library keeps its own copy of the zone, which tzset refreshes after TZ changes.
    tzset();
    // "health write" counts and records in the app's own stores: keep them in a private home.
    QVERIFY(home.isValid());
    // Must be set before the first CliStores is used, or the commands would work on the real
    // user's files.
    qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
}

// The tool's composition root opens each store once, on first use, over the user's own files:
// made alone it leaves nothing on disk.
void TestHealthCommands::storesOpenTheUsersFilesOnFirstUse()
{
    // Earlier tests may have left quota and history files here. Removing the tree also removes the
    // folder itself, so it is made again before the check for an empty home.
    QDir(home.path()).removeRecursively();
    QVERIFY(QDir().mkpath(home.path()));
    cli::CliStores stores;
    // Checked before any accessor is called, since the first call to one may create files.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});

    // Equal addresses from two calls mean that one object is kept and handed out again.
    QCOMPARE(&stores.settings(), &stores.settings());
    // Settings and the plain preferences have to share one object, so that a value changed through
    // one is seen through the other.
    QCOMPARE(&stores.settings().preferences(), &stores.preferences());
    QCOMPARE(&stores.quota(), &stores.quota());
    QCOMPARE(&stores.history(), &stores.history());
    QCOMPARE(&stores.healthWriter(), &stores.healthWriter());
    // The accessor returns an interface. The cast shows which implementation is behind it and
    // gives null, caught on the next line, if it is another one.
    const auto *preferences = dynamic_cast<const SettingsPreferences *>(&stores.preferences());
    QVERIFY(preferences);
    QCOMPARE(preferences->fileName(), home.filePath(u"config/Paceloom/Paceloom.ini"_s));
    QCOMPARE(stores.history().filePath(), home.filePath(u"data/Paceloom/history.json"_s));
    const auto *database = dynamic_cast<const SqliteHealthStore *>(stores.healthWriter().store().get());
    QVERIFY(database);
    QCOMPARE(database->databasePath(), SqliteHealthStore::defaultDatabasePath());
    // The comparison above would also pass if both paths pointed outside the private home; this
    // check rules that out.
    QVERIFY(database->databasePath().startsWith(home.filePath(u"data/"_s)));

    // What goes through them lands in those files.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Starting from a reset makes the count below exactly the 2 recorded next.
    stores.quota().reset(now);
    QVERIFY(stores.quota().record(2, now));
    stores.settings().setDefaultCadence(181);
    // Reads through a second object opened on the same file, so the count must have reached the
    // file and not just the memory of the first object.
    QCOMPARE(SettingsPreferences(preferences->fileName()).integer(QString::fromUtf16(QuotaStore::countStorageKey)), 2);
}

// The exit code tells whether a decision was made, not which one: a refusal by the user ends with
// 0, and 1 is left for the rows where nothing was decided.
void TestHealthCommands::authorize_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("interactive");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<AuthorizationStatus>("status");

    // Runs without a terminal, so --yes has to work with no question asked.
    QTest::newRow("--yes") << true << false << QString() << 0 << AuthorizationStatus::sharingAuthorized;
    QTest::newRow("answered y") << false << true << u"y\n"_s << 0 << AuthorizationStatus::sharingAuthorized;
    // The spaces around the answer have to be ignored.
    QTest::newRow("answered 是") << false << true << u" 是 \n"_s << 0 << AuthorizationStatus::sharingAuthorized;
    QTest::newRow("answered n") << false << true << u"n\n"_s << 0 << AuthorizationStatus::sharingDenied;
    QTest::newRow("enter means no") << false << true << u"\n"_s << 0 << AuthorizationStatus::sharingDenied;
    // An empty input differs from a bare Enter in the row above: Enter is an answer and denies,
    // while the end of the input leaves the types undecided.
    QTest::newRow("end of input decides nothing") << false << true << QString() << 1
                                                  << AuthorizationStatus::notDetermined;
    // A "y" is waiting in the input, yet without a terminal it must not count as consent.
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
    // A new file for each row, so each begins with no decision stored.
    SqliteHealthStore store(dir.filePath(u"health.sqlite"_s));
    ScriptedConsole term(typed, interactive);
    QCOMPARE(HealthCommands::authorize(store, yes, term.console), exitCode);
    // One answer covers the whole set of types; none may keep a different status.
    QCOMPARE(statuses(store), every(status));

    // Every share type is named, with its decision before the question.
    QVERIFY(term.output.startsWith(u"Health database: "_s + store.databasePath() + u'\n'));
    // These lines are printed before the answer takes effect, so they read "not decided" even in
    // rows that end with access granted.
    for (HealthObjectType t : allHealthObjectTypes)
        QVERIFY2(term.output.contains(u"  "_s + title(t) + u" (not decided)\n"_s), qPrintable(title(t)));
    // The question appears just when there is someone to answer it and --yes has not answered it
    // already.
    QCOMPARE(term.output.contains(u"[y/N]"_s), !yes && interactive);
    if (!interactive && !yes)
        QVERIFY(term.errors.contains(u"--yes"_s));
}

void TestHealthCommands::authorizeReplacesEarlierDecision()
{
    QTemporaryDir dir;
    SqliteHealthStore store(dir.filePath(u"health.sqlite"_s));
    // Stores a refusal first, so the second call has a decision to overturn.
    ScriptedConsole refuse(u"n\n"_s);
    QCOMPARE(HealthCommands::authorize(store, false, refuse.console), 0);
    QCOMPARE(statuses(store), every(AuthorizationStatus::sharingDenied));

    ScriptedConsole script(QString(), false);
    QCOMPARE(HealthCommands::authorize(store, true, script.console), 0);
    // The listing shows the stored refusal, not the grant that this same call is about to make.
    QVERIFY(script.output.contains(u"  心率 (refused)\n"_s));
    QCOMPARE(statuses(store), every(AuthorizationStatus::sharingAuthorized));
}

void TestHealthCommands::listShowsNewestFirst()
{
    QTemporaryDir dir;
    auto store = std::make_shared<SqliteHealthStore>(dir.filePath(u"health.sqlite"_s));
    grantAll(*store);
    const HealthWriter writer(store);
    // The flags stand for heart rate, steps and route, in that order.
    const HealthWriteOptions all{true, true, true};
    writer.writeNow(outdoorRun(), all);
    // Written out of order on purpose of the check: the day itself, the day after, then the day
    // before. Neither the order of writing nor its reverse matches the expected listing.
    writer.writeNow(result(ActivityKind::outdoorRide, 5400, 30250, 0, fixtureStart().addDays(1)), all);
    writer.writeNow(result(ActivityKind::indoorRun, 4000, 10000, 0, fixtureStart().addDays(-1)), all);

    // The braces are needed: with parentheses, term(QString()) would declare a function instead of
    // a variable.
    ScriptedConsole term{QString()};
    QCOMPARE(HealthCommands::list(*store, term.console), 0);
    // Durations and distances come from the arguments above: 4000 s is 1:06:40 and 30250 m is
    // 30.25 km. The sample counts fit a heart rate every 10 s with both ends included: 1800 / 10 +
    // 1 = 181, plus distance, energy and steps makes 184. The ride has no steps, so 5400 / 10 + 1
    // = 541 and two more give 543.
    QCOMPARE(term.output, u"Health database: "_s + store->databasePath() + u"\n"_s
                              u"2024-05-02 15:30  户外骑行  30.25 km  1:30:00  543 samples  0 route points\n"_s
                              u"2024-05-01 15:30  户外跑步  5.00 km  30:00  184 samples  61 route points\n"_s
                              u"2024-04-30 15:30  室内跑步  10.00 km  1:06:40  404 samples  0 route points\n"_s);
    QVERIFY(term.errors.isEmpty());
}

// Local times on both sides of each change of the clocks and before 1970, and the kind: the app's
// own kind where the row keeps one as text, else the workout's type.
void TestHealthCommands::listShowsLocalTimesAndKinds()
{
    const auto zone = testing::overrideEnvironment("TZ", "Europe/Berlin");
    // The zone has changed since initTestCase, so the C library has to read it again before local
    // times are worked out.
    tzset();
    QTemporaryDir dir;
    SqliteHealthStore store(dir.filePath(u"health.sqlite"_s));
    grantAll(store);
    const QString kindKey = HealthWriter::activityMetadataKey.toString();
    const auto at = [](const char *utc) { return QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODateWithMs); };
    // Builds a workout that ends ms milliseconds after its start. These are saved without samples
    // or a route, hence the zeros in the listing.
    const auto workout = [](WorkoutActivityType type, const QDateTime &start, qint64 ms, double meters,
                            QVariantMap metadata) {
        return Workout{QUuid::createUuid(), type, start, start.addMSecs(ms), 10, meters, std::move(metadata)};
    };
    // The first two starts lie on either side of the spring change in Berlin, the next two on
    // either side of the autumn one, and the last two around local midnight at the start of 1970.
    // The metadata varies as well: a known kind, none, the unknown text "skating", and a value
    // that is not text.
    QVERIFY(
        store
            .save({workout(WorkoutActivityType::walking, at("2024-03-31T00:59:59.999Z"), 3'600'000, 12'345.678,
                           {{kindKey, u"outdoor_walk"_s}}),
                   workout(WorkoutActivityType::cycling, at("2024-03-31T01:00:00Z"), 59'500, 0, {}),
                   workout(WorkoutActivityType::walking, at("2024-10-27T00:59:00Z"), 400, 5, {{kindKey, u"skating"_s}}),
                   workout(WorkoutActivityType::running, at("2024-10-27T01:00:00Z"), 36'000'000, 42'195,
                           {{kindKey, true}, {u"HKIndoorWorkout"_s, false}}),
                   workout(WorkoutActivityType::running, at("1969-12-31T22:59:30Z"), 1'800'000, 5'000,
                           {{kindKey, u"indoor_run"_s}}),
                   workout(WorkoutActivityType::cycling, at("1969-12-31T23:00:00Z"), 5'400'000, 30'000,
                           {{kindKey, u"outdoor_ride"_s}})})
            .success);

    ScriptedConsole term{QString()};
    QCOMPARE(HealthCommands::list(store, term.console), 0);
    // Order follows the instant, not the printed clock: 01:00Z in October shows as 02:00 yet
    // stands above 00:59Z, shown as 02:59. In March the clock jumps from 01:59 to 03:00. A start
    // 30 s before local midnight must print 23:59 on 31 December; rounding toward zero would give
    // 00:00 on 1 January. Lengths are rounded, so 59.5 s reads 1:00 and 0.4 s reads 0:00.
    // "skating" and the boolean fall back to the workout's type.
    QCOMPARE(term.output,
             u"Health database: "_s + store.databasePath()
                 + u"\n"_s
                   u"2024-10-27 02:00  跑步  42.20 km  10:00:00  0 samples  0 route points\n"_s
                   u"2024-10-27 02:59  步行  0.01 km  0:00  0 samples  0 route points\n"_s
                   u"2024-03-31 03:00  骑行  0.00 km  1:00  0 samples  0 route points\n"_s
                   u"2024-03-31 01:59  户外行走  12.35 km  1:00:00  0 samples  0 route points\n"_s
                   u"1970-01-01 00:00  户外骑行  30.00 km  1:30:00  0 samples  0 route points\n"_s
                   u"1969-12-31 23:59  室内跑步  5.00 km  30:00  0 samples  0 route points\n"_s);
    QVERIFY(term.errors.isEmpty());
}

void TestHealthCommands::listDoesNotCreateTheStore()
{
    QTemporaryDir dir;
    // The parent folder does not exist either, so the last check can tell whether listing created
    // anything at all.
    const QString path = dir.filePath(u"PaceloomHealth/health.sqlite"_s);
    ScriptedConsole term{QString()};
    // A store that does not exist yet is an empty list, not an error, so the exit code is 0.
    QCOMPARE(runHealth({u"list"_s, u"--db"_s, path}, term.console), 0);
    QCOMPARE(term.output, u"Health database: "_s + path + u"\n(no workouts yet)\n"_s);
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
    // Closed before the bytes are read, so that SQLite has finished with the file.
    sqlite3_close(db);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    // Neither listing nor the share question touches it; both name it.
    const QString refusal = u"paceloom-cli: 「"_s + path + u"」不是 Paceloom 的健康数据库，已拒绝使用，文件保持原样\n"_s;
    // One command reads and the other would write a decision. With --yes the second has no
    // question to stop at, so the refusal must come from looking at the file.
    for (const QStringList &args : {QStringList{u"list"_s, u"--db"_s, path},
                                    QStringList{u"authorize"_s, u"--yes"_s, u"--db"_s, path}}) {
        ScriptedConsole term(QString(), false);
        QCOMPARE(runHealth(args, term.console), 1);
        QCOMPARE(term.errors, refusal);
    }
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    // The folder must hold nothing but the original, which also rules out a journal or other side
    // file from SQLite.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"notes.sqlite"_s});
}

void TestHealthCommands::writeReportsOrFails()
{
    QTemporaryDir dir;
    auto store = std::make_shared<SqliteHealthStore>(dir.filePath(u"health.sqlite"_s));
    const HealthWriter writer(store);
    MemoryPreferences prefs;
    const QDateTime now = fixtureStart();
    // The quota counts by calendar day in the given zone. The fixed clock keeps the whole test on
    // one day, whenever it runs.
    QuotaStore quota(prefs, QTimeZone(QByteArrayLiteral("Asia/Shanghai")), [now] { return now; });
    HistoryStore history(dir.filePath(u"history.json"_s));
    const WorkoutRecorder recorder(quota, history, writer, [now] { return now; });
    const HealthWriteOptions all{true, true, true};

    // Undecided: the command that decides, nothing written or counted, the attempt in the history.
    const HealthCommands::WriteOutcome refused = HealthCommands::write(recorder, *store, outdoorRun(), all);
    // With nothing decided, the text lists all seven types in the store's order.
    QCOMPARE(refused, (HealthCommands::WriteOutcome{false, undecidedText(u"体能训练, 体能训练路线, 步行 + 跑步距离, 骑行距离, 活动能量, 步数, 心率"_s)}));
    QVERIFY(store->workouts().isEmpty());
    QCOMPARE(quota.used(), 0);
    // A write refused for lack of a decision still leaves a history entry, marked as not written,
    // while the quota stays at 0.
    QCOMPARE(history.count(), 1);
    QVERIFY(!history.entries().first().wroteToHealth);

    grantAll(*store);
    QCOMPARE(HealthCommands::write(recorder, *store, outdoorRun(), all),
             (HealthCommands::WriteOutcome{true, u"已写入健康：训练 1 条 · 样本 184 条（心率 181） · 路线 61 点"_s}));
    QCOMPARE(store->workouts().size(), 1);
    QCOMPARE(quota.used(), 1);
    // One entry for the refused attempt and one for the successful write.
    QCOMPARE(history.count(), 2);

    // The app's daily limit holds here too.
    quota.reset(now);
    // Fills the day up to its limit of 50, so the next write is one too many.
    QVERIFY(quota.record(50, now));
    QCOMPARE(HealthCommands::write(recorder, *store, outdoorRun(), all),
             (HealthCommands::WriteOutcome{false, u"今日已生成 50 条，本地上限 50 条/天（按自然日重置）。"_s}));
    QCOMPARE(store->workouts().size(), 1);
    // Unlike the undecided case, a write stopped by the daily limit adds no history entry.
    QCOMPARE(history.count(), 2);
}

// allowed lists the types that are granted, and the others get one shared decision. Where
// everything is granted that second column has no effect, and the row is about the switches.
void TestHealthCommands::writeNamesDecisionsAndTakesSwitches_data()
{
    QTest::addColumn<QList<HealthObjectType>>("allowed");  // the rest...
    QTest::addColumn<AuthorizationStatus>("others");       // ...have this decision
    QTest::addColumn<HealthWriteOptions>("options");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("text");

    const QList<HealthObjectType> everyType{allHealthObjectTypes.begin(), allHealthObjectTypes.end()};
    QList<HealthObjectType> allButHeartRate = everyType;
    allButHeartRate.removeOne(HealthObjectType::heartRate);
    const HealthWriteOptions all{true, true, true};
    const AuthorizationStatus undecided = AuthorizationStatus::notDetermined;
    const AuthorizationStatus denied = AuthorizationStatus::sharingDenied;

    QTest::newRow("all allowed, all on") << everyType << denied << all << true
                                         << u"已写入健康：训练 1 条 · 样本 184 条（心率 181） · 路线 61 点"_s;
    // The 181 heart rate samples drop out of 184, leaving distance, energy and steps.
    QTest::newRow("no heart rate") << everyType << denied << HealthWriteOptions{false, true, true} << true
                                   << u"已写入健康：训练 1 条 · 样本 3 条（心率 0） · 路线 61 点"_s;
    // Steps are a single sample, so 184 becomes 183 and the heart rate count is unchanged.
    QTest::newRow("no steps") << everyType << denied << HealthWriteOptions{true, false, true} << true
                              << u"已写入健康：训练 1 条 · 样本 183 条（心率 181） · 路线 61 点"_s;
    // Without a route that part of the text disappears instead of reading 0 points.
    QTest::newRow("no route") << everyType << denied << HealthWriteOptions{true, true, false} << true
                              << u"已写入健康：训练 1 条 · 样本 184 条（心率 181）"_s;
    // An empty initialiser turns the three switches off. Distance and energy have no switch, which
    // leaves 2 samples.
    QTest::newRow("all off") << everyType << denied << HealthWriteOptions{} << true
                             << u"已写入健康：训练 1 条 · 样本 2 条（心率 0）"_s;
    // One undecided type is enough to stop the write, and the text names just that one.
    QTest::newRow("one type undecided") << allButHeartRate << undecided << all << false << undecidedText(u"心率"_s);
    QTest::newRow("all refused") << QList<HealthObjectType>{} << denied << all << false
                                 << u"健康权限被拒绝：去「设置 → 健康数据访问」里打开写入权限"_s +
                                        refusedHint(u"体能训练, 体能训练路线, 步行 + 跑步距离, 骑行距离, 活动能量, 步数, 心率"_s);
    // The workout type itself is granted here, but the refused heart rate still fails the write as
    // a whole: the test expects no stored workout.
    QTest::newRow("heart rate refused and wanted")
        << allButHeartRate << denied << all << false
        << u"写入距离 / 能量 / 步数 / 心率样本失败：没有写入「心率」的权限"_s + refusedHint(u"心率"_s);
    // The same refusal as in the row above, but with heart rate switched off the type is not
    // needed and the write goes through.
    QTest::newRow("heart rate refused, switched off") << allButHeartRate << denied << HealthWriteOptions{false, true, true}
                                                      << true << u"已写入健康：训练 1 条 · 样本 3 条（心率 0） · 路线 61 点"_s;
}

void TestHealthCommands::writeNamesDecisionsAndTakesSwitches()
{
    QFETCH(QList<HealthObjectType>, allowed);
    QFETCH(AuthorizationStatus, others);
    QFETCH(HealthWriteOptions, options);
    QFETCH(bool, written);
    QFETCH(QString, text);

    QTemporaryDir dir;
    auto store = std::make_shared<SqliteHealthStore>(dir.filePath(u"health.sqlite"_s));
    if (!allowed.isEmpty())
        QVERIFY(store->setAuthorization(allowed, AuthorizationStatus::sharingAuthorized).success);
    // Works out the remaining types from the full list, so a row has to name just the granted
    // ones.
    QList<HealthObjectType> rest;
    for (HealthObjectType t : allHealthObjectTypes) {
        if (!allowed.contains(t))
            rest.append(t);
    }
    // Undecided is the state of a new store, so nothing is set for it.
    if (others != AuthorizationStatus::notDetermined && !rest.isEmpty())
        QVERIFY(store->setAuthorization(rest, others).success);

    const HealthWriter writer(store);
    MemoryPreferences prefs;
    const QDateTime now = fixtureStart();
    QuotaStore quota(prefs, QTimeZone(QByteArrayLiteral("Asia/Shanghai")), [now] { return now; });
    HistoryStore history(dir.filePath(u"history.json"_s));
    const WorkoutRecorder recorder(quota, history, writer, [now] { return now; });

    const HealthCommands::WriteOutcome outcome = HealthCommands::write(recorder, *store, outdoorRun(), options);
    // Compared first because a mismatch prints both texts, which says more than a wrong flag.
    QCOMPARE(outcome.text, text);
    QCOMPARE(outcome.written, written);
    // Nothing may be half done: a failed write leaves no workout and uses none of the daily quota.
    QCOMPARE(store->workouts().size(), written ? 1 : 0);
    QCOMPARE(quota.used(), written ? 1 : 0);
}

void TestHealthCommands::reportText_data()
{
    QTest::addColumn<HealthWriteReport>("report");
    QTest::addColumn<QString>("text");
    // The numbers are unrelated to each other, 211 heart rates against 4 samples, so a text that
    // mixed up the fields or computed one from another would fail.
    QTest::newRow("with route") << HealthWriteReport{true, 4, 211, true, 1203, {}}
                                << u"已写入健康：训练 1 条 · 样本 4 条（心率 211） · 路线 1203 点"_s;
    // Warnings go on a second line, joined with a full-width semicolon. With the route flag false,
    // the route part is left out.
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

// The blocks share one database and depend on their order: a write before any decision, the grant,
// a good write, a damaged result, and a listing that counts what is left.
void TestHealthCommands::runDispatches()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(u"health.sqlite"_s);
    const QString resultFile = dir.filePath(u"result.json"_s);
    {
        // The inner scope closes the file, so its content is on disk before the command opens it.
        QFile f(resultFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(Coding::encode(outdoorRun())).toJson());
    }
    const QString badFile = dir.filePath(u"bad.json"_s);
    {
        QFile f(badFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QJsonObject broken = Coding::encode(outdoorRun());
        // Leaves valid JSON with one required field gone, so the error comes from decoding the
        // result and can name the field.
        broken.remove(u"steps"_s);
        f.write(QJsonDocument(broken).toJson());
    }

    {
        ScriptedConsole term(QString(), false);
        // Exit code 1 means that the command was understood but could not be carried out; wrong
        // input and misuse end with 2.
        QCOMPARE(runHealth({u"write"_s, resultFile, u"--db"_s, db}, term.console), 1);
        QVERIFY2(term.errors.startsWith(u"paceloom-cli: nothing is decided yet"_s), qPrintable(term.errors));
    }
    {
        ScriptedConsole term(QString(), false);
        QCOMPARE(runHealth({u"authorize"_s, u"--yes"_s, u"--db"_s, db}, term.console), 0);
    }
    {
        ScriptedConsole term(QString(), false);
        QCOMPARE(runHealth({u"write"_s, resultFile, u"--db"_s, db}, term.console), 0);
        QCOMPARE(term.output, u"已写入健康：训练 1 条 · 样本 184 条（心率 181） · 路线 61 点\n"_s);
    }
    {
        ScriptedConsole term(QString(), false);
        QCOMPARE(runHealth({u"write"_s, badFile, u"--db"_s, db}, term.console), 2);
        // The message gives the file and the path of the field inside it.
        QCOMPARE(term.errors, u"paceloom-cli: "_s + badFile + u": RunResult.steps: missing\n"_s);
    }
    {
        ScriptedConsole term(QString(), false);
        QCOMPARE(runHealth({u"list"_s, u"--db"_s, db}, term.console), 0);
        // One workout from three write attempts: neither the undecided one nor the damaged file
        // stored anything.
        QCOMPARE(term.output.count(u'\n'), 2);  // the file, one workout
    }
    // Each misuse with the first line it prints.
    const QList<std::pair<QStringList, QString>> misuse{
        {{}, u"no health command given"_s},
        {{u"erase"_s}, u"unknown health command \"erase\"; run 'paceloom-cli health --help' for the list"_s},
        {{u"list"_s, u"--yes"_s}, u"unknown option \"--yes\"; run 'paceloom-cli health list --help'"_s},
        {{u"authorize"_s, u"--force"_s}, u"unknown option \"--force\"; run 'paceloom-cli health authorize --help'"_s},
        {{u"list"_s, u"--db"_s}, u"missing value after '--db'; run 'paceloom-cli health list --help'"_s},
        {{u"list"_s, u"extra"_s}, u"unexpected argument \"extra\"; run 'paceloom-cli health list --help'"_s},
        {{u"write"_s}, u"missing RESULT.json; run 'paceloom-cli health write --help'"_s},
    };
    for (const auto &[args, why] : misuse) {
        ScriptedConsole term(QString(), false);
        QCOMPARE(runHealth(args, term.console), 2);
        // Just the first line is compared, so text that follows the error does not affect the
        // result.
        QCOMPARE(term.errors.section(u'\n', 0, 0), u"paceloom-cli: "_s + why);
        // Misuse must leave standard output empty, so a script reading it does not take an error
        // for data.
        QVERIFY(term.output.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestHealthCommands)
#include "tst_health_commands.moc"
