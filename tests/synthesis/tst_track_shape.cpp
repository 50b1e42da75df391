// SPDX-License-Identifier: GPL-3.0-or-later
// Running-track shape and the great-circle helpers.
#include "test_compare.h"
#include "synthesis/geo.h"
#include "synthesis/track_shape.h"

#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>
#include <numbers>

using namespace paceloom;

namespace {

// The example the Routes screen builds: a 400 m lane in Hangzhou, seed 7, 1 km.
TrackConfig hangzhou(double heading = 0) { return TrackConfig{400, 30.2687, 120.1551, heading}; }

// Offset in metres north and east of the track centre.
std::pair<double, double> northEast(const RoutePoint &p, const TrackShape &shape)
{
    // Scaling by metres per degree turns the degree differences back into the flat metres the
    // shape was placed with, so results read as distances from the centre: positive is north or
    // east, negative south or west.
    return {(p.latitude - shape.centerLat()) * shape.metresPerDegreeLat(),
            (p.longitude - shape.centerLng()) * shape.metresPerDegreeLng()};
}

}  // namespace

// Each test slot builds its own shapes, so no state passes between them and their order does not
// matter. Qt Test runs a slot once for each row added by the slot of the same name ending in
// _data.
class TestTrackShape : public QObject {
    Q_OBJECT

private slots:
    void workedExampleLayout();
    void workedExamplePoints();
    void headingTurnsTheLongAxis();
    void smallestLaneAndFloors();
    void pointListIsCapped();
    void pointCountMatchesPoints_data();
    void pointCountMatchesPoints();
    void curveFadeOnlyOnFirstCurve();
    void centerlineIsClosedAndContinuous();
    void staticHelpersMatchLayout();
    void seedDecidesTheShape();
    void calibrationKeepsLapShort_data();
    void calibrationKeepsLapShort();
    void geoDistances_data();
    void geoDistances();
    void geoPathLength();
};

void TestTrackShape::workedExampleLayout()
{
    const TrackShape shape(hangzhou(), 1000, 7);
    // The scale comes from halving the range 0.1 to 1, so it sits on a grid of 0.9 / 8192: this
    // value is 0.1 + 0.9 * 7541 / 8192. Changing the number of halvings or the bounds changes it.
    QCOMPARE(shape.amplitudeScale(), 0.92847900390625);
    COMPARE_NEAR(shape.lapLength(), 400.0012, 1e-4);
    // Two straights and two curves make the lap, so each straight is (400.0012 - 2 * 115.6106) / 2
    // = 84.39 m, and a half turn of 115.6106 m has a radius of 36.8 m.
    COMPARE_NEAR(shape.curveLength(), 115.6106, 1e-4);
    QCOMPARE(shape.span(), 1000.0);

    const auto &l = shape.layout();
    const QList<double> u{0, 82.101, 168.659, 263.494, 353.688, 400.0012};
    const QList<double> y{1.168, 5.779, 1.518, -3.436, 0.673, 1.168};
    // A failed QCOMPARE returns from the slot, so these size checks keep the indexing below within
    // range.
    QCOMPARE(l.waypointU.size(), u.size());
    QCOMPARE(l.waypointY.size(), y.size());
    for (qsizetype i = 0; i < u.size(); ++i) {
        COMPARE_NEAR(l.waypointU[i], u[i], 1e-3);
        COMPARE_NEAR(l.waypointY[i], y[i], 1e-3);
    }
    // The last waypoint repeats the first one a full lap later. Without this pair of equalities
    // the sideways offset would jump where one lap meets the next.
    QCOMPARE(l.waypointU.last(), l.lap);
    QCOMPARE(l.waypointY.last(), l.waypointY.first());
    // Whole numbers of waves per lap, 14 and 36, bring both sines back to their starting phase at
    // the lap's end. A fractional count would break the seam.
    QCOMPARE(l.harmonicA, 14.0);
    QCOMPARE(l.harmonicB, 36.0);
    COMPARE_NEAR(l.ph1, 0.312358, 1e-6);
    COMPARE_NEAR(l.ph2, 0.373894, 1e-6);

    // Uncalibrated the lap is too long, which is why the bisection ran.
    TrackShape::Layout uncalibrated = l;
    // The layout was copied by value, so raising the amplitude here leaves the shape itself
    // calibrated for the comparison at the end.
    uncalibrated.amp = 1;
    const double raw = uncalibrated.loopLength(2);
    COMPARE_NEAR(raw, 402.69, 0.01);
    // The tolerated excess is 0.6 %: 1.006 * 400.0012 = 402.40 m, which the raw 402.69 m exceeds.
    QVERIFY(raw > 1.006 * l.lap);
    QCOMPARE(shape.loopPolylineLength(2), l.loopLength(2));
}

