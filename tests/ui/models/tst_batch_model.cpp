// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_model.h"
#include "health_access.h"
#include "recording/workout_recorder.h"
#include "synthesis/format.h"
#include "synthesis/generator.h"
#include "ui_fixture.h"
#include "ui_texts.h"

#include <QRegularExpression>

#include <algorithm>

using namespace paceloom;
using namespace paceloom::fixtures;
using namespace Qt::StringLiterals;

namespace {

// A model wired to the fixture's stores as the app wires it, the health store through the app's
// health access (owned by the model here; the fixture has granted every type, so it never asks).
std::unique_ptr<BatchModel> makeModel(Stores &s, QObject *parent = nullptr)
{
    // The unique_ptr owns the model even when a parent is given. If the parent is to die first,
    // the caller has to release() the pointer, or the model would be deleted twice.
    auto model = std::make_unique<BatchModel>(parent);
    model->setHistory(&s.history);
    model->setSettings(&s.settings);
    model->setQuota(&s.quota);
    // The store is handed over here, so a test that swaps it calls s.useStore() before
    // makeModel().
    model->setHealth(new HealthAccess(s.store, model.get()));
    model->setClock(s.clockFunction());
    model->setTimeZone(s.zone);
    // Start and end on the same day give a one-day plan until a test moves the end.
    model->setStartDay(s.clock);
    model->setEndDay(s.clock);
    return model;
}

bool runAndWait(BatchModel &model, Stores &s)
{
    // The spy has to exist before run(), since a run may finish before that call returns.
    QSignalSpy finished(&model, &BatchModel::runFinished);
    model.run();
    // The count is checked first because wait() only notices a signal that arrives after it is
    // called; a run already finished would otherwise sit out the full minute and count as failed.
    return finished.count() == 1 || finished.wait(60000);
}

// History entries in the order they were added.
QList<HistoryEntry> oldestFirst(const HistoryStore &history)
{
    // Reversing makes index i here match the i-th slot of the run and, after the plan line, log
    // line i + 1.
    QList<HistoryEntry> entries = history.entries();
    std::reverse(entries.begin(), entries.end());
    return entries;
}

}  // namespace

// Drives a BatchModel against the fixture's stores. The first tests check the plan, the defaults
// and the random choices directly; the later ones perform whole runs and compare the model's
// counters and log with what reached the history, the quota and the database. Only a successful
// write uses up quota. A failed write still leaves a history entry, while a failed generation
// leaves none.
class TestBatchModel : public QObject {
    Q_OBJECT

private slots:
    void initialValuesAndPlan()
    {
        // Stores is declared before the model so that it is destroyed after it: the model holds
        // plain pointers into it.
        Stores s;
        auto model = makeModel(s);
        QCOMPARE(model->runsPerDay(), 2);
        QCOMPARE(model->windowStart(), 7);
        QCOMPARE(model->windowEnd(), 21);
        QCOMPARE(model->seed(), 7);
        QCOMPARE(model->activityWeights(), (QMap<ActivityKind, double>{{ActivityKind::outdoorRun, 0.4},
                                                               {ActivityKind::indoorRun, 0.25},
                                                               {ActivityKind::outdoorWalk, 0.2},
                                                               {ActivityKind::outdoorRide, 0.15}}));
        model->setCadence(171.9);
        const BatchPlan plan = model->plan();
        QCOMPARE(plan.templatePlan.cadence, 171);  // truncated, not rounded
        QCOMPARE(plan.templatePlan.track, (TrackConfig{400, 30.2687, 120.1551, 0}));
        QCOMPARE(plan.templatePlan.routeMode, RouteMode::track);
        QCOMPARE(plan.templatePlan.startDate, s.clock);
        QCOMPARE(model->dayCount(), 1);
        QCOMPARE(model->totalRuns(), 2);

        model->setEndDay(s.clock.addDays(6));
        model->setRunsPerDay(3);
        // Both end days count: 7 days of 3 runs make 21.
        QCOMPARE(model->totalRuns(), 21);
        model->setEndDay(s.clock.addDays(-1));  // reversed: the start day only
        QCOMPARE(model->dayCount(), 1);
    }

