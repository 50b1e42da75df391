// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile and extreme input through the whole core: tracks round the poles and across the 180th
// meridian checked by xmllint, the FIT SDK and the health store; every ranged key of a plan and a
// result refused with its exact message; dates FIT cannot hold; routes past the point bound.
#include "fixtures.h"
#include "readers.h"

#include "export/exporters.h"
#include "export/fit_writer.h"
#include "health/health_writer.h"
#include "health/sqlite_health_store.h"
#include "records/route_import.h"
#include "records/route_library.h"
#include "synthesis/checked_number.h"
#include "synthesis/coding.h"
#include "synthesis/generator.h"
#include "synthesis/geo.h"
#include "synthesis/track_shape.h"
#include "synthesis/value_ranges.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <ctime>
#include <limits>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

// Drives plan and result values through generation, decoding, export, storage and import, and
// compares what comes out with a fixed answer. The helpers build the inputs: trackPlan gives a
// small plan that decodes, withValue swaps one value in its JSON, and decodeProblem turns a
// refusal into text a table can hold. Slots ending in _data fill tables, and Qt Test runs the slot
// of the same name once per row. Values set directly on a struct skip the decoder, so the
// generator and the exporters are tested on numbers that decoding would have refused. The tests
// share no data apart from the time zone set at the start.
constexpr double inf = std::numeric_limits<double>::infinity();

// Parses with the offset in the text, so the "Z" makes the result UTC whatever the local zone is.
// A text that cannot be parsed gives an invalid QDateTime, not an error.
QDateTime utc(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs); }

// The 2 is the distance in kilometres, which is why other tests here count on 2000 m. Everything
// is fixed, the seed included, so a failing row can be repeated exactly. Tests of the other route
// modes start from this plan and change routeMode.
RunPlan trackPlan(double latitude, double longitude, double heading = 0, double lane = 400)
{
    return RunPlan{ActivityKind::outdoorRun, utc("2024-05-01T07:30:00Z"), 12, 2, HrProfile{60, 190, 240}, 172, 62,
                   RouteMode::track, TrackConfig{lane, latitude, longitude, heading}, {}, {}, 7};
}

// Sets the value at a path of keys and array indices ("track", "laneLengthMeters"), building nothing new.
QJsonValue withValue(const QJsonValue &at, QStringList path, const QJsonValue &value)
{
    // The end of the recursion: with no path left, the new value takes the place of whatever stood
    // here.
    if (path.isEmpty())
        return value;
    // The path is taken by value, so removing its head leaves the caller's list alone. For
    // "heartRates", "3", "bpm" the calls go into the object, then element 3 of the array, then
    // that sample's object, and each level puts the changed copy back on the way out.
    const QString head = path.takeFirst();
    bool isIndex = false;
    const int index = head.toInt(&isIndex);
    // A head that reads as a number is taken as an array index, so an object key made of digits
    // cannot be addressed. The element has to exist already, because QJsonArray does not grow on
    // assignment by index.
    if (isIndex) {
        QJsonArray array = at.toArray();
        array[index] = withValue(array.at(index), path, value);
        return array;
    }
    QJsonObject object = at.toObject();
    object[head] = withValue(object.value(head), path, value);
    return object;
}

// A result without route or splits, starting at `start`.
RunResult plainAt(double durationSeconds, double distanceMeters, const QDateTime &start)
{
    RunResult r = fixtures::plain(ActivityKind::outdoorRun, durationSeconds, distanceMeters);
    r.startDate = start;
    // The samples are rebuilt from the same start and duration, so that their times belong to the
    // moved run and not to the start the fixture came with.
    r.heartRates = fixtures::heartRates(start, durationSeconds);
    return r;
}

QString lines(qsizetype count)
{
    QString text;
    for (qsizetype i = 0; i < count; ++i)
        text += u"30.1,120."_s + QString::number(i % 1000) + u'\n';
    return text;
}

// Encodes one point and appends it again and again, which keeps 100001 elements cheap to build.
// The elements therefore share one id, so this suits tests of the count and not of the points
// themselves.
QJsonArray pointArray(qsizetype count)
{
    QJsonArray points;
    const QJsonObject point = Coding::encode(RoutePoint{QUuid::createUuid(), 30.1, 120.2});
    for (qsizetype i = 0; i < count; ++i)
        points.append(point);
    return points;
}

// Decodes and throws the value away, since just the refusal matters here. An empty string means
// that it decoded. Exceptions other than DecodeError are let through, so they fail the test and
// are not mistaken for a range message.
QString decodeProblem(const QJsonValue &json, bool asResult)
{
    try {
        if (asResult)
            Coding::decode<RunResult>(json);
        else
            Coding::decode<RunPlan>(json);
    } catch (const Coding::DecodeError &e) {
        return e.message();
    }
    return {};
}

// Says yes to each type it is asked about, so a refused permission cannot be the reason when a
// route is missing from the store.
SqliteHealthStore::AuthorizationPrompt grantingAll()
{
    return [](const QString &, const QList<HealthObjectType> &types) {
        QMap<HealthObjectType, bool> answers;
        for (HealthObjectType t : types)
            answers.insert(t, true);
        return std::optional(answers);
    };
}

}  // namespace

