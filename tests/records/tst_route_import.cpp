// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/route_import.h"
#include "test_files.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <variant>

using namespace paceloom;
using namespace paceloom::testing;
using namespace Qt::StringLiterals;

using Coordinates = QList<std::pair<double, double>>;
// QTest carries data columns through Qt's meta-type system, hence both declarations. The alias
// above also keeps the comma of std::pair<double, double> out of the macro arguments here and in
// QFETCH, where it would be taken for an argument separator.
Q_DECLARE_METATYPE(Coordinates)
Q_DECLARE_METATYPE(paceloom::RouteImportError)

namespace {

// Set by the build and without a trailing slash, so each path added to it starts with one.
const QString dataDir = QStringLiteral(PACELOOM_TEST_DATA);

// Keeps latitude and longitude in their order and drops the id a RoutePoint also carries, so an
// expected row can be written as plain number pairs.
Coordinates coordinates(const QList<RoutePoint> &points)
{
    Coordinates out;
    for (const RoutePoint &p : points)
        out.append({p.latitude, p.longitude});
    return out;
}

// A nameless GPX track of count points. The index is pasted in as decimals, so latitudes stay from
// 30 to below 31 whatever the count, but they neither rise steadily nor stay distinct: 1 gives
// 30.1, 9 gives 30.9 and 10 gives 30.10, which is 30.1 again. Tests can rely on the number of
// points, not on their being different.
QByteArray gpxTrack(int count)
{
    QByteArray doc = "<?xml version=\"1.0\"?><gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>";
    for (int i = 0; i < count; ++i)
        doc += "<trkpt lat=\"30." + QByteArray::number(i) + "\" lon=\"120.1\"/>";
    return doc + "</trkseg></trk></gpx>";
}

// The numbers xmllint selects with a (namespace-blind) XPath: attribute values or element texts.
QList<double> xmllintNumbers(const QString &path, const QString &expression)
{
    QProcess xmllint;
    xmllint.start(u"xmllint"_s, {u"--xpath"_s, expression, path});
    // False when xmllint can't be started as well as when it runs too long. Either way the caller
    // gets an empty list and has to check for it.
    if (!xmllint.waitForFinished(10000))
        return {};
    const QString out = QString::fromUtf8(xmllint.readAllStandardOutput());
    // The first group takes an attribute as in lat="30.25", the second an element's text as in
    // <LatitudeDegrees>30.21</LatitudeDegrees>. One match fills just one of them.
    static const QRegularExpression value(u"=\"([^\"]*)\"|>([^<]+)</"_s);
    QList<double> numbers;
    // An empty first group means the element form matched. Text that is no number becomes 0 and
    // still takes its place in the list, so latitudes and longitudes stay paired by index.
    for (const QRegularExpressionMatch &m : value.globalMatch(out))
        numbers.append((m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).trimmed().toDouble());
    return numbers;
}

// The same outcome: the same route, or the same failure at the same line.
QString differenceBetween(const RouteImport::Result &fast, const RouteImport::Result &reference)
{
    // A null pointer means that side holds a failure. The text returned is empty when both agree,
    // and callers compare it with QString(), so a mismatch prints its reason in the test output.
    const auto *a = std::get_if<ImportedRoute>(&fast);
    const auto *b = std::get_if<ImportedRoute>(&reference);
    if (a && b) {
        if (a->name != b->name)
            return u"names "_s + a->name + u" / "_s + b->name;
        if (a->points != b->points)
            return u"points %1 / %2"_s.arg(a->points.size()).arg(b->points.size());
        return {};
    }
    // With no route on either side both hold a failure, so the std::get calls below can't throw.
    // The line counts too: the same error found one line apart is a difference.
    if (!a && !b) {
        const auto &x = std::get<RouteImportFailure>(fast);
        const auto &y = std::get<RouteImportFailure>(reference);
        if (x.error != y.error || x.line != y.line)
            return u"failures "_s + RouteImport::message(x) + u" / "_s + RouteImport::message(y);
        return {};
    }
    // The wording depends on argument order: the scan's result has to come first and the streaming
    // reader's second, or the message blames the wrong one.
    return a ? u"only the scan read it"_s : u"only the streaming reader read it"_s;
}

}  // namespace

