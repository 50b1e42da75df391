// SPDX-License-Identifier: GPL-3.0-or-later
// The core's batch run on real stores: export files for every workout, names kept apart within a
// run, failures that stop nothing, and the plan read again before every slot.
#include "recording/batch_run.h"
#include "synthesis/format.h"
#include "synthesis/generator.h"
#include "test_files.h"
#include "ui_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>

#include <ctime>

using namespace paceloom;
using namespace paceloom::fixtures;
using namespace Qt::StringLiterals;

namespace {

// Each slot's start minute from a list (hour offset 0, so the minutes count from the window's start).
BatchPlanner minutesPlanner(QList<quint32> minutes)
{
    auto queue = std::make_shared<QList<quint32>>(std::move(minutes));
    auto hourNext = std::make_shared<bool>(true);
    return BatchPlanner([] { return 0.0; },
                        [queue, hourNext](quint32 bound) -> quint32 {
                            const bool hour = *hourNext;
                            *hourNext = !hour;
                            if (hour)
                                return 0;
                            return queue->isEmpty() ? 0 : std::min(queue->takeFirst(), bound - 1);
                        });
}

BatchPlan sixKilometres(const Stores &s, int days, int perDay)
{
    return BatchPlan{s.clock,
                     s.clock.addDays(days - 1),
                     perDay,
                     7,
                     21,
                     {{ActivityKind::outdoorRun, 1}},
                     BatchPlanner::templatePlan(s.clock, 35, 6, HrProfile{}, 172, 62, RouteMode::track, 7)};
}

bool runToEnd(BatchRun &run)
{
    QSignalSpy finished(&run, &BatchRun::finished);
    run.start();
    return finished.count() == 1 || finished.wait(60000);
}

QStringList fileNames(const QString &directory)
{
    return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

}  // namespace

class TestBatchRun : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // File names and log lines use the local zone; the fixture's days are Shanghai's.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }

    // Without a recorder: files only, nothing counted, nothing in the history. Run ahead, the
    // same files and lines, in the same order.
    void filesForEveryWorkout_data()
    {
        QTest::addColumn<int>("lookahead");
        QTest::newRow("one at a time") << 0;
        QTest::newRow("three ahead") << 3;
    }

    void filesForEveryWorkout()
    {
        QFETCH(int, lookahead);
        Stores s;
        QTemporaryDir out;
        BatchRun::Setup setup;
        setup.lookahead = lookahead;
        const BatchPlan plan = sixKilometres(s, 2, 2);
        setup.plan = [plan] { return plan; };
        setup.calendar = s.zone;
        setup.exports = {out.path(), {ExportFormat::fit, ExportFormat::gpx}};
        setup.planner = minutesPlanner({5, 30, 12, 0});
        BatchRun run(std::move(setup));
        QVERIFY(runToEnd(run));

        QCOMPARE(run.ending(), BatchRun::Ending::finished);
        const QStringList expectedLog{
            u"· 计划 2 天 × 2 条 = 4 条"_s,
            u"✓ 05-01 07:05 户外跑步 6.0km · 文件 paceloom-2024-05-01-0705-run.fit .gpx"_s,
            u"✓ 05-01 07:37 户外跑步 6.0km · 文件 paceloom-2024-05-01-0737-run.fit .gpx"_s,
            u"✓ 05-02 07:12 户外跑步 6.0km · 文件 paceloom-2024-05-02-0712-run.fit .gpx"_s,
            u"✓ 05-02 07:07 户外跑步 6.0km · 文件 paceloom-2024-05-02-0707-run.fit .gpx"_s,
            u"· 完成：成功 4 条 / 失败 0 条"_s,
        };
        QCOMPARE(run.log(), expectedLog);
        QCOMPARE(run.progress(), 1.0);
        QCOMPARE(s.quota.used(), 0);
        QCOMPARE(s.history.count(), 0);

        // Each file holds the workout of its slot: its start, and the track of seed 7 + 13n (the GPX,
        // which has no splits and so none of their random wobble).
        const QList<std::pair<QString, QDateTime>> planned{
            {u"paceloom-2024-05-01-0705-run"_s, QDateTime(QDate(2024, 5, 1), QTime(7, 5), s.zone)},
            {u"paceloom-2024-05-01-0737-run"_s, QDateTime(QDate(2024, 5, 1), QTime(7, 37), s.zone)},
            {u"paceloom-2024-05-02-0712-run"_s, QDateTime(QDate(2024, 5, 2), QTime(7, 12), s.zone)},
            {u"paceloom-2024-05-02-0707-run"_s, QDateTime(QDate(2024, 5, 2), QTime(7, 7), s.zone)},
        };
        QStringList expectedFiles;
        for (qsizetype n = 0; n < planned.size(); ++n) {
            const RunResult result =
                Generator::generate(BatchPlanner::slotPlan(plan, ActivityKind::outdoorRun, planned[n].second, n));
            QVERIFY(!testing::readFile(out.filePath(planned[n].first + u".fit"_s)).isEmpty());
            QCOMPARE(testing::readFile(out.filePath(planned[n].first + u".gpx"_s)), Exporters::gpxData(result));
            expectedFiles << planned[n].first + u".fit"_s << planned[n].first + u".gpx"_s;
        }
        expectedFiles.sort();
        QCOMPARE(fileNames(out.path()), expectedFiles);  // and no side files left behind
    }

