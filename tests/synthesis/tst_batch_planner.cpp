// SPDX-License-Identifier: GPL-3.0-or-later
// The draws of a batch with the random source fixed: kind by weight, start in the hour window,
// the seed and route of every slot, and the template of edited values.
#include "synthesis/batch_planner.h"

#include <QTest>

#include <limits>

using namespace paceloom;
using namespace Qt::StringLiterals;

using Weights = QMap<ActivityKind, double>;

namespace {

// Shanghai keeps one offset throughout 2024, so clock times here can be added up by hand. The
// daylight saving case brings its own zone.
const QTimeZone shanghai("Asia/Shanghai");

// A plan without start or end day: the tests hand the day or the start time to the planner
// themselves. The default window 7 to 21 holds 14 starting hours.
BatchPlan plan(const Weights &weights, int windowStart = 7, int windowEnd = 21)
{
    BatchPlan p;
    p.runsPerDay = 2;
    p.windowStartHour = windowStart;
    p.windowEndHour = windowEnd;
    p.weights = weights;
    p.templatePlan = BatchPlanner::templatePlan(QDateTime(QDate(2024, 5, 1), QTime(9, 0), shanghai), 35, 6,
                                                HrProfile{58, 188, 230}, 172, 62, RouteMode::track, 7);
    return p;
}

// Draws that come from a list, each bounded draw checked against the bound it was asked for.
struct ScriptedDraws {
    // Taken from the front. When the list has run out, the planner gets 0.0 and no problem is
    // recorded, so a test that cares checks that the list was used up.
    QList<double> units;
    QList<std::pair<quint32, quint32>> bounded;  // expected bound, value
    // Gathered here for the test to check afterwards: QtTest's macros leave with a plain return,
    // which a lambda that must return a number cannot contain.
    QStringList problems;

    // The lambdas hold a pointer to this object and change its lists, so it must outlive the
    // planner and stay where it is.
    BatchPlanner planner()
    {
        return BatchPlanner(
            [this] { return units.isEmpty() ? 0.0 : units.takeFirst(); },
            [this](quint32 bound) -> quint32 {
                if (bounded.isEmpty()) {
                    problems << u"unexpected draw below %1"_s.arg(bound);
                    return 0;
                }
                // Entries are matched in order, so the script also fixes the sequence of draws. A
                // wrong bound is noted, but the scripted value is still returned and the test runs
                // on to its own checks.
                const auto [expected, value] = bounded.takeFirst();
                if (bound != expected)
                    problems << u"drew below %1, expected below %2"_s.arg(bound).arg(expected);
                return value;
            });
    }
};

}  // namespace

