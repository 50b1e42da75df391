// SPDX-License-Identifier: GPL-3.0-or-later
// Validation and synthesis of one workout.
#include "test_compare.h"
#include "synthesis/generator.h"
#include "synthesis/geo.h"
#include "synthesis/track_shape.h"

#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>

using namespace paceloom;

// Lets a TrackConfig be a column of test data. The macro has to stand outside any namespace, so
// the type is named in full.
Q_DECLARE_METATYPE(paceloom::TrackConfig)

namespace {

// In UTC, so no clock change can disturb the offsets measured from it.
const QDateTime start = QDateTime(QDate(2024, 3, 7), QTime(6, 30), QTimeZone::utc());

// Takes the distance before the duration, while RunPlan stores them the other way round. The rest
// is a valid plan on a 400 m track with seed 7, from which each test changes what it needs.
RunPlan plan(ActivityKind kind, double distanceKm, double durationMinutes)
{
    return RunPlan{kind,
                   start,
                   durationMinutes,
                   distanceKm,
                   HrProfile{},
                   170,
                   62,
                   RouteMode::track,
                   TrackConfig{400, 30.2687, 120.1551, 0},
                   QString(),
                   {},
                   7};
}

constexpr double inf = std::numeric_limits<double>::infinity();
const double notANumber = std::nan("");

}  // namespace

class TestGenerator : public QObject {
    Q_OBJECT

private slots:
    void validation_data();
    void validation();
    void routeMustBeThere_data();
    void routeMustBeThere();
    void errorPayloads();
    void timeGrid_data();
    void timeGrid();
    void heartRatesFollowTheSanitizedProfile();
    void totals_data();
    void totals();
    void samePlanTwiceDiffersOnlyInSplits();
    void splits_data();
    void splits();
    void splitPhasesAreFresh();
    void routeFollowsTheRouteMode();
    void fourHourFiftyKilometres();
    void heartRateFollowsTheKindsEffort_data();
    void heartRateFollowsTheKindsEffort();
    void trackMeasuresTheDistance_data();
    void trackMeasuresTheDistance();
};

void TestGenerator::validation_data()
{
    QTest::addColumn<ActivityKind>("kind");
    QTest::addColumn<double>("km");
    QTest::addColumn<double>("minutes");
    QTest::addColumn<QString>("error");  // empty: the plan passes

    const auto run = ActivityKind::outdoorRun;
    const auto walk = ActivityKind::outdoorWalk;
    const auto ride = ActivityKind::outdoorRide;
    QTest::newRow("zero distance") << run << 0.0 << 30.0 << u"距离必须大于 0"_qs;
    QTest::newRow("negative distance") << run << -3.0 << 30.0 << u"距离必须大于 0"_qs;
    // Comparisons with NaN are false, so the check has to refuse whatever is not greater than 0.
    // Asking for "less than or equal to 0" would let NaN through.
    QTest::newRow("NaN distance") << run << notANumber << 30.0 << u"距离必须大于 0"_qs;
    QTest::newRow("minus infinite distance") << run << -inf << 30.0 << u"距离必须大于 0"_qs;
    // The limits are inclusive: 50 km and 240 minutes still pass, here both together.
    QTest::newRow("exactly 50 km") << run << 50.0 << 240.0 << QString();
    QTest::newRow("50.01 km") << run << 50.01 << 240.0 << u"距离超过 50 公里"_qs;
    QTest::newRow("infinite distance") << run << inf << 240.0 << u"距离超过 50 公里"_qs;
    // Both figures are out of range, and the distance's message wins, which fixes the order of the
    // checks.
    QTest::newRow("distance checked before duration") << run << 60.0 << 300.0 << u"距离超过 50 公里"_qs;
    QTest::newRow("exactly 4 h") << run << 40.0 << 240.0 << QString();
    QTest::newRow("240.01 minutes") << run << 40.0 << 240.01 << u"时长超过 4 小时"_qs;
    // Like the NaN distance, a NaN duration must not slip past its limit. It is reported as too
    // long.
    QTest::newRow("NaN duration") << run << 5.0 << notANumber << u"时长超过 4 小时"_qs;
    QTest::newRow("infinite duration") << run << 5.0 << inf << u"时长超过 4 小时"_qs;
    // 0.05 minutes is 3 s, raised to 6 s. Then 25 m in 6 s is 240 s per km, exactly the run's
    // fastest pace. Taken as 3 s, it would be 2:00 and fail.
    QTest::newRow("0.05 min counts as 6 s (run)") << run << 0.025 << 0.05 << QString();
    QTest::newRow("0.05 min counts as 6 s (walk)") << walk << 0.025 << 0.05
                                                   << u"户外行走最快只能 5:00 一公里，现在是 4:00"_qs;
    // 19 minutes over 5 km is 1140 / 5 = 228 s, or 3:48 per km. The too-fast message names the
    // limit and the actual pace, the too-slow one only the limit.
    QTest::newRow("run too fast") << run << 5.0 << 19.0 << u"户外跑步最快只能 4:00 一公里，现在是 3:48"_qs;
    QTest::newRow("run exactly 4:00") << run << 5.0 << 20.0 << QString();
    QTest::newRow("run exactly 30:00") << run << 1.0 << 30.0 << QString();
    QTest::newRow("run too slow") << run << 1.0 << 30.5 << u"户外跑步最慢只能 30:00 一公里"_qs;
    QTest::newRow("walk too slow") << walk << 1.0 << 61.0 << u"户外行走最慢只能 1:00:00 一公里"_qs;
    QTest::newRow("ride at 1:00") << ride << 20.0 << 20.0 << QString();
    QTest::newRow("ride too fast") << ride << 20.0 << 19.0 << u"户外骑行最快只能 1:00 一公里，现在是 0:57"_qs;
    // Indoor runs have the outdoor run's limit but their own name in the message: 1800 s / 10 km =
    // 3:00.
    QTest::newRow("indoor run too fast") << ActivityKind::indoorRun << 10.0 << 30.0
                                         << u"室内跑步最快只能 4:00 一公里，现在是 3:00"_qs;
}