// A new table test needs both slots declared here, the second named after the first with _data
// added. Qt Test finds them through the meta-object and would not call an ordinary method.
class TestExtremeInput : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots. The file names checked in fitDates hold
    // local time, so the zone is fixed here to make them the same on every machine.
    void initTestCase()
    {
        // The variable has to be set before tzset, which reads it into the C library's zone state.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }
    void normalize_data();
    void normalize();
    void tracksStayOnTheGlobe_data();
    void tracksStayOnTheGlobe();
    void storedAndPlannedRoutesKeepValidPoints();
    void pastedMeridianWrittenValidly();
    void decodedValuesInRange_data();
    void decodedValuesInRange();
    void generatorCostBounded_data();
    void generatorCostBounded();
    void nonFiniteArcPositions();
    void fitDates_data();
    void fitDates();
    void fitFieldsNeverWrap();
    void routePointBound();
    void checkedConversions();
};

// ---- normalised coordinates ---------------------------------------------------------------------

void TestExtremeInput::normalize_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("wantLatitude");
    QTest::addColumn<double>("wantLongitude");
    QTest::newRow("valid stays") << 30.2687 << 120.1551 << 30.2687 << 120.1551;
    QTest::newRow("pole itself stays") << 90.0 << 10.0 << 90.0 << 10.0;
    QTest::newRow("past the north pole") << 95.0 << 10.0 << 85.0 << -170.0;
    QTest::newRow("past the south pole") << -95.0 << 10.0 << -85.0 << -170.0;
    QTest::newRow("just past, east side") << 90.5 << 100.0 << 89.5 << -80.0;
    QTest::newRow("half round to the south pole") << 270.0 << 0.0 << -90.0 << 0.0;
    QTest::newRow("180 east is 180 west") << 0.0 << 180.0 << 0.0 << -180.0;
    QTest::newRow("past 180 east") << -17.7 << 180.0075 << -17.7 << -179.9925;
    QTest::newRow("past 180 west") << -17.7 << -180.5 << -17.7 << 179.5;
    QTest::newRow("many turns") << 0.0 << 1080.25 << 0.0 << 0.25;
    QTest::newRow("both at once") << 91.0 << 179.0 << 89.0 << -1.0;
}

// Geo::normalize changes both arguments in place, so copies are passed and the fetched row stays
// as it was. The tolerance of 1e-9 degrees is about a tenth of a millimetre on the ground.
void TestExtremeInput::normalize()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, wantLatitude);
    QFETCH(double, wantLongitude);
    double lat = latitude;
    double lng = longitude;
    Geo::normalize(lat, lng);
    QVERIFY2(std::abs(lat - wantLatitude) < 1e-9, qPrintable(QString::number(lat, 'g', 17)));
    QVERIFY2(std::abs(lng - wantLongitude) < 1e-9, qPrintable(QString::number(lng, 'g', 17)));
    // The upper end is checked separately because isValid accepts 180 itself, which a normalised
    // longitude must not be.
    QVERIFY(Geo::isValid(lat, lng) && lng < 180);
}

// The centres lie on a pole or within about 11 m of a pole or the meridian: 0.0001 degrees of
// latitude is 11 m. A lane of 400 m or more reaches well beyond that, so part of the track has to
// come out on the other side. The headings differ so that both straights and bends get there.
void TestExtremeInput::tracksStayOnTheGlobe_data()
{
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("heading");
    QTest::addColumn<double>("lane");
    QTest::newRow("north pole") << 89.9999 << 120.0 << 0.0 << 400.0;
    QTest::newRow("south pole") << -89.9999 << -60.0 << 45.0 << 400.0;
    QTest::newRow("on the north pole, widest lane") << 90.0 << 0.0 << 0.0 << 1000.0;
    QTest::newRow("Fiji, 180 east") << -17.7 << 179.9999 << 0.0 << 400.0;
    QTest::newRow("Fiji, 180 west") << -17.7 << -179.9999 << 90.0 << 400.0;
    QTest::newRow("pole and meridian") << 89.9999 << 179.9999 << 30.0 << 400.0;
}

