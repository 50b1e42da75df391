// SPDX-License-Identifier: GPL-3.0-or-later
// Days, total runs and weight shares of a batch.
#include "test_compare.h"
#include "synthesis/batch_plan.h"

#include <QTest>

#include <limits>

using namespace paceloom;

using Shares = QList<double>;
using Weights = QMap<ActivityKind, double>;

namespace {

// A named zone, not the machine's own, so the expected dates hold wherever the tests run.
const QTimeZone berlin("Europe/Berlin");

// Sets the dates, the runs and one hour window. The weights keep BatchPlan's own initial value,
// since the tests of days and totals never read them.
BatchPlan batch(const QDateTime &from, const QDateTime &to, int runsPerDay = 1)
{
    BatchPlan p;
    p.startDay = from;
    p.endDay = to;
    p.runsPerDay = runsPerDay;
    p.windowStartHour = 6;
    p.windowEndHour = 21;
    return p;
}

QDateTime local(int y, int m, int d, int h = 0, int min = 0, const QTimeZone &zone = berlin)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), zone);
}

}  // namespace

class TestBatchPlan : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void days_data();
    void days();
    void daysAcrossDaylightSaving_data();
    void daysAcrossDaylightSaving();
    void dayStartingInAGap();
    void unusableDates();
    void totalRuns_data();
    void totalRuns();
    void normalizedWeights_data();
    void normalizedWeights();
};

// Runs before the other slots, and QtTest skips those when it fails. Missing zone data is then
// reported as such and not as a row of wrong dates.
void TestBatchPlan::initTestCase() { QVERIFY2(berlin.isValid(), "time zone data for Europe/Berlin"); }

void TestBatchPlan::days_data()
{
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<int>("count");
    QTest::addColumn<QDate>("firstDay");
    QTest::addColumn<QDate>("lastDay");
    // The end lies earlier on the clock than the start, but both fall on one date, so the count is
    // 1 and not 0.
    QTest::newRow("same day, any times") << local(2024, 5, 3, 23, 59) << local(2024, 5, 3, 0, 1) << 1
                                         << QDate(2024, 5, 3) << QDate(2024, 5, 3);
    // An end date before the start date is neither swapped nor refused: 3 May to 2 May plans 3 May
    // alone.
    QTest::newRow("reversed range keeps the start day") << local(2024, 5, 3, 8) << local(2024, 5, 2, 20) << 1
                                                        << QDate(2024, 5, 3) << QDate(2024, 5, 3);
    // Calendar days are counted, not elapsed time: from 1 May 12:00 to 7 May 01:00 less than six
    // full days pass, yet seven dates are touched.
    QTest::newRow("one week") << local(2024, 5, 1, 12) << local(2024, 5, 7, 1) << 7 << QDate(2024, 5, 1)
                              << QDate(2024, 5, 7);
    // 366 is also the cap, so a whole leap year is the longest range that comes through uncut.
    QTest::newRow("leap year") << local(2024, 1, 1) << local(2024, 12, 31, 18) << 366 << QDate(2024, 1, 1)
                               << QDate(2024, 12, 31);
    QTest::newRow("common year") << local(2023, 1, 1) << local(2023, 12, 31) << 365 << QDate(2023, 1, 1)
                                 << QDate(2023, 12, 31);
    // 1 January 2023 to 4 February 2024 is 400 dates. The list keeps the first 366, and since 2023
    // has 365 days the last one kept is 1 January 2024.
    QTest::newRow("400 days stop at 366") << local(2023, 1, 1) << local(2024, 2, 4) << 366 << QDate(2023, 1, 1)
                                          << QDate(2024, 1, 1);
    // 23:30 UTC is already the next day in Berlin.
    QTest::newRow("instants are read in the zone")
        << QDateTime(QDate(2024, 5, 1), QTime(23, 30), QTimeZone::utc())
        << QDateTime(QDate(2024, 5, 3), QTime(22, 30), QTimeZone::utc()) << 3 << QDate(2024, 5, 2)
        << QDate(2024, 5, 4);
}