void TestGenerator::validation()
{
    QFETCH(ActivityKind, kind);
    QFETCH(double, km);
    QFETCH(double, minutes);
    QFETCH(QString, error);
    const RunPlan p = plan(kind, km, minutes);
    // The first pass calls validate(), the second generate(), which must refuse the same plans
    // with the same message and not rely on the caller having validated.
    for (int call = 0; call < 2; ++call) {
        try {
            if (call == 0)
                Generator::validate(p);
            else
                Generator::generate(p);
            // Reached only if nothing was thrown, which is right just for rows without an expected
            // message. In the opposite case the catch block compares a real message with an empty
            // one and fails.
            QVERIFY2(error.isEmpty(), qPrintable(u"expected: "_qs + error));
        } catch (const GenerationError &e) {
            QCOMPARE(e.errorDescription(), error);
            QCOMPARE(QString::fromUtf8(e.what()), error);
        }
    }
}

// A workout to be written needs the route its mode names; a preview of the same plan is made
// without one.
void TestGenerator::routeMustBeThere_data()
{
    QTest::addColumn<ActivityKind>("kind");
    QTest::addColumn<RouteMode>("mode");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<int>("routePoints");
    QTest::addColumn<QString>("error");  // empty: the plan passes

    const QString tooShort = u"粘贴的坐标不足两个点，或者格式不是 lat,lng。"_qs;
    const QString noRoute = u"路线库还没选一条路线。"_qs;
    const auto run = ActivityKind::outdoorRun;
    QTest::newRow("track") << run << RouteMode::track << QString() << 0 << QString();
    QTest::newRow("no route") << run << RouteMode::none << QString() << 0 << QString();
    QTest::newRow("nothing pasted") << run << RouteMode::paste << QString() << 0 << tooShort;
    QTest::newRow("one pasted point") << run << RouteMode::paste << u"30.26,120.15"_qs << 0 << tooShort;
    QTest::newRow("not lat,lng") << run << RouteMode::paste << u"west lake\nsomewhere"_qs << 0 << tooShort;
    // Paste mode is satisfied by either source: coordinates still in text form, or points already
    // parsed, as in the next row.
    QTest::newRow("two pasted points, as text")
        << run << RouteMode::paste << u"30.26,120.15\n30.27,120.16"_qs << 0 << QString();
    QTest::newRow("two pasted points, parsed") << run << RouteMode::paste << QString() << 2 << QString();
    QTest::newRow("no library route chosen") << run << RouteMode::library << QString() << 0 << noRoute;
    QTest::newRow("a library route") << run << RouteMode::library << QString() << 3 << QString();
    // An indoor run never shows a route, yet the mode is checked without regard to the kind.
    QTest::newRow("a treadmill run is refused alike")
        << ActivityKind::indoorRun << RouteMode::library << QString() << 0 << noRoute;
}