// Follows one generated route through its consumers: first the samples themselves, then the two
// XML formats against their schemas, then FIT as the decoder reads it back, and last the health
// store. A point spoilt at any stage shows up at the stage that spoilt it.
void TestExtremeInput::tracksStayOnTheGlobe()
{
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, heading);
    QFETCH(double, lane);
    const RunResult result = Generator::generate(trackPlan(latitude, longitude, heading, lane));
    // Without this, an empty route would pass the loop below with nothing checked.
    QCOMPARE_GT(result.route.size(), 100);

    // Every point valid, and still one continuous track: a wrong turn at the pole would jump.
    bool crossed = false;
    for (qsizetype i = 0; i < result.route.size(); ++i) {
        const RouteSample &s = result.route[i];
        QVERIFY2(Geo::isValid(s.latitude, s.longitude) && s.longitude < 180,
                 qPrintable(u"point %1: %2, %3"_s.arg(i).arg(s.latitude, 0, 'g', 17).arg(s.longitude, 0, 'g', 17)));
        if (i > 0) {
            const RouteSample &p = result.route[i - 1];
            // Distance on the ground is compared, not the difference in degrees, because 179.9999
            // and -179.9999 are neighbours although their numbers are nearly 360 apart. Twenty
            // metres leaves room for normal spacing but not for a point thrown to the other side
            // of the pole.
            QVERIFY2(Geo::distanceMeters(p.latitude, p.longitude, s.latitude, s.longitude) < 20,
                     qPrintable(u"jump at point %1"_s.arg(i)));
            // Between points less than 20 m apart, a longitude step of more than 90 degrees can
            // come just from passing the meridian or from passing close to a pole.
            crossed = crossed || std::abs(s.longitude - p.longitude) > 90;
        }
    }
    // These tracks do reach past the pole or the meridian, so the normalising is exercised.
    QVERIFY(crossed);

    QString problems = readers::xmlProblems(Exporters::gpxData(result), readers::gpxSchema(), u"gpx"_s);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    problems = readers::xmlProblems(Exporters::tcxData(result), readers::tcxSchema(), u"tcx"_s);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));

    const readers::FitDecode fit = readers::decodeFit(Exporters::fitData(result));
    QVERIFY2(readers::fitProblems(fit).isEmpty(), qPrintable(readers::fitProblems(fit)));
    const QJsonArray records = fit.messages().value(u"recordMesgs"_s).toArray();
    QCOMPARE(records.size(), Exporters::points(result).size());
    // NaN stands for "no previous record", so the first one is not measured against anything.
    double lastLat = NAN, lastLng = NAN;
    for (const QJsonValue &r : records) {
        // FIT stores positions in semicircles, 2^31 of them to 180 degrees. NaN as the default
        // keeps a missing position from reading as 0, which would be a valid place on the equator.
        const double lat = r[u"positionLat"_s].toDouble(NAN) * Exporters::degreePerSemicircle;
        const double lng = r[u"positionLong"_s].toDouble(NAN) * Exporters::degreePerSemicircle;
        QVERIFY2(Geo::isValid(lat, lng), qPrintable(QString::fromUtf8(QJsonDocument(r.toObject()).toJson())));
        // The points filled in between follow the track over the pole and the meridian.
        if (!std::isnan(lastLat))
            QVERIFY2(Geo::distanceMeters(lastLat, lastLng, lat, lng) < 20, qPrintable(QString::fromUtf8(QJsonDocument(r.toObject()).toJson())));
        lastLat = lat;
        lastLng = lng;
    }

    // Declared before the store, so that it is destroyed after it and the database is closed
    // before its directory is removed.
    QTemporaryDir dir;
    auto store = std::make_shared<SqliteHealthStore>(dir.filePath(u"health.sqlite"_s));
    store->setAuthorizationPrompt(grantingAll());
    const HealthWriteReport report = HealthWriter(store).write(result, {true, true, true}).result();
    QVERIFY2(report.routeSaved, qPrintable(report.warnings.join(u'\n')));
    // Both the report and the stored workout must count the full route: a store that dropped
    // points it disliked could still report the route as saved.
    QCOMPARE(report.routePointCount, result.route.size());
    const QList<StoredWorkout> stored = store->workouts();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored[0].routeLocationCount, result.route.size());
}

// Points that arrive from outside are dropped when invalid, not folded back as the generator's own
// are. The 180.5 below does not come back as -179.5, since a wrong number from a user may mean any
// place. The points that are left keep their order.
void TestExtremeInput::storedAndPlannedRoutesKeepValidPoints()
{
    const QList<RoutePoint> mixed{{QUuid::createUuid(), 30.10, 120.20}, {QUuid::createUuid(), 95, 10},
                                  {QUuid::createUuid(), 30.11, 120.21}, {QUuid::createUuid(), 1e308, -1e308},
                                  {QUuid::createUuid(), 10, 180.5},     {QUuid::createUuid(), 30.12, 120.22}};
    const QList<RoutePoint> valid{mixed[0], mixed[2], mixed[5]};

    // From a plan, in both modes that carry points.
    for (RouteMode mode : {RouteMode::library, RouteMode::paste}) {
        // The plan is built anew for each mode, so nothing set for one carries over to the other.
        RunPlan plan = trackPlan(30, 120);
        plan.routeMode = mode;
        plan.routePoints = mixed;
        QCOMPARE(Generator::resolvedPoints(plan, 2000), valid);
        const RunResult result = Generator::generate(plan);
        // Three of the six points survive, and the route holds one sample for each of them.
        QCOMPARE(result.route.size(), 3);
        for (const RouteSample &s : result.route)
            QVERIFY(Geo::isValid(s.latitude, s.longitude));
    }

    // From a stored routes.json that someone edited by hand.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"routes.json"_s);
    QJsonObject route{{u"id"_s, uuidText(QUuid::createUuid())},
                      {u"name"_s, u"操场"_s},
                      {u"points"_s, Coding::encodeList(mixed)},
                      {u"createdAt"_s, u"2024-05-01T07:30:00Z"_s}};
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonArray{route}).toJson());
    // Closed before the library opens the path, so that the buffered JSON is on disk when it is
    // read.
    file.close();
    const RouteLibrary library(path);
    // The bad points cost the route just those points: the route itself still loads.
    QCOMPARE(library.routes().size(), 1);
    QCOMPARE(library.routes()[0].points, valid);
}