// Checks the route import from three sides. Fixed documents are compared with expected points,
// names or errors; files are compared with what xmllint reads from them; and the fast scan is held
// to the outcome of the streaming reader, whatever that outcome is. QTest runs the slots in the
// order declared and calls a slot once for each row its _data partner adds, so column names there
// must match the QFETCH names. Documents go through parse, while the cases that depend on size,
// file type or file name go through readFile.
class TestRouteImport : public QObject {
    Q_OBJECT

private slots:
    void readsPointsAndName_data();
    void readsPointsAndName();
    void refusesWithReason_data();
    void refusesWithReason();
    void fileBounds();
    void unnamedFileTakesFileName();
    void longNameIsCut_data();
    void longNameIsCut();
    void writerOutputMatchesIndependentReader_data();
    void writerOutputMatchesIndependentReader();
    void scanTakesPlainFiles_data();
    void scanTakesPlainFiles();
    void scanAgreesWithStreamingReader_data();
    void scanAgreesWithStreamingReader();
    void scanAgreesOnDamagedFiles();
    void coordinateTextMatchesPrintf();
    void messagesNameTheBound();
};

void TestRouteImport::readsPointsAndName_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Coordinates>("points");

    // The third expected point lies in the southern and western hemispheres, so a lost minus sign
    // shows up here.
    QTest::newRow("gpx track: all segments, unusable points skipped, route ignored")
        << readFile(dataDir + u"/routes/west-lake.gpx"_s) << u"西湖晨跑"_s
        << Coordinates{{30.2591, 120.1488}, {30.2600005, 120.1500004}, {-30.261234, -120.152345}};
    // Three names compete: the route's own wins over the one in the metadata, and the name inside
    // a point is not taken for either. The root has no namespace, and the document is read all the
    // same.
    QTest::newRow("gpx route when there is no track")
        << QByteArray("<gpx><metadata><name>meta</name></metadata><rte><name>环线</name>"
                      "<rtept lat=\"1.5\" lon=\"2.5\"/><rtept lat=\"3\" lon=\"4\"><name>x</name></rtept></rte></gpx>")
        << u"环线"_s << Coordinates{{1.5, 2.5}, {3, 4}};
    // The range limits belong to the range: -90 and 180 are kept as they are, and a point at 0, 0
    // is a real position, not a missing one. With no name to be found parse leaves it empty; only
    // readFile has a file name to put there.
    QTest::newRow("gpx 1.0 namespace, no name anywhere")
        << QByteArray("<gpx xmlns=\"http://www.topografix.com/GPX/1/0\"><trk><trkseg>"
                      "<trkpt lat=\"0\" lon=\"0\"/><trkpt lat=\"-90\" lon=\"180\"/></trkseg></trk></gpx>")
        << QString() << Coordinates{{0, 0}, {-90, 180}};
    // The spaces round the name are in the document and not in the expected value: names are
    // trimmed.
    QTest::newRow("gpx track without name takes the metadata name")
        << QByteArray("<gpx><metadata><name> 周末 </name></metadata><trk><trkseg>"
                      "<trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"3\" lon=\"4\"/></trkseg></trk></gpx>")
        << u"周末"_s << Coordinates{{1, 2}, {3, 4}};
    QTest::newRow("tcx course: positions only, author name ignored")
        << readFile(dataDir + u"/routes/river-course.tcx"_s) << u"钱塘江边"_s
        << Coordinates{{30.21, 120.21}, {30.211, 120.212}, {30.212, 120.214}};
    // Two laps hold two points and one, and the expected list has all three in file order, so
    // tracks are joined across laps. The activity's Id is not used as a name.
    QTest::newRow("tcx activity has no name")
        << QByteArray("<TrainingCenterDatabase xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">"
                      "<Activities><Activity Sport=\"Running\"><Id>2024-04-30T23:30:00.000Z</Id>"
                      "<Lap StartTime=\"2024-04-30T23:30:00.000Z\"><Track>"
                      "<Trackpoint><Time>2024-04-30T23:30:00.000Z</Time><Position><LatitudeDegrees>31.2304</LatitudeDegrees>"
                      "<LongitudeDegrees>121.4737</LongitudeDegrees></Position></Trackpoint>"
                      "<Trackpoint><Time>2024-04-30T23:30:12.000Z</Time><Position><LatitudeDegrees>31.23085</LatitudeDegrees>"
                      "<LongitudeDegrees>121.4737</LongitudeDegrees></Position></Trackpoint></Track></Lap>"
                      "<Lap StartTime=\"2024-04-30T23:30:12.000Z\"><Track>"
                      "<Trackpoint><Time>2024-04-30T23:30:25.000Z</Time><Position><LatitudeDegrees>31.2313</LatitudeDegrees>"
                      "<LongitudeDegrees>121.4737</LongitudeDegrees></Position></Trackpoint></Track></Lap>"
                      "</Activity></Activities></TrainingCenterDatabase>")
        << QString() << Coordinates{{31.2304, 121.4737}, {31.23085, 121.4737}, {31.2313, 121.4737}};
}