void TestTrackShape::workedExamplePoints()
{
    const TrackShape shape(hangzhou(), 1000, 7);
    const QList<RoutePoint> points = shape.points(1000, 5);
    // Both ends are included: 1000 / 5 = 200 steps give 201 points.
    QCOMPARE(points.size(), 201);
    COMPARE_NEAR(points[0].latitude, 30.268320, 5e-7);
    COMPARE_NEAR(points[0].longitude, 120.154705, 5e-7);
    const double length = Geo::pathLength(points);
    // The path exceeds the 1000 m run along the centre line because sway and drift add sideways
    // movement.
    COMPARE_NEAR(length, 1006.7, 0.05);

    // South end of the west straight, running north.
    const auto [north0, east0] = northEast(points[0], shape);
    const auto [north1, east1] = northEast(points[1], shape);
    // At heading 0 the local +X axis points north and +Y west. The start at (-42.2, 36.8)
    // therefore lies about 42 m south and 37 m west, before the sideways offset is added.
    QVERIFY(north0 < -40 && east0 < -36);
    QVERIFY(north1 > north0);
    COMPARE_NEAR(east1, east0, 0.5);

    // Every point lies where TrackShape::point puts it; the last one at the distance itself.
    const RoutePoint last = shape.point(1000);
    QCOMPARE(points.last().latitude, last.latitude);
    QCOMPARE(points.last().longitude, last.longitude);
    const RoutePoint mid = shape.point(500);
    // Index 100 is 500 m / 5 m, so this checks a regular step, while the pair above checks the end
    // point.
    QCOMPARE(points[100].latitude, mid.latitude);
    QCOMPARE(points[100].longitude, mid.longitude);

    // Fresh random identifiers, all different.
    QSet<QUuid> ids;
    for (const RoutePoint &p : points) {
        QVERIFY(!p.id.isNull());
        QCOMPARE(p.id.version(), QUuid::Random);
        QCOMPARE(p.id.variant(), QUuid::DCE);
        ids.insert(p.id);
    }
    QCOMPARE(ids.size(), points.size());
}

void TestTrackShape::headingTurnsTheLongAxis()
{
    const TrackShape shape(hangzhou(90), 1000, 7);
    const QList<RoutePoint> points = shape.points(1000, 5);
    QCOMPARE(points.size(), 201);
    const auto [north0, east0] = northEast(points[0], shape);
    // A quarter turn clockwise maps local Y to north and local X to east, so the start moves to
    // the north-west: about 38 m north and 42.2 m west.
    COMPARE_NEAR(north0, 38, 0.5);
    COMPARE_NEAR(east0, -42.2, 0.5);
    const auto [north1, east1] = northEast(points[1], shape);
    // A 5 m step along the straight has to show up almost entirely as eastward movement.
    QVERIFY(east1 > east0 + 4);
    COMPARE_NEAR(north1, north0, 0.5);
    // The shape itself does not depend on the heading.
    QCOMPARE(shape.layout(), TrackShape(hangzhou(0), 1000, 7).layout());
}