void TestBatchPlan::days()
{
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(int, count);
    QFETCH(QDate, firstDay);
    QFETCH(QDate, lastDay);
    const QList<QDateTime> days = batch(from, to).days(berlin);
    // A failed comparison leaves the function, so first() and last() below are not reached with an
    // unexpectedly empty list.
    QCOMPARE(days.size(), count);
    QCOMPARE(days.first().toTimeZone(berlin).date(), firstDay);
    QCOMPARE(days.last().toTimeZone(berlin).date(), lastDay);
    // Checks for an unbroken run of dates, each given as its midnight. Converting to the zone
    // first compares the moment itself, whichever zone the returned value carries.
    for (qsizetype i = 0; i < days.size(); ++i) {
        const QDateTime inZone = days[i].toTimeZone(berlin);
        QCOMPARE(inZone.date(), firstDay.addDays(i));
        QCOMPARE(inZone.time(), QTime(0, 0));
    }
}

void TestBatchPlan::daysAcrossDaylightSaving_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("shortOrLongDay");  // index of the day that lasts 23 or 25 hours
    QTest::addColumn<int>("hours");
    // 29 March has index 0, so index 2 is 31 March, when Berlin skips an hour. In the next row
    // index 2 is 27 October, when an hour repeats.
    QTest::newRow("spring forward") << QDate(2024, 3, 29) << QDate(2024, 4, 2) << 2 << 23;
    QTest::newRow("fall back") << QDate(2024, 10, 25) << QDate(2024, 10, 29) << 2 << 25;
}

void TestBatchPlan::daysAcrossDaylightSaving()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, shortOrLongDay);
    QFETCH(int, hours);
    // Starting at 15:00 and ending at 09:00 shows that both ends are reduced to their dates before
    // days are counted.
    const QList<QDateTime> days = batch(QDateTime(from, QTime(15, 0), berlin), QDateTime(to, QTime(9, 0), berlin))
                                      .days(berlin);
    // Both ends count: 29 March to 2 April is 4 days apart, hence 5 entries.
    QCOMPARE(days.size(), int(from.daysTo(to)) + 1);
    for (qsizetype i = 0; i < days.size(); ++i) {
        QCOMPARE(days[i].toTimeZone(berlin).time(), QTime(0, 0));
        QCOMPARE(days[i].toTimeZone(berlin).date(), from.addDays(i));
        // The last day has no successor to measure against. Stepping by a fixed 86400 s would fail
        // here: after the 23-hour day of 82800 s the following entries would read 01:00 instead of
        // 00:00.
        if (i + 1 < days.size())
            QCOMPARE(days[i].secsTo(days[i + 1]), qint64(i == shortOrLongDay ? hours : 24) * 3600);
    }
}

void TestBatchPlan::dayStartingInAGap()
{
    // São Paulo moved its clocks from 00:00 to 01:00 on 4 November 2018.
    const QTimeZone saoPaulo("America/Sao_Paulo");
    // Only this test needs the zone, so its absence skips the test, while missing Berlin data
    // fails the whole run.
    if (!saoPaulo.isValid())
        QSKIP("no time zone data for America/Sao_Paulo");
    const QList<QDateTime> days = batch(local(2018, 11, 3, 12, 0, saoPaulo), local(2018, 11, 5, 12, 0, saoPaulo))
                                      .days(saoPaulo);
    QCOMPARE(days.size(), 3);
    // Midnight does not exist on this date, so the day begins at its first real moment, 01:00. The
    // next day must be back at 00:00, which shows that the shift is not carried along from day to
    // day.
    QCOMPARE(days[1].toTimeZone(saoPaulo).date(), QDate(2018, 11, 4));
    QCOMPARE(days[1].toTimeZone(saoPaulo).time(), QTime(1, 0));
    QCOMPARE(days[2].toTimeZone(saoPaulo).time(), QTime(0, 0));
}

void TestBatchPlan::unusableDates()
{
    // No start day, no days; a missing end day leaves the start day alone.
    QVERIFY(batch(QDateTime(), local(2024, 5, 3), 2).days(berlin).isEmpty());
    // The count has to agree with the empty day list, although two runs a day are asked for.
    QCOMPARE(batch(QDateTime(), local(2024, 5, 3), 2).totalRuns(), qint64(0));
    const QList<QDateTime> onlyStart = batch(local(2024, 5, 3, 9), QDateTime(), 2).days(berlin);
    QCOMPARE(onlyStart, QList<QDateTime>{local(2024, 5, 3)});
}