void TestRouteImport::readsPointsAndName()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, name);
    QFETCH(Coordinates, points);
    // Two rows load their document from disk. An empty one stops here instead of looking like a
    // refusal by the parser.
    QVERIFY(!document.isEmpty());

    const RouteImport::Result result = RouteImport::parse(document);
    const auto *route = std::get_if<ImportedRoute>(&result);
    if (!route)
        QFAIL(qPrintable(RouteImport::message(std::get<RouteImportFailure>(result))));
    QCOMPARE(route->name, name);
    QCOMPARE(coordinates(route->points), points);
}

// The line column matters only for notXml and damaged; refusesWithReason skips it for the other
// errors, so their 0 is a filler. What separates these two errors is the root element: trouble
// before it means the text was no XML, trouble after it means a route file got damaged.
void TestRouteImport::refusesWithReason_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<RouteImportError>("error");
    QTest::addColumn<qint64>("line");

    QTest::newRow("empty") << QByteArray() << RouteImportError::notXml << qint64(1);
    QTest::newRow("pasted text") << readFile(dataDir + u"/routes/not-xml.gpx"_s) << RouteImportError::notXml << qint64(1);
    // A route file that breaks off or goes wrong after its root is damaged, not something else.
    QTest::newRow("gpx cut off mid-track")
        << QByteArray("<gpx>\n<trk><trkseg>\n<trkpt lat=\"1\" lon=\"2\"/>\n<trkpt lat=\"3\" lon=\"4\"/>\n<trkpt lat=")
        << RouteImportError::damaged << qint64(5);
    QTest::newRow("tcx cut off")
        << QByteArray("<?xml version=\"1.0\"?>\n<TrainingCenterDatabase>\n<Courses><Course><Track>\n<Trackpoint><Position>")
        << RouteImportError::damaged << qint64(4);
    QTest::newRow("gpx with a stray byte") << QByteArray("<gpx>\n<trk><trkseg>\n<trkpt lat=\"1\" lon=\"2\"/>&\n</trkseg></trk></gpx>")
                                           << RouteImportError::damaged << qint64(4);
    // The declaration is sound and the root's name is even readable, but the error comes before
    // the root has been opened, so this is notXml and not damaged.
    QTest::newRow("broken before the root") << QByteArray("<?xml version=\"1.0\"?>\n<<gpx>") << RouteImportError::notXml << qint64(2);
    QTest::newRow("other xml") << QByteArray("<html><body>1,2</body></html>") << RouteImportError::notRouteFile << qint64(0);
    QTest::newRow("kml") << QByteArray("<kml><Placemark><coordinates>1,2 3,4</coordinates></Placemark></kml>")
                         << RouteImportError::notRouteFile << qint64(0);
    QTest::newRow("waypoints only") << QByteArray("<gpx><wpt lat=\"1\" lon=\"2\"/><wpt lat=\"3\" lon=\"4\"/></gpx>")
                                    << RouteImportError::noPoints << qint64(0);
    // A single position makes no route. Two are enough, as the tests built on gpxTrack(2) show.
    QTest::newRow("one point") << gpxTrack(1) << RouteImportError::noPoints << qint64(0);
    // Each point fails for its own reason: a latitude above 90, one that is not a number, and one
    // that is absent. They are skipped one by one, and the document is refused only because
    // nothing is left.
    QTest::newRow("no usable positions")
        << QByteArray("<gpx><trk><trkseg><trkpt lat=\"91\" lon=\"0\"/><trkpt lat=\"nan\" lon=\"0\"/><trkpt lon=\"1\"/></trkseg></trk></gpx>")
        << RouteImportError::noPoints << qint64(0);
    QTest::newRow("tcx without positions")
        << QByteArray("<TrainingCenterDatabase><Activities><Activity><Lap><Track><Trackpoint><Time>x</Time></Trackpoint>"
                      "</Track></Lap></Activity></Activities></TrainingCenterDatabase>")
        << RouteImportError::noPoints << qint64(0);
    QTest::newRow("over the point bound") << gpxTrack(int(RouteImport::maxPoints) + 1) << RouteImportError::tooManyPoints << qint64(0);
}

