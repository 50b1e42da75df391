// SPDX-License-Identifier: GPL-3.0-or-later
#include "recording/workout_recorder.h"
#include "synthesis/generator.h"
#include "ui_fixture.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QThreadPool>

#include <algorithm>

using namespace paceloom;
using namespace paceloom::fixtures;
using namespace Qt::StringLiterals;

namespace {

// The workout these tests write. Apart from the start, which callers take from the Stores clock,
// the plan is fixed, and writeAndWaitCountsAndRecords expects exactly 6000.0 metres and 214
// samples from it, so a change here can break those numbers.
RunResult sixKilometres(const QDateTime &start)
{
    RunPlan plan{ActivityKind::outdoorRun, start, 35, 6, HrProfile{}, 172, 62, RouteMode::track,
                 TrackConfig{400, 30.2687, 120.1551, 0}, QString(), {}, 7};
    return Generator::generate(plan);
}

// The pending-write marks beside a history file.
QStringList PendingMarkFiles(const QString &historyPath)
{
    const QFileInfo history(historyPath);
    // The marks are found by name: for history.json the pattern is history.json.writing-*. Hidden
    // files are included because QDir leaves them out by default. A folder that does not exist
    // gives an empty list too, so an empty result alone does not show that a write ever took
    // place.
    return QDir(history.absolutePath()).entryList({history.fileName() + u".writing-*"_s}, QDir::Files | QDir::Hidden);
}

}  // namespace

// Runs the recorder inside one process against a fresh set of Stores per test. A gated store holds
// a write halfway and a faulty one makes it fail, so that the daily count, the history on disk,
// the history in memory and the health database can be compared at each point.
class TestWorkoutRecorder : public QObject {
    Q_OBJECT

private slots:
    void texts()
    {
        QCOMPARE(WorkoutRecorder::dailyLimitMessage(50), u"今日已生成 50 条，本地上限 50 条/天（按自然日重置）。"_s);
        // The true before 1203 stands for a route. In the next case it is false and the route part
        // disappears, while a heart rate count of 0 is still printed. Warnings go on a second
        // line, joined with a full-width semicolon.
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
        // createdAt comes from the clock function handed to the recorder, not from the system
        // time, which is why it can be compared exactly.
        QCOMPARE(outcome.entry.createdAt, s.clock);
    }

    void failedWriteIsNotCounted()
    {
        Stores s;
        // Put in place before the recorder is built, because the recorder is given *s.writer as it
        // stands at that moment.
        s.useStore(std::make_shared<FaultyHealthStore>(s.database, std::set{Fault::unavailable}));
        const WorkoutRecorder recorder(s.quota, s.history, *s.writer, s.clockFunction());
        const WorkoutRecorder::Outcome outcome =
            recorder.writeAndWait(sixKilometres(s.clock), HealthWriteOptions{true, true, true});
        QVERIFY(!outcome.written);
        QCOMPARE(outcome.errorText, u"这台设备不支持 HealthKit（模拟器也可能没有健康数据源）"_s);
        // A failed write ends with the count at 0 but keeps its history entry, marked as not
        // written. A refusal at the daily limit differs: it leaves no entry at all.
        QCOMPARE(s.quota.used(), 0);
        QCOMPARE(s.history.count(), 1);
        QVERIFY(!s.history.entries().first().wroteToHealth);
    }