void TestTrackShape::smallestLaneAndFloors()
{
    TrackConfig small = hangzhou();
    small.laneLengthMeters = 30;
    const TrackShape shape(small, 1000, 7);
    // A 30 m lane is raised to 50 m. The lap keeps its proportions: 400.0012 * 50 / 400 = 50.0002.
    COMPARE_NEAR(shape.lapLength(), 50.0002, 1e-4);
    QCOMPARE(shape.layout(), TrackShape(TrackConfig{50, 30.2687, 120.1551, 0}, 1000, 7).layout());
    // Comparisons with NaN are false, so a floor written with the wrong operand order would let it
    // through. It has to end at the same 50 m floor.
    small.laneLengthMeters = std::nan("");
    QCOMPARE(TrackShape(small, 1000, 7).lapLength(), shape.lapLength());

    const TrackShape normal(hangzhou(), 1000, 7);
    const QList<RoutePoint> points = normal.points(0.5, 0.2);
    // Both arguments have floors. The distance becomes 1 m, and a spacing left at 0.2 m would then
    // give 6 points instead of the two at 0 and 1 m.
    QCOMPARE(points.size(), 2);
    QCOMPARE(points[0].latitude, normal.point(0).latitude);
    QCOMPARE(points[1].latitude, normal.point(1).latitude);
    QCOMPARE(points[1].longitude, normal.point(1).longitude);
}

void TestTrackShape::pointListIsCapped()
{
    const TrackShape shape(hangzhou(), 100000, 7);
    const QList<RoutePoint> points = shape.points(100000, 5);
    // Uncapped, 100000 / 5 + 1 would be 20001 points. The cap keeps the 5 m spacing up to index
    // 11998, at 59990 m, and gives the last slot to the end of the run, so the final step is a
    // long one.
    QCOMPARE(points.size(), TrackShape::maxPoints);
    const RoutePoint end = shape.point(100000);
    QCOMPARE(points.last().latitude, end.latitude);
    QCOMPARE(points.last().longitude, end.longitude);
    QCOMPARE(points[11998].latitude, shape.point(11998 * 5.0).latitude);

    // 50 km at 5 m stays under the cap.
    QCOMPARE(TrackShape(hangzhou(), 50000, 7).points(50000, 5).size(), 10001);
}

void TestTrackShape::pointCountMatchesPoints_data()
{
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("spacing");
    QTest::newRow("1 km at 5 m") << 1000.0 << 5.0;
    QTest::newRow("not a multiple") << 1002.5 << 5.0;
    // A remainder this small tests rounding: the count and the list must treat it the same way.
    QTest::newRow("just past a multiple") << 1000.000000001 << 5.0;
    QTest::newRow("floors") << 0.5 << 0.2;
    QTest::newRow("NaN distance") << std::nan("") << 5.0;
    QTest::newRow("NaN spacing") << 10.0 << std::nan("");
    QTest::newRow("fractional spacing") << 7.3 << 1.1;
    // 59995 / 5 + 1 = 12000 points, exactly the number allowed.
    QTest::newRow("at the cap") << 59995.0 << 5.0;
    QTest::newRow("beyond the cap") << 1e9 << 5.0;
    // Converting an infinite double to an integer is undefined in C++, so the limit has to apply
    // before the conversion.
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 5.0;
}

void TestTrackShape::pointCountMatchesPoints()
{
    QFETCH(double, distance);
    QFETCH(double, spacing);
    const TrackShape shape(hangzhou(), 1000, 7);
    const QList<RoutePoint> points = shape.points(distance, spacing);
    // The count, the list and the walk below must agree on floors, cap and last step, so a change
    // to one of them has to hold for all three.
    QCOMPARE(TrackShape::pointCount(distance, spacing), points.size());
    qsizetype visited = 0;
    // A failed comparison leaves only the lambda, not the slot, and skips the increment.
    shape.walk(distance, spacing, [&](double latitude, double longitude) {
        QCOMPARE(latitude, points[visited].latitude);
        QCOMPARE(longitude, points[visited].longitude);
        ++visited;
    });
    QCOMPARE(visited, points.size());
}

