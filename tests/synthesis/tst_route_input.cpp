// SPDX-License-Identifier: GPL-3.0-or-later
// Pasted coordinates, the points a plan follows and the timed samples along them.
#include "test_compare.h"
#include "synthesis/generator.h"
#include "synthesis/geo.h"

#include <QSet>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace paceloom;

using Pairs = QList<std::pair<double, double>>;

namespace {

// Fixed in UTC, so the expected sample times do not depend on the time zone or daylight saving of
// the machine.
const QDateTime start = QDateTime(QDate(2024, 3, 7), QTime(6, 30), QTimeZone::utc());

// Leaves out the ids, which are new with each parse and would make any two results unequal. The
// doubles are then compared exactly, except that 0 and -0.0 count as equal.
Pairs pairsOf(const QList<RoutePoint> &points)
{
    Pairs out;
    for (const RoutePoint &p : points)
        out.append({p.latitude, p.longitude});
    return out;
}

// A point `metres` north of the equator on the prime meridian.
RoutePoint north(double metres)
{
    // One degree along the meridian is about 111,195 m on a sphere of radius 6,371,000 m, so
    // north(100) lies at about 0.0009 degrees. Each call creates a new id, so a test that compares
    // whole points must keep the list it passed in.
    return {QUuid::createUuid(), metres / (6371000.0 * std::numbers::pi / 180.0), 0};
}

RunPlan outdoorPlan(RouteMode mode)
{
    // The pasted text and the route points start empty, and each test fills in what its mode
    // needs. The last value, 7, is the seed that resolvedPoints() expects to reach the track.
    return RunPlan{ActivityKind::outdoorRun, start, 30, 5, HrProfile{}, 170, 62, mode,
                   TrackConfig{400, 30.2687, 120.1551, 0}, QString(), {}, 7};
}

}  // namespace

class TestRouteInput : public QObject {
    Q_OBJECT

private slots:
    void parseLine_data();
    void parseLine();
    void lineBreaks_data();
    void lineBreaks();
    void parseKeepsOrderWithFreshIds();
    void parseHugeMixedPaste();
    void resolvedPoints();
    void routeSamplesAlongALine();
    void routeSamplesWithoutLength_data();
    void routeSamplesWithoutLength();
};