void TestRouteImport::refusesWithReason()
{
    QFETCH(QByteArray, document);
    QFETCH(RouteImportError, error);
    QFETCH(qint64, line);

    const RouteImport::Result result = RouteImport::parse(document);
    const auto *failure = std::get_if<RouteImportFailure>(&result);
    QVERIFY(failure);
    QCOMPARE(failure->error, error);
    // Only these two errors point to a place in the text, so only they have a line worth
    // comparing.
    if (error == RouteImportError::notXml || error == RouteImportError::damaged)
        QCOMPARE(failure->line, line);
    QVERIFY(!RouteImport::message(*failure).isEmpty());
}

void TestRouteImport::fileBounds()
{
    QTemporaryDir dir;
    // Exactly at the bound still reads: a document padded with trailing white space.
    const QString atBound = dir.filePath(u"at-bound.gpx"_s);
    QByteArray doc = gpxTrack(3);
    // XML allows white space after the root, so the padding changes the size and not the route.
    // The document ends up at precisely maxFileBytes.
    doc += QByteArray(RouteImport::maxFileBytes - doc.size(), ' ');
    writeFile(atBound, doc);
    const RouteImport::Result read = RouteImport::readFile(atBound);
    QVERIFY(std::holds_alternative<ImportedRoute>(read));
    QCOMPARE(std::get<ImportedRoute>(read).points.size(), 3);

    const QString over = dir.filePath(u"over.gpx"_s);
    // One byte more than the file that was just read, so the pair pins the limit itself:
    // maxFileBytes passes and maxFileBytes + 1 is refused.
    writeFile(over, doc + ' ');
    const RouteImport::Result tooLarge = RouteImport::readFile(over);
    QVERIFY(std::holds_alternative<RouteImportFailure>(tooLarge));
    QCOMPARE(std::get<RouteImportFailure>(tooLarge).error, RouteImportError::tooLarge);

    // A device or a pipe with no writer is refused before anything is read or waited for, and
    // so is a folder.
    const QString pipe = dir.filePath(u"pipe.gpx"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Opening a pipe for reading normally blocks until a writer appears, and /dev/zero has no end.
    // An import that looked at the file type too late would therefore hang this test rather than
    // fail it.
    for (const QString &path : {u"/dev/zero"_s, pipe, dir.path()}) {
        const RouteImport::Result r = RouteImport::readFile(path);
        QVERIFY(std::holds_alternative<RouteImportFailure>(r));
        QCOMPARE(std::get<RouteImportFailure>(r).error, RouteImportError::notRegularFile);
        QCOMPARE(RouteImport::message(std::get<RouteImportFailure>(r)), u"不是普通文件（管道、设备或文件夹），没有导入。"_s);
    }

    // A path with nothing at it must be told apart from one that holds the wrong kind of file:
    // unreadable here, notRegularFile above.
    const RouteImport::Result missing = RouteImport::readFile(dir.filePath(u"missing.gpx"_s));
    QVERIFY(std::holds_alternative<RouteImportFailure>(missing));
    QCOMPARE(std::get<RouteImportFailure>(missing).error, RouteImportError::unreadable);
}

void TestRouteImport::unnamedFileTakesFileName()
{
    QTemporaryDir dir;
    // Only the last suffix goes. The dot before the date has to survive, so cutting the name at
    // its first dot would leave 晚跑 and fail.
    const QString path = dir.filePath(u"晚跑.2024-05-01.gpx"_s);
    writeFile(path, gpxTrack(2));
    const RouteImport::Result r = RouteImport::readFile(path);
    QVERIFY(std::holds_alternative<ImportedRoute>(r));
    QCOMPARE(std::get<ImportedRoute>(r).name, u"晚跑.2024-05-01"_s);

    // A name in the file wins over the file name.
    const RouteImport::Result named = RouteImport::readFile(dataDir + u"/routes/river-course.tcx"_s);
    QCOMPARE(std::get<ImportedRoute>(named).name, u"钱塘江边"_s);
}

// Lengths count UTF-16 units, and the ellipsis is part of the 100 allowed. In the last row each
// fill character is replaced by a runner of two units, so the name holds 1 + 60 × 2 = 121 units
// once &amp; is decoded. The result keeps & and 49 runners, 1 + 98 = 99 units, and the ellipsis
// makes 100.
void TestRouteImport::longNameIsCut_data()
{
    QTest::addColumn<QByteArray>("name");  // the <name> element's text
    QTest::addColumn<QString>("expected");
    // Holds 99 characters: with the ellipsis added the expected name comes to the full 100.
    const QString hundred = QString(99, u'跑');
    QTest::newRow("at the bound") << QString(100, u'跑').toUtf8() << QString(100, u'跑');
    QTest::newRow("one past") << QString(101, u'跑').toUtf8() << hundred + u'…';
    // Once cut at 32 767 characters by the name field and shown across the whole screen.
    QTest::newRow("a megabyte") << QByteArray(1 << 20, 'a') << QString(99, u'a') + u'…';
    // Through the streaming reader (an entity), and never half a surrogate pair.
    QTest::newRow("pairs and an entity") << (u"&amp;"_s + QString(60, QChar(0xD83C)).replace(QString(QChar(0xD83C)), u"🏃"_s)).toUtf8()
                                         << u"&"_s + QString(49, QChar(0xD83C)).replace(QString(QChar(0xD83C)), u"🏃"_s) + u'…';
}

void TestRouteImport::longNameIsCut()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, expected);
    QByteArray doc = gpxTrack(2);
    // The name goes in as raw markup, so a row has to escape its own text, as the &amp; one does.
    // The closing bracket in the pattern keeps <trkseg> from matching.
    doc.replace("<trk>", "<trk><name>" + name + "</name>");
    const RouteImport::Result r = RouteImport::parse(doc);
    QVERIFY(std::holds_alternative<ImportedRoute>(r));
    QCOMPARE(std::get<ImportedRoute>(r).name, expected);
    QVERIFY(std::get<ImportedRoute>(r).name.size() <= RouteImport::maxNameLength);
}