void TestGenerator::routeMustBeThere()
{
    QFETCH(ActivityKind, kind);
    QFETCH(RouteMode, mode);
    QFETCH(QString, pasted);
    QFETCH(int, routePoints);
    QFETCH(QString, error);
    // 5 km in 30 minutes is 6:00 per km, well within the limits, so only the route can cause a
    // refusal.
    RunPlan p = plan(kind, 5, 30);
    p.routeMode = mode;
    p.pastedCoordinates = pasted;
    for (int i = 0; i < routePoints; ++i)
        p.routePoints.append(RoutePoint{QUuid::createUuid(), 30.26 + 0.001 * i, 120.15 + 0.001 * (i % 2)});
    try {
        Generator::validate(p);
        QVERIFY2(error.isEmpty(), qPrintable(u"expected: "_qs + error));
    } catch (const GenerationError &e) {
        QCOMPARE(e.errorDescription(), error);
    }
    // Checks the figures without the route, so it must not throw for any row. An exception here
    // would be uncaught and fail the test.
    Generator::validateFigures(p);
    const RunResult preview = Generator::generate(p);
    // For these rows an empty error also means that the route is available. The preview shows one
    // only if the kind supports routes, the mode is not none and the points are there. Otherwise
    // it is made without a route and without an error.
    QCOMPARE(preview.hasRoute(), supportsRoute(kind) && mode != RouteMode::none && error.isEmpty());
}

void TestGenerator::errorPayloads()
{
    try {
        Generator::validate(plan(ActivityKind::outdoorRun, 5, 19));
        QFAIL("no error");
    } catch (const GenerationError &e) {
        // The values are kept apart from the text, in seconds per km: the cap of 4:00 is 240, and
        // 19 minutes over 5 km is 228.
        QCOMPARE(e.kind(), GenerationError::Case::paceTooFast);
        QCOMPARE(e.label(), u"户外跑步"_qs);
        QCOMPARE(e.cap(), 240.0);
        QCOMPARE(e.actual(), 228.0);
        QVERIFY(e == GenerationError::paceTooFast(u"户外跑步"_qs, 240, 228));
        // Equality covers the payload as well as the case: one second's difference is enough to
        // make two errors unequal.
        QVERIFY(!(e == GenerationError::paceTooFast(u"户外跑步"_qs, 240, 229)));
    }
    try {
        Generator::validate(plan(ActivityKind::outdoorWalk, 1, 61));
        QFAIL("no error");
    } catch (const GenerationError &e) {
        QVERIFY(e == GenerationError::paceTooSlow(u"户外行走"_qs, 3600));
        QCOMPARE(e.floor(), 3600.0);
    }
    QVERIFY(!(GenerationError::distanceTooLong() == GenerationError::durationTooLong()));
}

// Heart rates are sampled at 0, every 10 s after that, and at the exact end of the workout.
void TestGenerator::timeGrid_data()
{
    QTest::addColumn<double>("minutes");
    QTest::addColumn<QList<qint64>>("offsetsMs");  // empty: only the count and ends are checked
    QTest::addColumn<int>("count");
    QTest::newRow("6 s") << 0.1 << QList<qint64>{0, 6000} << 2;
    QTest::newRow("0.05 min is 6 s") << 0.05 << QList<qint64>{0, 6000} << 2;
    // The end falls on the grid here and must not be added a second time: 0, 10 and 20 s make
    // three samples, not four.
    QTest::newRow("20 s") << 20.0 / 60 << QList<qint64>{0, 10000, 20000} << 3;
    // The grid gives 13 samples, from 0 to 120 s, and the end at 125 s is the 14th, only 5 s after
    // its neighbour.
    QTest::newRow("125 s") << 125.0 / 60
                           << QList<qint64>{0, 10000, 20000, 30000, 40000, 50000, 60000, 70000, 80000, 90000, 100000,
                                            110000, 120000, 125000}
                           << 14;
    // 14400 / 10 + 1 = 1441.
    QTest::newRow("4 h") << 240.0 << QList<qint64>{} << 1441;
}

