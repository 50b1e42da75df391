// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_compare.h"
#include "records/route_library.h"
#include "synthesis/geo.h"
#include "test_files.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

using namespace paceloom;
using namespace paceloom::testing;
using namespace Qt::StringLiterals;

namespace {

// Turns latitude and longitude pairs, in degrees, into points in the order given. Each point gets
// a random id of its own, so two calls with the same pairs give points with different ids.
QList<RoutePoint> points(std::initializer_list<std::pair<double, double>> coordinates)
{
    QList<RoutePoint> out;
    for (const auto &[lat, lng] : coordinates)
        out.append(RoutePoint{QUuid::createUuid(), lat, lng});
    return out;
}

// Three points make a savable route that mid() can cut down to two, one or none. The shift is
// added to the latitudes, so loop(0.01) starts at 30.2787, which lets a test tell routes apart by
// their points.
QList<RoutePoint> loop(double shift = 0)
{
    return points({{30.2687 + shift, 120.1551}, {30.2697 + shift, 120.1561}, {30.2687 + shift, 120.1571}});
}

// Whole seconds, so routes compare equal after a reload.
class SteppingClock {
public:
    // Steps first and returns the new time: the first call gives 07:31:30, the second 07:33:00.
    // Times therefore rise strictly from call to call, however fast the test runs.
    QDateTime operator()() { return m_now = m_now.addSecs(90); }
    QDateTime m_now = QDateTime(QDate(2024, 5, 1), QTime(7, 30, 0), Qt::UTC);
};

}  // namespace

// Each test works in its own temporary directory and drives a library through save, rename, remove
// and restore. What reached the disk is checked by opening a second RouteLibrary on the same path,
// or by reading the raw bytes. A slot ending in _data supplies the rows for the slot it is named
// after.
class TestRouteLibrary : public QObject {
    Q_OBJECT

private slots:
    void saveTrimsAndReplacesByName();
    void fileFormAndRestart();
    void refusedSaveChangesNothing_data();
    void refusedSaveChangesNothing();
    void rename();
    void removal();
    void restoreRemoved();
    void lookupById();
    void distance_data();
    void distance();
    void backgroundLoad();
    void undecodableFileLoadsEmpty_data();
    void undecodableFileLoadsEmpty();
    void unwritableLocationKeepsMemory();
    void twoLibrariesOnOneFileLoseNothing();
};

void TestRouteLibrary::saveTrimsAndReplacesByName()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"routes.json"_s);
    RouteLibrary library(path);
    SteppingClock clock;
    // std::ref makes the library advance this very clock and not a copy, so the clock has to stay
    // alive for as long as routes are saved.
    library.setClock(std::ref(clock));
    QSignalSpy changed(&library, &RouteLibrary::routesChanged);

    // The spaces in front and the line break behind are trimmed before the name is stored, so the
    // later save under the plain name meets this route and replaces it.
    const std::optional<SavedRoute> first = library.save(u"  Park loop\n"_s, loop());
    QVERIFY(first);
    QCOMPARE(first->name, u"Park loop"_s);
    const SavedRoute other = *library.save(u"River"_s, loop(0.01));
    QCOMPARE(library.routes().first(), other);  // new routes go in front

    const QList<RoutePoint> newPoints = loop(0.02);
    const std::optional<SavedRoute> replaced = library.save(u"Park loop"_s, newPoints);
    QVERIFY(replaced);
    QCOMPARE(replaced->id, first->id);
    QCOMPARE(replaced->points, newPoints);
    // A strict comparison needs the stepping clock: with the real time, cut to whole seconds, both
    // saves could carry the same value.
    QVERIFY(replaced->createdAt > first->createdAt);
    QCOMPARE(library.count(), 2);
    // River was saved second and went in front, which moved this route to index 1. Replacing it
    // must not bring it to the front again.
    QCOMPARE(library.routes().at(1), *replaced);  // same place

    // Names are compared exactly: another case is another route.
    const SavedRoute lower = *library.save(u"park loop"_s, loop());
    QVERIFY(lower.id != first->id);
    QCOMPARE(library.count(), 3);
    QCOMPARE(library.routes().first(), lower);
    // One signal for each of the four saves: two new routes, one replacement, and the lower-case
    // name.
    QCOMPARE(changed.count(), 4);

    QCOMPARE(RouteLibrary(path).routes(), library.routes());
}

