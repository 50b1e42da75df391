// SPDX-License-Identifier: GPL-3.0-or-later
// The GPX, TCX and FIT writers and the file write, each checked byte by byte where the layout is
// fixed and by a real reader (xmllint with the schemas, the official FIT SDK) for every file.
#include "test_compare.h"
#include "export/exporters.h"
#include "export/fit_writer.h"
#include "fixtures.h"
#include "synthesis/generator.h"
#include "golden.h"
#include "readers.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <ctime>
#include <limits>
#include <tuple>

#include <sys/resource.h>

using namespace paceloom;
using namespace paceloom::testing;
using namespace Qt::StringLiterals;

// Builds RunResult values from fixtures, or for one test from a seeded plan, changes the few
// fields a case is about, and passes them to Exporters for GPX, TCX or FIT bytes. The text formats
// are searched for exact fragments, and FIT is read at fixed offsets through le16 and le32. Nearly
// all the output also goes to xmllint or the FIT decoder, so a wrong expectation and an invalid
// file show up separately. Exporters::points supplies the expected number and values of points,
// because the writers fill in more points than the route holds. The metatypes declared here let
// RunResult and GoldenForm serve as columns of the data tables.
Q_DECLARE_METATYPE(paceloom::RunResult)
Q_DECLARE_METATYPE(paceloom::testing::GoldenForm)

namespace {

// A writer's whole output against its golden file in tests/data/export.
QString compareWithExpected(const QByteArray &actual, const QString &name, GoldenForm form)
{
    // The macro has to be a string literal, since the compiler joins it to the folder name inside
    // QStringLiteral. An empty result means a match; otherwise the result is the report that the
    // caller prints.
    return compareGolden(actual, QStringLiteral(PACELOOM_TEST_DATA "/export/") + name, form);
}

// Reads four bytes, low byte first, whatever the host's own byte order. The caller must make sure
// that at + 3 is inside the array. Callers that expect a signed field cast the result to qint32.
std::uint32_t le32(const QByteArray &b, qsizetype at)
{
    std::uint32_t v = 0;
    // Goes from the highest byte down: 78 56 34 12 gives 0x12, 0x1234, 0x123456 and then
    // 0x12345678. Without the cast to an unsigned byte, a char of 0x80 or more could be
    // sign-extended and set all the bits above it.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

// The two-byte counterpart of le32: 5A 0A gives 0x0A5A, which is 2650. Both bytes are widened to
// int before they are joined, so the shift loses nothing and the result fits 16 bits.
std::uint16_t le16(const QByteArray &b, qsizetype at)
{
    return std::uint16_t(static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8));
}

// Fixed offsets of the FIT layout: header 14, file_id 21 + 14, event 18 + 8, record definition 36,
// lap definition 66.
constexpr qsizetype firstRecord = 177;
// One header byte and 27 bytes of fields. The tests below index into it: latitude at 5, longitude
// at 9, altitude at 13, heart rate at 15, cadence at 16, total_cycles at 23 and fractional_cadence
// at 27. A field added to the record moves these offsets, firstRecord and the size formula in
// fitFile.
constexpr qsizetype recordSize = 28;
// The lap of a workout without splits, after its records and the timer stop event.
qsizetype firstLap(qsizetype points) { return firstRecord + recordSize * points + 8; }

// A missing key reads as 0, the same as a field that holds 0. Where the difference matters, the
// tests ask has() as well.
double number(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toDouble(); }
// The decoder leaves out a field that holds its type's "no value" pattern, so this tells an absent
// value from a written zero.
bool has(const QJsonObject &o, const char *key) { return o.contains(QLatin1String(key)); }

// FIT counts seconds from 31 December 1989, 00:00 UTC, which is 631065600 s after the Unix epoch.
// The fixtures' start, 2024-04-30T23:30:00Z, is 1714519800 in Unix time and 1083454200 here.
// Fractions of a second are dropped.
qint64 fitTime(const QDateTime &d) { return d.toSecsSinceEpoch() - 631065600; }

}  // namespace