// Together the rows fix the rule for a line: commas, semicolons and tabs separate fields, plain
// spaces are removed, empty fields are skipped, and the first two fields must be complete numbers
// in range. Otherwise the line yields no point and no error.
void TestRouteInput::parseLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Pairs>("expected");
    const Pairs one{{30.1, 120.2}};
    QTest::newRow("comma") << u"30.1,120.2"_qs << one;
    QTest::newRow("semicolon") << u"30.1;120.2"_qs << one;
    QTest::newRow("tab") << u"30.1\t120.2"_qs << one;
    QTest::newRow("spaces around") << u"  30.1 , 120.2  "_qs << one;
    QTest::newRow("spaces inside a number vanish") << u"3 0.1,120. 2"_qs << one;
    QTest::newRow("repeated commas") << u",,30.1,,,120.2,"_qs << one;
    QTest::newRow("altitude ignored") << u"30.1,120.2,15"_qs << one;
    QTest::newRow("anything after two fields ignored") << u"30.1,120.2,abc,\u4E2D"_qs << one;
    // With the space removed this is the single field 30.1120.2, which is neither a number nor a
    // pair.
    QTest::newRow("space only") << u"30.1 120.2"_qs << Pairs{};
    QTest::newRow("full-width comma") << u"30.1\uFF0C120.2"_qs << Pairs{};
    QTest::newRow("no-break space stays") << u"30.1\u00A0,120.2"_qs << Pairs{};
    QTest::newRow("full-width digit") << u"3\uFF10.1,120.2"_qs << Pairs{};
    QTest::newRow("one field") << u"30.1"_qs << Pairs{};
    QTest::newRow("letters") << u"abc"_qs << Pairs{};
    QTest::newRow("second field not a number") << u"30.1,abc"_qs << Pairs{};
    QTest::newRow("trailing characters") << u"30.1x,120.2"_qs << Pairs{};
    QTest::newRow("half an exponent") << u"30.1,1e"_qs << Pairs{};
    // Read as hexadecimal, 0x1A would be 26, a valid latitude, so the notation itself has to be
    // refused, not the range.
    QTest::newRow("hexadecimal") << u"0x1A,10"_qs << Pairs{};
    QTest::newRow("latitude 91") << u"91,10"_qs << Pairs{};
    QTest::newRow("longitude 181") << u"10,181"_qs << Pairs{};
    // The limits belong to the range, at both ends and for both fields.
    QTest::newRow("bounds") << u"90,180\n-90,-180"_qs << Pairs{{90, 180}, {-90, -180}};
    // NaN compares false with everything, so a check that only looked for values below -90 or
    // above 90 would let it through.
    QTest::newRow("nan") << u"nan,10"_qs << Pairs{};
    QTest::newRow("inf") << u"10,inf"_qs << Pairs{};
    QTest::newRow("overflow") << u"1e400,10"_qs << Pairs{};
    // Too small for a double becomes 0 and is accepted, unlike too large. The second exponent does
    // not fit a signed 64-bit integer, so its digits cannot simply be added up in one.
    QTest::newRow("underflow is zero") << u"1e-400,-0.0001e-99999999999999999999"_qs << Pairs{{0, -0.0}};
    QTest::newRow("long overflow") << (QString(400, u'9') + u".5,1"_qs) << Pairs{};
    QTest::newRow("long underflow") << (u"0."_qs + QString(400, u'0') + u"1,1"_qs) << Pairs{{0, 1}};
    // The value is 1e400 times 1e-750, or 1e-350, which is below the smallest double and so
    // becomes 0.
    QTest::newRow("big mantissa, small exponent") << (u"1"_qs + QString(400, u'0') + u"e-750,1"_qs) << Pairs{{0, 1}};
    // The digits alone would overflow, but 1e400 times 1e-450 is 1e-50. Mantissa and exponent
    // therefore have to be combined before the size is judged.
    QTest::newRow("big mantissa, fitting exponent") << (u"1"_qs + QString(400, u'0') + u"e-450,1"_qs) << Pairs{{1e-50, 1}};
    QTest::newRow("smallest denormal") << u"4.9e-324,0"_qs << Pairs{{4.9e-324, 0}};
    QTest::newRow("signs") << u"+30.1,-120.2"_qs << Pairs{{30.1, -120.2}};
    QTest::newRow("double sign") << u"+-30.1,120.2"_qs << Pairs{};
    QTest::newRow("lone sign") << u"+,120.2"_qs << Pairs{};
    QTest::newRow("exponent and bare fraction") << u"1e1,.5"_qs << Pairs{{10, 0.5}};
    // The comma always separates, so the fields are 30, 1, 120 and 2. The first two make the point
    // and the rest is ignored.
    QTest::newRow("comma decimal separator") << u"30,1;120,2"_qs << Pairs{{30, 1}};
    QTest::newRow("empty") << QString() << Pairs{};
}

void TestRouteInput::parseLine()
{
    QFETCH(QString, text);
    QFETCH(Pairs, expected);
    QCOMPARE(pairsOf(Generator::parseCoordinates(text)), expected);
}

void TestRouteInput::lineBreaks_data()
{
    QTest::addColumn<QString>("lineBreak");
    QTest::newRow("line feed") << u"\n"_qs;
    QTest::newRow("vertical tab") << u"\v"_qs;
    QTest::newRow("form feed") << u"\f"_qs;
    QTest::newRow("carriage return") << u"\r"_qs;
    QTest::newRow("CR LF") << u"\r\n"_qs;
    // Lines that are empty or hold only spaces add no points.
    QTest::newRow("blank lines between") << u"\r\n\r\n  \r\n"_qs;
    QTest::newRow("next line") << u"\u0085"_qs;
    QTest::newRow("line separator") << u"\u2028"_qs;
    QTest::newRow("paragraph separator") << u"\u2029"_qs;
}