void TestRouteLibrary::fileFormAndRestart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"routes.json"_s);
    RouteLibrary library(path);
    // The 750 milliseconds show what the file does with fractions: they are cut off, giving
    // 07:30:00, and not rounded up to 07:30:01.
    library.setClock([] { return QDateTime(QDate(2024, 5, 1), QTime(7, 30, 0, 750), Qt::UTC); });
    // The point at 0, 0 is a real place and must not be taken for missing values. The second point
    // brings a negative latitude and a longitude above 90.
    const SavedRoute saved = *library.save(u"操场"_s, points({{0.0, 0.0}, {-33.8688, 151.2093}}));

    const QByteArray bytes = readFile(path);
    const QJsonArray array = QJsonDocument::fromJson(bytes).array();
    QCOMPARE(array.size(), 1);
    const QJsonObject o = array.first().toObject();
    // QJsonObject gives its keys sorted, so this checks which keys exist and not their order in
    // the text. The search in the raw bytes below covers order and indentation.
    QCOMPARE(o.keys(), (QStringList{u"createdAt"_s, u"id"_s, u"name"_s, u"points"_s}));
    QCOMPARE(o.value(u"createdAt"_s).toString(), u"2024-05-01T07:30:00Z"_s);
    QCOMPARE(o.value(u"id"_s).toString(), saved.id.toString(QUuid::WithoutBraces).toUpper());
    QCOMPARE(o.value(u"name"_s).toString(), u"操场"_s);
    const QJsonObject p = o.value(u"points"_s).toArray().at(1).toObject();
    QCOMPARE(p.keys(), (QStringList{u"id"_s, u"latitude"_s, u"longitude"_s}));
    QCOMPARE(p.value(u"id"_s).toString(), saved.points.at(1).id.toString(QUuid::WithoutBraces).toUpper());
    QCOMPARE(p.value(u"latitude"_s).toDouble(), -33.8688);
    // Eight spaces are two levels of four, one for the array and one for the route object.
    QVERIFY(bytes.contains("\n        \"createdAt\": \"2024-05-01T07:30:00Z\",\n        \"id\""));

    RouteLibrary reloaded(path);
    SavedRoute expected = saved;
    // The file holds whole seconds, so the expected route gets its time without the fraction
    // before it is compared with the reloaded one.
    expected.createdAt = QDateTime(QDate(2024, 5, 1), QTime(7, 30, 0), Qt::UTC);
    QCOMPARE(reloaded.routes(), QList<SavedRoute>{expected});  // the point on the equator keeps 0, 0
    // Opening a library must leave the file as it is, down to the last byte.
    QCOMPARE(readFile(path), bytes);
}

void TestRouteLibrary::refusedSaveChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pointCount");
    // The count is the length to which the test cuts the three-point loop. Together with the
    // two-point saves in other tests, this row sets the minimum at two points.
    QTest::newRow("one point") << u"Park loop"_s << 1;
    QTest::newRow("no points") << u"Park loop"_s << 0;
    QTest::newRow("spaces only") << u"   "_s << 3;
    // Trimming has to know Unicode white space: U+3000 is the wide space of CJK text. A trim for
    // ASCII alone would leave a name that looks blank.
    QTest::newRow("line breaks and ideographic space") << u"\n\t\u3000\r\n"_s << 3;
    QTest::newRow("empty") << QString() << 3;
}

void TestRouteLibrary::refusedSaveChangesNothing()
{
    QFETCH(QString, name);
    QFETCH(int, pointCount);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"routes.json"_s);
    RouteLibrary library(path);
    // Puts a route and a file in place first, so that a refused save has something it could
    // damage. The spy is made afterwards and starts at zero.
    library.save(u"Kept"_s, loop());
    const QByteArray before = readFile(path);
    QSignalSpy changed(&library, &RouteLibrary::routesChanged);

    QVERIFY(!library.save(name, loop().mid(0, pointCount)).has_value());
    QCOMPARE(library.count(), 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(readFile(path), before);
}