    void applyDefaultsOnlyOnce()
    {
        Stores s;
        s.settings.setDefaultWeightKg(55);
        s.settings.setDefaultCadence(165);
        s.settings.setMaxBpm(185);
        auto model = makeModel(s);
        model->applyDefaults();
        QCOMPARE(model->weightKg(), 55.0);
        QCOMPARE(model->cadence(), 165.0);
        QCOMPARE(model->maxBpm(), 185.0);
        // The stored default changes after the first applyDefaults(), so a second call that copied
        // it again would show 90 instead of 55.
        s.settings.setDefaultWeightKg(90);
        model->applyDefaults();
        QCOMPARE(model->weightKg(), 55.0);
    }

    void pickKind()
    {
        Stores s;
        auto model = makeModel(s);
        // A single weight of 0.3 must still win every draw, so weights are relative and need not
        // add up to 1.
        model->setActivityWeights({{ActivityKind::outdoorWalk, 0.3}});
        for (int i = 0; i < 200; ++i)
            QCOMPARE(model->pickKind(), ActivityKind::outdoorWalk);

        // With no weight above zero there is nothing to draw from, and the choice falls back to
        // all four kinds.
        model->setActivityWeights({{ActivityKind::outdoorRun, 0}, {ActivityKind::indoorRun, -1}});
        QMap<ActivityKind, int> seen;
        // At equal chances the odds of missing a kind in 400 draws are about 4 × 0.75^400, far too
        // small to fail the test by accident.
        for (int i = 0; i < 400; ++i)
            ++seen[model->pickKind()];
        QCOMPARE(seen.size(), 4);  // equal chances: every kind turns up
    }

    void randomStartWindow_data()
    {
        QTest::addColumn<int>("windowStart");
        QTest::addColumn<int>("windowEnd");
        QTest::addColumn<int>("lowHour");
        QTest::addColumn<int>("highHour");  // exclusive
        QTest::newRow("default") << 7 << 21 << 7 << 21;
        QTest::newRow("last hour") << 23 << 24 << 23 << 24;
        // When the window is reversed or empty the end hour holds and the start moves to one hour
        // before it: 20 to 8 becomes 7 to 8, and 9 to 9 becomes 8 to 9.
        QTest::newRow("reversed") << 20 << 8 << 7 << 8;
        QTest::newRow("empty") << 9 << 9 << 8 << 9;
    }
    void randomStartWindow()
    {
        QFETCH(int, windowStart);
        QFETCH(int, windowEnd);
        QFETCH(int, lowHour);
        QFETCH(int, highHour);
        Stores s;
        auto model = makeModel(s);
        model->setWindowStart(windowStart);
        model->setWindowEnd(windowEnd);
        const QDateTime midnight = QDateTime(QDate(2024, 5, 1), QTime(0, 0), s.zone);
        for (int i = 0; i < 300; ++i) {
            const int sequence = i % 3;
            // The day is passed as 13:00 to show that the result is counted from that day's
            // midnight, not from the time given.
            const QDateTime t = model->randomStart(midnight.addSecs(13 * 3600), sequence);
            // Each sequence step adds 7 minutes, which is taken off again before the window check.
            // With sequence 2, a base of 20:59 lands on 21:13, past the window's end, yet 1273 -
            // 14 = 1259 is still below 1260.
            const qint64 minutes = midnight.secsTo(t) / 60 - sequence * 7;
            QVERIFY2(minutes >= lowHour * 60 && minutes < highHour * 60, qPrintable(t.toString(Qt::ISODate)));
            QCOMPARE(t.time().second(), 0);
        }
    }