// The three points lie 0.0005 degrees apart, about 53 m at this latitude, with the middle one
// exactly on the meridian. The generated route keeps the three, and the exporter fills in points
// between them, so both the given and the interpolated longitudes are put to the test.
void TestExtremeInput::pastedMeridianWrittenValidly()
{
    // 180 is a valid pasted longitude, but GPX and FIT hold longitudes below 180: it is written as -180.
    RunPlan plan = trackPlan(0, 0);
    plan.routeMode = RouteMode::paste;
    plan.pastedCoordinates = u"-17.7,179.9995\n-17.7,180\n-17.7,-179.9995\n"_s;
    const RunResult result = Generator::generate(plan);
    QCOMPARE(result.route.size(), 3);
    QList<double> longitudes;
    // A point without a position becomes NaN here and then fails the range check below, because
    // comparisons with NaN are false.
    for (const ExportPoint &p : Exporters::points(result))
        longitudes.append(p.longitude.value_or(NAN));
    // Filled in between over the meridian the short way, every one below 180.
    QVERIFY(longitudes.size() > 3);
    QCOMPARE(longitudes.first(), 179.9995);
    QCOMPARE(longitudes.last(), -179.9995);
    for (qsizetype i = 0; i < longitudes.size(); ++i) {
        QVERIFY(longitudes[i] >= -180 && longitudes[i] < 180);
        // The remainder folds a step over the meridian: from 179.99998 to -179.99998 is -359.99996
        // in numbers but 0.00004 after folding. Interpolation the long way round, through 0, would
        // give steps far above the limit.
        if (i > 0)
            QVERIFY2(std::abs(std::remainder(longitudes[i] - longitudes[i - 1], 360.0)) < 0.0001, qPrintable(QString::number(i)));
    }

    QString problems = readers::xmlProblems(Exporters::gpxData(result), readers::gpxSchema(), u"gpx"_s);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    problems = readers::xmlProblems(Exporters::tcxData(result), readers::tcxSchema(), u"tcx"_s);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    const readers::FitDecode fit = readers::decodeFit(Exporters::fitData(result));
    QVERIFY2(readers::fitProblems(fit).isEmpty(), qPrintable(readers::fitProblems(fit)));
    const QJsonArray records = fit.messages().value(u"recordMesgs"_s).toArray();
    QCOMPARE(records.size(), longitudes.size());
    // A semicircle is 180 / 2^31, about 8.4e-8 degrees, so the allowance comes to roughly 1.3 cm
    // on the ground here. The remainder makes -180 and a longitude a hair under 180 count as
    // neighbours.
    for (qsizetype i = 0; i < records.size(); ++i)
        // A point within half a semicircle of 180 is written as -180: the same place. One that
        // rounds to the field's "no value" moves a semicircle west, so it may be off by one and a half.
        QVERIFY2(std::abs(std::remainder(
                     records[i][u"positionLong"_s].toDouble() * Exporters::degreePerSemicircle - longitudes[i], 360.0))
                     <= 1.5 * Exporters::degreePerSemicircle + 1e-12,
                 qPrintable(QString::number(longitudes[i], 'g', 17)));
}

// ---- the range table ----------------------------------------------------------------------------