void TestGenerator::timeGrid()
{
    QFETCH(double, minutes);
    QFETCH(QList<qint64>, offsetsMs);
    QFETCH(int, count);
    // Tying the distance to the duration keeps the pace acceptable in every row, and the four-hour
    // row stays under the limit with 48 km.
    RunPlan p = plan(ActivityKind::outdoorRide, minutes / 60.0 * 12, minutes);  // 12 km/h
    p.routeMode = RouteMode::none;
    const RunResult r = Generator::generate(p);
    QCOMPARE(r.heartRates.size(), count);
    for (qsizetype i = 0; i < offsetsMs.size(); ++i)
        QCOMPARE(start.msecsTo(r.heartRates[i].date), offsetsMs[i]);
    QCOMPARE(r.heartRates.first().date, start);
    QCOMPARE(r.heartRates.last().date, r.endDate());
    // Dates must rise strictly, so there are no duplicates, and no gap may exceed 10 s, although
    // the last one may be shorter.
    for (qsizetype i = 1; i < r.heartRates.size(); ++i) {
        const qint64 gap = r.heartRates[i - 1].date.msecsTo(r.heartRates[i].date);
        QVERIFY(gap > 0 && gap <= 10000);
    }
}

void TestGenerator::heartRatesFollowTheSanitizedProfile()
{
    RunPlan p = plan(ActivityKind::outdoorRun, 6, 35);
    p.hrProfile = HrProfile{30, 100, 100};  // sanitized to (35, 120, 150)
    const RunResult r = Generator::generate(p);
    // Written out by hand, so the test depends on the sanitized numbers themselves: resting 30 is
    // raised to 35, the maximum 100 to 120, and the third value 100 to 150.
    const HrProfile used{35, 120, 150};
    const double speed = 6000.0 / 2100.0;
    qint64 sum = 0;
    int highest = 0;
    for (const HeartRateSample &s : r.heartRates) {
        const double t = start.msecsTo(s.date) / 1000.0;
        QCOMPARE(s.bpm, used.hrAt(speed, t, 2100));
        sum += s.bpm;
        highest = std::max(highest, s.bpm);
    }
    // Average and maximum must come from the very samples in the result, the average rounded to
    // the nearest whole beat.
    QCOMPARE(r.averageHeartRate, int(std::lround(double(sum) / r.heartRates.size())));
    QCOMPARE(r.maxHeartRate, highest);
    QVERIFY(r.maxHeartRate >= r.averageHeartRate);

    // The default profile over the worked 35-minute run.
    p.hrProfile = HrProfile{};
    const RunResult d = Generator::generate(p);
    // 2100 / 10 + 1 = 211 samples, so index i lies at 10 × i seconds. The rate climbs evenly from
    // 60 to 168 over the first 180 s, which puts index 9 halfway at 60 + 54 = 114. Index 204 is
    // one minute before the end.
    QCOMPARE(d.heartRates.size(), 211);
    QCOMPARE(d.heartRates[0].bpm, 60);
    QCOMPARE(d.heartRates[9].bpm, 114);
    QCOMPARE(d.heartRates[18].bpm, 168);
    QCOMPARE(d.heartRates[204].bpm, 172);
    QCOMPARE(d.heartRates.last().bpm, 170);
}