void TestTrackShape::curveFadeOnlyOnFirstCurve()
{
    for (qint64 seed = 0; seed < 40; ++seed) {
        const TrackShape shape(hangzhou(), 1000, seed);
        const auto &l = shape.layout();
        // Rebuilds the offset from the waypoints and two sine waves without the fade, so that the
        // faded result can be checked against an independent value.
        const auto unfaded = [&](double s) {
            const double detail = 0.22
                * (0.7 * std::sin(l.ph1 + l.harmonicA * 2 * std::numbers::pi * s / l.lap)
                   + 0.3 * std::sin(l.ph2 + l.harmonicB * 2 * std::numbers::pi * s / l.lap));
            return l.amp * (l.waypointSway(s) + detail);
        };
        // On the 400 m lane the middles of the two curves lie at 84.39 + 57.81 = 142.2 m and
        // 168.78 + 173.42 = 342.2 m.
        const double firstMid = l.straight + l.curve / 2;
        const double secondMid = 2 * l.straight + l.curve * 1.5;
        QCOMPARE(l.bend(firstMid), 1.0);
        QCOMPARE(l.bend(secondMid), 0.0);
        // Outward offsets vanish at full fade, inward ones keep 35 %.
        QVERIFY(shape.sway(firstMid) <= 0);
        // Positive offsets point outward. An unfaded -2 becomes -0.7 here, and an unfaded +2
        // becomes 0.
        COMPARE_NEAR(shape.sway(firstMid), 0.35 * std::min(unfaded(firstMid), 0.0), 1e-12);
        COMPARE_NEAR(shape.sway(secondMid), unfaded(secondMid), 1e-12);
        // Straights are never faded; the same pattern repeats every lap.
        COMPARE_NEAR(shape.sway(10), unfaded(10), 1e-12);
        // The tolerance is wider here because reducing a position three laps on to the first lap
        // costs some floating-point digits.
        COMPARE_NEAR(shape.sway(10 + 3 * l.lap), shape.sway(10), 1e-9);
    }

    // The fade ramps smoothly over 18 m at both ends of the first curve.
    const TrackShape shape(hangzhou(), 1000, 7);
    const double st = shape.straight();
    QCOMPARE(shape.layout().bend(st), 0.0);
    // Nine metres is the middle of the ramp, where a symmetric ramp is at one half.
    COMPARE_NEAR(shape.layout().bend(st + 9), 0.5, 1e-12);
    QCOMPARE(shape.layout().bend(st + 18), 1.0);
    COMPARE_NEAR(shape.layout().bend(st + shape.curveLength() - 9), 0.5, 1e-9);
}

void TestTrackShape::centerlineIsClosedAndContinuous()
{
    const TrackShape shape(hangzhou(), 1000, 7);
    const double lap = shape.lapLength();
    TrackShape::Point previous = shape.centerline(0);
    double length = 0;
    for (int i = 1; i <= 40000; ++i) {
        const double s = lap * i / 40000.0;
        const TrackShape::Point p = shape.centerline(s);
        const double step = std::hypot(p.x - previous.x, p.y - previous.y);
        // A chord is no longer than its arc, about 1 cm here, so a longer step means a gap between
        // a straight and a curve.
        QVERIFY2(step < lap / 40000.0 + 1e-6, qPrintable(QString::number(s)));
        length += step;
        previous = p;
    }
    COMPARE_NEAR(length, lap, 1e-3);
    const TrackShape::Point start = shape.centerline(0);
    QCOMPARE(start.x, -shape.straight() / 2);
    QCOMPARE(start.y, shape.radius());
    // The first curve lies at the +X end, the second at the -X end.
    QVERIFY(shape.centerline(shape.straight() + shape.curveLength() / 2).x > shape.straight() / 2 + 36);
    QVERIFY(shape.centerline(lap - shape.curveLength() / 2).x < -shape.straight() / 2 - 36);
    // Negative arc positions wrap backwards.
    COMPARE_NEAR(shape.centerline(-1).x, shape.centerline(lap - 1).x, 1e-9);
}