class TestBatchPlanner : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(shanghai.isValid(), "time zone data for Asia/Shanghai"); }

    void pickKind_data()
    {
        QTest::addColumn<Weights>("weights");
        QTest::addColumn<double>("draw");
        QTest::addColumn<ActivityKind>("kind");
        const Weights defaults = BatchPlanner::Defaults::weights();
        QTest::newRow("defaults, first") << defaults << 0.0 << ActivityKind::outdoorRun;
        QTest::newRow("defaults, just under 0.4") << defaults << 0.3999 << ActivityKind::outdoorRun;
        // A kind owns the draws from its lower edge up to, but not including, its upper edge. The
        // run's share is 0.4, so 0.3999 still hits it and 0.4 belongs to the next kind.
        QTest::newRow("defaults, 0.4 is past the run share") << defaults << 0.4 << ActivityKind::indoorRun;
        QTest::newRow("defaults, walk") << defaults << 0.65 << ActivityKind::outdoorWalk;
        QTest::newRow("defaults, last") << defaults << 0.9999 << ActivityKind::outdoorRide;
        // The single weight of 0.3 is normalized to a share of 1. A draw of 0.0 must still pass
        // over the two kinds in front, whose shares are 0.
        QTest::newRow("one weight, low draw") << Weights{{ActivityKind::outdoorWalk, 0.3}} << 0.0
                                              << ActivityKind::outdoorWalk;
        QTest::newRow("one weight, high draw") << Weights{{ActivityKind::outdoorWalk, 0.3}} << 0.9999
                                               << ActivityKind::outdoorWalk;
        // No weight is positive, so each kind gets a quarter, with edges at 0.25, 0.5 and 0.75.
        const Weights nothing{{ActivityKind::outdoorRun, 0}, {ActivityKind::indoorRun, -1}};
        QTest::newRow("all zero: quarters, 0.2499") << nothing << 0.2499 << ActivityKind::outdoorRun;
        QTest::newRow("all zero: quarters, 0.25") << nothing << 0.25 << ActivityKind::indoorRun;
        QTest::newRow("all zero: quarters, 0.75") << nothing << 0.75 << ActivityKind::outdoorRide;
        // Shares that add up to a hair under the draw fall to the last kind.
        QTest::newRow("rounding short of the draw") << Weights{{ActivityKind::outdoorRun, 1}} << 1.0
                                                    << ActivityKind::outdoorRide;
    }
    // Runs the same draw twice: through a planner that takes it from the script, and through
    // kindForDraw() with the shares passed in. Both have to agree with the row.
    void pickKind()
    {
        QFETCH(Weights, weights);
        QFETCH(double, draw);
        QFETCH(ActivityKind, kind);
        ScriptedDraws draws{{draw}, {}, {}};
        QCOMPARE(draws.planner().pickKind(plan(weights)), kind);
        QCOMPARE(BatchPlanner::kindForDraw(plan(weights).normalizedWeights(), draw), kind);
        // Shows that pickKind() really took the scripted number and did not settle on a kind
        // without drawing.
        QVERIFY(draws.units.isEmpty());
    }

    // The system's source: a single weight always wins, equal chances reach every kind.
    void pickKindWithTheSystemSource()
    {
        // Without arguments the planner uses its built-in random source, so the results are not
        // repeatable and the checks below must hold for any sequence of draws.
        const BatchPlanner planner;
        for (int i = 0; i < 200; ++i)
            QCOMPARE(planner.pickKind(plan({{ActivityKind::outdoorRide, 2}})), ActivityKind::outdoorRide);
        QSet<ActivityKind> seen;
        // Stops as soon as all four kinds have turned up. With equal chances, the odds of missing
        // one in 400 draws are about 4 in 10^50.
        for (int i = 0; i < 400 && seen.size() < 4; ++i)
            seen.insert(planner.pickKind(plan({})));
        QCOMPARE(seen.size(), 4);
    }

    void randomStart_data()
    {
        QTest::addColumn<int>("windowStart");
        QTest::addColumn<int>("windowEnd");
        // The bound the planner is expected to ask for, which is the number of whole hours in the
        // window: 21 - 7 = 14.
        QTest::addColumn<quint32>("hourBound");
        QTest::addColumn<quint32>("hourDraw");
        QTest::addColumn<quint32>("minuteDraw");
        QTest::addColumn<int>("sequence");
        QTest::addColumn<QDateTime>("start");
        const auto at = [](int day, int h, int m) { return QDateTime(QDate(2024, 5, day), QTime(h, m), shanghai); };
        QTest::newRow("default window, earliest") << 7 << 21 << 14u << 0u << 0u << 0 << at(1, 7, 0);
        // The window's end is exclusive: the highest hour draw, 13, gives 7 + 13 = 20, so the
        // latest first slot is 20:59.
        QTest::newRow("default window, latest") << 7 << 21 << 14u << 13u << 59u << 0 << at(1, 20, 59);
        // 7 + 2 = 9 gives 09:30, and slot 1 adds 7 minutes.
        QTest::newRow("second slot: 7 minutes on") << 7 << 21 << 14u << 2u << 30u << 1 << at(1, 9, 37);
        // The offset is added after the draw and not clamped: 20:59 plus 2 × 7 minutes is 21:13,
        // beyond the window's end.
        QTest::newRow("third slot past the window") << 7 << 21 << 14u << 13u << 59u << 2 << at(1, 21, 13);
        QTest::newRow("last hour") << 23 << 24 << 1u << 0u << 50u << 0 << at(1, 23, 50);
        // The offset may also carry the start into the next date: 23:59 plus 7 minutes is 00:06 on
        // 2 May.
        QTest::newRow("last hour, next slot after midnight") << 23 << 24 << 1u << 0u << 59u << 1 << at(2, 0, 6);
        // A window that ends at or before its start shrinks to one hour, the one before its end,
        // here 07:00 to 07:59. The bound is then 1, never zero or negative.
        QTest::newRow("reversed window: the hour before its end") << 20 << 8 << 1u << 0u << 15u << 0 << at(1, 7, 15);
        QTest::newRow("empty window: the hour before its end") << 9 << 9 << 1u << 0u << 45u << 0 << at(1, 8, 45);
    }
    void randomStart()
    {
        QFETCH(int, windowStart);
        QFETCH(int, windowEnd);
        QFETCH(quint32, hourBound);
        QFETCH(quint32, hourDraw);
        QFETCH(quint32, minuteDraw);
        QFETCH(int, sequence);
        QFETCH(QDateTime, start);
        // The hour must be drawn first, then the minute below 60. Swapping the draws would show up
        // as a bound mismatch.
        ScriptedDraws draws{{}, {{hourBound, hourDraw}, {60u, minuteDraw}}, {}};
        // Any moment of the day stands for the day.
        const QDateTime day(QDate(2024, 5, 1), QTime(13, 45), shanghai);
        const QDateTime t = draws.planner().randomStart(plan({}, windowStart, windowEnd), day, sequence, shanghai);
        // Checked ahead of the result, so that a wrong draw is reported by its bound and not
        // merely as an unexpected time.
        QVERIFY2(draws.problems.isEmpty(), qPrintable(draws.problems.join(u'\n')));
        QVERIFY(draws.bounded.isEmpty());
        QCOMPARE(t, start);
    }

    // The day is read in the calendar it is planned in: 23:30 UTC is already 2 May in Shanghai.
    void randomStartReadsTheDayInTheCalendar()
    {
        // Both draws are 0, so the result is the window's opening hour and only the date is in
        // question.
        ScriptedDraws draws{{}, {{14u, 0u}, {60u, 0u}}, {}};
        const QDateTime lateUtc(QDate(2024, 5, 1), QTime(23, 30), QTimeZone::utc());
        QCOMPARE(draws.planner().randomStart(plan({}), lateUtc, 0, shanghai),
                 QDateTime(QDate(2024, 5, 2), QTime(7, 0), shanghai));
    }

    // Berlin loses the hour after 02:00 on 31 March 2024: seven hours after midnight reads 08:00.
    void randomStartAcrossDaylightSaving()
    {
        const QTimeZone berlin("Europe/Berlin");
        // The window 7 to 8 leaves one hour to choose from. Hours are added as elapsed time from
        // midnight, giving 08:00, and the minute draw makes it 08:10.
        ScriptedDraws draws{{}, {{1u, 0u}, {60u, 10u}}, {}};
        const QDateTime t = draws.planner().randomStart(plan({}, 7, 8), QDateTime(QDate(2024, 3, 31), QTime(12, 0), berlin),
                                                        0, berlin);
        QCOMPARE(t, QDateTime(QDate(2024, 3, 31), QTime(8, 10), berlin));
    }

    void slotPlan_data()
    {
        QTest::addColumn<ActivityKind>("kind");
        QTest::addColumn<RouteMode>("templateRoute");
        QTest::addColumn<qint64>("baseSeed");
        QTest::addColumn<qint64>("attempt");
        QTest::addColumn<RouteMode>("route");
        QTest::addColumn<qint64>("seed");
        QTest::newRow("first attempt") << ActivityKind::outdoorRun << RouteMode::track << qint64(7) << qint64(0)
                                       << RouteMode::track << qint64(7);
        // Each attempt moves the seed on by 13: 7 + 2 × 13 = 33.
        QTest::newRow("third attempt: +26") << ActivityKind::outdoorWalk << RouteMode::track << qint64(7) << qint64(2)
                                            << RouteMode::track << qint64(33);
        // An indoor run drops the template's route mode, but its seed advances like the others: 7
        // + 13 = 20.
        QTest::newRow("treadmill has no route") << ActivityKind::indoorRun << RouteMode::track << qint64(7) << qint64(1)
                                                << RouteMode::none << qint64(20);
        QTest::newRow("outdoor keeps a pasted route") << ActivityKind::outdoorRide << RouteMode::paste << qint64(-5)
                                                      << qint64(1) << RouteMode::paste << qint64(8);
        // The sum has to wrap round: the first step past the maximum lands on the minimum, and the
        // other 12 give minimum + 12. Plain signed overflow is undefined in C++, so the addition
        // cannot rely on it.
        QTest::newRow("wraps past the largest seed")
            << ActivityKind::outdoorRun << RouteMode::track << std::numeric_limits<qint64>::max() << qint64(1)
            << RouteMode::track << qint64(std::numeric_limits<qint64>::min() + 12);
    }
    void slotPlan()
    {
        QFETCH(ActivityKind, kind);
        QFETCH(RouteMode, templateRoute);
        QFETCH(qint64, baseSeed);
        QFETCH(qint64, attempt);
        QFETCH(RouteMode, route);
        QFETCH(qint64, seed);
        BatchPlan p = plan({});
        p.templatePlan.routeMode = templateRoute;
        p.templatePlan.seed = baseSeed;
        // Filled in so that the comparison of whole plans would notice if the pasted text were
        // lost on the way to the slot.
        p.templatePlan.pastedCoordinates = u"30.1,120.1\n30.2,120.2"_s;
        const QDateTime start(QDate(2024, 5, 3), QTime(18, 21), shanghai);
        const RunPlan slot = BatchPlanner::slotPlan(p, kind, start, attempt);

        // Everything else is the template's.
        RunPlan expected = p.templatePlan;
        expected.kind = kind;
        expected.startDate = start;
        expected.routeMode = route;
        expected.seed = seed;
        QCOMPARE(slot, expected);
    }

    // Fractions are cut toward zero, so -0.5 becomes 0. NaN and 1e12 have no int value, and a bare
    // cast of them is undefined, so the conversion has to map them itself: to 0 and to the largest
    // int.
    void templatePlanTruncatesCadence_data()
    {
        QTest::addColumn<double>("cadence");
        QTest::addColumn<int>("truncated");
        QTest::newRow("171.9") << 171.9 << 171;
        QTest::newRow("-0.5") << -0.5 << 0;
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 0;
        QTest::newRow("beyond int") << 1e12 << std::numeric_limits<int>::max();
    }
    void templatePlanTruncatesCadence()
    {
        QFETCH(double, cadence);
        QFETCH(int, truncated);
        const QDateTime now(QDate(2024, 5, 1), QTime(9, 0), shanghai);
        const RunPlan t = BatchPlanner::templatePlan(now, 40, 8.5, HrProfile{55, 180, 250}, cadence, 70, RouteMode::none, 9);
        // Spells out every field by position, so inserting a field into RunPlan means changing
        // this list. The outer parentheses keep the macro from splitting the braces at their
        // commas.
        QCOMPARE(t, (RunPlan{ActivityKind::outdoorRun, now, 40, 8.5, HrProfile{55, 180, 250}, truncated, 70,
                             RouteMode::none, standardTrack, QString(), {}, 9}));
    }
};

QTEST_GUILESS_MAIN(TestBatchPlanner)
#include "tst_batch_planner.moc"