void TestExtremeInput::decodedValuesInRange_data()
{
    QTest::addColumn<bool>("asResult");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("message");  // empty: decodes

    // The two helpers differ just in the flag that selects the decoder. An empty message means
    // that the row has to decode.
    const auto plan = [](const char *name, QStringList path, QJsonValue value, QString message) {
        QTest::newRow(name) << false << path << value << message;
    };
    const auto result = [](const char *name, QStringList path, QJsonValue value, QString message) {
        QTest::newRow(name) << true << path << value << message;
    };

    // Puts back the seed the plan already has. It proves that the untouched plan decodes, so a
    // refusal in the rows below comes from the changed key.
    plan("plan as it is", {u"seed"_s}, 7, {});
    plan("lane 1e308", {u"track"_s, u"laneLengthMeters"_s}, 1e308,
         u"RunPlan.track.laneLengthMeters: 1e+308 is out of range (50 … 1000)"_s);
    // The text is compared whole, number format included: 1e8 is spelt out as 100000000, while
    // 1e308 and 1e20 keep their exponent.
    plan("lane 1e8", {u"track"_s, u"laneLengthMeters"_s}, 1e8,
         u"RunPlan.track.laneLengthMeters: 100000000 is out of range (50 … 1000)"_s);
    plan("lane at the top", {u"track"_s, u"laneLengthMeters"_s}, 1000, {});
    plan("lane under the smallest", {u"track"_s, u"laneLengthMeters"_s}, 30,
         u"RunPlan.track.laneLengthMeters: 30 is out of range (50 … 1000)"_s);
    // A centre given as 95 is refused when decoding, although a track that runs past the pole from
    // a valid centre is folded back.
    plan("centre past the pole", {u"track"_s, u"centerLatitude"_s}, 95,
         u"RunPlan.track.centerLatitude: 95 is out of range (-90 … 90)"_s);
    plan("centre past the meridian", {u"track"_s, u"centerLongitude"_s}, -180.5,
         u"RunPlan.track.centerLongitude: -180.5 is out of range (-180 … 180)"_s);
    plan("heading", {u"track"_s, u"headingDegrees"_s}, 1e20,
         u"RunPlan.track.headingDegrees: 1e+20 is out of range (-360 … 360)"_s);
    plan("weight 1e300", {u"weightKg"_s}, 1e300, u"RunPlan.weightKg: 1e+300 is out of range (0 … 500)"_s);
    plan("largest weight", {u"weightKg"_s}, std::numeric_limits<double>::max(),
         u"RunPlan.weightKg: 1.7976931348623157e+308 is out of range (0 … 500)"_s);
    plan("weight at the top", {u"weightKg"_s}, 500, {});
    plan("cadence 2^31-1", {u"cadence"_s}, 2147483647,
         u"RunPlan.cadence: 2147483647 is out of range (0 … 254)"_s);
    plan("cadence at the top", {u"cadence"_s}, 254, {});
    plan("negative duration", {u"durationMinutes"_s}, -1,
         u"RunPlan.durationMinutes: -1 is out of range (0 … 1440)"_s);
    plan("duration past a day", {u"durationMinutes"_s}, 1e6,
         u"RunPlan.durationMinutes: 1000000 is out of range (0 … 1440)"_s);
    plan("distance 1e9", {u"distanceKm"_s}, 1e9, u"RunPlan.distanceKm: 1000000000 is out of range (0 … 1000)"_s);
    plan("resting heart rate", {u"hrProfile"_s, u"restBpm"_s}, -5,
         u"RunPlan.hrProfile.restBpm: -5 is out of range (0 … 254)"_s);
    plan("maximum heart rate", {u"hrProfile"_s, u"maxBpm"_s}, 300,
         u"RunPlan.hrProfile.maxBpm: 300 is out of range (0 … 254)"_s);
    plan("pace at maximum", {u"hrProfile"_s, u"paceMaxSec"_s}, 100000,
         u"RunPlan.hrProfile.paceMaxSec: 100000 is out of range (0 … 3600)"_s);
    plan("start in 1899", {u"startDate"_s}, u"1899-12-31T23:59:59Z"_s,
         u"RunPlan.startDate: out of range (1900-01-01T00:00:00Z … 9999-12-30T00:00:00Z)"_s);
    plan("start in 1900", {u"startDate"_s}, u"1900-01-01T00:00:00Z"_s, {});
    // In UTC this is 14 hours before year 1 begins. It has to end in the same range message as
    // other early dates and not in a date that wrapped or failed to convert.
    plan("start of year 1 at +14:00", {u"startDate"_s}, u"0001-01-01T00:00:00+14:00"_s,
         u"RunPlan.startDate: out of range (1900-01-01T00:00:00Z … 9999-12-30T00:00:00Z)"_s);
    // Still in year 9999 but 36 hours past the upper limit, which lies before the end of the year.
    plan("start in year 9999", {u"startDate"_s}, u"9999-12-31T12:00:00Z"_s,
         u"RunPlan.startDate: out of range (1900-01-01T00:00:00Z … 9999-12-30T00:00:00Z)"_s);
    // The limit itself decodes, and one point more is refused with the count in the message.
    plan("100000 route points", {u"routePoints"_s}, pointArray(100000), {});
    plan("100001 route points", {u"routePoints"_s}, pointArray(100001),
         u"RunPlan.routePoints: 100001 elements, at most 100000"_s);

    result("result as it is", {u"steps"_s}, 5160, {});
    result("duration 9.2e15", {u"durationSeconds"_s}, 9.2e15,
           u"RunResult.durationSeconds: 9.2e+15 is out of range (0 … 14400)"_s);
    result("energy 9e18", {u"activeEnergyKcal"_s}, 9e18,
           u"RunResult.activeEnergyKcal: 9e+18 is out of range (0 … 65534)"_s);
    // The value is 3 * 2^32 - 6. Its low 32 bits read as -6 when signed, and its low 16 bits are
    // 65530, which lies inside the range, so a check made after narrowing to 16 bits would let it
    // pass.
    result("steps past 32 bits", {u"steps"_s}, 12884901882.0,
           u"RunResult.steps: 12884901882 is out of range (0 … 65534)"_s);
    result("cadence 2^31-1", {u"cadence"_s}, 2147483647,
           u"RunResult.cadence: 2147483647 is out of range (0 … 254)"_s);
    result("average heart rate", {u"averageHeartRate"_s}, 400,
           u"RunResult.averageHeartRate: 400 is out of range (0 … 254)"_s);
    // The path in the message carries the index, so a user can find the bad element. The row needs
    // a generated result with at least four heart-rate samples.
    result("a heart-rate sample", {u"heartRates"_s, u"3"_s, u"bpm"_s}, -1,
           u"RunResult.heartRates[3].bpm: -1 is out of range (0 … 254)"_s);
    result("a route latitude", {u"route"_s, u"2"_s, u"latitude"_s}, 95,
           u"RunResult.route[2].latitude: 95 is out of range (-90 … 90)"_s);
    result("a route longitude", {u"route"_s, u"0"_s, u"longitude"_s}, 1e308,
           u"RunResult.route[0].longitude: 1e+308 is out of range (-180 … 180)"_s);
    result("a split", {u"splits"_s, u"0"_s, u"durationSeconds"_s}, -3,
           u"RunResult.splits[0].durationSeconds: -3 is out of range (0 … 14400)"_s);
    result("start in 1900", {u"startDate"_s}, u"1900-01-01T00:00:00Z"_s, {});
}