void TestGenerator::totals_data()
{
    QTest::addColumn<ActivityKind>("kind");
    QTest::addColumn<double>("km");
    QTest::addColumn<double>("minutes");
    QTest::addColumn<int>("cadence");
    QTest::addColumn<double>("weight");
    QTest::addColumn<qint64>("steps");
    QTest::addColumn<int>("resultCadence");
    QTest::addColumn<double>("kcal");
    // Steps are cadence times minutes: 170 × 35 = 5950.
    QTest::newRow("run 6 km, 62 kg") << ActivityKind::outdoorRun << 6.0 << 35.0 << 170 << 62.0 << qint64(5950) << 170
                                     << 385.0;
    QTest::newRow("walk 30 min at 110") << ActivityKind::outdoorWalk << 3.0 << 30.0 << 110 << 70.0 << qint64(3300)
                                        << 110 << 179.0;
    // A ride reports a cadence of 0 as well as no steps, although the plan says 90.
    QTest::newRow("ride has no steps") << ActivityKind::outdoorRide << 20.0 << 40.0 << 90 << 80.0 << qint64(0) << 0
                                       << 800.0;
    // 171 × 10.05 = 1718.55, which is rounded to 1719 and not cut off.
    QTest::newRow("steps round half away") << ActivityKind::indoorRun << 2.0 << 10.05 << 171 << 60.0 << qint64(1719)
                                           << 171 << 124.0;
    // The energy is held at 0 and does not go negative. The steps do not depend on the weight: 160
    // × 30 = 4800.
    QTest::newRow("negative weight burns nothing") << ActivityKind::outdoorRun << 5.0 << 30.0 << 160 << -5.0
                                                   << qint64(4800) << 160 << 0.0;
}

void TestGenerator::totals()
{
    QFETCH(ActivityKind, kind);
    QFETCH(double, km);
    QFETCH(double, minutes);
    QFETCH(int, cadence);
    QFETCH(double, weight);
    QFETCH(qint64, steps);
    QFETCH(int, resultCadence);
    QFETCH(double, kcal);
    RunPlan p = plan(kind, km, minutes);
    p.cadence = cadence;
    p.weightKg = weight;
    const RunResult r = Generator::generate(p);
    QCOMPARE(r.steps, steps);
    QCOMPARE(r.cadence, resultCadence);
    QCOMPARE(r.activeEnergyKcal, kcal);
    // The separate function takes metres, not kilometres, and has to give the figure stored in the
    // result.
    QCOMPARE(Generator::activeEnergyKcal(kind, weight, km * 1000), kcal);
    QCOMPARE(r.kind, kind);
    QCOMPARE(r.startDate, start);
    QCOMPARE(r.durationSeconds, p.durationSeconds());
    QCOMPARE(r.distanceMeters, km * 1000);
    QCOMPARE(r.weightKg, weight);
    QCOMPARE(Generator::paceSecondsPerKm(p), p.averagePaceSecondsPerKm());
}

void TestGenerator::samePlanTwiceDiffersOnlyInSplits()
{
    const RunPlan p = plan(ActivityKind::outdoorRun, 5.3, 30);
    RunResult a = Generator::generate(p);
    RunResult b = Generator::generate(p);
    // The splits draw fresh random values on each call and are not tied to the plan's seed. They
    // are emptied below so that everything else can be compared at once.
    QVERIFY(a.splits != b.splits);
    QCOMPARE(a.splits.size(), b.splits.size());
    a.splits.clear();
    b.splits.clear();
    // One point every 5 m plus the first: 5300 / 5 + 1 = 1061.
    QCOMPARE(a.route.size(), 1061);
    QVERIFY(a == b);
}

