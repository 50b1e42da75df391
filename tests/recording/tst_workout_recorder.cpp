#include "recording/workout_recorder.h"
#include "synthesis/generator.h"
#include "ui_fixture.h"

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