    // Counted, and in the history as pending, before the health store sees the workout; a
    // settling run meanwhile (another process starting) leaves a write that is still running alone.
    void countedAndPendingBeforeTheWrite()
    {
        Stores s;
        auto gated = std::make_shared<GatedHealthStore>(s.database);
        s.useStore(gated);
        const WorkoutRecorder recorder(s.quota, s.history, *s.writer, s.clockFunction());
        QObject context;
        QFuture<WorkoutRecorder::Outcome> future =
            recorder.write(sixKilometres(s.clock), HealthWriteOptions{true, true, true}, &context);
        // Blocks this thread until the write has reached the store, for 10 seconds at most. No
        // event loop runs meanwhile, so the steps up to the store have to get there without this
        // thread's help. From here until gate.release() the write stands still.
        QVERIFY(gated->entered.tryAcquire(1, 10000));
        QCOMPARE(s.quota.state(s.clock).used, 1);
        // Read from the file, since the store in memory takes the entry in only later.
        QVERIFY(HistoryStore::readFile(s.history.filePath())->first().isPending());
        // Stored off this thread; the store shows it once its thread takes it in.
        QTRY_COMPARE(s.history.count(), 1);
        const HistoryEntry pending = s.history.entries().first();
        QVERIFY(pending.isPending());

        // Plays the second process: its own history store on the same file, and a writer that goes
        // straight to the database so the gate cannot hold it up. It settles 0 entries although
        // one is pending, because the write behind that entry is still alive.
        HistoryStore otherHistory(s.history.filePath());
        const HealthWriter otherWriter(s.database);
        const WorkoutRecorder other(s.quota, otherHistory, otherWriter, s.clockFunction());
        QCOMPARE(other.settleInterruptedAndWait(), 0);
        QVERIFY(HistoryStore::readFile(s.history.filePath())->first().isPending());

        gated->gate.release();
        QTRY_VERIFY(future.isFinished());
        QVERIFY(future.result().written);
        // Still 1: the place was taken before the write, and completing the entry does not count
        // it a second time.
        QCOMPARE(s.quota.used(), 1);
        QCOMPARE(s.history.count(), 1);
        const HistoryEntry done = s.history.entries().first();
        // The pending entry is completed in place under the same id, not joined by a second one.
        QCOMPARE(done.id, pending.id);
        QVERIFY(done.wroteToHealth);
        QCOMPARE(done.message, QString());
        QCOMPARE(future.result().entry, done);
        // The workout carries the entry's id, so a later start can find it.
        QCOMPARE(s.database->hasWorkout(uuidText(done.id)), std::optional(true));
        QCOMPARE(s.database->workouts().first().workout.metadata.value(u"HKExternalUUID"_s).toString(), uuidText(done.id));
        QCOMPARE(PendingMarkFiles(s.history.filePath()), QStringList());
    }