void TestRouteInput::lineBreaks()
{
    QFETCH(QString, lineBreak);
    // The break also stands before the first pair and after the last, so leading and trailing
    // breaks must not add points.
    const QString text = lineBreak + u"30.1,120.2"_qs + lineBreak + u"31,121"_qs + lineBreak;
    // The extra parentheses keep the preprocessor from splitting the braced list into several
    // macro arguments at its commas.
    QCOMPARE(pairsOf(Generator::parseCoordinates(text)), (Pairs{{30.1, 120.2}, {31, 121}}));
    // A break between the two numbers makes two one-field lines.
    QVERIFY(Generator::parseCoordinates(u"30.1,"_qs + lineBreak + u"120.2"_qs).isEmpty());
}

void TestRouteInput::parseKeepsOrderWithFreshIds()
{
    // The same text is parsed twice so that ids can be compared between calls as well as within
    // one. The line x is dropped without disturbing the order of its neighbours.
    const QList<RoutePoint> a = Generator::parseCoordinates(u"1,2\n3,4\nx\n5,6"_qs);
    const QList<RoutePoint> b = Generator::parseCoordinates(u"1,2\n3,4\nx\n5,6"_qs);
    QCOMPARE(pairsOf(a), (Pairs{{1, 2}, {3, 4}, {5, 6}}));
    QSet<QUuid> ids;
    for (const RoutePoint &p : a + b) {
        QVERIFY(!p.id.isNull());
        QCOMPARE(p.id.version(), QUuid::Random);
        ids.insert(p.id);
    }
    // Three points from each call and no id seen twice.
    QCOMPARE(ids.size(), 6);
}

void TestRouteInput::parseHugeMixedPaste()
{
    // 150,000 lines: valid pairs (90,000, under the route bound), junk, and now and then a line of
    // 100,000 characters.
    QString text;
    // 50,000 digits, a comma and 49,999 digits make the 100,000 characters.
    const QString longLine = QString(50000, u'7') + u',' + QString(49999, u'8');
    qsizetype valid = 0;
    for (int i = 0; i < 150000; ++i) {
        switch (i % 5) {
        case 0:
        case 1:
            text += QString::number(30 + (i % 50) / 100.0) + u',' + QString::number(120 + (i % 70) / 100.0);
            ++valid;
            break;
        case 2:
            text += u"not a coordinate"_qs;
            break;
        case 3:
            // This holds for i = 3, 1003, 2003 and so on, 150 long lines or about 15 million
            // characters. The other lines of this case fail on latitude 95.
            text += i % 1000 == 3 ? longLine : u"95,10"_qs;
            break;
        case 4:
            text += u"1.5; 2.5 ;3"_qs;
            ++valid;
            break;
        }
        // Alternates a two-character break with a single Unicode one, so both kinds occur in the
        // same text.
        text += i % 2 ? u"\r\n"_qs : u"\u2028"_qs;
    }
    const QList<RoutePoint> points = Generator::parseCoordinates(text);
    QCOMPARE(points.size(), valid);
    QCOMPARE(points[2].latitude, 1.5);
    QCOMPARE(points[2].longitude, 2.5);
    // The long line is one huge number per field, far out of range.
    QCOMPARE(pairsOf(Generator::parseCoordinates(longLine)), Pairs{});
}