void TestTrackShape::staticHelpersMatchLayout()
{
    const TrackShape shape(TrackConfig{321, 10, 20, 33}, 2000, 12345);
    const auto &l = shape.layout();
    // The range starts below zero and runs to the end of the second lap, so wrapping in both
    // directions is covered.
    for (double s = -50; s < 2 * shape.lapLength(); s += 0.7) {
        // The helper takes five plain doubles, so swapped arguments would compile without
        // complaint. Keep the order straight, radius, curve, lap.
        const TrackShape::Point a = TrackShape::centerline(s, shape.straight(), shape.radius(), shape.curveLength(),
                                                           shape.lapLength());
        QCOMPARE(a, l.centerline(s));
        QCOMPARE(TrackShape::bendFactor(s, shape.straight(), shape.curveLength(), shape.lapLength()), l.bend(s));
    }

    // Where the whole-run drift is zero a point is the offset position, turned and placed.
    for (double d : {0.0, shape.span(), 2 * shape.span()}) {
        const TrackShape::Point q = l.position(d);
        const double b = shape.bearing();
        const RoutePoint p = shape.point(d);
        // This turns local X and Y by the bearing, in radians, then divides by metres per degree.
        // At 90 degrees the cosine is 0 and the sine 1, so north is Y and east is X.
        const double lat = shape.centerLat() + (q.x * std::cos(b) + q.y * std::sin(b)) / shape.metresPerDegreeLat();
        const double lng = shape.centerLng() + (q.x * std::sin(b) - q.y * std::cos(b)) / shape.metresPerDegreeLng();
        COMPARE_NEAR(p.latitude, lat, 1e-9);
        COMPARE_NEAR(p.longitude, lng, 1e-9);
    }
    // Offset positions lie the lateral offset away from the centre line.
    for (double s = 0; s < shape.lapLength(); s += 3.1) {
        const TrackShape::Point c = l.centerline(s);
        const TrackShape::Point q = l.position(s);
        // The lateral offset is signed, while a distance is not, hence the absolute value.
        COMPARE_NEAR(std::hypot(q.x - c.x, q.y - c.y), std::abs(l.lateral(s)), 1e-9);
    }
}

void TestTrackShape::seedDecidesTheShape()
{
    const TrackShape a(hangzhou(), 1000, 7);
    const TrackShape b(hangzhou(), 1000, 7);
    const TrackShape other(hangzhou(), 1000, 8);
    // Only the low 32 bits of the seed count.
    const TrackShape wide(hangzhou(), 1000, 7 + (qint64(1) << 32));
    QCOMPARE(a.layout(), b.layout());
    QCOMPARE(a.layout(), wide.layout());
    QVERIFY(!(a.layout() == other.layout()));
    const QList<RoutePoint> pa = a.points(1000, 5);
    const QList<RoutePoint> pb = b.points(1000, 5);
    const QList<RoutePoint> po = other.points(1000, 5);
    double largest = 0;
    // One index serves all three lists because their length depends on distance and spacing, not
    // on the seed.
    for (qsizetype i = 0; i < pa.size(); ++i) {
        QCOMPARE(pa[i].latitude, pb[i].latitude);
        QCOMPARE(pa[i].longitude, pb[i].longitude);
        // Identifiers are drawn anew on each call, so equal seeds repeat the places but not the
        // ids.
        QVERIFY(pa[i].id != pb[i].id);
        largest = std::max(largest, Geo::distanceMeters(pa[i], po[i]));
    }
    QVERIFY2(largest > 2, "another seed gives a visibly different loop");

    // The whole-run drift makes successive laps differ.
    QVERIFY(Geo::distanceMeters(a.point(100), a.point(100 + a.lapLength())) > 0.5);
}

void TestTrackShape::calibrationKeepsLapShort_data()
{
    QTest::addColumn<double>("lane");
    QTest::addColumn<qint64>("seed");
    QTest::newRow("400 m, seed 7") << 400.0 << qint64(7);
    QTest::newRow("400 m, seed -1") << 400.0 << qint64(-1);
    QTest::newRow("200 m, seed 99") << 200.0 << qint64(99);
    QTest::newRow("50 m, seed 3") << 50.0 << qint64(3);
    QTest::newRow("1000 m, seed 42") << 1000.0 << qint64(42);
}