    // Another writer took the last place after the check: nothing is written, counted or kept.
    void refusedWhenTheLimitFillsMeanwhile()
    {
        Stores s;
        s.useQuota(49);
        const WorkoutRecorder recorder(s.quota, s.history, *s.writer, s.clockFunction());
        // The check passes with 49 of 50 used, but it reserves nothing. The next line takes the
        // last place, so the write has to test the limit again when it counts.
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

    // A history that cannot be stored does not cost the user the workout: it is written and
    // counted, the entry stays in memory for a later save, and the failure is said.
    void unstorableHistoryStillWritesAndSaysSo()
    {
        Stores s;
        QTemporaryDir dir;
        // A plain file stands where the history's folder would be, so each attempt to store fails
        // with "Not a directory". Unlike removed permissions, this also stops a test run as root.
        QFile blocker(dir.filePath(u"blocker"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        HistoryStore history(dir.filePath(u"blocker/history.json"_s));
        const WorkoutRecorder recorder(s.quota, history, *s.writer, s.clockFunction());
        // Both warnings are required, not merely silenced: Qt Test fails the test if an expected
        // message never arrives. They must be announced before the write that causes them.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"writing without a pending history entry:.*blocker"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot lock .*blocker/history.json.lock"_s));
        const WorkoutRecorder::Outcome outcome =
            recorder.writeAndWait(sixKilometres(s.clock), HealthWriteOptions{true, true, true});
        QVERIFY(outcome.written);
        QVERIFY(!outcome.refused);
        QVERIFY2(outcome.recordError.startsWith(u"无法保存历史记录："_s + dir.filePath(u"blocker/history.json"_s)),
                 qPrintable(outcome.recordError));
        QVERIFY2(outcome.recordError.endsWith(u": Not a directory"_s), qPrintable(outcome.recordError));
        QCOMPARE(s.database->workouts().size(), 1);
        QCOMPARE(s.quota.used(), 1);
        // Only the memory of this store holds the entry, and it is already complete there, not
        // left pending.
        QCOMPARE(history.count(), 1);
        QVERIFY(!history.entries().first().isPending());
        QVERIFY(history.entries().first().wroteToHealth);
    }

    // The history becomes unwritable while the workout is being written: the write stands, the
    // failure is said, and the entry left pending on disk is completed by the next start.
    void completionThatCannotBeStoredIsSettledLater()
    {
        Stores s;
        auto gated = std::make_shared<GatedHealthStore>(s.database);
        s.useStore(gated);
        QTemporaryDir dir;
        // The history gets a folder of its own inside the temporary one, so that it can be moved
        // away as a whole, pending entry included, while the write is held.
        const QString folder = dir.filePath(u"data"_s);
        QVERIFY(QDir().mkdir(folder));
        HistoryStore history(folder + u"/history.json"_s);
        const WorkoutRecorder recorder(s.quota, history, *s.writer, s.clockFunction());
        QObject context;
        QFuture<WorkoutRecorder::Outcome> future =
            recorder.write(sixKilometres(s.clock), HealthWriteOptions{true, true, true}, &context);
        QVERIFY(gated->entered.tryAcquire(1, 10000));
        // The folder goes away and a file takes its name: nothing can be stored there.
        QVERIFY(QDir().rename(folder, dir.filePath(u"away"_s)));
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot lock .*data/history.json.lock"_s));
        gated->gate.release();
        QTRY_VERIFY(future.isFinished());
        const WorkoutRecorder::Outcome outcome = future.result();
        QVERIFY(outcome.written);
        // The text for the user is a fixed prefix followed by the store's own writeError(), which
        // names the lock file because taking the lock is the step that failed.
        QCOMPARE(outcome.recordError, u"无法保存历史记录："_s + folder + u"/history.json.lock: Not a directory"_s);
        QCOMPARE(history.writeError(), folder + u"/history.json.lock: Not a directory"_s);

        // The blocking file has to go first, as a folder cannot be renamed onto a file. The
        // history then returns in the state it had at the gate: still pending, although the
        // outcome said written.
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().rename(dir.filePath(u"away"_s), folder));
        QVERIFY(HistoryStore::readFile(history.filePath())->first().isPending());
        HistoryStore nextStart(history.filePath());
        const HealthWriter nextWriter(s.database);
        const WorkoutRecorder next(s.quota, nextStart, nextWriter, s.clockFunction());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"completing the history entry .* the workout was written"_s));
        // Returns the number of entries settled. The entry is judged by the database: the workout
        // with its id is there, so it becomes written, with a message saying that the recording
        // was interrupted after the write.
        QCOMPARE(next.settleInterruptedAndWait(), 1);
        const HistoryEntry settled = HistoryStore::readFile(history.filePath())->first();
        QCOMPARE(settled.id, outcome.entry.id);
        QVERIFY(settled.wroteToHealth);
        QCOMPARE(settled.message, WorkoutRecorder::interruptedAfterWriteMessage());
        // Settling leaves the count alone; this workout was counted when it was first written.
        QCOMPARE(s.quota.used(), 1);
        QCOMPARE(PendingMarkFiles(history.filePath()), QStringList());
    }