    // Two workouts of one minute and kind keep both sets of files; a file from before the run
    // is replaced, as a single export replaces it. Run ahead, the names still go in slot order.
    void sameMinuteKeepsBothWorkouts_data() { filesForEveryWorkout_data(); }

    void sameMinuteKeepsBothWorkouts()
    {
        QFETCH(int, lookahead);
        Stores s;
        QTemporaryDir out;
        QVERIFY(QFile(out.filePath(u"paceloom-2024-05-01-0714-run.tcx"_s)).open(QIODevice::WriteOnly));
        BatchRun::Setup setup;
        const BatchPlan plan = sixKilometres(s, 1, 3);
        setup.plan = [plan] { return plan; };
        setup.calendar = s.zone;
        setup.exports = {out.path(), {ExportFormat::tcx}};
        setup.lookahead = lookahead;
        setup.planner = minutesPlanner({14, 7, 0});  // 07:14, 07:14, 07:14
        BatchRun run(std::move(setup));
        QVERIFY(runToEnd(run));
        QCOMPARE(run.log().mid(1, 3),
                 (QStringList{u"✓ 05-01 07:14 户外跑步 6.0km · 文件 paceloom-2024-05-01-0714-run.tcx"_s,
                              u"✓ 05-01 07:14 户外跑步 6.0km · 文件 paceloom-2024-05-01-0714-run-2.tcx"_s,
                              u"✓ 05-01 07:14 户外跑步 6.0km · 文件 paceloom-2024-05-01-0714-run-3.tcx"_s}));
        QCOMPARE(fileNames(out.path()), (QStringList{u"paceloom-2024-05-01-0714-run-2.tcx"_s,
                                                     u"paceloom-2024-05-01-0714-run-3.tcx"_s,
                                                     u"paceloom-2024-05-01-0714-run.tcx"_s}));
        // Different seeds, so different files.
        QVERIFY(testing::readFile(out.filePath(u"paceloom-2024-05-01-0714-run.tcx"_s))
                != testing::readFile(out.filePath(u"paceloom-2024-05-01-0714-run-2.tcx"_s)));
        QVERIFY(!testing::readFile(out.filePath(u"paceloom-2024-05-01-0714-run.tcx"_s)).isEmpty());
    }