void TestTrackShape::calibrationKeepsLapShort()
{
    QFETCH(double, lane);
    QFETCH(qint64, seed);
    const TrackShape shape(TrackConfig{lane, 0, 0, 0}, 5000, seed);
    QVERIFY(shape.amplitudeScale() >= 0.1 && shape.amplitudeScale() <= 1);
    // The bisection ends between its last bounds, so the lap may overshoot by a hair; a lap so
    // small that even the lowest amplitude is too wavy stops at the bottom of the range.
    const bool withinTolerance = shape.loopPolylineLength(2) <= 1.006 * shape.lapLength() + 0.05;
    // 0.1 + 0.9 / 8192 is about 0.10011, the value left when each halving chose the lower half.
    QVERIFY(withinTolerance || shape.amplitudeScale() == 0.1 + 0.9 / 8192);
    const auto &l = shape.layout();
    // Positions must rise strictly, since two equal ones would leave a stretch of zero width
    // between waypoints.
    for (qsizetype i = 1; i < l.waypointU.size(); ++i)
        QVERIFY(l.waypointU[i] > l.waypointU[i - 1]);
    for (double y : l.waypointY)
        QVERIFY(std::abs(y) <= TrackShape::bound + 1e-12);
    // A step longer than the lap yields 0, not a partial length.
    QVERIFY(shape.loopPolylineLength(shape.lapLength() + 1) == 0);
}

void TestTrackShape::geoDistances_data()
{
    QTest::addColumn<double>("lat1");
    QTest::addColumn<double>("lng1");
    QTest::addColumn<double>("lat2");
    QTest::addColumn<double>("lng2");
    QTest::addColumn<double>("expected");
    // One degree of a great circle on a sphere of radius 6371000 m, about 111194.9 m.
    const double degree = 6371000.0 * std::numbers::pi / 180.0;
    QTest::newRow("same point") << 30.0 << 120.0 << 30.0 << 120.0 << 0.0;
    QTest::newRow("one degree of latitude") << 0.0 << 0.0 << 1.0 << 0.0 << degree;
    QTest::newRow("one degree on the equator") << 0.0 << 10.0 << 0.0 << 11.0 << degree;
    // The raw longitude difference is -359 degrees, yet the short way round is one degree.
    QTest::newRow("across the date line") << 0.0 << 179.5 << 0.0 << -179.5 << degree;
    QTest::newRow("antipodes") << 0.0 << 0.0 << 0.0 << 180.0 << 6371000.0 * std::numbers::pi;
    QTest::newRow("pole to pole") << 90.0 << 0.0 << -90.0 << 0.0 << 6371000.0 * std::numbers::pi;
}

void TestTrackShape::geoDistances()
{
    QFETCH(double, lat1);
    QFETCH(double, lng1);
    QFETCH(double, lat2);
    QFETCH(double, lng2);
    QFETCH(double, expected);
    const RoutePoint a{QUuid(), lat1, lng1};
    const RoutePoint b{QUuid(), lat2, lng2};
    COMPARE_NEAR(Geo::distanceMeters(a, b), expected, 1e-6);
    COMPARE_NEAR(Geo::distanceMeters(b, a), expected, 1e-6);
    // At antipodes rounding can push the argument of an inverse sine or cosine just past 1, which
    // would give NaN.
    QVERIFY(!std::isnan(Geo::distanceMeters(a, b)));
}

void TestTrackShape::geoPathLength()
{
    QCOMPARE(Geo::pathLength({}), 0.0);
    QCOMPARE(Geo::pathLength({RoutePoint{QUuid(), 1, 2}}), 0.0);
    // The repeated point adds a zero-length piece, so the total stays at two degrees.
    const QList<RoutePoint> line{{QUuid(), 0, 0}, {QUuid(), 1, 0}, {QUuid(), 1, 0}, {QUuid(), 2, 0}};
    COMPARE_NEAR(Geo::pathLength(line), 2 * 6371000.0 * std::numbers::pi / 180.0, 1e-6);
}

QTEST_GUILESS_MAIN(TestTrackShape)
#include "tst_track_shape.moc"