void TestRouteLibrary::rename()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"routes.json"_s);
    RouteLibrary library(path);
    const SavedRoute a = *library.save(u"A"_s, loop());
    const SavedRoute b = *library.save(u"B"_s, loop());

    // Neither a blank name nor an unknown id touches the file.
    const QByteArray before = compactJson(path);
    library.rename(a.id, u"  \n"_s);
    library.rename(QUuid::createUuid(), u"C"_s);
    QCOMPARE(readFile(path), before);
    QCOMPARE(library.routes().at(1).name, u"A"_s);

    QSignalSpy changed(&library, &RouteLibrary::routesChanged);
    // The new name is trimmed as in save. Save looks a route up by its name, but rename goes by
    // id, so a second route called B can stand beside the first, and id, date and place stay.
    library.rename(a.id, u" B "_s);  // a duplicate name is allowed
    QCOMPARE(changed.count(), 1);
    QCOMPARE(library.routes().at(1).name, u"B"_s);
    QCOMPARE(library.routes().at(1).id, a.id);
    QCOMPARE(library.routes().at(1).createdAt, a.createdAt);
    QCOMPARE(library.routes().at(0), b);
    QCOMPARE(RouteLibrary(path).routes().at(1).name, u"B"_s);

    // The QML entry point takes the id as text.
    QVERIFY(QMetaObject::invokeMethod(&library, "rename", Q_ARG(QString, b.id.toString()), Q_ARG(QString, u"Z"_s)));
    QCOMPARE(library.routes().first().name, u"Z"_s);
}

void TestRouteLibrary::removal()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"routes.json"_s);
    RouteLibrary library(path);
    SteppingClock clock;
    library.setClock(std::ref(clock));
    const SavedRoute a = *library.save(u"A"_s, loop());
    const SavedRoute b = *library.save(u"B"_s, loop());
    const SavedRoute c = *library.save(u"C"_s, loop());

    library.remove(b.id);
    QCOMPARE(library.routes(), (QList<SavedRoute>{c, a}));
    QCOMPARE(RouteLibrary(path).routes(), library.routes());

    // The same compact layout as in the rename test, with the opposite expectation: here the bytes
    // must change although no route does.
    const QByteArray before = compactJson(path);
    library.remove(QUuid::createUuid());  // rewritten even when nothing matched
    QVERIFY(readFile(path) != before);
    QCOMPARE(RouteLibrary(path).count(), 2);

    library.removeAll();
    QCOMPARE(library.count(), 0);
    // Removing all routes leaves a file with an empty array, not a missing or empty file.
    QVERIFY(QJsonDocument::fromJson(readFile(path)).isArray());
    QCOMPARE(RouteLibrary(path).count(), 0);
}

void TestRouteLibrary::restoreRemoved()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"routes.json"_s);
    RouteLibrary library(path);
    SteppingClock clock;
    library.setClock(std::ref(clock));
    const SavedRoute a = *library.save(u"A"_s, loop());
    const SavedRoute b = *library.save(u"B"_s, loop(0.01));
    const SavedRoute c = *library.save(u"C"_s, loop(0.02));
    // Made after the saves, so the count below belongs to the removal alone.
    QSignalSpy removedChanged(&library, &RouteLibrary::removedChanged);

    // One route back in its place, below a route saved meanwhile, and stored.
    library.remove(b.id);
    QCOMPARE(library.removedCount(), 1);
    QCOMPARE(removedChanged.count(), 1);
    // b stood at index 1 of c, b, a. With d in front the list is d, c, a, and going back to index
    // 1 would put b above c. The test wants it between its old neighbours c and a.
    const SavedRoute d = *library.save(u"D"_s, loop(0.03));
    QCOMPARE(library.restoreRemoved(), 1);
    QCOMPARE(library.routes(), (QList<SavedRoute>{d, c, b, a}));
    QCOMPARE(RouteLibrary(path).routes(), library.routes());
    QCOMPARE(library.removedCount(), 0);
    // A removal can be taken back once. The second call finds nothing waiting and reports 0.
    QCOMPARE(library.restoreRemoved(), 0);

    // All of them, in their order.
    library.removeAll();
    QCOMPARE(library.removedCount(), 4);
    QCOMPARE(library.restoreRemoved(), 4);
    QCOMPARE(library.routes(), (QList<SavedRoute>{d, c, b, a}));

    // A name saved again meanwhile keeps the new route: names stay unique.
    library.remove(c.id);
    // The new C gets its own id and goes in front. Restoring the old one would give two routes of
    // that name, so it is left out and the count returned is 0.
    const SavedRoute newC = *library.save(u"C"_s, loop(0.04));
    QCOMPARE(library.restoreRemoved(), 0);
    QCOMPARE(library.routes(), (QList<SavedRoute>{newC, d, b, a}));

    // Only the last removal comes back.
    library.remove(a.id);
    // This second removal takes the place of the first as the one to be undone. b returns to the
    // end of the list, and a stays gone.
    library.remove(b.id);
    QCOMPARE(library.restoreRemoved(), 1);
    QCOMPARE(library.routes(), (QList<SavedRoute>{newC, d, b}));
}