    // A stop while slots run ahead: their files, written aside, never appear; only the announced
    // workout's do.
    void stopDiscardsTheSlotsAhead()
    {
        Stores s;
        QTemporaryDir out;
        BatchRun::Setup setup;
        const BatchPlan plan = sixKilometres(s, 1, 6);
        setup.plan = [plan] { return plan; };
        setup.calendar = s.zone;
        setup.exports = {out.path(), {ExportFormat::fit, ExportFormat::gpx}};
        setup.lookahead = 4;
        setup.planner = minutesPlanner({1, 2, 3, 4, 5, 6});
        BatchRun run(std::move(setup));
        QStringList started;
        connect(&run, &BatchRun::slotStarted, this,
                [&started](qint64, qint64, const QString &heading) { started.append(heading); });
        connect(&run, &BatchRun::lineAppended, &run, [&run](const QString &line) {
            if (line.startsWith(u"✓ "_s))
                run.cancel();
        });
        QVERIFY(runToEnd(run));
        QCOMPARE(run.ending(), BatchRun::Ending::stopped);
        QCOMPARE(run.log(), (QStringList{u"· 计划 1 天 × 6 条 = 6 条"_s,
                                         u"✓ 05-01 07:01 户外跑步 6.0km · 文件 paceloom-2024-05-01-0701-run.fit .gpx"_s,
                                         BatchRun::cancelLine(), BatchRun::closingLine(true, 1, 0)}));
        QCOMPARE(started, QStringList{u"05-01 07:01 户外跑步"_s});
        QCOMPARE(fileNames(out.path()), (QStringList{u"paceloom-2024-05-01-0701-run.fit"_s,
                                                     u"paceloom-2024-05-01-0701-run.gpx"_s}));
    }

    // A folder that cannot take the files fails each workout with the system's reason; with a
    // recorder nothing reaches the health store, the count or the history.
    void exportFailureFailsTheWorkout()
    {
        Stores s;
        QTemporaryDir parent;
        const QString missing = parent.filePath(u"gone"_s);
        BatchRun::Setup setup;
        const BatchPlan plan = sixKilometres(s, 1, 2);
        setup.plan = [plan] { return plan; };
        setup.calendar = s.zone;
        setup.exports = {missing, {ExportFormat::gpx}};
        setup.recorder.emplace(s.quota, s.history, *s.writer, s.clockFunction());
        setup.healthOptions = {true, true, true};
        setup.planner = minutesPlanner({0, 0});
        BatchRun run(std::move(setup));
        QVERIFY(runToEnd(run));
        QCOMPARE(run.failCount(), 2);
        QCOMPARE(run.doneCount(), 0);
        QVERIFY2(run.log().at(1).startsWith(u"✗ 05-01 07:00 户外跑步 写导出文件失败："_s + missing + u"/paceloom-2024-05-01-0700-run.gpx: "_s),
                 qPrintable(run.log().at(1)));
        QCOMPARE(run.log().last(), u"· 完成：成功 0 条 / 失败 2 条"_s);
        QCOMPARE(s.quota.used(), 0);
        QCOMPARE(s.history.count(), 0);
        QVERIFY(s.database->workouts().isEmpty());
        QVERIFY(!QFileInfo::exists(missing));
    }

    // With files and a recorder the line is the health write's, and the files are there too.
    void filesAndHealthTogether()
    {
        Stores s;
        QTemporaryDir out;
        BatchRun::Setup setup;
        const BatchPlan plan = sixKilometres(s, 1, 1);
        setup.plan = [plan] { return plan; };
        setup.calendar = s.zone;
        setup.exports = {out.path(), {ExportFormat::fit}};
        setup.recorder.emplace(s.quota, s.history, *s.writer, s.clockFunction());
        setup.healthOptions = {true, false, false};
        setup.planner = minutesPlanner({1});
        BatchRun run(std::move(setup));
        QVERIFY(runToEnd(run));
        QCOMPARE(run.log().at(1), u"✓ 05-01 07:01 户外跑步 6.0km · 样本 213"_s);
        QCOMPARE(fileNames(out.path()), QStringList{u"paceloom-2024-05-01-0701-run.fit"_s});
        QCOMPARE(s.quota.used(), 1);
        QCOMPARE(s.history.count(), 1);
    }

