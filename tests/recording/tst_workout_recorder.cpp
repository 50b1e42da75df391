#include "recording/workout_recorder.h"
#include "synthesis/generator.h"
#include "ui_fixture.h"

#include <QRegularExpression>

using namespace paceloom;
using namespace paceloom::fixtures;
using namespace Qt::StringLiterals;

namespace {

RunResult sixKilometres(const QDateTime &start)
{
    RunPlan plan{ActivityKind::outdoorRun, start, 35, 6, HrProfile{}, 172, 62, RouteMode::track,
                 TrackConfig{400, 30.2687, 120.1551, 0}, QString(), {}, 7};
    return Generator::generate(plan);
}

}  // namespace

class TestWorkoutRecorder : public QObject {
    Q_OBJECT

private slots:
    void texts()
    {
        QCOMPARE(WorkoutRecorder::dailyLimitMessage(50), u"今日已生成 50 条，本地上限 50 条/天（按自然日重置）。"_s);
        QCOMPARE(WorkoutRecorder::statusText(HealthWriteReport{true, 4, 211, true, 1203, {}}),
                 u"已写入健康：训练 1 条 · 样本 4 条（心率 211） · 路线 1203 点"_s);
        QCOMPARE(WorkoutRecorder::statusText(HealthWriteReport{true, 2, 0, false, 0, {u"甲"_s, u"乙"_s}}),
                 u"已写入健康：训练 1 条 · 样本 2 条（心率 0）\n注意：甲；乙"_s);
    }

    // The command-line tool waits for the write without an event loop of its own.
    void writeAndWaitCountsAndRecords()
    {
        Stores s;
        const WorkoutRecorder recorder(s.quota, s.history, *s.writer, s.clockFunction());
        QVERIFY(recorder.canRecordOne());
        const RunResult result = sixKilometres(s.clock);
        const WorkoutRecorder::Outcome outcome =
            recorder.writeAndWait(result, HealthWriteOptions{true, true, true});
        QVERIFY(outcome.written);
        QCOMPARE(outcome.report.sampleCount, 214);
        QCOMPARE(s.quota.used(), 1);
        QCOMPARE(s.history.entries(), QList<HistoryEntry>{outcome.entry});
        QCOMPARE(outcome.entry.distanceMeters, 6000.0);
        QCOMPARE(outcome.entry.createdAt, s.clock);
    }

    void failedWriteIsNotCounted()
    {
        Stores s;
        s.useStore(std::make_shared<FaultyHealthStore>(s.database, std::set{Fault::unavailable}));
        const WorkoutRecorder recorder(s.quota, s.history, *s.writer, s.clockFunction());
        const WorkoutRecorder::Outcome outcome =
            recorder.writeAndWait(sixKilometres(s.clock), HealthWriteOptions{true, true, true});
        QVERIFY(!outcome.written);
        QCOMPARE(outcome.errorText, u"这台设备不支持 HealthKit（模拟器也可能没有健康数据源）"_s);
        QCOMPARE(s.quota.used(), 0);
        QCOMPARE(s.history.count(), 1);
        QVERIFY(!s.history.entries().first().wroteToHealth);
    }

    // Counted before the health store sees the workout: a crash during the write leaves it
    // counted but not written, which keeps the limit safe.
    void countedBeforeTheWrite()
    {
        Stores s;
        auto gated = std::make_shared<GatedHealthStore>(s.database);
        s.useStore(gated);
        const WorkoutRecorder recorder(s.quota, s.history, *s.writer, s.clockFunction());
        QObject context;
        QFuture<WorkoutRecorder::Outcome> future =
            recorder.write(sixKilometres(s.clock), HealthWriteOptions{true, true, true}, &context);
        QVERIFY(gated->entered.tryAcquire(1, 10000));
        QCOMPARE(s.quota.state(s.clock).used, 1);
        QCOMPARE(s.history.count(), 0);
        gated->gate.release();
        QTRY_VERIFY(future.isFinished());
        QVERIFY(future.result().written);
        QCOMPARE(s.quota.used(), 1);
        QCOMPARE(s.history.count(), 1);
    }

    // Another writer took the last place after the check: nothing is written, counted or kept.
    void refusedWhenTheLimitFillsMeanwhile()
    {
        Stores s;
        s.useQuota(49);
        const WorkoutRecorder recorder(s.quota, s.history, *s.writer, s.clockFunction());
        QVERIFY(recorder.canRecordOne());
        QVERIFY(s.quota.record(1, s.clock));  // the other writer
        const WorkoutRecorder::Outcome outcome =
            recorder.writeAndWait(sixKilometres(s.clock), HealthWriteOptions{true, true, true});
        QVERIFY(!outcome.written);
        QVERIFY(outcome.refused);
        QCOMPARE(outcome.errorText, WorkoutRecorder::dailyLimitMessage(50));
        QCOMPARE(s.history.count(), 0);
        QCOMPARE(s.database->workouts().size(), 0);
        QCOMPARE(s.quota.used(), 50);
    }

    // A history that cannot be stored is said, not swallowed.
    void unstorableHistoryIsReported()
    {
        Stores s;
        QTemporaryDir dir;
        QFile blocker(dir.filePath(u"blocker"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        HistoryStore history(dir.filePath(u"blocker/history.json"_s));
        const WorkoutRecorder recorder(s.quota, history, *s.writer, s.clockFunction());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot lock .*blocker/history.json.lock"_s));
        const WorkoutRecorder::Outcome outcome =
            recorder.writeAndWait(sixKilometres(s.clock), HealthWriteOptions{true, true, true});
        QVERIFY(outcome.written);
        QVERIFY2(outcome.recordError.startsWith(u"无法保存历史记录："_s + dir.filePath(u"blocker/history.json.lock"_s)),
                 qPrintable(outcome.recordError));
        QCOMPARE(history.count(), 1);  // kept in memory for the next write
    }

    void limitReached()
    {
        Stores s;
        s.useQuota(50);
        const WorkoutRecorder recorder(s.quota, s.history, *s.writer, s.clockFunction());
        QVERIFY(!recorder.canRecordOne());
        QCOMPARE(recorder.used(), 50);
        s.clock = s.clock.addDays(1);  // a new calendar day starts from zero
        QVERIFY(recorder.canRecordOne());
        QCOMPARE(recorder.used(), 0);
    }
};

QTEST_GUILESS_MAIN(TestWorkoutRecorder)
#include "tst_workout_recorder.moc"