    void randomStartKeepsLocalMidnightAcrossDaylightSaving()
    {
        Stores s;
        auto model = makeModel(s);
        const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));
        model->setTimeZone(berlin);
        model->setWindowStart(7);
        model->setWindowEnd(8);
        // 31 March 2024 loses the hour after 02:00: seven hours of real time after midnight is 08:xx.
        const QDateTime day(QDate(2024, 3, 31), QTime(12, 0), berlin);
        for (int i = 0; i < 50; ++i) {
            const QDateTime t = model->randomStart(day, 0).toTimeZone(berlin);
            QCOMPARE(t.date(), QDate(2024, 3, 31));
            QCOMPARE(t.time().hour(), 8);
        }
    }

    void threeDaysOfTwo()
    {
        Stores s;
        auto model = makeModel(s);
        model->setEndDay(s.clock.addDays(2));
        // One kind only, so that the log text and the presence of a route are predictable.
        model->setActivityWeights({{ActivityKind::outdoorRun, 1}});
        QSignalSpy progress(model.get(), &BatchModel::progressChanged);
        QVERIFY(runAndWait(*model, s));

        QCOMPARE(model->doneCount(), 6);
        QCOMPARE(model->failCount(), 0);
        QCOMPARE(model->progress(), 1.0);
        QVERIFY(!model->isRunning());
        QVERIFY(model->errorText().isEmpty());
        QCOMPARE(s.quota.used(), 6);

        const QList<HistoryEntry> entries = oldestFirst(s.history);
        QCOMPARE(entries.size(), 6);
        const QStringList log = model->log();
        // The plan line, six attempts and the closing line make 8.
        QCOMPARE(log.size(), 8);
        QCOMPARE(log.first(), u"· 计划 3 天 × 2 条 = 6 条"_s);
        for (int i = 0; i < 6; ++i) {
            const HistoryEntry &e = entries.at(i);
            QVERIFY(e.wroteToHealth);
            QCOMPARE(e.kind, ActivityKind::outdoorRun);
            QCOMPARE(log.at(i + 1), u"✓ "_s + Format::dateTime(e.startDate) + u" 户外跑步 6.0km · 样本 214 · 路线 1201 点"_s);
            // Each day's slots lie inside the window, the second shifted by 7 minutes from its own base.
            const QDateTime local = e.startDate.toTimeZone(s.zone);
            // Two runs a day: entry 3 belongs to day 3 / 2 = 1 and is slot 3 % 2 = 1, the shifted
            // one.
            QCOMPARE(local.date(), s.clock.date().addDays(i / 2));
            const qint64 minutes = local.time().msecsSinceStartOfDay() / 60000 - (i % 2) * 7;
            QVERIFY(minutes >= 7 * 60 && minutes < 21 * 60);
        }
        QCOMPARE(log.last(), u"· 完成：成功 6 条 / 失败 0 条"_s);
        // One progress signal per attempt, with none extra for starting or finishing.
        QCOMPARE(progress.count(), 6);

        // The n-th attempt ran on the track of seed 7 + 13n.
        const QList<StoredWorkout> stored = s.database->workouts();
        QCOMPARE(stored.size(), 6);
        for (int n = 0; n < 6; ++n) {
            // Workouts are matched by start date, so the test does not depend on the order in
            // which the database returns them.
            const auto it = std::find_if(stored.cbegin(), stored.cend(), [&](const StoredWorkout &w) {
                return w.workout.startDate == entries.at(n).startDate;
            });
            QVERIFY(it != stored.cend());
            const QList<WorkoutRoute> routes = s.database->routes(it->workout.uuid);
            QCOMPARE(routes.size(), 1);
            const Location first = s.database->routeLocations(routes.first().uuid).first();
            // The base seed 7 is the model's initial value, so the last attempt, n = 5, uses 7 +
            // 65 = 72. The 6000 is the 6.0 km of the log line in metres.
            const RoutePoint expected = Generator::trackPoints(BatchModel::fixedTrack, 6000, 7 + 13 * n).first();
            QCOMPARE(first.latitude, expected.latitude);
            QCOMPARE(first.longitude, expected.longitude);
        }
    }

    void indoorRunsHaveNoRoute()
    {
        Stores s;
        auto model = makeModel(s);
        model->setRunsPerDay(2);
        model->setActivityWeights({{ActivityKind::indoorRun, 1}});
        QVERIFY(runAndWait(*model, s));
        // Matching the end of the line also proves that no route count follows the samples.
        QVERIFY2(model->log().at(1).endsWith(u" 室内跑步 6.0km · 样本 214"_s), qPrintable(model->log().at(1)));
        for (const StoredWorkout &w : s.database->workouts())
            QCOMPARE(w.routeLocationCount, 0);
    }

    void failuresAreCountedAndLogged()
    {
        Stores s;
        // Only saving the workout fails, so generation succeeds and each slot gets as far as the
        // write.
        s.useStore(std::make_shared<FaultyHealthStore>(s.database, std::set{Fault::saveWorkout}, u"只读数据库"_s));
        auto model = makeModel(s);
        model->setActivityWeights({{ActivityKind::outdoorRide, 1}});
        QVERIFY(runAndWait(*model, s));
        QCOMPARE(model->failCount(), 2);
        QCOMPARE(model->doneCount(), 0);
        QCOMPARE(s.quota.used(), 0);
        const QList<HistoryEntry> entries = oldestFirst(s.history);
        // A slot whose write failed is still recorded, with the reason as its message; the log
        // line puts its own prefix before that same message.
        QCOMPARE(entries.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(!entries.at(i).wroteToHealth);
            QCOMPARE(entries.at(i).message, u"写入训练记录失败：只读数据库"_s);
            QCOMPARE(model->log().at(i + 1), u"✗ "_s + Format::dateTime(entries.at(i).startDate)
                                                 + u" 户外骑行 写入失败：写入训练记录失败：只读数据库"_s);
        }
        QCOMPARE(model->log().last(), u"· 完成：成功 0 条 / 失败 2 条"_s);
        QCOMPARE(model->progress(), 1.0);
    }

    void generationFailuresLeaveNoHistory()
    {
        Stores s;
        auto model = makeModel(s);
        model->setActivityWeights({{ActivityKind::outdoorWalk, 1}});
        // A distance of 0 is refused during generation, before there is a workout to write or
        // record.
        model->setDistanceKm(0);
        QVERIFY(runAndWait(*model, s));
        QCOMPARE(model->failCount(), 2);
        QCOMPARE(s.history.count(), 0);
        QCOMPARE(s.quota.used(), 0);
        // The start time is random and no history entry holds it, so the line is matched by
        // pattern instead of compared whole.
        static const QRegularExpression line(uR"(^✗ \d\d-\d\d \d\d:\d\d 户外行走 距离必须大于 0$)"_s);
        QVERIFY2(line.match(model->log().at(1)).hasMatch(), qPrintable(model->log().at(1)));
        QVERIFY(line.match(model->log().at(2)).hasMatch());
        QCOMPARE(model->log().last(), u"· 完成：成功 0 条 / 失败 2 条"_s);
    }

    void dailyLimitStopsTheRun()
    {
        Stores s;
        // Starting at 49 of 50 leaves room for one of the five planned runs.
        s.useQuota(49);
        auto model = makeModel(s);
        model->setRunsPerDay(5);
        QVERIFY(runAndWait(*model, s));
        QCOMPARE(model->doneCount(), 1);
        QCOMPARE(s.quota.used(), 50);
        QCOMPARE(model->errorText(), u"今日已生成 50 条，达到上限 50 条/天，批量停止。"_s);
        // The plan line, one success and the stop notice: reaching the limit ends the log without
        // the usual closing summary.
        QCOMPARE(model->log().size(), 3);
        QCOMPARE(model->log().last(), u"✗ 今日上限已满，停止"_s);
        // Progress stays where the run stopped, at 1 of 5, and does not jump to 1.0.
        QCOMPARE(model->progress(), 0.2);
        QVERIFY(!model->isRunning());
    }

    void cancelDuringAWrite()
    {
        Stores s;
        // The gated store holds a write in progress: entered tells the test that a save has begun,
        // and gate lets it go on.
        auto gated = std::make_shared<GatedHealthStore>(s.database);
        s.useStore(gated);
        auto model = makeModel(s);
        model->setRunsPerDay(3);
        model->setActivityWeights({{ActivityKind::outdoorRun, 1}});
        QSignalSpy finished(model.get(), &BatchModel::runFinished);
        model->run();
        // The workout is generated off the main thread first: keep its event loop running.
        QTRY_COMPARE_WITH_TIMEOUT(gated->entered.available(), 1, 10000);
        gated->entered.acquire();
        // The request arrives while the first save is held, so that slot must still complete and
        // count as done.
        model->cancel();
        model->run();  // already running: ignored
        // Only one save is let through. If cancelling failed to stop the run, the second would
        // block and the wait below would time out.
        gated->gate.release();
        QVERIFY(finished.wait(10000));
        QCOMPARE(model->doneCount(), 1);
        const QStringList log = model->log();
        // Plan, request, finished slot and closing line. The second run() must leave no trace,
        // since a fresh run would have cleared the log.
        QCOMPARE(log.size(), 4);
        QCOMPARE(log.at(1), u"· 收到中止请求，当前这条写完后停下"_s);
        QVERIFY(log.at(2).startsWith(u"✓ "_s));
        QCOMPARE(log.at(3), u"· 已中止：成功 1 条 / 失败 0 条"_s);
        QCOMPARE(model->progress(), 1.0 / 3.0);
        QCOMPARE(s.database->workouts().size(), 1);
    }

    void cancelWhileIdleOnlyLogs()
    {
        Stores s;
        auto model = makeModel(s);
        model->cancel();
        QCOMPARE(model->log(), QStringList{u"· 收到中止请求，当前这条写完后停下"_s});
        model->setRunsPerDay(1);
        QVERIFY(runAndWait(*model, s));  // a new run clears the flag and the log
        QCOMPARE(model->doneCount(), 1);
        QCOMPARE(model->log().last(), u"· 完成：成功 1 条 / 失败 0 条"_s);
    }

    // A model someone forgot to wire writes nothing anywhere, and says so.
    void missingStoresAreAnError()
    {
        // Every store except the history is set below, so run() has to refuse because of that one
        // alone.
        Stores s;
        BatchModel model;
        model.setClock(s.clockFunction());
        model.setTimeZone(s.zone);
        HealthAccess health(s.store);
        model.setHealth(&health);
        model.setSettings(&s.settings);
        model.setQuota(&s.quota);
        QSignalSpy finished(&model, &BatchModel::runFinished);
        // The expected message is registered before run(); QTest also fails the test if it never
        // appears.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(u"BatchModel: run\\(\\) needs"_s));
        model.run();
        // QTRY_COMPARE accepts runFinished whether it comes during run() or later from the event
        // loop.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(model.errorText(), missingStoreText());
        QVERIFY(!model.isRunning());
        QCOMPARE(s.quota.used(), 0);
        QVERIFY(s.database->workouts().isEmpty());
    }

    void runOutlivesItsScreen()
    {
        Stores s;
        auto gated = std::make_shared<GatedHealthStore>(s.database);
        s.useStore(gated);
        auto screen = std::make_unique<QObject>();
        // Without release() the temporary unique_ptr would delete the model at the end of this
        // statement. From here on only the parent refers to it as owner.
        BatchModel *model = makeModel(s, screen.get()).release();
        QSignalSpy destroyed(model, &QObject::destroyed);
        model->run();
        // The workout is generated off the main thread first: keep its event loop running.
        QTRY_COMPARE_WITH_TIMEOUT(gated->entered.available(), 1, 10000);
        gated->entered.acquire();
        // Destroying the parent must not take the model along in mid-run. If it did, destroyed
        // would fire here and the wait below, which needs a later signal, would time out.
        screen.reset();
        gated->gate.release(2);  // both slots' saves may pass
        QVERIFY(destroyed.wait(10000));
        // The stores outlive the model, so they can show that both slots were completed after the
        // screen had gone.
        QCOMPARE(s.history.count(), 2);
        QCOMPARE(s.quota.used(), 2);
    }
};

QTEST_GUILESS_MAIN(TestBatchModel)
#include "tst_batch_model.moc"