void TestGenerator::splits_data()
{
    QTest::addColumn<double>("meters");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QList<double>>("lengths");
    QTest::newRow("5.3 km") << 5300.0 << 1800.0 << QList<double>{1000, 1000, 1000, 1000, 1000, 300};
    // A remainder of 20 m or less gets no split of its own. The rows with 20 m and 21 m alone mark
    // the two sides of that edge.
    QTest::newRow("15 m stub dropped") << 5015.0 << 1800.0 << QList<double>{1000, 1000, 1000, 1000, 1000};
    QTest::newRow("exactly 1 km") << 1000.0 << 300.0 << QList<double>{1000};
    QTest::newRow("20 m only") << 20.0 << 60.0 << QList<double>{};
    QTest::newRow("21 m only") << 21.0 << 60.0 << QList<double>{21};
    // Input that cannot be divided up gives an empty list and no error, here and in the rows down
    // to the infinite duration.
    QTest::newRow("no duration") << 5000.0 << 0.0 << QList<double>{};
    QTest::newRow("negative distance") << -5000.0 << 600.0 << QList<double>{};
    QTest::newRow("NaN duration") << 5000.0 << notANumber << QList<double>{};
    QTest::newRow("infinite distance") << inf << 600.0 << QList<double>{};
    QTest::newRow("infinite duration") << 5000.0 << inf << QList<double>{};
    // Round brackets make fifty entries of 1000. Braces would make a list of the two numbers.
    QTest::newRow("50 km") << 50000.0 << 14400.0 << QList<double>(50, 1000.0);
}

void TestGenerator::splits()
{
    QFETCH(double, meters);
    QFETCH(double, seconds);
    QFETCH(QList<double>, lengths);
    const QList<KilometreSplit> splits = Generator::kilometreSplits(seconds, meters);
    QCOMPARE(splits.size(), lengths.size());
    if (splits.isEmpty())
        return;
    double total = 0;
    double slowest = 0;
    double fastest = inf;
    QSet<int> ids;  // a list of splits can key its rows by id
    for (const KilometreSplit &s : splits)
        ids.insert(s.id());
    QCOMPARE(ids.size(), splits.size());
    for (qsizetype i = 0; i < splits.size(); ++i) {
        QCOMPARE(splits[i].index, int(i + 1));
        COMPARE_NEAR(splits[i].distanceMeters, lengths[i], 1e-6);
        QVERIFY(splits[i].durationSeconds > 0);
        total += splits[i].durationSeconds;
        // Compared as pace, not as duration, so a short last split such as 300 m can be set
        // against full kilometres.
        slowest = std::max(slowest, splits[i].paceSecondsPerKm());
        fastest = std::min(fastest, splits[i].paceSecondsPerKm());
    }
    // The splits add up to the whole duration even when a stub was dropped: for 5015 m, the five
    // splits share all 1800 s. The tolerance grows with the duration.
    COMPARE_NEAR(total, seconds, 1e-9 * seconds);
    // Each length is stretched by a factor between 0.945 and 1.055.
    QVERIFY(slowest / fastest <= 1.055 / 0.945 + 1e-12);
}

void TestGenerator::splitPhasesAreFresh()
{
    QList<double> firsts;
    for (int i = 0; i < 5; ++i)
        firsts.append(Generator::kilometreSplits(1800, 6000).first().durationSeconds);
    // adjacent_find() compares neighbours only, so equal values have to be sorted next to each
    // other first. Finding none means that all five calls gave different splits.
    std::sort(firsts.begin(), firsts.end());
    QVERIFY(std::adjacent_find(firsts.begin(), firsts.end()) == firsts.end());
}