void TestRouteLibrary::lookupById()
{
    QTemporaryDir dir;
    RouteLibrary library(dir.filePath(u"routes.json"_s));
    const SavedRoute a = *library.save(u"A"_s, loop());
    library.save(u"B"_s, loop());

    QCOMPARE(library.route(a.id), a);
    QVERIFY(!library.route(std::nullopt));
    QVERIFY(!library.route(QUuid::createUuid()));

    // Reads the list as QML sees it, through the property: one map per route with ready text and
    // counts. The points are left out and fetched by id through routePoints when they are needed.
    const QVariantList rows = library.property("routes").toList();
    QCOMPARE(rows.size(), 2);
    const QVariantMap row = rows.at(1).toMap();
    QCOMPARE(row.value(u"id"_s).toString(), a.id.toString(QUuid::WithoutBraces).toUpper());
    QCOMPARE(row.value(u"name"_s).toString(), u"A"_s);
    QCOMPARE(row.value(u"pointCount"_s).toInt(), 3);
    QCOMPARE(row.value(u"distanceKmText"_s).toString(), a.distanceKmText());
    QVERIFY(!row.contains(u"points"_s));

    QVariantList pts;
    // The id comes straight from the row, which proves that the text QML receives is accepted when
    // QML hands it back.
    QVERIFY(QMetaObject::invokeMethod(&library, "routePoints", Q_RETURN_ARG(QVariantList, pts),
                                      Q_ARG(QString, row.value(u"id"_s).toString())));
    QCOMPARE(pts.size(), 3);
    QCOMPARE(pts.at(2).toMap().value(u"longitude"_s).toDouble(), 120.1571);
    // An unknown id gives an empty list, so QML needs no separate error case.
    QVERIFY(library.routePoints(QUuid::createUuid().toString()).isEmpty());
}

void TestRouteLibrary::distance_data()
{
    QTest::addColumn<QList<RoutePoint>>("route");
    QTest::addColumn<double>("meters");
    QTest::addColumn<QString>("kmText");
    QTest::newRow("two identical points") << points({{30.0, 120.0}, {30.0, 120.0}}) << 0.0 << u"0.00"_s;
    // One degree along a meridian is 6371 km × π / 180.
    QTest::newRow("one degree of latitude") << points({{0.0, 0.0}, {1.0, 0.0}}) << 111194.92664455873 << u"111.19"_s;
    // 0.01 degree on the equator is 1111.949 m, walked twice. The length adds up the legs; the
    // distance from start to end would be 0.
    QTest::newRow("there and back") << points({{0.0, 0.0}, {0.0, 0.01}, {0.0, 0.0}}) << 2223.8985328911745
                                    << u"2.22"_s;
    // As numbers the longitudes are 359.99 apart, but the points lie 0.01 degree from each other,
    // so the result is half of the row above.
    QTest::newRow("across the antimeridian") << points({{0.0, 179.995}, {0.0, -179.995}}) << 1111.9492664455
                                             << u"1.11"_s;
}