// Qt Test calls the private slots in order of declaration, and a slot whose name ends in _data
// fills the table for the slot without that ending, which then runs once for each row. The class
// has no fields, so a test depends on no other; what they share is the process's time zone. A
// failed check returns from the slot, so the remaining checks of that row don't run.
class TestExportWriters : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot by its name, once, before the first test.
    void initTestCase()
    {
        // Whatever asks for local time then gets UTC+8 on every machine, the offset that fitFile
        // expects between an activity's timestamp and its local timestamp.
        qputenv("TZ", "Asia/Shanghai");
        // The C library keeps the zone it has already read, and not every time function looks at
        // TZ again, so the change is made to take effect here.
        tzset();
    }

    // ---- GPX ----------------------------------------------------------------------------------

    void gpxGolden()
    {
        // The golden file catches any changed byte, and the schema check stands apart from it:
        // after the golden file is rewritten, an invalid layout still fails here.
        const QByteArray gpx = Exporters::gpxData(fixtures::shortRun());
        const QString diff = compareWithExpected(gpx, u"short-run.gpx"_s, GoldenForm::text);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        const QString problems = readers::xmlProblems(gpx, readers::gpxSchema(), u"gpx"_s);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // The GPX of a workout without positions is still a complete document: metadata, a track with
    // name and type, and a segment with nothing in it, which the schema accepts.
    void gpxTreadmillHasEmptySegment()
    {
        const QByteArray gpx = Exporters::gpxData(fixtures::plain(ActivityKind::indoorRun, 1800, 5000));
        // The fragment runs from the metadata to the end of the file without a gap, so nothing can
        // stand between the opening and closing trkseg. The two times are one instant: the
        // metadata has 23:30 UTC on 30 April, the name has 07:30 on 1 May at UTC+8.
        QVERIFY(gpx.contains("  <metadata><time>2024-04-30T23:30:00.000Z</time></metadata>\n"
                             "  <trk><name>paceloom-2024-05-01-0730-tread</name><type>running</type><trkseg>\n"
                             "  </trkseg></trk>\n</gpx>\n"));
        QVERIFY(!gpx.contains("<trkpt"));
        const QString problems = readers::xmlProblems(gpx, readers::gpxSchema(), u"gpx"_s);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // expectHr also decides whether there is an extensions block at all, so a row can't expect
    // cadence without heart rate.
    void gpxExtensions_data()
    {
        QTest::addColumn<ActivityKind>("kind");
        QTest::addColumn<bool>("withHeartRate");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("expectHr");
        QTest::addColumn<bool>("expectCad");
        QTest::newRow("ride: heart rate, never cadence") << ActivityKind::outdoorRide << true << QByteArray("cycling") << true << false;
        QTest::newRow("walk: both") << ActivityKind::outdoorWalk << true << QByteArray("walking") << true << true;
        // The fixture still has its cadence here, but cadence alone doesn't open an extensions
        // block: without heart rate the point has neither.
        QTest::newRow("run without heart rate: no extensions") << ActivityKind::outdoorRun << false << QByteArray("running") << false << false;
    }

    void gpxExtensions()
    {
        QFETCH(ActivityKind, kind);
        QFETCH(bool, withHeartRate);
        QFETCH(QByteArray, type);
        QFETCH(bool, expectHr);
        QFETCH(bool, expectCad);
        // 1200 s, 3000 m and a route of 40 points. The fixture comes with heart-rate samples and a
        // cadence of 172, the value that the cad count below looks for.
        RunResult r = fixtures::withRoute(kind, 1200, 3000, 40);
        if (!withHeartRate)
            r.heartRates.clear();
        const QByteArray gpx = Exporters::gpxData(r);
        // The expected counts come from the series the writers use, not from the route's 40
        // points. An element that must be on each point has to occur exactly n times, so one left
        // out or written twice fails.
        const qsizetype n = Exporters::points(r).size();
        QVERIFY(n > 40);  // filled in between the route's points
        QCOMPARE(gpx.count("<trkpt "), n);
        QVERIFY(gpx.contains("<type>" + type + "</type>"));
        QCOMPARE(gpx.count("<extensions>"), expectHr ? n : 0);
        QCOMPARE(gpx.count("<gpxtpx:hr>"), expectHr ? n : 0);
        QCOMPARE(gpx.count("<gpxtpx:cad>172</gpxtpx:cad>"), expectCad ? n : 0);
        QVERIFY(gpx.endsWith("</trkpt>\n  </trkseg></trk>\n</gpx>\n"));
        const QString problems = readers::xmlProblems(gpx, readers::gpxSchema(), u"gpx"_s);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    void gpxRounding()
    {
        RunResult r = fixtures::plain(ActivityKind::outdoorRun, 20, 50);
        // Two points 20 s apart at 2.5 m/s, in keeping with the 50 m in 20 s of the workout. The
        // second has values that change when they are rounded: a tiny negative latitude, a
        // longitude just short of -180 and a negative altitude.
        r.route = {{r.startDate, 31.2304, 121.4737, 12.34, 2.5}, {addSeconds(r.startDate, 20), -0.0000004, -179.9999996, -3.26, 2.5}};
        const QByteArray gpx = Exporters::gpxData(r);
        QVERIFY(gpx.contains("<trkpt lat=\"31.230400\" lon=\"121.473700\"><ele>12.3</ele>"));
        // -0.0000004 keeps its minus sign although all six decimals are zero, -179.9999996 becomes
        // -180, which is inside the allowed range, and -3.26 rounds to -3.3 rather than being cut
        // to -3.2.
        QVERIFY(gpx.contains("<trkpt lat=\"-0.000000\" lon=\"-180.000000\"><ele>-3.3</ele>"));
        const QString problems = readers::xmlProblems(gpx, readers::gpxSchema(), u"gpx"_s);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // A position is rounded to what each format holds before it is wrapped into [-180, 180):
    // rounding a longitude just below 180 must not write 180, which no schema and no sint32 takes.
    void coordinatesAtTheWrittenPrecision_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QByteArray>("gpx");      // lat and lon attributes, six decimals
        QTest::addColumn<QByteArray>("tcx");      // the Position element, eight decimals
        QTest::addColumn<qint32>("fitLatitude");  // semicircles
        QTest::addColumn<qint32>("fitLongitude");
        // Builds the whole Position element, so that one search checks both numbers, their order
        // and that nothing stands between them.
        const auto tcx = [](const char *lat, const char *lon) {
            return "<Position><LatitudeDegrees>" + QByteArray(lat) + "</LatitudeDegrees><LongitudeDegrees>"
                + QByteArray(lon) + "</LongitudeDegrees></Position>";
        };
        // The same longitude comes out differently in each format. Six decimals make it 180, which
        // wraps to -180; eight decimals still hold 179.99999970. In semicircles, 2^31 / 180 to the
        // degree, it lies 3.58 below 2^31 and rounds to 2147483644.
        QTest::newRow("just below 180 east: 180 at six decimals only") << 0.000688 << 179.9999997
            << QByteArray(R"(lat="0.000688" lon="-180.000000")") << tcx("0.00068800", "179.99999970")
            << qint32(8208) << qint32(2147483644);
        // 179.99999992° rounds to 2^31 - 1 semicircles, the field's "no value": one semicircle west.
        QTest::newRow("just below 180 east: not the missing value") << 0.000688 << 179.99999992
            << QByteArray(R"(lat="0.000688" lon="-180.000000")") << tcx("0.00068800", "179.99999992")
            << qint32(8208) << qint32(2147483646);
        // Eight decimals now round to 180 as well, and the position is only 0.05 semicircles below
        // 2^31. That rounds to 2^31, one more than a qint32 holds, and wraps to the smallest
        // value, which is -180°.
        QTest::newRow("just below 180 east: 180 at every precision") << 0.000688 << 179.999999996
            << QByteArray(R"(lat="0.000688" lon="-180.000000")") << tcx("0.00068800", "-180.00000000")
            << qint32(8208) << std::numeric_limits<qint32>::min();
        // Rounding from the west side gives -180 exactly. It belongs to the range [-180, 180), so
        // it must not be turned into +180. The latitude shows that negative semicircles round to
        // the nearest too: -8208.16 becomes -8208.
        QTest::newRow("just above 180 west: -180 stays") << -0.000688 << -179.999999996
            << QByteArray(R"(lat="-0.000688" lon="-180.000000")") << tcx("-0.00068800", "-180.00000000")
            << qint32(-8208) << std::numeric_limits<qint32>::min();
        // No rounding is involved here: the input itself is the excluded end of the range and has
        // to be written as its other name, -180.
        QTest::newRow("180 east itself is 180 west") << 10.0 << 180.0
            << QByteArray(R"(lat="10.000000" lon="-180.000000")") << tcx("10.00000000", "-180.00000000")
            << qint32(119304647) << std::numeric_limits<qint32>::min();
        // Latitude isn't wrapped: 90° is 2^30 semicircles, well inside a signed 32-bit field, and
        // stays 90 in every format.
        QTest::newRow("north pole") << 90.0 << 0.0 << QByteArray(R"(lat="90.000000" lon="0.000000")")
            << tcx("90.00000000", "0.00000000") << qint32(1073741824) << qint32(0);
        // Both numbers round up to their limits, but only the longitude changes sign. Treating the
        // two alike would move the point to the other pole or write a longitude of 180.
        QTest::newRow("just below the north pole") << 89.9999999999 << 179.9999999999
            << QByteArray(R"(lat="90.000000" lon="-180.000000")") << tcx("90.00000000", "-180.00000000")
            << qint32(1073741824) << std::numeric_limits<qint32>::min();
        QTest::newRow("south pole") << -90.0 << -180.0 << QByteArray(R"(lat="-90.000000" lon="-180.000000")")
            << tcx("-90.00000000", "-180.00000000") << qint32(-1073741824) << std::numeric_limits<qint32>::min();
    }

    void coordinatesAtTheWrittenPrecision()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QByteArray, gpx);
        QFETCH(QByteArray, tcx);
        QFETCH(qint32, fitLatitude);
        QFETCH(qint32, fitLongitude);
        RunResult r = fixtures::plain(ActivityKind::outdoorRun, 20, 50);
        // Both ends of the route have the same position, so the point that is checked doesn't
        // depend on how points are filled in between them.
        r.route = {{r.startDate, latitude, longitude, 8, 2.5}, {addSeconds(r.startDate, 20), latitude, longitude, 8, 2.5}};

        const QByteArray gpxData = Exporters::gpxData(r);
        // The altitude of 8 ties the match to a whole trackpoint of this route, and on failure the
        // full GPX is printed.
        QVERIFY2(gpxData.contains("<trkpt " + gpx + "><ele>8.0</ele>"), gpxData.constData());
        QString problems = readers::xmlProblems(gpxData, readers::gpxSchema(), u"gpx"_s);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));

        const QByteArray tcxData = Exporters::tcxData(r);
        QVERIFY2(tcxData.contains(tcx), tcxData.constData());
        problems = readers::xmlProblems(tcxData, readers::tcxSchema(), u"tcx"_s);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));

        const QByteArray fit = Exporters::fitData(r);
        // le32 returns an unsigned number, so the cast brings back the sign: -8208 is stored as
        // 4294959088. Looking at the raw bytes also shows the "no value" pattern, which the
        // decoder would simply leave out.
        QCOMPARE(qint32(le32(fit, firstRecord + 5)), fitLatitude);
        QCOMPARE(qint32(le32(fit, firstRecord + 9)), fitLongitude);
        const readers::FitDecode decoded = readers::decodeFit(fit);
        QVERIFY2(readers::fitProblems(decoded).isEmpty(), qPrintable(readers::fitProblems(decoded)));
    }

    // A track whose lane crosses the 180th meridian: every file is valid for its reader.
    void trackAcrossTheAntimeridian()
    {
        RunPlan plan;
        plan.kind = ActivityKind::outdoorRun;
        plan.startDate = fixtures::may1();
        plan.durationMinutes = 100;
        plan.distanceKm = 16.7;
        plan.hrProfile = HrProfile{60, 190, 240};
        plan.cadence = 172;
        plan.weightKg = 62;
        plan.routeMode = RouteMode::track;
        // 0.0001° of longitude at the equator is about 11 m, less than the extent of a 400 m
        // track, so the laps pass the meridian again and again.
        plan.track = TrackConfig{400, 0, -179.9999, 184};
        // A fixed seed gives the same route on each run; the check for a point written as
        // -180.000000 depends on that.
        plan.seed = 7;
        const RunResult result = Generator::generate(plan);
        // The check for -180.000000 needs a point that rounds to the meridian at six decimals,
        // which means within 0.0000005°, about 5 cm. Thousands of points make such a hit possible;
        // a short route could miss it.
        QVERIFY(result.route.size() > 3000);

        const QByteArray gpx = Exporters::gpxData(result);
        QVERIFY(!gpx.contains(R"(lon="180.000000")"));
        QVERIFY(gpx.contains(R"(lon="-180.000000")"));  // the points the rounding took to the meridian
        QString problems = readers::xmlProblems(gpx, readers::gpxSchema(), u"gpx"_s);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        problems = readers::xmlProblems(Exporters::tcxData(result), readers::tcxSchema(), u"tcx"_s);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        const readers::FitDecode decoded = readers::decodeFit(Exporters::fitData(result));
        QVERIFY2(readers::fitProblems(decoded).isEmpty(), qPrintable(readers::fitProblems(decoded)));
    }

    // ---- TCX ----------------------------------------------------------------------------------

    void tcxGolden()
    {
        // The golden file is kept in the indented form, while the writer puts everything on one
        // line. compareGolden is told the form, so a difference is reported for a single element
        // and not for the whole document.
        const QByteArray tcx = Exporters::tcxData(fixtures::shortRun());
        const QString diff = compareWithExpected(tcx, u"short-run.tcx"_s, GoldenForm::xmlIndented);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // The indented form can't represent a line break from the writer itself, so the output
        // must have none for the golden comparison to mean anything.
        QVERIFY(!tcx.contains('\n'));
        const QString problems = readers::xmlProblems(tcx, readers::tcxSchema(), u"tcx"_s);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // ---- FIT ----------------------------------------------------------------------------------

    void fitGolden()
    {
        // A binary comparison works because the file takes nothing from the clock or from chance:
        // its creation time is the workout's start, and its serial number is computed from start
        // and distance, as fitFile and fitSerialNeverZero check.
        const QByteArray fit = Exporters::fitData(fixtures::shortRun());
        const QString diff = compareWithExpected(fit, u"short-run.fit"_s, GoldenForm::binary);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        const readers::FitDecode decoded = readers::decodeFit(fit);
        QVERIFY2(readers::fitProblems(decoded).isEmpty(), qPrintable(readers::fitProblems(decoded)));
    }

    // The failure report of a golden file: the output kept beside it and a readable diff.
    void goldenFailureReport_data()
    {
        // The rows give two contents that differ in one place and the added line that the report
        // has to show for it. How the contents are shown depends on the form: as they are,
        // indented, or as a hex dump.
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QByteArray>("actual");
        QTest::addColumn<GoldenForm>("form");
        QTest::addColumn<QString>("diffLine");
        QTest::newRow("text") << QByteArray("a\nb\nc\n") << QByteArray("a\nB\nc\n") << GoldenForm::text << u"+B"_s;
        QTest::newRow("one-line xml, kept indented")
            << QByteArray("<?xml version=\"1.0\"?><a><b>1</b><c>2</c></a>")
            << QByteArray("<?xml version=\"1.0\"?><a><b>1</b><c>3</c></a>") << GoldenForm::xmlIndented << u"+  <c>3</c>"_s;
        // The two differ by one space only. The indenter breaks lines between adjacent tags and
        // leaves other text alone, so b and c stay on one line and the space remains visible in
        // the diff.
        QTest::newRow("one-line xml, a space between tags")
            << QByteArray("<a><b>1</b><c>2</c></a>") << QByteArray("<a><b>1</b> <c>2</c></a>") << GoldenForm::xmlIndented
            << u"+  <b>1</b> <c>2</c>"_s;
        QTest::newRow("binary, diffed as hex")
            << QByteArray::fromHex("0e2088080000") << QByteArray::fromHex("0e2088090000") << GoldenForm::binary
            << u"+00000000  0e 20 88 09 00 00"_s;
    }

    void goldenFailureReport()
    {
        QFETCH(QByteArray, expected);
        QFETCH(QByteArray, actual);
        QFETCH(GoldenForm, form);
        QFETCH(QString, diffLine);
        if (updatingGoldens())
            QSKIP("rewriting goldens");
        // The expected file and the .fail copy keep the form a person reads.
        const auto kept = [form](const QByteArray &bytes) {
            // The namespace has to be written out: inside this class the plain name finds the test
            // slot indentedXml, which takes no argument.
            return form == GoldenForm::xmlIndented ? testing::indentedXml(bytes) : bytes;
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(u"sample"_s);
        // The golden file is made in a temporary directory, so this deliberate mismatch leaves
        // nothing among the real test data.
        writeFile(path, kept(expected));
        const QString report = compareGolden(actual, path, form);
        // The line break in front makes sure that the expected text starts a line of the report,
        // as an added line of a diff does, and isn't found in the middle of another.
        QVERIFY2(report.contains(u"\n"_s + diffLine), qPrintable(report));
        QVERIFY2(report.contains(u"--- sample"_s), qPrintable(report));
        // A failed comparison writes the new output to the .fail file only; the golden file itself
        // must come through unchanged, as the next check shows.
        QCOMPARE(readFile(path + u".fail"_s), kept(actual));
        QCOMPARE(readFile(path), kept(expected));
        // Equal output passes and takes the stale .fail away.
        QCOMPARE(compareGolden(expected, path, form), QString());
        QVERIFY(!QFileInfo::exists(path + u".fail"_s));
    }

    // The indented form of a golden XML file adds line breaks only between adjacent tags, so two
    // different outputs never share one.
    void indentedXml_data()
    {
        // The second column is the exact indented text. An empty one means that the input has no
        // indented form.
        QTest::addColumn<QByteArray>("oneLine");
        QTest::addColumn<QByteArray>("indented");
        QTest::newRow("declaration, nesting, leaf text")
            << QByteArray("<?xml version=\"1.0\"?><a x=\"1\"><b>t</b><c><d/></c></a>")
            << QByteArray("<?xml version=\"1.0\"?>\n<a x=\"1\">\n  <b>t</b>\n  <c>\n    <d/>\n  </c>\n</a>");
        // A '>' ends a tag only outside quotes and only after a '<'. Taking every '>' for a tag's
        // end would break the line inside p>q or 1>0.
        QTest::newRow("a '>' in an attribute value or in text")
            << QByteArray("<a v=\"p>q\"><b>1>0</b></a>") << QByteArray("<a v=\"p>q\">\n  <b>1>0</b>\n</a>");
        // The space stays between a and b, so no break is added there; the only one goes between b
        // and the closing tag of a, where two tags touch.
        QTest::newRow("whitespace the writer put between tags stays")
            << QByteArray("<a> <b/></a>") << QByteArray("<a> <b/>\n</a>");
        // A break from the writer would look just like one added by the indenter, and two
        // different outputs could then share one form. The empty result reports that instead.
        QTest::newRow("a line break cannot be kept") << QByteArray("<a>\n<b/></a>") << QByteArray();
    }

    void indentedXml()
    {
        QFETCH(QByteArray, oneLine);
        QFETCH(QByteArray, indented);
        // The call names the namespace because this slot hides the function of the same name.
        QCOMPARE(testing::indentedXml(oneLine), indented);
    }

    void tcxSummaryLap()
    {
        // 5 km in 25 minutes without splits: one lap, at a steady 3.33 m/s.
        RunResult r = fixtures::plain(ActivityKind::indoorRun, 1500, 5000);
        // Lies half way between two whole numbers, so that the expected 321 shows rounding up
        // instead of truncation.
        r.activeEnergyKcal = 320.5;
        // Points are 10 s apart, and each takes the heart rate of the nearest sample. The point at
        // 750 s is equally far from both and counts for the first, so the mean is (76 × 120 + 75 ×
        // 150) / 151 = 134.9, written as 135.
        r.heartRates = {{r.startDate, 120}, {addSeconds(r.startDate, 1500), 150}};
        const QByteArray tcx = Exporters::tcxData(r);
        // 76 points nearer the first sample, 75 nearer the last.
        QVERIFY(tcx.contains("<Lap StartTime=\"2024-04-30T23:30:00.000Z\"><TotalTimeSeconds>1500.0</TotalTimeSeconds>"
                             "<DistanceMeters>5000.0</DistanceMeters><MaximumSpeed>3.33</MaximumSpeed>"
                             "<Calories>321</Calories><AverageHeartRateBpm><Value>135</Value></AverageHeartRateBpm>"
                             "<MaximumHeartRateBpm><Value>150</Value></MaximumHeartRateBpm>"
                             "<Intensity>Active</Intensity><Cadence>86</Cadence>"
                             "<TriggerMethod>Manual</TriggerMethod><Track><Trackpoint>"));
        QCOMPARE(tcx.count("<Lap "), 1);
        // 1500 s at one point every 10 s, with both ends counted: 1500 / 10 + 1.
        QCOMPARE(tcx.count("<Trackpoint>"), 151);
        QVERIFY(!tcx.contains("<Position>"));
        // The extension comes after the track and closes the lap. Its cadence is in strides, 172 /
        // 2 = 86, while Steps has the full count: 172 a minute for 25 minutes is 4300.
        QVERIFY(tcx.endsWith("</Track><Extensions><ns3:LX><ns3:AvgRunCadence>86</ns3:AvgRunCadence>"
                             "<ns3:MaxRunCadence>86</ns3:MaxRunCadence><ns3:Steps>4300</ns3:Steps></ns3:LX></Extensions>"
                             "</Lap></Activity></Activities></TrainingCenterDatabase>"));
        const QString problems = readers::xmlProblems(tcx, readers::tcxSchema(), u"tcx"_s);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    void tcxCadenceAndSteps_data()
    {
        QTest::addColumn<ActivityKind>("kind");
        QTest::addColumn<int>("cadence");
        QTest::addColumn<qint64>("steps");
        QTest::addColumn<QByteArray>("sport");
        QTest::addColumn<QByteArray>("lx");  // the whole LX block, empty when there is none
        QTest::addColumn<QByteArray>("pointCadence");

        QTest::newRow("ride: no cadence, no LX") << ActivityKind::outdoorRide << 0 << qint64(0) << QByteArray("Biking")
                                                 << QByteArray() << QByteArray();
        // Two units stand side by side in each trackpoint: Cadence has the app's 120 steps a
        // minute, RunCadence the 60 strides. The lap's extension has strides for cadence and whole
        // steps for Steps.
        QTest::newRow("walk keeps LX") << ActivityKind::outdoorWalk << 120 << qint64(3600) << QByteArray("Other")
                                       << QByteArray("<Extensions><ns3:LX><ns3:AvgRunCadence>60</ns3:AvgRunCadence><ns3:MaxRunCadence>60</ns3:MaxRunCadence><ns3:Steps>3600</ns3:Steps></ns3:LX></Extensions>")
                                       << QByteArray("<Cadence>120</Cadence><Extensions><ns3:TPX><ns3:RunCadence>60</ns3:RunCadence></ns3:TPX></Extensions>");
        // Steps stops at 65535, the largest unsigned 16-bit number, instead of wrapping: 80000
        // would come out as 14464.
        QTest::newRow("steps capped at 65535") << ActivityKind::outdoorRun << 170 << qint64(80000) << QByteArray("Running")
                                               << QByteArray("<Extensions><ns3:LX><ns3:AvgRunCadence>85</ns3:AvgRunCadence><ns3:MaxRunCadence>85</ns3:MaxRunCadence><ns3:Steps>65535</ns3:Steps></ns3:LX></Extensions>")
                                               << QByteArray("<Cadence>170</Cadence><Extensions><ns3:TPX><ns3:RunCadence>85</ns3:RunCadence></ns3:TPX></Extensions>");
        // On foot the LX block is written even when it has nothing to hold, and the points carry a
        // cadence of 0. A ride, by contrast, has none of these elements.
        QTest::newRow("no steps: empty LX") << ActivityKind::outdoorRun << 0 << qint64(0) << QByteArray("Running")
                                            << QByteArray("<Extensions><ns3:LX></ns3:LX></Extensions>")
                                            << QByteArray("<Cadence>0</Cadence><Extensions><ns3:TPX><ns3:RunCadence>0</ns3:RunCadence></ns3:TPX></Extensions>");
        // 171 / 2 is 85.5 and is written as 86. TCX has whole strides only, whereas FIT keeps the
        // half in a field of its own.
        QTest::newRow("odd cadence halves up") << ActivityKind::outdoorRun << 171 << qint64(5130) << QByteArray("Running")
                                               << QByteArray("<Extensions><ns3:LX><ns3:AvgRunCadence>86</ns3:AvgRunCadence><ns3:MaxRunCadence>86</ns3:MaxRunCadence><ns3:Steps>5130</ns3:Steps></ns3:LX></Extensions>")
                                               << QByteArray("<Cadence>171</Cadence><Extensions><ns3:TPX><ns3:RunCadence>86</ns3:RunCadence></ns3:TPX></Extensions>");
    }

    void tcxCadenceAndSteps()
    {
        QFETCH(ActivityKind, kind);
        QFETCH(int, cadence);
        QFETCH(qint64, steps);
        QFETCH(QByteArray, sport);
        QFETCH(QByteArray, lx);
        QFETCH(QByteArray, pointCadence);
        RunResult r = fixtures::withRoute(kind, 1800, 3000, 30);
        r.splits.clear();  // one lap holds it all
        r.cadence = cadence;
        r.steps = steps;
        const QByteArray tcx = Exporters::tcxData(r);
        const qsizetype n = Exporters::points(r).size();
        QVERIFY(tcx.contains("<Activity Sport=\"" + sport + "\">"));
        // Everything before the end of the first lap, and with the splits cleared that is the only
        // one. Cutting here lets endsWith check that the LX block is the last thing in the lap,
        // directly after the track.
        const QByteArray summaryLap = tcx.left(tcx.indexOf("</Lap>"));
        if (lx.isEmpty()) {
            QVERIFY(!tcx.contains("<ns3:LX>"));
            QVERIFY(!tcx.contains("<Cadence>"));
            QVERIFY(!tcx.contains("RunCadence"));
        } else {
            QVERIFY(summaryLap.endsWith("</Track>" + lx));
            QCOMPARE(tcx.count(pointCadence), n);
            // The lap's own Cadence follows Intensity only from a cadence of 1 upwards; at 0 it is
            // left out, although the points still write their 0.
            QCOMPARE(summaryLap.contains("<Intensity>Active</Intensity><Cadence>"), cadence >= 1);
        }
        // The fixture's route keeps to one latitude, so this count shows that each point, filled
        // in or not, has a position with eight decimals.
        QCOMPARE(tcx.count("<LatitudeDegrees>31.23040000</LatitudeDegrees>"), n);
        const QString problems = readers::xmlProblems(tcx, readers::tcxSchema(), u"tcx"_s);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    void tcxSplitLaps()
    {
        // Laps partition the workout: each split's lap holds its own points, and readers that add
        // the laps up find the workout's distance and time once.
        RunResult r = fixtures::withRoute(ActivityKind::outdoorRun, 900, 2500, 6);
        r.activeEnergyKcal = 200;
        // Number, metres and seconds of each split. The seconds add up to 900 and the metres to
        // 2500, the whole workout, and the fractions put the lap limits between two points. Energy
        // is shared by distance: 200 × 1000 / 2500 = 80 kcal for a full kilometre and 40 for the
        // last half.
        r.splits = {{1, 1000, 361.25}, {2, 1000, 359.5}, {3, 500, 179.25}};
        r.heartRates = {{r.startDate, 100}, {addSeconds(r.startDate, 361), 150}, {addSeconds(r.startDate, 900), 170}};
        const QByteArray tcx = Exporters::tcxData(r);
        QCOMPARE(tcx.count("<Lap "), 3);
        QVERIFY(tcx.contains(
            "<Lap StartTime=\"2024-04-30T23:30:00.000Z\"><TotalTimeSeconds>361.25</TotalTimeSeconds>"
            "<DistanceMeters>1000.0</DistanceMeters><MaximumSpeed>2.77</MaximumSpeed><Calories>80</Calories>"));
        // A lap starts where the splits before it end, to the millisecond: 23:30:00 plus 361.25 s
        // is 23:36:01.250. The third starts after 720.75 s.
        QVERIFY(tcx.contains("<Lap StartTime=\"2024-04-30T23:36:01.250Z\"><TotalTimeSeconds>359.5</TotalTimeSeconds>"
                             "<DistanceMeters>1000.0</DistanceMeters><MaximumSpeed>2.78</MaximumSpeed><Calories>80</Calories>"));
        QVERIFY(tcx.contains(
            "<Lap StartTime=\"2024-04-30T23:42:00.750Z\"><TotalTimeSeconds>179.25</TotalTimeSeconds>"
            "<DistanceMeters>500.0</DistanceMeters><MaximumSpeed>2.79</MaximumSpeed><Calories>40</Calories>"));
        const auto points = Exporters::points(r);
        // The laps together have each point once: a point at a limit is neither repeated in the
        // next lap nor dropped.
        QCOMPARE(tcx.count("<Trackpoint>"), points.size());
        // Each lap's points lie in its own time and carry its own heart rate.
        const QByteArray lap1 = tcx.mid(tcx.indexOf("<Lap "), tcx.indexOf("</Lap>") - tcx.indexOf("<Lap "));
        // The first lap ends at 361.25 s. Points come every 2 s here, so the one at 360 s is its
        // last and the one at 362 s belongs to the second lap.
        QVERIFY(lap1.contains("<Time>2024-04-30T23:36:00.000Z</Time>"));
        QVERIFY(!lap1.contains("<Time>2024-04-30T23:36:02.000Z</Time>"));
        // 91 points nearer the 100 bpm sample, 90 nearer the 150 one.
        QVERIFY(lap1.contains("<AverageHeartRateBpm><Value>125</Value></AverageHeartRateBpm><MaximumHeartRateBpm><Value>150</Value>"));
        const QByteArray last = tcx.mid(tcx.lastIndexOf("<Lap "));
        QVERIFY(last.contains("<Time>2024-04-30T23:45:00.000Z</Time><Position>"));
        // Every point after 720.75 s is nearer the sample at 900 s than the one at 361 s, so this
        // lap has 170 bpm throughout.
        QVERIFY(last.contains("<MaximumHeartRateBpm><Value>170</Value>"));
        // The point at 720 s comes 0.75 s before this lap's start and must be in the second one.
        QVERIFY(!last.contains("<Time>2024-04-30T23:42:00.000Z</Time>"));
        const QString problems = readers::xmlProblems(tcx, readers::tcxSchema(), u"tcx"_s);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // ---- FIT ----------------------------------------------------------------------------------

    // The low 32 bits, little-endian; negative values in two's complement.
    void fitU32_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("zero") << qint64(0) << QByteArray::fromHex("00000000");
        QTest::newRow("byte order") << qint64(0x12345678) << QByteArray::fromHex("78563412");
        QTest::newRow("minus one") << qint64(-1) << QByteArray::fromHex("ffffffff");
        // This is -33.5° in semicircles, the latitude that fitRecordBytes looks for in a whole
        // file.
        QTest::newRow("negative semicircles") << qint64(-399670568) << QByteArray::fromHex("d8822de8");
        // 0x123456789 needs 33 bits. The top digit is dropped without an error and 0x23456789 is
        // written.
        QTest::newRow("beyond 32 bits keeps the low ones") << qint64(0x123456789) << QByteArray::fromHex("89674523");
    }

    void fitU32()
    {
        QFETCH(qint64, value);
        QFETCH(QByteArray, bytes);
        Fit::FitWriter writer;
        // A byte in front puts the number at an odd position, which shows that u32 appends its
        // bytes and neither aligns them nor writes over earlier ones.
        writer.u8(0xAA);
        writer.u32(value);
        QCOMPARE(writer.bytes().toByteArray(), QByteArray("\xAA") + bytes);
    }

    void crc16()
    {
        // 0xBB3D is the usual check value of this CRC for the nine digits, so the polynomial, the
        // bit order and the starting value are tested against something outside this program.
        QCOMPARE(Fit::crc16(QByteArray("123456789")), std::uint16_t(0xBB3D));
        QCOMPARE(Fit::crc16(QByteArray()), std::uint16_t(0));

        // The published nibble-at-a-time form, against the writer's faster one, over every
        // length around the 8-byte steps.
        static constexpr std::uint16_t table[16] = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
                                                    0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400};
        // Handles each byte in two steps, the low four bits first and then the high four. Swapping
        // them would give a different checksum.
        const auto reference = [](const QByteArray &bytes) {
            std::uint16_t crc = 0;
            for (char c : bytes) {
                const auto b = static_cast<std::uint8_t>(c);
                std::uint16_t tmp = table[crc & 0xF];
                crc = ((crc >> 4) & 0x0FFF) ^ tmp ^ table[b & 0xF];
                tmp = table[crc & 0xF];
                crc = ((crc >> 4) & 0x0FFF) ^ tmp ^ table[(b >> 4) & 0xF];
            }
            return crc;
        };
        QByteArray bytes;
        // A small xorshift generator makes varied bytes that are the same on each run. Its start
        // must not be 0, because shifts and XORs of 0 give 0 for ever.
        std::uint32_t x = 2463534242u;
        // The comparison comes before the append, so the empty array is included. Up to 67 bytes
        // there are as many as eight full 8-byte steps, and each remainder from 0 to 7 occurs
        // several times.
        for (int length = 0; length <= 67; ++length) {
            QCOMPARE(Fit::crc16(bytes), reference(bytes));
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            bytes.append(char(x & 0xFF));
        }
    }

    void fitFile_data()
    {
        QTest::addColumn<RunResult>("result");
        QTest::addColumn<QByteArray>("sport");
        QTest::addColumn<QByteArray>("subSport");
        QTest::newRow("run with route and splits") << fixtures::withRoute(ActivityKind::outdoorRun, 2100, 5300, 120)
                                                   << QByteArray("running") << QByteArray("generic");
        QTest::newRow("treadmill, no splits") << fixtures::plain(ActivityKind::indoorRun, 1800, 5000)
                                              << QByteArray("running") << QByteArray("treadmill");
        QTest::newRow("walk") << fixtures::withRoute(ActivityKind::outdoorWalk, 3000, 4000, 61) << QByteArray("walking")
                              << QByteArray("generic");
        // Odd numbers leave half a stride: 171 steps a minute are 85.5 strides and 3421 steps are
        // 1710.5, so both fractional fields have something to hold.
        RunResult odd = fixtures::withRoute(ActivityKind::outdoorRun, 1200, 3000, 40);
        odd.cadence = 171;
        odd.steps = 3421;
        QTest::newRow("run, odd cadence and steps") << odd << QByteArray("running") << QByteArray("generic");
        QTest::newRow("ride") << fixtures::withRoute(ActivityKind::outdoorRide, 3600, 25000, 200) << QByteArray("cycling")
                              << QByteArray("generic");
        // Shorter than the 10 s between points of a plain workout, with no distance, heart rate,
        // steps or energy. The file must still be complete, with records and one lap.
        RunResult bare = fixtures::plain(ActivityKind::outdoorRun, 6, 0);
        bare.heartRates.clear();
        bare.steps = 0;
        bare.activeEnergyKcal = 0;
        QTest::newRow("six seconds, nothing else") << bare << QByteArray("running") << QByteArray("generic");
    }

    void fitFile()
    {
        QFETCH(RunResult, result);
        QFETCH(QByteArray, sport);
        QFETCH(QByteArray, subSport);
        const QByteArray fit = Exporters::fitData(result);
        const qsizetype points = Exporters::points(result).size();
        const qsizetype laps = std::max<qsizetype>(1, result.splits.size());

        // 349 is the fixed part: 177 bytes before the first record, 8 for the timer stop and 164
        // for the rest, including the closing CRC. A record adds 28 and a lap 54. With 181 records
        // and one lap the file has 349 + 5068 + 54 = 5471 bytes.
        QCOMPARE(fit.size(), 349 + 28 * points + 54 * laps);
        // The header states the size of the data alone, without its own 14 bytes and the 2 bytes
        // of the CRC at the end.
        QCOMPARE(qsizetype(le32(fit, 4)), fit.size() - 16);
        QCOMPARE(fit.mid(0, 4), QByteArray::fromHex("0e208808"));
        QCOMPARE(fit.mid(8, 4), QByteArray(".FIT"));
        // A CRC taken over data followed by its own checksum, low byte first, is 0. That checks
        // the stored value without working out where it is.
        QCOMPARE(Fit::crc16(fit.left(14)), std::uint16_t(0));  // header CRC
        QCOMPARE(Fit::crc16(fit), std::uint16_t(0));            // whole file

        const readers::FitDecode decoded = readers::decodeFit(fit);
        const QString problems = readers::fitProblems(decoded);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        const QJsonObject m = decoded.messages();
        const qint64 start = fitTime(result.startDate);
        const qint64 end = fitTime(result.endDate());
        const bool ride = result.kind == ActivityKind::outdoorRide;

        const QJsonObject fileId = m[u"fileIdMesgs"_s].toArray().at(0).toObject();
        QCOMPARE(fileId[u"type"_s].toString(), u"activity"_s);
        QCOMPARE(fileId[u"manufacturer"_s].toString(), u"garmin"_s);
        QCOMPARE(number(fileId, "product"), 2600.0);
        QCOMPARE(qint64(number(fileId, "timeCreated")), start);
        QVERIFY(number(fileId, "serialNumber") >= 1);

        const QJsonArray events = m[u"eventMesgs"_s].toArray();
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0].toObject()[u"eventType"_s].toString(), u"start"_s);
        QCOMPARE(qint64(number(events[0].toObject(), "timestamp")), start);
        QCOMPARE(events[1].toObject()[u"eventType"_s].toString(), u"stopAll"_s);
        QCOMPARE(qint64(number(events[1].toObject(), "timestamp")), end);

        const QList<ExportPoint> series = Exporters::points(result);
        const QJsonArray records = m[u"recordMesgs"_s].toArray();
        QCOMPARE(records.size(), series.size());
        // Looks at about eight records spread over the workout, so a long one stays quick: 181
        // records give a step of 25. The lower limit of 1 matters for fewer than seven records,
        // where a step of 0 would never end the loop.
        for (qsizetype i = 0; i < records.size(); i += std::max<qsizetype>(1, records.size() / 7)) {
            const QJsonObject rec = records[i].toObject();
            const ExportPoint &p = series[i];
            QCOMPARE(qint64(number(rec, "timestamp")), fitTime(p.date));
            // The series may have a position for an indoor run whose result holds a route, but the
            // FIT file doesn't pass it on.
            QCOMPARE(has(rec, "positionLat"), p.latitude.has_value() && result.kind != ActivityKind::indoorRun);
            if (p.latitude)
                COMPARE_NEAR(number(rec, "positionLat") * Exporters::degreePerSemicircle, *p.latitude, 1e-7);
            // The tolerances are half of the smallest step each field can hold: altitude goes in
            // fifths of a metre, distance in centimetres and speed in millimetres a second.
            COMPARE_NEAR(number(rec, "altitude"), p.altitude, 0.1);
            COMPARE_NEAR(number(rec, "distance"), p.distanceMeters, 0.005);
            COMPARE_NEAR(number(rec, "speed"), p.speed, 0.0005);
            QCOMPARE(has(rec, "heartRate"), p.heartRate.has_value());
            if (p.heartRate)
                QCOMPARE(int(number(rec, "heartRate")), *p.heartRate);
            QCOMPARE(has(rec, "cadence"), !ride);
            QCOMPARE(has(rec, "fractionalCadence"), !ride);
            // Without steps the records leave out the stride count, while the session further down
            // still has one on foot, with the value 0.
            QCOMPARE(has(rec, "totalCycles"), !ride && result.steps >= 1);
            // On foot in strides a minute, as watches count it: half the app's steps a minute,
            // an odd count's half stride in fractional_cadence.
            if (!ride)
                QCOMPARE(number(rec, "cadence") + number(rec, "fractionalCadence"), result.cadence / 2.0);
        }
        // The strides so far: the last record's are the session's whole strides.
        if (!ride && result.steps >= 1)
            QCOMPARE(number(records.last().toObject(), "totalCycles"), std::floor(result.steps / 2.0));

        const QJsonArray lapList = m[u"lapMesgs"_s].toArray();
        QCOMPARE(lapList.size(), laps);
        const QJsonObject session = m[u"sessionMesgs"_s].toArray().at(0).toObject();
        QCOMPARE(session[u"sport"_s].toString(), QString::fromLatin1(sport));
        QCOMPARE(session[u"subSport"_s].toString(), QString::fromLatin1(subSport));
        QCOMPARE(qint64(number(session, "startTime")), start);
        QCOMPARE(qint64(number(session, "timestamp")), end);
        // The written time never goes below one second, even if the workout is shorter.
        QCOMPARE(number(session, "totalElapsedTime"), std::max(1.0, result.durationSeconds));
        QCOMPARE(number(session, "totalTimerTime"), std::max(1.0, result.durationSeconds));
        QCOMPARE(number(session, "totalDistance"), result.distanceMeters);
        QCOMPARE(number(session, "totalCalories"), std::round(result.activeEnergyKcal));
        // Depends on the kind of activity alone, unlike in the records: the six-second run without
        // steps has the field too.
        QCOMPARE(has(session, "totalCycles"), !ride);
        for (const char *key : {"totalFractionalCycles", "avgFractionalCadence", "maxFractionalCadence"})
            QVERIFY2(has(session, key) == !ride, key);
        if (!ride) {
            // Strides, as the profile counts running and walking (its total_strides,
            // avg_running_cadence in strides/min): half the app's steps and steps a minute.
            QCOMPARE(number(session, "totalCycles") + number(session, "totalFractionalCycles"), result.steps / 2.0);
            QCOMPARE(number(session, "avgCadence") + number(session, "avgFractionalCadence"), result.cadence / 2.0);
            QCOMPARE(number(session, "maxCadence") + number(session, "maxFractionalCadence"), result.cadence / 2.0);
            // The named stride count holds whole strides only: 3421 steps give 1710, and the
            // remaining half is in totalFractionalCycles.
            QCOMPARE(number(session, "totalStrides"), std::floor(result.steps / 2.0));
            if (result.kind != ActivityKind::outdoorWalk)
                QCOMPARE(number(session, "avgRunningCadence"), std::floor(result.cadence / 2.0));
        }
        QCOMPARE(number(session, "totalTrainingEffect"), 2.5);  // on the profile's 0–5 scale
        QCOMPARE(qsizetype(number(session, "numLaps")), laps);
        QCOMPARE(session[u"trigger"_s].toString(), u"activityEnd"_s);
        QCOMPARE(has(session, "avgHeartRate"), !result.heartRates.isEmpty());
        if (!result.heartRates.isEmpty()) {
            // The app's figure: the rounded mean of the samples.
            qint64 sum = 0;
            for (const HeartRateSample &h : result.heartRates)
                sum += h.bpm;
            QCOMPARE(number(session, "avgHeartRate"), std::round(double(sum) / double(result.heartRates.size())));
        }

        // Strictly increasing record times; each lap right after its own records, with values
        // of those records.
        for (qsizetype i = 1; i < records.size(); ++i)
            QVERIFY(number(records[i].toObject(), "timestamp") > number(records[i - 1].toObject(), "timestamp"));
        const QJsonArray order = decoded.json[u"order"_s].toArray();
        // record counts the records met so far, lapIndex is the next lap to take, and lapFirst is
        // the first record of the lap being collected. When a lap message comes, its own records
        // are those from lapFirst up to record.
        qsizetype record = 0, lapIndex = 0, lapFirst = 0;
        // The decoder's list of message numbers in file order. In FIT, 20 is a record and 19 a
        // lap; the other messages don't matter here.
        for (const QJsonValue &number_ : order) {
            if (number_.toInt() == 20) {
                ++record;
                continue;
            }
            if (number_.toInt() != 19)
                continue;
            const QJsonObject lap = lapList[lapIndex++].toObject();
            const double lapEnd = number(lap, "timestamp");
            QVERIFY2(record > lapFirst, "a lap without records");
            qint64 hrSum = 0;
            double hrMax = 0;
            for (qsizetype i = lapFirst; i < record; ++i) {
                const QJsonObject rec = records[i].toObject();
                // One second of slack on both sides, because times are stored in whole seconds
                // while a lap may begin or end on a fraction.
                QVERIFY(number(rec, "timestamp") <= lapEnd + 1);
                QVERIFY(number(rec, "timestamp") >= number(lap, "startTime") - 1);
                hrSum += qint64(number(rec, "heartRate"));
                hrMax = std::max(hrMax, number(rec, "heartRate"));
            }
            if (record < records.size())
                QVERIFY(number(records[record].toObject(), "timestamp") >= lapEnd - 1);
            QVERIFY2(number(lap, "maxSpeed") >= number(lap, "avgSpeed"), qPrintable(QString::number(lapIndex)));
            QCOMPARE(has(lap, "avgFractionalCadence"), !ride);
            if (!ride)
                QCOMPARE(number(lap, "avgCadence") + number(lap, "avgFractionalCadence"), result.cadence / 2.0);
            // Only laps made from splits take their heart rate from their records. The single lap
            // of a workout without splits repeats the session's figures, which come from the
            // samples; fitWholeWorkoutLap checks that case.
            if (!result.heartRates.isEmpty() && !result.splits.isEmpty()) {
                QCOMPARE(number(lap, "avgHeartRate"), std::round(double(hrSum) / double(record - lapFirst)));
                QCOMPARE(number(lap, "maxHeartRate"), hrMax);
            }
            // The next lap begins with the first record after this one, so no record counts for
            // two laps.
            lapFirst = record;
        }
        QCOMPARE(lapIndex, laps);
        QCOMPARE(record, records.size());

        const QJsonObject activity = m[u"activityMesgs"_s].toArray().at(0).toObject();
        QCOMPARE(number(activity, "numSessions"), 1.0);
        QCOMPARE(activity[u"event"_s].toString(), u"activity"_s);
        QCOMPARE(activity[u"eventType"_s].toString(), u"stop"_s);
        // The end in local time (UTC+8 here): readers take the zone from the difference.
        QCOMPARE(qint64(number(activity, "timestamp")), end);
        QCOMPARE(qint64(number(activity, "localTimestamp")), end + 8 * 3600);
    }

    void fitWholeWorkoutLap()
    {
        // 30 minutes, no route, no splits: 181 records and one lap that mirrors the session.
        const RunResult r = fixtures::plain(ActivityKind::indoorRun, 1800, 5000);
        const QByteArray fit = Exporters::fitData(r);
        const readers::FitDecode decoded = readers::decodeFit(fit);
        QVERIFY2(readers::fitProblems(decoded).isEmpty(), qPrintable(readers::fitProblems(decoded)));
        const QJsonObject m = decoded.messages();
        // A point every 10 s for 1800 s, with both ends counted.
        QCOMPARE(m[u"recordMesgs"_s].toArray().size(), 181);
        const QJsonObject lap = m[u"lapMesgs"_s].toArray().at(0).toObject();
        const QJsonObject session = m[u"sessionMesgs"_s].toArray().at(0).toObject();
        for (const char *key :
             {"timestamp", "startTime", "totalElapsedTime", "totalTimerTime", "totalDistance", "totalCycles",
              "totalCalories", "avgSpeed", "maxSpeed", "avgHeartRate", "maxHeartRate", "avgCadence", "maxCadence",
              "avgFractionalCadence", "maxFractionalCadence", "totalFractionalCycles"})
            QVERIFY2(has(lap, key) && lap.value(QLatin1String(key)) == session.value(QLatin1String(key)), key);
        // The app's average: rounded over the heart-rate samples, not truncated over the points.
        qint64 sum = 0;
        int max = 0;
        for (const HeartRateSample &h : r.heartRates) {
            sum += h.bpm;
            max = std::max(max, h.bpm);
        }
        // Averaging over the points would weight each sample by the number of points nearest to
        // it, and could give another figure than the one the app shows.
        QCOMPARE(number(session, "avgHeartRate"), std::round(double(sum) / double(r.heartRates.size())));
        QCOMPARE(number(session, "maxHeartRate"), double(max));
        // 172 steps a minute are 86 strides; 5160 steps 2580.
        QCOMPARE(number(session, "avgCadence"), 86.0);
        QCOMPARE(number(session, "avgFractionalCadence"), 0.0);
        QCOMPARE(number(session, "totalCycles"), 2580.0);
        QCOMPARE(number(session, "totalFractionalCycles"), 0.0);
        // 5000 m / 1800 s is 2.7778 m/s, and the field holds three decimals.
        QCOMPARE(number(session, "avgSpeed"), 2.778);
    }

    void fitRecordBytes()
    {
        // An indoor run writes absent positions even when the record has a route.
        RunResult tread = fixtures::withRoute(ActivityKind::indoorRun, 600, 1500, 10);
        const QByteArray fit = Exporters::fitData(tread);
        for (qsizetype i = 0; i < 10; ++i) {
            const qsizetype at = firstRecord + recordSize * i;
            // The header byte of a data message whose layout was defined under local number 2. If
            // the records began elsewhere or had another size, this would fail before the
            // positions are compared.
            QCOMPARE(static_cast<std::uint8_t>(fit[at]), std::uint8_t(2));
            // 0x7FFFFFFF twice, low byte first: the "no value" of a signed 32-bit field for
            // latitude and longitude. Zeros would be a real place on the equator.
            QCOMPARE(fit.mid(at + 5, 8), QByteArray::fromHex("ffffff7fffffff7f"));
        }
        const readers::FitDecode treadDecoded = readers::decodeFit(fit);
        QVERIFY2(readers::fitProblems(treadDecoded).isEmpty(), qPrintable(readers::fitProblems(treadDecoded)));

        // Cadence on foot in strides a minute, the half of an odd count in 1/128: 172 steps a
        // minute are 86 + 0, 171 are 85 + 64/128.
        for (const auto &[stepsPerMinute, whole, half] : {std::tuple{172, 86, 0}, std::tuple{171, 85, 64}}) {
            // Only the cadence changes, and the records keep their size and place, so the same
            // offsets serve for both values.
            tread.cadence = stepsPerMinute;
            const QByteArray bytes = Exporters::fitData(tread);
            QCOMPARE(static_cast<std::uint8_t>(bytes[firstRecord + 16]), std::uint8_t(whole));
            QCOMPARE(static_cast<std::uint8_t>(bytes[firstRecord + 27]), std::uint8_t(half));
        }

        // A ride: absent cadence and total_cycles; latitude -33.5 and 30 m altitude encoded exactly.
        RunResult ride = fixtures::plain(ActivityKind::outdoorRide, 20, 100);
        // A real cadence is set on purpose: the ride's fields below must be absent because of the
        // kind of activity and not because there was nothing to write.
        ride.cadence = 85;
        ride.route = {{ride.startDate, -33.5, 151.2, 30, 5}, {addSeconds(ride.startDate, 20), -33.5009, 151.2, 30, 5}};
        const QByteArray rideFit = Exporters::fitData(ride);
        const qsizetype at = firstRecord;
        QCOMPARE(qint32(le32(rideFit, at + 5)), -399670568);
        // FIT stores altitude in fifths of a metre from 500 m below zero: (30 + 500) × 5 = 2650.
        QCOMPARE(le16(rideFit, at + 13), std::uint16_t(2650));
        QCOMPARE(static_cast<std::uint8_t>(rideFit[at + 16]), std::uint8_t(0xFF));
        QCOMPARE(le32(rideFit, at + 23), 0xFFFFFFFFu);
        QCOMPARE(static_cast<std::uint8_t>(rideFit[at + 27]), std::uint8_t(0xFF));  // fractional_cadence
        // firstLap assumes a single lap after all the records, which holds here because the plain
        // fixture has no splits.
        const qsizetype lap = firstLap(Exporters::points(ride).size());
        QCOMPARE(static_cast<std::uint8_t>(rideFit[lap]), std::uint8_t(3));
        QCOMPARE(le32(rideFit, lap + 37), 0xFFFFFFFFu);                    // total_cycles
        QCOMPARE(rideFit.mid(lap + 49, 2), QByteArray::fromHex("ffff"));  // avg/max cadence
        QCOMPARE(rideFit.mid(lap + 51, 3), QByteArray::fromHex("ffffff"));  // their fractions, total_fractional_cycles
        const readers::FitDecode decoded = readers::decodeFit(rideFit);
        QVERIFY2(readers::fitProblems(decoded).isEmpty(), qPrintable(readers::fitProblems(decoded)));
    }

    void fitLapCalories_data()
    {
        QTest::addColumn<int>("splits");
        QTest::addColumn<double>("kcal");
        QTest::addColumn<double>("perLap");
        QTest::newRow("3 splits, 300 kcal") << 3 << 300.0 << 100.0;
        // 100 / 7 is 14.29, and each lap is rounded by itself to 14. The laps then add up to 98
        // and not to 100.
        QTest::newRow("7 splits, 100 kcal") << 7 << 100.0 << 14.0;
    }

    void fitLapCalories()
    {
        QFETCH(int, splits);
        QFETCH(double, kcal);
        QFETCH(double, perLap);
        // Duration and distance are exact multiples of one split, so the laps added below cover
        // the workout without a gap. 330.25 has an exact binary form, and its sums bring no
        // rounding error of their own.
        RunResult r = fixtures::plain(ActivityKind::outdoorRun, splits * 330.25, splits * 1000.0);
        r.activeEnergyKcal = kcal;
        for (int i = 0; i < splits; ++i)
            r.splits.append({i + 1, 1000, 330.25});
        const readers::FitDecode decoded = readers::decodeFit(Exporters::fitData(r));
        QVERIFY2(readers::fitProblems(decoded).isEmpty(), qPrintable(readers::fitProblems(decoded)));
        const QJsonArray laps = decoded.messages()[u"lapMesgs"_s].toArray();
        QCOMPARE(laps.size(), splits);
        const qint64 start = fitTime(r.startDate);
        for (int i = 0; i < splits; ++i) {
            const QJsonObject lap = laps[i].toObject();
            QCOMPARE(number(lap, "totalCalories"), perLap);
            // Lap times: whole start seconds plus fractional offsets, rounded half away from zero.
            QCOMPARE(qint64(number(lap, "startTime")), start + qint64(std::round(i * 330.25)));
            // With the third lap i is 2: it starts at 660.5 s, written as 661, and ends at 990.75
            // s, written as 991. Rounding each limit from the start, not adding rounded laps,
            // keeps the error from growing.
            QCOMPARE(qint64(number(lap, "timestamp")), start + qint64(std::round((i + 1) * 330.25)));
            QCOMPARE(number(lap, "totalElapsedTime"), 330.25);
            QCOMPARE(number(lap, "totalDistance"), 1000.0);
            // The lap's share of the steps, in strides.
            QCOMPARE(number(lap, "totalCycles") + number(lap, "totalFractionalCycles"),
                     std::round(1000.0 * r.steps / (splits * 1000.0)) / 2);
            QCOMPARE(number(lap, "avgSpeed"), 3.028);
        }
    }

    void fitWithoutHeartRate()
    {
        RunResult r = fixtures::withRoute(ActivityKind::outdoorRun, 600, 2000, 20);
        r.heartRates.clear();
        // Without splits there is one lap behind all the records, as firstLap needs.
        r.splits.clear();
        const QByteArray fit = Exporters::fitData(r);
        const qsizetype n = Exporters::points(r).size();
        for (qsizetype i = 0; i < n; ++i)
            QCOMPARE(static_cast<std::uint8_t>(fit[firstRecord + recordSize * i + 15]), std::uint8_t(0xFF));
        const qsizetype lap = firstLap(n);
        // Average and maximum heart rate of the lap, both 0xFF, the "no value" of a one-byte
        // field.
        QCOMPARE(fit.mid(lap + 47, 2), QByteArray::fromHex("ffff"));
        // In millimetres a second: 2000 m in 600 s is 3.333 m/s.
        QCOMPARE(le16(fit, lap + 45), std::uint16_t(3333));  // max_speed still the largest point speed
        const readers::FitDecode decoded = readers::decodeFit(fit);
        QVERIFY2(readers::fitProblems(decoded).isEmpty(), qPrintable(readers::fitProblems(decoded)));
        const QJsonObject session = decoded.messages()[u"sessionMesgs"_s].toArray().at(0).toObject();
        QVERIFY(!has(session, "avgHeartRate"));
        QVERIFY(!has(session, "maxHeartRate"));
        QCOMPARE(number(session, "maxSpeed"), 3.333);
    }

    void fitSerialNeverZero()
    {
        // Returns the serial number from the file_id message, whose data starts at 14 + 21 = 35,
        // or 0 if the decoder finds a problem. None of the expected values is 0, so an invalid
        // file fails the comparison, with the reason in the log.
        const auto serial = [](const RunResult &r) {
            const QByteArray fit = Exporters::fitData(r);
            const QString problems = readers::fitProblems(readers::decodeFit(fit));
            if (!problems.isEmpty())
                qWarning("%s", qPrintable(problems));
            return problems.isEmpty() ? le32(fit, 41) : 0u;
        };
        // At 2^32 s after 1970 (2106-02-07, well inside FIT's dates) with no distance the formula
        // gives 0, which uint32z cannot carry.
        RunResult r = fixtures::plain(ActivityKind::outdoorRun, 60, 0);
        // 2^32 times any whole number has zeros in its low 32 bits, so the start adds nothing to
        // the serial and only the distance part is left.
        r.startDate = QDateTime::fromSecsSinceEpoch(4294967296LL, Qt::UTC);
        // The samples carry dates, so they are made again for the new start.
        r.heartRates = fixtures::heartRates(r.startDate, 60);
        QCOMPARE(serial(r), 1u);
        r.distanceMeters = 0.15;  // 0.15 * 7 truncates to 1
        QCOMPARE(serial(r), 1u);
        r.distanceMeters = 1;
        // 1 m × 7 gives 7: the value 1 replaces a 0 only, and other small results stay as they
        // are.
        QCOMPARE(serial(r), 7u);
        r.startDate = fixtures::may1();
        r.distanceMeters = 5000;
        // The product is taken in 64 bits and then cut to the low 32; 35000 is the distance part,
        // 5000 × 7.
        const std::uint32_t expected =
            std::uint32_t(std::uint64_t(r.startDate.toSecsSinceEpoch()) * 2654435761ULL + 35000);
        QCOMPARE(serial(r), expected);
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The include that follows
// brings in the meta-object code, which has to be compiled here because the class is declared in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestExportWriters)
#include "tst_export_writers.moc"