void TestGenerator::routeFollowsTheRouteMode()
{
    RunPlan p = plan(ActivityKind::outdoorRun, 1, 6);
    const RunResult track = Generator::generate(p);
    // 1000 / 5 + 1 = 201 points.
    QCOMPARE(track.route.size(), 201);
    QCOMPARE(track.route.first().date, start);
    QCOMPARE(track.route.last().date, track.endDate());
    // The same track, distance and seed reproduce the route's points, so one from the middle can
    // be compared exactly.
    const QList<RoutePoint> points = Generator::trackPoints(p.track, 1000, 7);
    QCOMPARE(track.route[37].latitude, points[37].latitude);
    QCOMPARE(track.route[37].longitude, points[37].longitude);
    // The speed is the length of the drawn path over the 360 s, the same at each point, and not
    // the planned distance over the time.
    COMPARE_NEAR(track.route[5].speed, Geo::pathLength(points) / 360.0, 1e-12);
    // Exactly the timed resolved points.
    const QList<RouteSample> timed = Generator::routeSamples(Generator::resolvedPoints(p, 1000), start, 360);
    QCOMPARE(track.route, timed);

    p.kind = ActivityKind::indoorRun;
    QVERIFY(!Generator::generate(p).hasRoute());

    p.kind = ActivityKind::outdoorWalk;
    // 12 minutes for the kilometre is a walking pace. It also sets the sample count below: 720 /
    // 10 + 1 = 73.
    p.durationMinutes = 12;
    p.routeMode = RouteMode::none;
    QVERIFY(!Generator::generate(p).hasRoute());

    p.routeMode = RouteMode::paste;
    // No point can be read from this text. generate() still delivers the heart rates and leaves
    // the route empty, where validate() would refuse the plan.
    p.pastedCoordinates = u"abc"_qs;
    const RunResult noPoints = Generator::generate(p);
    QVERIFY(!noPoints.hasRoute());
    QCOMPARE(noPoints.heartRates.size(), 73);

    // A pasted route is used once, neither repeated nor cut to the distance.
    p.pastedCoordinates = u"30.0,120.0\n30.001,120.0\n30.002,120.0"_qs;
    const RunResult pasted = Generator::generate(p);
    // The three points span roughly 220 m, while the plan says 1 km, and they come back as they
    // are.
    QCOMPARE(pasted.route.size(), 3);
    QCOMPARE(pasted.route[2].latitude, 30.002);

    // The pasted text from above is still set, so this also shows that library mode reads
    // routePoints and ignores the text.
    p.routeMode = RouteMode::library;
    p.routePoints = {{QUuid::createUuid(), 1, 2}, {QUuid::createUuid(), 1.001, 2}};
    const RunResult library = Generator::generate(p);
    QCOMPARE(library.route.size(), 2);
    QCOMPARE(library.route[1].latitude, 1.001);
}

void TestGenerator::fourHourFiftyKilometres()
{
    // The largest plan accepted, at both limits at once: 14400 / 10 + 1 samples, 50000 / 5 + 1
    // points and 240 × 170 = 40800 steps.
    const RunResult r = Generator::generate(plan(ActivityKind::outdoorRun, 50, 240));
    QCOMPARE(r.heartRates.size(), 1441);
    QCOMPARE(r.route.size(), 10001);
    QCOMPARE(r.splits.size(), 50);
    QCOMPARE(r.route.last().date, r.endDate());
    QCOMPARE(r.steps, qint64(40800));
    QVERIFY(r.maxHeartRate <= 190);
}

void TestGenerator::heartRateFollowsTheKindsEffort_data()
{
    QTest::addColumn<ActivityKind>("kind");
    QTest::addColumn<double>("km");
    QTest::addColumn<double>("minutes");
    QTest::addColumn<int>("lowest");   // of the steady part, after the warm-up
    QTest::addColumn<int>("highest");
    // A 20 km/h ride is a moderate effort, not the profile's maximum for hours.
    QTest::newRow("50 km ride in 2:30") << ActivityKind::outdoorRide << 50.0 << 150.0 << 135 << 160;
    QTest::newRow("30 km/h ride") << ActivityKind::outdoorRide << 30.0 << 60.0 << 148 << 162;
    // The fastest ride accepted is the fastest run's effort.
    QTest::newRow("60 km/h ride") << ActivityKind::outdoorRide << 20.0 << 20.0 << 185 << 190;
    // A run keeps its rates: the worked 6 km in 35 minutes settles at 168.
    QTest::newRow("run") << ActivityKind::outdoorRun << 6.0 << 35.0 << 168 << 172;
    QTest::newRow("walk as before") << ActivityKind::outdoorWalk << 5.5 << 66.0 << 140 << 150;
}

void TestGenerator::heartRateFollowsTheKindsEffort()
{
    QFETCH(ActivityKind, kind);
    QFETCH(double, km);
    QFETCH(double, minutes);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    const RunResult r = Generator::generate(plan(kind, km, minutes));
    const double speed = km * 1000.0 / (minutes * 60.0);
    // A ride counts as a run at a quarter of its speed. The fastest ride allowed, 60 km/h, thus
    // becomes 15 km/h, which is the run's limit of 4:00 per km.
    const double effort = kind == ActivityKind::outdoorRide ? speed / 4.0 : speed;
    for (const HeartRateSample &s : r.heartRates) {
        const double t = start.msecsTo(s.date) / 1000.0;
        QCOMPARE(s.bpm, HrProfile{}.hrAt(effort, t, minutes * 60.0));
        // The band applies to the steady part: the first 180 s of warm-up and the last 90 s are
        // left out, while the exact comparison above covers all samples.
        if (t >= 180 && t <= minutes * 60.0 - 90) {
            QVERIFY2(s.bpm >= lowest && s.bpm <= highest, qPrintable(QString::number(s.bpm) + u" at "_qs + QString::number(t)));
        }
    }
}