// Encodes a valid plan or a result generated from it, changes the one value, and compares the
// decoder's complete message.
void TestExtremeInput::decodedValuesInRange()
{
    QFETCH(bool, asResult);
    QFETCH(QStringList, path);
    QFETCH(QJsonValue, value);
    QFETCH(QString, message);
    const RunPlan plan = trackPlan(30.2687, 120.1551);
    // The sample dates follow a changed start so that only the key under test is at fault.
    QJsonValue json = asResult ? QJsonValue(Coding::encode(Generator::generate(plan))) : QJsonValue(Coding::encode(plan));
    if (asResult && path == QStringList{u"startDate"_s}) {
        RunPlan moved = plan;
        // A startDate row for a result needs a text that decodeDate can read, as it is
        // dereferenced here.
        moved.startDate = *Coding::decodeDate(value.toString());
        json = Coding::encode(Generator::generate(moved));
    }
    json = withValue(json, path, value);
    QCOMPARE(decodeProblem(json, asResult), message);
}

// ---- bounded cost -------------------------------------------------------------------------------

void TestExtremeInput::generatorCostBounded_data()
{
    QTest::addColumn<double>("lane");
    QTest::addColumn<double>("sameAsLane");
    QTest::newRow("1e8") << 1e8 << 1000.0;
    QTest::newRow("past 2^32 laps of the step counter") << 1e10 << 1000.0;
    QTest::newRow("1e308") << 1e308 << 1000.0;
    QTest::newRow("infinite") << inf << 1000.0;
    QTest::newRow("NaN") << std::nan("") << 50.0;
    QTest::newRow("the longest valid") << 1000.0 << 1000.0;
}

void TestExtremeInput::generatorCostBounded()
{
    // The benchmark times these; here they must end, with the shape of the longest valid lane.
    QFETCH(double, lane);
    QFETCH(double, sameAsLane);
    // The lane goes straight to TrackShape and then to Generator without being decoded, so the
    // limit has to hold inside the shape. Equal layouts prove that the value was replaced before
    // anything was built from it.
    const TrackShape extreme(TrackConfig{lane, 30, 120, 0}, 5000, 7);
    const TrackShape longest(TrackConfig{sameAsLane, 30, 120, 0}, 5000, 7);
    QCOMPARE(extreme.layout(), longest.layout());
    const RunResult result = Generator::generate(trackPlan(30, 120, 0, lane));
    // The point count follows from the distance, 2000 m at a spacing of 5 m, and must not depend
    // on the lane.
    QCOMPARE(result.route.size(), TrackShape::pointCount(2000, 5));
    for (const RouteSample &s : result.route)
        QVERIFY(Geo::isValid(s.latitude, s.longitude));
}

void TestExtremeInput::nonFiniteArcPositions()
{
    // A NaN or infinite arc position reads as the start line and never indexes past a list.
    const TrackShape shape(TrackConfig{400, 30, 120, 0}, 1000, 7);
    for (double s : {std::nan(""), inf, -inf}) {
        QCOMPARE(shape.sway(s), shape.sway(0));
        QCOMPARE(shape.centerline(s), shape.centerline(0));
        QCOMPARE(shape.layout().waypointSway(s), shape.layout().waypointSway(0));
        const RoutePoint p = shape.point(s);
        QVERIFY(Geo::isValid(p));
    }
    // An infinite distance would ask for endless points. The list stops at maxPoints, and the
    // positions in it are still valid.
    const QList<RoutePoint> points = shape.points(inf, 5);
    QCOMPARE(points.size(), TrackShape::maxPoints);
    for (const RoutePoint &p : points)
        QVERIFY(Geo::isValid(p));
}

// ---- dates FIT cannot hold ----------------------------------------------------------------------

void TestExtremeInput::fitDates_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<double>("duration");
    QTest::addColumn<QString>("stamp");  // the local start in the file names (Asia/Shanghai)
    QTest::addColumn<bool>("fitWritten");
    // Shanghai kept local mean time in 1900, 8 hours and 5 minutes ahead of UTC, hence 0805 and
    // not 0800.
    QTest::newRow("1900") << utc("1900-01-01T00:00:00Z") << 1800.0 << u"1900-01-01-0805"_s << false;
    QTest::newRow("a second before the FIT epoch") << utc("1989-12-30T23:59:59Z") << 60.0 << u"1989-12-31-0759"_s
                                                   << false;
    QTest::newRow("the FIT epoch") << utc("1989-12-31T00:00:00Z") << 60.0 << u"1989-12-31-0800"_s << true;
    QTest::newRow("ends at the last FIT second") << utc("2126-02-06T05:28:14Z") << 3600.0 << u"2126-02-06-1328"_s
                                                 << true;
    QTest::newRow("ends a second later") << utc("2126-02-06T05:28:15Z") << 3600.0 << u"2126-02-06-1328"_s << false;
    // Ends exactly at 9999-12-30T00:00:00Z, the latest date the decoder accepts. GPX and TCX still
    // have to write it.
    QTest::newRow("year 9999") << utc("9999-12-29T20:00:00Z") << 14400.0 << u"9999-12-30-0400"_s << false;
}