void TestRouteImport::writerOutputMatchesIndependentReader_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("latitudes");
    QTest::addColumn<QString>("longitudes");
    // local-name() is needed because a bare trkpt in XPath 1.0 matches only elements without a
    // namespace.
    QTest::newRow("gpx") << dataDir + u"/export/short-run.gpx"_s << u"//*[local-name()='trkpt']/@lat"_s
                         << u"//*[local-name()='trkpt']/@lon"_s;
    QTest::newRow("tcx") << dataDir + u"/export/short-run.tcx"_s << u"//*[local-name()='LatitudeDegrees']"_s
                         << u"//*[local-name()='LongitudeDegrees']"_s;
    // This file also has points the import skips, so the latitude filter drops them on xmllint's
    // side. It stands in both expressions, since filtering only one would shift the longitudes
    // against the latitudes.
    QTest::newRow("hand-made gpx") << dataDir + u"/routes/west-lake.gpx"_s
                                   << u"//*[local-name()='trkpt'][@lat >= -90 and @lat <= 90]/@lat"_s
                                   << u"//*[local-name()='trkpt'][@lat >= -90 and @lat <= 90]/@lon"_s;
}

// Our points are exactly the coordinates xmllint reads from the same file.
void TestRouteImport::writerOutputMatchesIndependentReader()
{
    QFETCH(QString, path);
    QFETCH(QString, latitudes);
    QFETCH(QString, longitudes);

    const QList<double> lats = xmllintNumbers(path, latitudes);
    const QList<double> lngs = xmllintNumbers(path, longitudes);
    QVERIFY2(lats.size() >= 2, "xmllint is missing or found no points");
    const RouteImport::Result r = RouteImport::readFile(path);
    QVERIFY(std::holds_alternative<ImportedRoute>(r));
    const QList<RoutePoint> points = std::get<ImportedRoute>(r).points;
    // Both sizes are settled before the loop. A failed QCOMPARE leaves the test function, so the
    // indexing below stays within all three lists.
    QCOMPARE(points.size(), lats.size());
    QCOMPARE(lngs.size(), lats.size());
    for (qsizetype i = 0; i < points.size(); ++i) {
        QCOMPARE(points[i].latitude, lats[i]);
        QCOMPARE(points[i].longitude, lngs[i]);
    }
}