void TestRouteLibrary::distance()
{
    QFETCH(QList<RoutePoint>, route);
    QFETCH(double, meters);
    QFETCH(QString, kmText);
    const SavedRoute saved{QUuid::createUuid(), u"r"_s, route, QDateTime::currentDateTimeUtc()};
    QCOMPARE(saved.pointCount(), route.size());
    COMPARE_NEAR(saved.distanceMeters(), meters, 1e-3);
    QCOMPARE(saved.distanceKmText(), kmText);

    // The length kept for the points is never given out for others: not after a point moves,
    // nor after a point is added, nor in a copy changed on its own.
    SavedRoute moved = saved;
    // The copy is changed after the original was measured, so a length carried over would be wrong
    // now. For the two identical points it grows from 0 to half a degree, about 55.6 km.
    moved.points[0].latitude += 0.5;
    COMPARE_NEAR(moved.distanceMeters(), Geo::pathLength(moved.points), 1e-9);
    // Changing the copy must leave the original's points and length alone.
    COMPARE_NEAR(saved.distanceMeters(), meters, 1e-3);
    SavedRoute longer = saved;
    longer.points.append(RoutePoint{QUuid::createUuid(), 1.0, 1.0});
    COMPARE_NEAR(longer.distanceMeters(), Geo::pathLength(longer.points), 1e-9);
    // Measuring the changed route anew has to agree with the length it gave before this call.
    longer.measure();
    COMPARE_NEAR(longer.distanceMeters(), Geo::pathLength(longer.points), 1e-9);
    QCOMPARE(longer == saved, false);

    // Read back from the file, the route has the same length.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"routes.json"_s);
    // The library is gone at the end of this statement, so save must have written the file before
    // it returned. The row with two identical points also shows that the minimum counts points and
    // not distinct places.
    const SavedRoute stored = *RouteLibrary(path).save(u"r"_s, route);
    COMPARE_NEAR(RouteLibrary(path).routes().first().distanceMeters(), stored.distanceMeters(), 1e-9);
}

// A library read in the background is empty until then, then shows the file's routes; a change
// made meanwhile works on the file's content and is not undone when the read arrives.
void TestRouteLibrary::backgroundLoad()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"routes.json"_s);
    {
        RouteLibrary writer(path);
        writer.setClock(SteppingClock());
        writer.save(u"A"_s, loop());
        writer.save(u"B"_s, loop(0.01));
    }
    const QList<SavedRoute> onDisk = RouteLibrary(path).routes();
    QCOMPARE(onDisk.size(), 2);

    // With Loading::later the constructor does not read the file, so the library reports itself as
    // not loaded and holds no routes yet.
    RouteLibrary library(path, nullptr, RouteLibrary::Loading::later);
    QSignalSpy loaded(&library, &RouteLibrary::loadedChanged);
    QVERIFY(!library.isLoaded());
    QCOMPARE(library.count(), 0);
    library.loadInBackground();
    // The macro keeps handling events while it waits, so a result delivered through the event loop
    // can arrive.
    QTRY_VERIFY(library.isLoaded());
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(library.routes(), onDisk);
    COMPARE_NEAR(library.routes().first().distanceMeters(), onDisk.first().distanceMeters(), 1e-9);

    RouteLibrary changedWhileLoading(path, nullptr, RouteLibrary::Loading::later);
    changedWhileLoading.loadInBackground();
    // Saved right after the read was started, with no events handled by the test in between. The
    // save must still build on A and B from the file: three routes, not one.
    changedWhileLoading.save(u"C"_s, loop(0.02));
    changedWhileLoading.waitUntilLoaded();
    QVERIFY(changedWhileLoading.isLoaded());
    QCOMPARE(changedWhileLoading.count(), 3);
    QCOMPARE(changedWhileLoading.routes().first().name, u"C"_s);
    // Gives a late result of the background read its chance to arrive. If it replaced the list,
    // the count would fall back to 2 and C would be lost.
    QCoreApplication::processEvents();
    QCOMPARE(changedWhileLoading.count(), 3);
    QCOMPARE(RouteLibrary(path).routes(), changedWhileLoading.routes());

    // Waiting works without loadInBackground having been called, and a file that does not exist
    // counts as loaded with no routes.
    RouteLibrary missing(dir.filePath(u"none.json"_s), nullptr, RouteLibrary::Loading::later);
    missing.waitUntilLoaded();
    QVERIFY(missing.isLoaded());
    QCOMPARE(missing.count(), 0);
}

void TestRouteLibrary::undecodableFileLoadsEmpty_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const SavedRoute route{QUuid::createUuid(), u"A"_s, loop(), QDateTime(QDate(2024, 5, 1), QTime(7, 0), Qt::UTC)};
    // The rows start from one good route and spoil a single thing in a copy, so a refusal can be
    // traced to that one change.
    const QJsonObject good = Coding::encode(route);
    const QByteArray valid = QJsonDocument(QJsonArray{good}).toJson();

    QJsonObject noCreatedAt = good;
    noCreatedAt.remove(u"createdAt"_s);
    QJsonObject pointWithoutId = good;
    // Qt's JSON classes hand out values, not references. The changed point has to go back into the
    // array, and the array into the route, or the row would still hold good data.
    QJsonArray pts = good.value(u"points"_s).toArray();
    QJsonObject p0 = pts.at(0).toObject();
    p0.remove(u"id"_s);
    pts.replace(0, p0);
    pointWithoutId.insert(u"points"_s, pts);
    QJsonObject numericName = good;
    numericName.insert(u"name"_s, 5);

    // One good route stands before the bad one. The library must still come up empty: a file is
    // taken as a whole or not at all.
    QTest::newRow("route without createdAt") << QJsonDocument(QJsonArray{good, noCreatedAt}).toJson();
    QTest::newRow("point without id") << QJsonDocument(QJsonArray{pointWithoutId}).toJson();
    QTest::newRow("name not text") << QJsonDocument(QJsonArray{numericName}).toJson();
    // Ten bytes reach past the closing brackets of the indented text, so the array is left open.
    QTest::newRow("truncated") << valid.left(valid.size() - 10);
    QTest::newRow("not JSON") << QByteArray("routes");
}