void TestGenerator::trackMeasuresTheDistance_data()
{
    QTest::addColumn<ActivityKind>("kind");
    QTest::addColumn<double>("km");
    QTest::addColumn<qint64>("seed");
    QTest::addColumn<TrackConfig>("track");
    const TrackConfig stadium{400, 30.2687, 120.1551, 0};
    // Seeds whose lane drift leaves the path 2 % and 4 % short of the centre line.
    QTest::newRow("run, seed 7") << ActivityKind::outdoorRun << 10.0 << qint64(7) << stadium;
    QTest::newRow("run, seed 1234") << ActivityKind::outdoorRun << 10.0 << qint64(1234) << stadium;
    QTest::newRow("run, seed 2024") << ActivityKind::outdoorRun << 10.0 << qint64(2024) << stadium;
    QTest::newRow("walk") << ActivityKind::outdoorWalk << 5.5 << qint64(7) << stadium;
    QTest::newRow("ride") << ActivityKind::outdoorRide << 50.0 << qint64(99) << stadium;
    // On a 200 m lane the 3 km take 15 laps, so an error in the length of a single lap is repeated
    // more often.
    QTest::newRow("short lane") << ActivityKind::outdoorRun << 3.0 << qint64(5) << TrackConfig{200, 30.2687, 120.1551, 45};
    // The track starts so close to the meridian that its longitudes can jump between +180 and
    // -180. Measured the long way round, one such step would spoil the total.
    QTest::newRow("180th meridian") << ActivityKind::outdoorRun << 5.0 << qint64(7) << TrackConfig{400, -16.5, 179.9995, 0};
    // At this latitude a degree of longitude spans only about 2 m, so the track covers a wide
    // range of longitudes.
    QTest::newRow("next to the pole") << ActivityKind::outdoorRun << 5.0 << qint64(7) << TrackConfig{400, 89.999, 0, 0};
}

void TestGenerator::trackMeasuresTheDistance()
{
    QFETCH(ActivityKind, kind);
    QFETCH(double, km);
    QFETCH(qint64, seed);
    QFETCH(TrackConfig, track);
    // Minutes per kilometre for each kind, 3 for a ride, 12 for a walk and 6 for a run, so that
    // each distance passes the pace limits.
    RunPlan p = plan(kind, km, km * (kind == ActivityKind::outdoorRide ? 3 : kind == ActivityKind::outdoorWalk ? 12 : 6));
    p.seed = seed;
    p.track = track;
    const RunResult r = Generator::generate(p);
    QList<RoutePoint> points;
    for (const RouteSample &s : r.route)
        points.append(RoutePoint{QUuid(), s.latitude, s.longitude});
    const double measured = Geo::pathLength(points);
    // Within 0.2 %, or 20 m in 10 km, measured on the points of the finished result. That is far
    // tighter than the drift the seeds above bring in.
    QVERIFY2(std::abs(measured / r.distanceMeters - 1) < 0.002, qPrintable(QString::number(measured)));
    // As many points as every 5 m over the distance, and the same as the track's own list.
    QCOMPARE(r.route.size(), TrackShape::pointCount(r.distanceMeters, 5));
    // The track's own list must end on the same spot as the generated route, so a map drawn from
    // either shows the same finish.
    const QList<RoutePoint> shape = Generator::trackPoints(track, r.distanceMeters, seed);
    QCOMPARE(shape.size(), r.route.size());
    QCOMPARE(shape.last().latitude, r.route.last().latitude);
    QCOMPARE(shape.last().longitude, r.route.last().longitude);
}

QTEST_GUILESS_MAIN(TestGenerator)
#include "tst_generator.moc"