// Tries the formats on the same run. A date FIT cannot hold must stop just the FIT file, with a
// reason the user can read, while GPX and TCX are written with the true start.
void TestExtremeInput::fitDates()
{
    QFETCH(QDateTime, start);
    QFETCH(double, duration);
    QFETCH(QString, stamp);
    QFETCH(bool, fitWritten);
    const RunResult result = plainAt(duration, duration * 3, start);
    QTemporaryDir dir;

    for (ExportFormat format : allExportFormats) {
        const QString name = u"paceloom-"_s + stamp + u"-run."_s + fileExtension(format);
        QCOMPARE(Exporters::fileName(result, format), name);
        const QString path = dir.filePath(name);
        if (format == ExportFormat::fit && !fitWritten) {
            const QString text = u"FIT 只能记录 1989-12-31 到 2126-02-06 之间的时间，没有写 FIT 文件。"_s;
            QCOMPARE(Exporters::fitRefusal(result), std::optional(text));
            // QFAIL records the failure and returns from the test, so it does not land in the
            // catch below. Without it, a write that went through would pass unnoticed.
            try {
                Exporters::write(result, format, dir.path());
                QFAIL("the FIT file was written");
            } catch (const ExportRefusedError &e) {
                QCOMPARE(e.reason(), text);
                QCOMPARE(e.path(), path);
            }
            QVERIFY(!QFile::exists(path));
            // The filter matches ".fit" anywhere in a name, so a temporary file left behind under
            // a longer name is found too.
            QVERIFY(QDir(dir.path()).entryList(QDir::Files).filter(u".fit"_s).isEmpty());
            continue;
        }
        const ExportFile file = Exporters::write(result, format, dir.path());
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        // The reported size has to be that of the file on disk.
        QCOMPARE(file.byteCount, bytes.size());
        if (format == ExportFormat::fit) {
            const readers::FitDecode fit = readers::decodeFit(bytes);
            QVERIFY2(readers::fitProblems(fit).isEmpty(), qPrintable(readers::fitProblems(fit)));
            const QJsonObject session = fit.messages().value(u"sessionMesgs"_s).toArray().at(0).toObject();
            // FIT seconds since 1989-12-31, the start as it was, not wrapped.
            QCOMPARE(qint64(session.value(u"startTime"_s).toDouble()),
                     start.toSecsSinceEpoch() - Fit::fitEpochOffset);
        } else {
            const QString problems = readers::xmlProblems(
                bytes, format == ExportFormat::gpx ? readers::gpxSchema() : readers::tcxSchema(), fileExtension(format));
            QVERIFY2(problems.isEmpty(), qPrintable(problems));
            QVERIFY(bytes.contains(Exporters::iso(start).toLatin1()));
        }
    }
}

// The fields are set directly, since the decoder would refuse these numbers. It shows that the FIT
// writer does its own checking and does not lean on the decoder's ranges.
void TestExtremeInput::fitFieldsNeverWrap()
{
    // Values past a field's type are left out, never cut to their low bytes.
    RunResult result = plainAt(600, 2000, fixtures::may1());
    result.cadence = 2147483647;
    result.steps = 12884901882;
    result.activeEnergyKcal = 1e300;
    const readers::FitDecode fit = readers::decodeFit(Exporters::fitData(result));
    QVERIFY2(readers::fitProblems(fit).isEmpty(), qPrintable(readers::fitProblems(fit)));
    const QJsonObject session = fit.messages().value(u"sessionMesgs"_s).toArray().at(0).toObject();
    QVERIFY2(!session.contains(u"totalCycles"_s), qPrintable(QString::number(session.value(u"totalCycles"_s).toDouble())));
    QVERIFY(!session.contains(u"totalCalories"_s));
    QVERIFY(!session.contains(u"avgCadence"_s));
    // Nor their fractions, which alone would read as the whole value.
    QVERIFY(!session.contains(u"totalFractionalCycles"_s));
    QVERIFY(!session.contains(u"avgFractionalCadence"_s));
    // A field that does not fit costs that field alone: the session is still written, with its
    // distance intact.
    QCOMPARE(session.value(u"totalDistance"_s).toDouble(), 2000.0);
}

// ---- the route bound ----------------------------------------------------------------------------