void TestRouteLibrary::undecodableFileLoadsEmpty()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"routes.json"_s);
    writeFile(path, bytes);

    RouteLibrary library(path);
    QCOMPARE(library.count(), 0);
    // Loading alone neither repairs nor moves the file.
    QCOMPARE(readFile(path), bytes);
    // QtTest fails a test whose announced message does not come. Announced here, after loading,
    // the warning has to come from the save, which is the first step that would overwrite the
    // file.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"could not read .*routes.json - kept it as"_s));
    library.save(u"New"_s, loop());
    QCOMPARE(RouteLibrary(path).count(), 1);
    // The old content is moved to a name that starts with routes.json.damaged-, once and with its
    // bytes unchanged, while routes.json now holds just the new route.
    const QStringList aside = QDir(dir.path()).entryList({u"routes.json.damaged-*"_s}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readFile(dir.filePath(aside.first())), bytes);
}

// The app and the tool each hold a library on the same file: no save of one hides the other's.
void TestRouteLibrary::twoLibrariesOnOneFileLoseNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"routes.json"_s);
    // Both libraries open before the file exists, so both start empty in memory. Each change must
    // therefore take in the file's present content first, or tool's save of B would drop A.
    RouteLibrary app(path);
    RouteLibrary tool(path);
    const SavedRoute a = *app.save(u"A"_s, loop());
    const SavedRoute b = *tool.save(u"B"_s, loop());
    // Same name from the other side: the route the other saved is replaced in place.
    const SavedRoute a2 = *tool.save(u"A"_s, loop().mid(0, 2));
    QCOMPARE(a2.id, a.id);
    // app did not save b itself, and the test handles no events before this call. The rename has
    // to find the route in the file.
    app.rename(b.id, u"Bee"_s);
    const QList<SavedRoute> onDisk = *RouteLibrary::readFile(path);
    QCOMPARE(onDisk.size(), 2);
    // B went in front of A, and replacing A left it in place, so the renamed route comes first.
    QCOMPARE(onDisk.at(0).name, u"Bee"_s);
    QCOMPARE(onDisk.at(1).points.size(), 2);
    QCOMPARE(app.routes(), onDisk);
    QTRY_COMPARE(tool.routes(), onDisk);  // told by its file watcher
}

void TestRouteLibrary::unwritableLocationKeepsMemory()
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(u"Paceloom"_s);
    // A plain file stands where the library needs a directory, so neither the lock nor routes.json
    // can be made below it. Unlike missing permissions, this also holds when the tests run as
    // root.
    writeFile(blocker, "x");
    RouteLibrary library(blocker + u"/routes.json"_s);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot lock .*routes.json.lock"_s));
    const std::optional<SavedRoute> saved = library.save(u"A"_s, loop());
    // A failed write does not make the save fail: the route is returned and kept in memory, and
    // writeError carries the reason.
    QVERIFY(saved);
    QVERIFY(!library.writeError().isEmpty());
    // Each announcement covers one message. This one is for the rename below, which tries the disk
    // again.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot lock"_s));
    QCOMPARE(library.route(saved->id), saved);
    library.rename(saved->id, u"B"_s);
    QCOMPARE(library.routes().first().name, u"B"_s);
    QCOMPARE(readFile(blocker), QByteArray("x"));
}

// Makes a QCoreApplication without a GUI, which is enough for the event loop that the background
// read and the file watcher tests wait on.
QTEST_GUILESS_MAIN(TestRouteLibrary)
#include "tst_route_library.moc"