    // Two windows of the app (two sets of stores on the same files) record at once, their steps
    // running side by side on the pool: the count never passes the limit, every workout written
    // has its completed entry, and the refused leave nothing behind.
    void twoRecordersAtOnceStayExact()
    {
        Stores s;
        const QString ini = s.dir.filePath(u"prefs.ini"_s);
        const QString historyPath = s.dir.filePath(u"shared/history.json"_s);
        QVERIFY(QDir().mkpath(s.dir.filePath(u"shared"_s)));
        // Each window has its own preferences, quota and history objects and shares only the
        // files, so agreement between them has to come through the disk. The health writer is
        // common to both.
        SettingsPreferences prefsA(ini);
        SettingsPreferences prefsB(ini);
        QuotaStore quotaA(prefsA, s.zone, s.clockFunction());
        QuotaStore quotaB(prefsB, s.zone, s.clockFunction());
        HistoryStore historyA(historyPath);
        HistoryStore historyB(historyPath);
        constexpr int room = 6;
        // With a limit of 50 this stores 44, leaving 6 places for the 12 writes below.
        QVERIFY(quotaA.record(QuotaStore::dailyLimit - room, s.clock));
        const WorkoutRecorder a(quotaA, historyA, *s.writer, s.clockFunction());
        const WorkoutRecorder b(quotaB, historyB, *s.writer, s.clockFunction());

        QThreadPool *pool = QThreadPool::globalInstance();
        const int threadsBefore = pool->maxThreadCount();
        pool->setMaxThreadCount(4);
        // The pool is global to the process, so its size is put back even when a failed check
        // returns early.
        const auto restore = qScopeGuard([&] { pool->setMaxThreadCount(threadsBefore); });
        const RunResult result = sixKilometres(s.clock);
        QObject context;
        QList<QFuture<WorkoutRecorder::Outcome>> futures;
        for (int i = 0; i < room; ++i)
            futures << a.write(result, HealthWriteOptions{true, true, true}, &context)
                    << b.write(result, HealthWriteOptions{true, true, true}, &context);
        // Waits with the event loop running, which calling result() on an unfinished future would
        // not do.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(futures.cbegin(), futures.cend(), [](const auto &f) { return f.isFinished(); }),
                                 120000);

        QSet<QUuid> writtenIds;
        int refused = 0;
        for (const QFuture<WorkoutRecorder::Outcome> &future : std::as_const(futures)) {
            const WorkoutRecorder::Outcome outcome = future.result();
            QCOMPARE(outcome.recordError, QString());
            if (outcome.written) {
                writtenIds.insert(outcome.entry.id);
            } else {
                QVERIFY(outcome.refused);
                QCOMPARE(outcome.errorText, WorkoutRecorder::dailyLimitMessage(QuotaStore::dailyLimit));
                ++refused;
            }
        }
        // The ids are in a set, so two outcomes sharing one id would make it smaller than 6. Of
        // the 12 writes, 6 succeed and the other 6 are refused.
        QCOMPARE(writtenIds.size(), room);
        QCOMPARE(refused, room);
        // A new preferences object reads what is stored, not what either quota remembers.
        QCOMPARE(SettingsPreferences(ini).integer(QString::fromUtf16(QuotaStore::countStorageKey)),
                 QuotaStore::dailyLimit);
        QCOMPARE(s.database->workouts().size(), room);
        const std::optional<QList<HistoryEntry>> onDisk = HistoryStore::readFile(historyPath);
        QVERIFY(onDisk);
        QSet<QUuid> entryIds;
        for (const HistoryEntry &e : *onDisk) {
            QVERIFY(!e.isPending());
            QVERIFY(e.wroteToHealth);
            QCOMPARE(s.database->hasWorkout(uuidText(e.id)), std::optional(true));
            entryIds.insert(e.id);
        }
        // The size is compared as well as the ids, since a set alone would hide an entry stored
        // twice.
        QCOMPARE(onDisk->size(), room);
        QCOMPARE(entryIds, writtenIds);
        // Each window shows the same.
        QTRY_COMPARE(quotaA.used(), QuotaStore::dailyLimit);
        QTRY_COMPARE(quotaB.used(), QuotaStore::dailyLimit);
        QTRY_COMPARE(historyA.entries(), *onDisk);
        QTRY_COMPARE(historyB.entries(), *onDisk);
        QCOMPARE(PendingMarkFiles(historyPath), QStringList());
    }

    void limitReached()
    {
        Stores s;
        s.useQuota(50);
        const WorkoutRecorder recorder(s.quota, s.history, *s.writer, s.clockFunction());
        QVERIFY(!recorder.canRecordOne());
        QCOMPARE(recorder.used(), 50);
        // The recorder is not rebuilt: it asks for the time on each call, so moving the clock is
        // enough to free the limit.
        s.clock = s.clock.addDays(1);  // a new calendar day starts from zero
        QVERIFY(recorder.canRecordOne());
        QCOMPARE(recorder.used(), 0);
    }
};

// The QTRY checks need an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(TestWorkoutRecorder)
#include "tst_workout_recorder.moc"