void TestExtremeInput::routePointBound()
{
    const QString tooMany = lines(maxRoutePoints + 1);
    const QString enough = lines(maxRoutePoints);
    const QString message = u"轨迹点太多（超过 100000 个）"_s;

    // Parsing stops one past the bound, however long the text.
    QCOMPARE(Generator::parseCoordinates(enough).size(), maxRoutePoints);
    // The text has 101001 lines, but 100001 points come back. That one extra point is enough for
    // callers to see that the route is too long, and the rest need not be read.
    QCOMPARE(Generator::parseCoordinates(tooMany + lines(1000)).size(), maxRoutePoints + 1);

    RunPlan plan = trackPlan(30, 120);
    plan.routeMode = RouteMode::paste;
    plan.pastedCoordinates = tooMany;
    try {
        Generator::validate(plan);
        QFAIL("a pasted route past the bound was accepted");
    } catch (const GenerationError &e) {
        QCOMPARE(e.kind(), GenerationError::Case::routeTooLong);
        QCOMPARE(e.errorDescription(), message);
    }
    // The decoder applies the bound to pasted text too, so a plan file cannot bring in a route
    // that validate would refuse.
    QCOMPARE(decodeProblem(Coding::encode(plan), false), u"RunPlan.pastedCoordinates: more than 100000 points"_s);
    plan.pastedCoordinates = enough;
    QCOMPARE(Generator::generate(plan).route.size(), maxRoutePoints);

    plan.routeMode = RouteMode::library;
    // The parsed list holds 100001 points because the parser stops one past the limit, which makes
    // it just long enough to be refused here.
    plan.routePoints = Generator::parseCoordinates(tooMany);
    QVERIFY_THROWS_EXCEPTION(GenerationError, Generator::validate(plan));

    // Saved and imported routes have the same bound.
    QTemporaryDir dir;
    RouteLibrary library(dir.filePath(u"routes.json"_s));
    // A refused save must leave the library as it was, hence the count of 0. Removing one point
    // then brings the same list to the limit, and it is saved.
    QVERIFY(!library.save(u"太长"_s, plan.routePoints));
    QCOMPARE(library.count(), 0);
    plan.routePoints.removeLast();
    QVERIFY(library.save(u"刚好"_s, plan.routePoints));

    QByteArray gpx = "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\" "
                     "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>";
    // Runs up to and including maxRoutePoints, which makes one point too many. They share one
    // position, as it is the count that is tested.
    for (qsizetype i = 0; i <= maxRoutePoints; ++i)
        gpx += "<trkpt lat=\"30.1\" lon=\"120.2\"/>";
    gpx += "</trkseg></trk></gpx>";
    const RouteImport::Result imported = RouteImport::parse(gpx);
    QVERIFY(std::holds_alternative<RouteImportFailure>(imported));
    QCOMPARE(RouteImport::message(std::get<RouteImportFailure>(imported)), u"轨迹点太多（超过 100000 个），没有导入。"_s);
}

// ---- conversions --------------------------------------------------------------------------------

void TestExtremeInput::checkedConversions()
{
    using namespace CheckedNumber;
    // The expected answers for one input. An empty optional means that the rounded value does not
    // fit the type.
    struct Row {
        double value;
        std::optional<qint64> rounded64;
        std::optional<int> rounded32;
        int saturated32;
    };
    // Halves round away from zero. The range is judged after rounding: 2147483647.4 becomes
    // 2147483647 and fits an int, while 2147483647.5 becomes 2147483648 and does not.
    // 9223372036854775808 is 2^63, one past the largest qint64. That maximum turns into the same
    // double when converted, so a plain "not greater than the maximum" comparison would accept it.
    // Its negative is exactly the smallest qint64 and fits.
    const Row rows[] = {
        {2.5, 3, 3, 3},
        {-2.5, -3, -3, -3},
        {2147483647.4, 2147483647, 2147483647, 2147483647},
        {2147483647.5, 2147483648, std::nullopt, 2147483647},
        {-2147483648.0, -2147483648LL, std::numeric_limits<int>::min(), std::numeric_limits<int>::min()},
        {-2147483649.0, -2147483649LL, std::nullopt, std::numeric_limits<int>::min()},
        {9.2e18, qint64(9.2e18), std::nullopt, std::numeric_limits<int>::max()},
        {9223372036854775808.0, std::nullopt, std::nullopt, std::numeric_limits<int>::max()},
        {-9223372036854775808.0, std::numeric_limits<qint64>::min(), std::nullopt, std::numeric_limits<int>::min()},
        {inf, std::nullopt, std::nullopt, std::numeric_limits<int>::max()},
        {-inf, std::nullopt, std::nullopt, std::numeric_limits<int>::min()},
        {std::nan(""), std::nullopt, std::nullopt, 0},
    };
    for (const Row &row : rows) {
        // Seventeen digits identify a double exactly, so a failure names the row without doubt.
        const QByteArray at = QByteArray::number(row.value, 'g', 17);
        QVERIFY2(rounded<qint64>(row.value) == row.rounded64, at.constData());
        QVERIFY2(rounded<int>(row.value) == row.rounded32, at.constData());
        QVERIFY2(saturatedRound<int>(row.value) == row.saturated32, at.constData());
    }
    // The fraction is cut towards zero before the range is judged, so -0.5 becomes 0 and fits an
    // unsigned type, while -1.0 does not.
    QCOMPARE(truncated<std::uint32_t>(4294967295.9), std::optional<std::uint32_t>(4294967295u));
    QCOMPARE(truncated<std::uint32_t>(-0.5), std::optional<std::uint32_t>(0u));
    QCOMPARE(truncated<std::uint32_t>(-1.0), std::nullopt);

    // The end of a result whose duration leaves the 64-bit millisecond range has no date rather
    // than a wrapped one.
    RunResult huge = plainAt(600, 2000, fixtures::may1());
    // 9.3e15 seconds are 9.3e18 milliseconds, just above the 64-bit limit of about 9.22e18, so the
    // conversion stops at the maximum.
    QCOMPARE(wholeMilliseconds(9.3e15), std::numeric_limits<qint64>::max());
    huge.durationSeconds = 9.3e15;
    QVERIFY(!huge.endDate().isValid());
}

// Starts a QCoreApplication, so the test runs without a display. The include after it is needed
// because a Q_OBJECT class is declared in a .cpp file, and it has to come after the class.
QTEST_GUILESS_MAIN(TestExtremeInput)
#include "tst_extreme_input.moc"