void TestBatchPlan::totalRuns_data()
{
    QTest::addColumn<int>("runsPerDay");
    QTest::addColumn<int>("span");  // days after the start day
    QTest::addColumn<qint64>("total");
    // A span of 6 covers 7 dates, start included: 3 × 7 = 21.
    QTest::newRow("3 a day for a week") << 3 << 6 << qint64(21);
    // Without the floor at 0 this would give -7.
    QTest::newRow("negative counts as 0") << -1 << 6 << qint64(0);
    // A span of 399 is 400 dates, which the cap cuts to 366: 2 × 366 = 732.
    QTest::newRow("capped range") << 2 << 399 << qint64(732);
}

void TestBatchPlan::totalRuns()
{
    QFETCH(int, runsPerDay);
    QFETCH(int, span);
    QFETCH(qint64, total);
    // totalRuns() takes no zone, unlike days(), so the dates are built in the system's zone. At
    // 10:00 they are also well clear of midnight.
    const QTimeZone system = QTimeZone::systemTimeZone();
    const QDateTime from(QDate(2024, 6, 1), QTime(10, 0), system);
    QCOMPARE(batch(from, from.addDays(span), runsPerDay).totalRuns(), total);
}

void TestBatchPlan::normalizedWeights_data()
{
    QTest::addColumn<Weights>("weights");
    QTest::addColumn<Shares>("shares");
    // Shares are listed by position, in the order of allActivityKinds. Kinds absent from the map
    // count as 0: 3 / (3 + 1) = 0.75 and 1 / 4 = 0.25.
    QTest::newRow("run 3, walk 1") << Weights{{ActivityKind::outdoorRun, 3},
                                                                 {ActivityKind::outdoorWalk, 1}}
                                   << Shares{0.75, 0, 0.25, 0};
    // With no positive weight there is nothing to divide by, so the four kinds share equally. The
    // empty map below ends the same way.
    QTest::newRow("negative and zero") << Weights{{ActivityKind::indoorRun, -2},
                                                                     {ActivityKind::outdoorRide, 0}}
                                       << Shares{0.25, 0.25, 0.25, 0.25};
    QTest::newRow("empty") << Weights{} << Shares{0.25, 0.25, 0.25, 0.25};
    // The -5 is raised to 0 before summing. Left in, the sum would be -3 and the ride's share
    // negative.
    QTest::newRow("negative ignored beside positive")
        << Weights{{ActivityKind::outdoorRide, 2}, {ActivityKind::outdoorRun, -5}}
        << Shares{0, 0, 0, 1};
    QTest::newRow("NaN counts as 0") << Weights{{ActivityKind::indoorRun, std::nan("")},
                                                                   {ActivityKind::outdoorWalk, 1}}
                                     << Shares{0, 0, 1, 0};
    // Their sum overflows; once every share was NaN and only rides were drawn.
    QTest::newRow("near the largest double") << Weights{{ActivityKind::outdoorRun, 1e308},
                                                        {ActivityKind::outdoorWalk, 1e308}}
                                             << Shares{0.5, 0, 0.5, 0};
    QTest::newRow("infinity counts as 0") << Weights{{ActivityKind::indoorRun, std::numeric_limits<double>::infinity()},
                                                     {ActivityKind::outdoorWalk, 1}}
                                          << Shares{0, 0, 1, 0};
    // The sum is 5, so each weight of 1 gives 0.2 and the 2 gives 0.4.
    QTest::newRow("all four") << Weights{{ActivityKind::outdoorRun, 1},
                                                            {ActivityKind::indoorRun, 1},
                                                            {ActivityKind::outdoorWalk, 1},
                                                            {ActivityKind::outdoorRide, 2}}
                              << Shares{0.2, 0.2, 0.2, 0.4};
}

void TestBatchPlan::normalizedWeights()
{
    QFETCH(Weights, weights);
    QFETCH(Shares, shares);
    BatchPlan p;
    p.weights = weights;
    const auto result = p.normalizedWeights();
    // Four entries come back however few kinds the map names, which the indexing below depends on.
    QCOMPARE(result.size(), 4);
    double sum = 0;
    for (qsizetype i = 0; i < 4; ++i) {
        QCOMPARE(result[i].first, allActivityKinds[std::size_t(i)]);
        // An absolute tolerance, because several expected shares are 0 and QCOMPARE's relative
        // comparison of doubles is of no use next to zero.
        COMPARE_NEAR(result[i].second, shares[i], 1e-12);
        sum += result[i].second;
    }
    COMPARE_NEAR(sum, 1, 1e-12);
}

QTEST_GUILESS_MAIN(TestBatchPlan)
#include "tst_batch_plan.moc"