void TestRouteImport::scanTakesPlainFiles_data()
{
    QTest::addColumn<QString>("path");
    for (const char *file : {"routes/west-lake.gpx", "routes/river-course.tcx", "export/short-run.gpx", "export/short-run.tcx"})
        QTest::newRow(file) << dataDir + u'/' + QLatin1StringView(file);
}

// Ordinary files take the fast path and read exactly as the streaming reader reads them.
void TestRouteImport::scanTakesPlainFiles()
{
    QFETCH(QString, path);
    const QByteArray doc = readFile(path);
    // scanPlain is asked directly because a result from parse wouldn't show which reader produced
    // it. An empty optional means the scan did not take the document, which would be a failure for
    // files as ordinary as these.
    const std::optional<ImportedRoute> scanned = RouteImport::scanPlain(doc);
    QVERIFY(scanned);
    QCOMPARE(differenceBetween(*scanned, RouteImport::parseStreaming(doc)), QString());
}

// No row states an expected outcome. Some documents are valid and others broken, and the test asks
// only that both readers say the same, so a new odd case can be added without working out its
// result first.
void TestRouteImport::scanAgreesWithStreamingReader_data()
{
    QTest::addColumn<QByteArray>("document");
    const QByteArray pts = "<trkpt lat=\"1\" lon=\"2\"/><trkpt lat=\"3\" lon=\"4\"/>";
    // inTrk lands inside the track ahead of its segment, before goes in front of the root and
    // after behind it. The two points in pts are enough for a route, so a row's outcome depends on
    // the oddity it adds.
    auto gpx = [&pts](const QByteArray &inTrk, const QByteArray &before = {}, const QByteArray &after = {}) {
        return before + "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><trk>" + inTrk + "<trkseg>" + pts
            + "</trkseg></trk></gpx>" + after;
    };
    QTest::newRow("declaration, bom, comments, instruction")
        << gpx("<!-- a -->", "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8' standalone=\"yes\"?>\n<?style x?>", "\n<!-- end -->\n");
    // The byte E9 is é in Latin-1 but no valid UTF-8 when followed by <, so a reader that ignored
    // the declared encoding would come out differently.
    QTest::newRow("latin-1 declaration") << gpx("<name>caf\xE9</name>", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    // The leading space is the point: XML allows its declaration only at the very start.
    QTest::newRow("declaration not first") << gpx({}, " <?xml version=\"1.0\"?>");
    QTest::newRow("entity in name") << gpx("<name>A &amp; B</name>");
    QTest::newRow("unknown entity") << gpx("<name>&nbsp;</name>");
    QTest::newRow("cdata name") << gpx("<name><![CDATA[晨跑]]></name>");
    QTest::newRow("doctype") << gpx({}, "<!DOCTYPE gpx [<!ENTITY n \"x\">]>");
    // XML turns \r\n and a lone \r into \n before the text is used, so copying the raw bytes would
    // give another name.
    QTest::newRow("name over lines") << gpx("<name> 湖\r\n边\r跑 </name>");
    QTest::newRow("name with a comment") << gpx("<name>湖<!--x-->边</name>");
    QTest::newRow("name with a child") << gpx("<name>湖<b>边</b></name>");
    QTest::newRow("second name ignored") << gpx("<name>一</name><name>二</name>");
    QTest::newRow("prefixed gpx")
        << QByteArray("<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\"><g:trk><g:name>P</g:name><g:trkseg>"
                      "<g:trkpt lat=\"1\" lon=\"2\"/><g:trkpt lat=\"3\" lon=\"4\"/></g:trkseg></g:trk></g:gpx>");
    QTest::newRow("undeclared prefix") << gpx("<x:name>P</x:name>");
    // The prefix e is bound on the extensions element alone. Its sibling uses it after that scope
    // has closed.
    QTest::newRow("prefix out of scope")
        << gpx("<extensions xmlns:e=\"urn:e\"/><e:x/>");
    QTest::newRow("points inside a point")
        << gpx({}, {}, {}).replace("<trkpt lat=\"1\" lon=\"2\"/>", "<trkpt lat=\"1\" lon=\"2\"><trkpt lat=\"9\" lon=\"9\"/></trkpt>");
    QTest::newRow("duplicate attribute") << gpx({}).replace("lat=\"1\"", "lat=\"1\" lat=\"5\"");
    QTest::newRow("attributes without a space") << gpx({}).replace("lat=\"1\" lon", "lat=\"1\"lon");
    // p:lat is a different attribute from lat, though a plain search for lat=" would find it.
    QTest::newRow("prefixed lat") << gpx({}, {}, {}).replace("<gpx ", "<gpx xmlns:p=\"urn:p\" ").replace("lat=\"1\"", "p:lat=\"1\"");
    QTest::newRow("spaces in numbers") << gpx({}).replace("lat=\"1\"", "lat=\" 1\t\"");
    // &#46; is a full stop, so the decoded latitude is 1.5.
    QTest::newRow("entity in number") << gpx({}).replace("lat=\"1\"", "lat=\"1&#46;5\"");
    QTest::newRow("mismatched end tag") << gpx({}).replace("</trk>", "</trkk>");
    QTest::newRow("junk after root") << gpx({}, {}, "x");
    QTest::newRow("second root") << gpx({}, {}, "<gpx/>");
    QTest::newRow("text before root") << gpx({}, "x");
    QTest::newRow("control character") << gpx("<name>a\x01b</name>");
    // Built by count because a string literal converted to QByteArray would end at its first nul.
    QTest::newRow("nul byte") << gpx({}, {}, QByteArray(1, '\0'));
    QTest::newRow("bad utf-8") << gpx("<name>\xC3\x28</name>");
    // C0 AF spells a slash in two bytes where one is enough, a form UTF-8 forbids. In the next row
    // ED A0 80 would decode to U+D800, half a surrogate pair.
    QTest::newRow("overlong utf-8") << gpx("<name>\xC0\xAF</name>");
    QTest::newRow("surrogate in utf-8") << gpx("<name>\xED\xA0\x80</name>");
    QTest::newRow("]]> in text") << gpx("<desc>a]]>b</desc>");
    // Unlike ]]> in the row before, a lone > is legal in both places, so a tag can't be ended at
    // the first > without minding quotes.
    QTest::newRow("> in text and attribute") << gpx("<desc a=\"x>y\">a>b</desc>");
    QTest::newRow("comment with --") << gpx("<!-- a -- b -->");
    QTest::newRow("xml instruction inside") << gpx("<?xml version=\"1.0\"?>");
    QTest::newRow("empty root") << QByteArray("<gpx/>");
    QTest::newRow("unicode element name") << gpx("<名字>x</名字>");
    // Puts a comment behind a number, spaces round another, the two halves of one position in
    // separate Position elements, and a point with no content into a single course.
    QTest::newRow("tcx nested position")
        << QByteArray("<TrainingCenterDatabase><Courses><Course><Name>C</Name><Track>"
                      "<Trackpoint><Position><LatitudeDegrees>1</LatitudeDegrees><LongitudeDegrees>2<!--x--></LongitudeDegrees></Position></Trackpoint>"
                      "<Trackpoint><Position><LatitudeDegrees> 3 </LatitudeDegrees><LongitudeDegrees>4</LongitudeDegrees></Position></Trackpoint>"
                      "<Trackpoint><Position><LatitudeDegrees>5</LatitudeDegrees></Position><Position><LongitudeDegrees>6</LongitudeDegrees></Position></Trackpoint>"
                      "<Trackpoint/></Track></Course></Courses></TrainingCenterDatabase>");
    QTest::newRow("tcx latitude with child")
        << QByteArray("<TrainingCenterDatabase><Activities><Activity><Lap><Track>"
                      "<Trackpoint><Position><LatitudeDegrees>1<x/></LatitudeDegrees><LongitudeDegrees>2</LongitudeDegrees></Position></Trackpoint>"
                      "<Trackpoint><Position><LatitudeDegrees>3</LatitudeDegrees><LongitudeDegrees>4</LongitudeDegrees></Position></Trackpoint>"
                      "<Trackpoint><Position><LatitudeDegrees>5</LatitudeDegrees><LongitudeDegrees>6</LongitudeDegrees></Position></Trackpoint>"
                      "</Track></Lap></Activity></Activities></TrainingCenterDatabase>");
}

// Whatever a document holds, the fast path and the streaming reader come to the same outcome.
void TestRouteImport::scanAgreesWithStreamingReader()
{
    QFETCH(QByteArray, document);
    QCOMPARE(differenceBetween(RouteImport::parse(document), RouteImport::parseStreaming(document)), QString());
}

// Every truncation and many single-byte damages of real files: the same outcome either way.
void TestRouteImport::scanAgreesOnDamagedFiles()
{
    for (const char *file : {"routes/west-lake.gpx", "routes/river-course.tcx"}) {
        const QByteArray doc = readFile(dataDir + u'/' + QLatin1StringView(file));
        QVERIFY(!doc.isEmpty());
        // Starts with the empty document and stops one byte short of the whole. Cuts go by bytes,
        // so one may fall inside a multi-byte character.
        for (qsizetype cut = 0; cut < doc.size(); ++cut) {
            const QByteArray part = doc.left(cut);
            const QString difference = differenceBetween(RouteImport::parse(part), RouteImport::parseStreaming(part));
            if (!difference.isEmpty())
                QFAIL(qPrintable(u"%1 cut at %2: "_s.arg(QLatin1StringView(file)).arg(cut) + difference));
        }
        for (qsizetype at = 0; at < doc.size(); ++at) {
            // Mostly characters that open, close or divide markup, with a control character and a
            // stray UTF-8 continuation byte. Both readers run for each of the 11 values at each
            // position, so the time grows with the square of the file size; keep these files
            // small.
            for (const char replacement : {'<', '>', '&', '"', '/', 'x', ' ', '\x01', '\x80', ':', '='}) {
                QByteArray damaged = doc;
                damaged[at] = replacement;
                const QString difference = differenceBetween(RouteImport::parse(damaged), RouteImport::parseStreaming(damaged));
                if (!difference.isEmpty())
                    QFAIL(qPrintable(u"%1 with byte %2 set to %3: "_s.arg(QLatin1StringView(file)).arg(at).arg(int(replacement))
                                     + difference));
            }
        }
    }
}

// The text is one latitude,longitude line per point with six decimals. Several values sit at or
// near half of the last decimal, where the stored double lies a little to one side and decides the
// rounding; scaling by a million first could tip it the other way. The sign stays even on a zero:
// -0.0000004 gives -0.000000.
void TestRouteImport::coordinateTextMatchesPrintf()
{
    const QList<RoutePoint> points{
        {QUuid(), 30.2600005, 120.1500004}, {QUuid(), -0.0000004, -179.9999995}, {QUuid(), 90, -180},
        {QUuid(), 1e-7, 12.3456785}, {QUuid(), -33.8688197, 151.2092955},
    };
    QStringList lines;
    for (const RoutePoint &p : points)
        lines.append(QString::asprintf("%.6f,%.6f", p.latitude, p.longitude));
    QCOMPARE(RouteImport::coordinateText(points), lines.join(u'\n'));
    // No points give empty text, not a lone line break.
    QCOMPARE(RouteImport::coordinateText(QList<RoutePoint>()), QString());
}

void TestRouteImport::messagesNameTheBound()
{
    QVERIFY(RouteImport::message({RouteImportError::tooLarge}).contains(u"32 MB"_s));
    QVERIFY(RouteImport::message({RouteImportError::tooManyPoints}).contains(u"100000"_s));
    QVERIFY(RouteImport::message({RouteImportError::notXml, 7}).contains(u"第 7 行"_s));
    QCOMPARE(RouteImport::message({RouteImportError::damaged, 253}), u"文件在第 253 行损坏，没有导入。"_s);
    // Goes through the whole table, so an error added there is covered as well. A %1 left in the
    // text means a placeholder was not filled in.
    for (const RouteImportErrorTraits &t : routeImportErrorTable)
        QVERIFY(!RouteImport::message({t.error, 1}).contains(u"%1"_s));
}

// Guiless gives the tests a QCoreApplication, so they run without a display. The include that
// follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRouteImport)
#include "tst_route_import.moc"