void TestRouteInput::resolvedPoints()
{
    RunPlan p = outdoorPlan(RouteMode::track);
    const QList<RoutePoint> track = Generator::resolvedPoints(p, 1000);
    // The track must be generated from the plan's own seed, 7; only coordinates are compared.
    QCOMPARE(pairsOf(track), pairsOf(Generator::trackPoints(p.track, 1000, 7)));
    QCOMPARE(track.size(), 201);
    QVERIFY(Generator::resolvedPoints(p, 0).isEmpty());
    QVERIFY(Generator::resolvedPoints(p, std::nan("")).isEmpty());

    // The mode is still track here: an indoor activity has no route whatever the mode says.
    p.kind = ActivityKind::indoorRun;
    QVERIFY(Generator::resolvedPoints(p, 1000).isEmpty());

    p = outdoorPlan(RouteMode::none);
    // Points left in the plan are ignored when the mode is none.
    p.routePoints = {north(0), north(100)};
    QVERIFY(Generator::resolvedPoints(p, 1000).isEmpty());

    // Paste: the parsed points the caller kept win over the text.
    p = outdoorPlan(RouteMode::paste);
    p.pastedCoordinates = u"1,2\n3,4"_qs;
    QCOMPARE(pairsOf(Generator::resolvedPoints(p, 5000)), (Pairs{{1, 2}, {3, 4}}));
    p.routePoints = {north(0), north(100)};
    // Whole points are compared this time, ids included, so the kept points must come back as they
    // are and not be parsed again.
    QCOMPARE(Generator::resolvedPoints(p, 5000), p.routePoints);
    p.routePoints.clear();
    p.pastedCoordinates = u"abc"_qs;
    QVERIFY(Generator::resolvedPoints(p, 5000).isEmpty());

    p = outdoorPlan(RouteMode::library);
    p.pastedCoordinates = u"1,2\n3,4"_qs;
    QVERIFY(Generator::resolvedPoints(p, 5000).isEmpty());
    // The points go north and then back. They must stay in this order, neither sorted nor cut to
    // the distance.
    p.routePoints = {north(0), north(100), north(50)};
    QCOMPARE(Generator::resolvedPoints(p, 5000), p.routePoints);
}

void TestRouteInput::routeSamplesAlongALine()
{
    // The route is 100 m and then 200 m long. At an even pace, 300 m in 600 s is 0.5 m/s, so the
    // middle point is reached after 200 s.
    const QList<RouteSample> samples = Generator::routeSamples({north(0), north(100), north(300)}, start, 600);
    QCOMPARE(samples.size(), 3);
    QCOMPARE(samples[0].date, start);
    QCOMPARE(samples[1].date, start.addSecs(200));
    QCOMPARE(samples[2].date, start.addSecs(600));
    for (const RouteSample &s : samples)
        COMPARE_NEAR(s.speed, 0.5, 1e-9);
    QCOMPARE(samples[1].latitude, north(100).latitude);
    QCOMPARE(samples[1].longitude, 0.0);
    const double twoPi = 2 * std::numbers::pi;
    COMPARE_NEAR(samples[0].altitude, 6.934605, 1e-6);
    // The altitude makes one and a half waves over the route. A third of the way along, the angle
    // is pi + 0.4, which gives 6 - 2.4 * sin(0.4), about 5.065. At the end it is 3 pi + 0.4, with
    // the same height.
    COMPARE_NEAR(samples[1].altitude, (6 + 2.4 * std::sin(twoPi * 1.5 / 3 + 0.4)), 1e-9);
    COMPARE_NEAR(samples[2].altitude, (6 + 2.4 * std::sin(twoPi * 1.5 + 0.4)), 1e-9);

    // Without a duration every sample sits at the start and the speed is 0.
    const QList<RouteSample> instant = Generator::routeSamples({north(0), north(100)}, start, 0);
    QCOMPARE(instant.size(), 2);
    QCOMPARE(instant[1].date, start);
    QCOMPARE(instant[1].speed, 0.0);
}

void TestRouteInput::routeSamplesWithoutLength_data()
{
    QTest::addColumn<QList<RoutePoint>>("points");
    QTest::newRow("none") << QList<RoutePoint>{};
    QTest::newRow("one point") << QList<RoutePoint>{north(5)};
    QTest::newRow("two identical points") << QList<RoutePoint>{north(5), north(5)};
    // The outer points alone are 5 m apart and would make a valid route, so one bad point must
    // reject the whole list and not just be skipped. A length summed over NaN is NaN, which a test
    // for length <= 0 does not catch.
    QTest::newRow("a point without coordinates")
        << QList<RoutePoint>{north(5), RoutePoint{QUuid(), std::nan(""), 0}, north(10)};
}

void TestRouteInput::routeSamplesWithoutLength()
{
    QFETCH(QList<RoutePoint>, points);
    // The duration is a valid 600 s, so the empty result can only come from the points.
    QVERIFY(Generator::routeSamples(points, start, 600).isEmpty());
}

QTEST_GUILESS_MAIN(TestRouteInput)
#include "tst_route_input.moc"