    // A history that cannot be stored marks each workout written without its entry, and the
    // closing line counts them; once a later entry is stored it takes the earlier ones with it,
    // and the log says so.
    void historyLostAndStoredAgain_data()
    {
        QTest::addColumn<bool>("folderComesBack");
        QTest::addColumn<QStringList>("tail");  // the log after the plan line, without start times
        QTest::newRow("never") << false
                               << QStringList{u"✓ 户外跑步 6.0km · 样本 213 · 未记入历史"_s,
                                              u"✓ 户外跑步 6.0km · 样本 213 · 未记入历史"_s,
                                              u"✓ 户外跑步 6.0km · 样本 213 · 未记入历史"_s,
                                              u"· 完成：成功 3 条 / 失败 0 条，其中 3 条未记入历史"_s};
        QTest::newRow("before the third") << true
                                          << QStringList{u"✓ 户外跑步 6.0km · 样本 213 · 未记入历史"_s,
                                                         u"✓ 户外跑步 6.0km · 样本 213 · 未记入历史"_s,
                                                         u"· 先前未记入历史的 2 条已补记"_s,
                                                         u"✓ 户外跑步 6.0km · 样本 213"_s,
                                                         u"· 完成：成功 3 条 / 失败 0 条"_s};
    }

    void historyLostAndStoredAgain()
    {
        QFETCH(bool, folderComesBack);
        QFETCH(QStringList, tail);
        Stores s;
        const QString folder = s.dir.filePath(u"records"_s);
        testing::writeFile(folder, "a file where the folder belongs");
        HistoryStore history(folder + u"/history.json"_s);
        BatchRun::Setup setup;
        const BatchPlan plan = sixKilometres(s, 1, 3);
        setup.plan = [plan] { return plan; };
        setup.calendar = s.zone;
        setup.recorder.emplace(s.quota, history, *s.writer, s.clockFunction());
        setup.healthOptions = {true, false, false};
        setup.planner = minutesPlanner({1, 20, 40});
        BatchRun run(std::move(setup));
        connect(&run, &BatchRun::lineAppended, this, [&](const QString &line) {
            if (folderComesBack && line.startsWith(u"✓"_s) && run.doneCount() == 2)
                QVERIFY(QFile::remove(folder) && QDir().mkdir(folder));
        });
        QVERIFY(runToEnd(run));
        QStringList log = run.log().mid(1);
        static const QRegularExpression startTime(u"^✓ 05-01 \\d\\d:\\d\\d "_s);
        for (QString &line : log)
            line.replace(startTime, u"✓ "_s);
        QCOMPARE(log, tail);
        QCOMPARE(run.unrecordedCount(), folderComesBack ? 0 : 3);
        QCOMPARE(run.recordError().isEmpty(), folderComesBack);
        QCOMPARE(HistoryStore::readFile(folder + u"/history.json"_s).value_or(QList<HistoryEntry>{}).size(),
                 folderComesBack ? 3 : 0);
        QCOMPARE(s.quota.used(), 3);
    }

    // Changes made during a run reach the slots after them; a day's count is read as it begins.
    void planIsReadBeforeEverySlot()
    {
        Stores s;
        BatchPlan plan = sixKilometres(s, 2, 1);
        BatchRun::Setup setup;
        setup.plan = [&plan] { return plan; };
        setup.calendar = s.zone;
        setup.recorder.emplace(s.quota, s.history, *s.writer, s.clockFunction());
        setup.healthOptions = {true, true, true};
        setup.planner = minutesPlanner({});
        BatchRun run(std::move(setup));
        connect(&run, &BatchRun::lineAppended, this, [&plan](const QString &line) {
            if (line.startsWith(u"✓ 05-01"_s)) {
                plan.templatePlan.distanceKm = 5;
                plan.runsPerDay = 2;
            }
        });
        QVERIFY(runToEnd(run));
        // The plan line keeps the count it started with; the second day has two slots of 5 km.
        QCOMPARE(run.log().first(), u"· 计划 2 天 × 1 条 = 2 条"_s);
        QCOMPARE(run.log().mid(1, 3), (QStringList{u"✓ 05-01 07:00 户外跑步 6.0km · 样本 214 · 路线 1201 点"_s,
                                                   u"✓ 05-02 07:00 户外跑步 5.0km · 样本 214 · 路线 1001 点"_s,
                                                   u"✓ 05-02 07:07 户外跑步 5.0km · 样本 214 · 路线 1001 点"_s}));
        QCOMPARE(run.doneCount(), 3);
        QCOMPARE(run.progress(), 1.0);
    }
};

QTEST_GUILESS_MAIN(TestBatchRun)
#include "tst_batch_run.moc"
