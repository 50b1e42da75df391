// SPDX-License-Identifier: GPL-3.0-or-later
// The route library's own reader of routes.json against Qt's JSON and the general decoder: what it
// understands it reads exactly as they do, and what it does not know it leaves to them.
#include "records/json_file.h"
#include "records/route_library.h"
#include "records/routes_json.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

using Outcome = RoutesJson::Decoded::Outcome;

// The general decoder's answer: Qt's parser and the records' decoding.
std::optional<QList<SavedRoute>> general(const QByteArray &bytes)
{
    // Gives nothing for bytes that the parser does not accept as an array, before any route is
    // decoded.
    const std::optional<QJsonArray> array = JsonFile::parseArray(bytes);
    if (!array)
        return std::nullopt;
    // A refused record becomes an empty optional, the same form RouteLibrary::readFile answers in,
    // so the two can be compared directly.
    try {
        return Coding::decodeList<SavedRoute>(*array, u"routes"_s);
    } catch (const Coding::DecodeError &) {
        return std::nullopt;
    }
}

// The points run round an ellipse about 30.25, 120.14 in steps of 0.1 radian; the first is 30.25,
// 120.152. Sine and cosine give long decimals, which tests that numbers are read and written in
// full.
QList<RoutePoint> loop(int count, double shift = 0)
{
    QList<RoutePoint> points;
    for (int i = 0; i < count; ++i)
        points.append(RoutePoint{QUuid::createUuid(), 30.25 + shift + 0.01 * std::sin(i * 0.1), 120.14 + 0.012 * std::cos(i * 0.1)});
    return points;
}

// The reference text: routes encoded to Qt's JSON objects and laid out by JsonFile. It serves as
// input for the reading tests and as the expected output for the writing test.
QByteArray libraryBytes(const QList<SavedRoute> &routes)
{
    QJsonArray array;
    for (const SavedRoute &r : routes)
        array.append(Coding::encode(r));
    return JsonFile::indented(array);
}

// A well-formed point for rows whose peculiarity lies elsewhere.
const QByteArray point = R"({"id": "0B0E2A4C-1111-4222-8333-944455556666", "latitude": 30.1, "longitude": 120.2})";

}  // namespace

// decodeUsual either understands a file, and then its routes must equal the general decoder's, or
// answers notUsual, and then the library falls back to that decoder. The rows are split along this
// line. The writer is held to Qt's output byte by byte.
class TestRoutesJson : public QObject {
    Q_OBJECT

private slots:
    void readsWhatTheLibraryWrites();
    void understoodFormsMatchTheGeneralDecoder_data();
    void understoodFormsMatchTheGeneralDecoder();
    void otherFormsAreLeftToTheGeneralDecoder_data();
    void otherFormsAreLeftToTheGeneralDecoder();
    void readsAFileLargerThanItsWindow();
    void anElementLargerThanTheWindowStillReads();
    void writesWhatQtWrites_data();
    void writesWhatQtWrites();
};

void TestRoutesJson::readsWhatTheLibraryWrites()
{
    const QDateTime created(QDate(2024, 4, 1), QTime(6, 0, 5), Qt::UTC);
    // The name goes beyond ASCII but needs no JSON escape, since an escaped name would be left to
    // the general decoder.
    const QList<SavedRoute> routes{{QUuid::createUuid(), u"西湖 «loop» 1"_s, loop(50), created},
                                   {QUuid::createUuid(), u"track"_s, loop(2, 0.5), created.addDays(3)}};
    const QByteArray bytes = libraryBytes(routes);
    const RoutesJson::Decoded usual = RoutesJson::decodeUsual(bytes);
    QCOMPARE(usual.outcome, Outcome::understood);
    QCOMPARE(usual.routes, routes);
    QCOMPARE(usual.routes, *general(bytes));
    // Compared without a tolerance of the test's own, as the coordinates should come back from the
    // text unchanged.
    QCOMPARE(usual.routes.at(0).distanceMeters(), routes.at(0).distanceMeters());
    // The decoder delivers the fingerprint along with the routes. It must equal one made from the
    // bytes alone, and the next check shows that even the last byte counts.
    QCOMPARE(usual.fingerprint, ContentFingerprint::of(bytes));
    QVERIFY(!(usual.fingerprint == ContentFingerprint::of(bytes.chopped(1))));
}

void TestRoutesJson::understoodFormsMatchTheGeneralDecoder_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The fields of a route without its braces, so that a row can put the points before or after
    // them.
    const QByteArray head = R"("id": "A1B2C3D4-0000-4000-8000-00000000000F", "name": "n", "createdAt": "2024-04-01T06:00:00Z")";
    QTest::newRow("empty") << QByteArray("[]");
    QTest::newRow("empty with space") << QByteArray(" \r\n[ \t]\r\n");
    QTest::newRow("compact, keys in another order")
        << QByteArray(R"([{"points":[{"longitude":120.5,"id":"00000000-0000-0000-0000-000000000000","latitude":-0.0}],)" + head + "}]");
    QTest::newRow("lower-case ids") << QByteArray(R"([{"id": "a1b2c3d4-0000-4000-8000-00000000000f", "name": "n", "createdAt": "2024-04-01T06:00:00Z", "points": [)" + point + "]}]");
    // The forms stand for 30, -120, 0 and 0.0015: capital and small E, a signed exponent, and a
    // number without a decimal point.
    QTest::newRow("exponents and integers")
        << QByteArray("[{" + head + R"(, "points": [{"id": "0B0E2A4C-1111-4222-8333-944455556666", "latitude": 3E1, "longitude": -1.2e+2}, {"id": "0B0E2A4C-1111-4222-8333-944455556667", "latitude": 0, "longitude": 1.5E-3}]}])");
    // Latitude 95 lies beyond the pole. The expected list comes from the general decoder, so both
    // have to treat such a point alike and keep the good one after it.
    QTest::newRow("points off the globe are dropped")
        << QByteArray("[{" + head + R"(, "points": [{"id": "0B0E2A4C-1111-4222-8333-944455556666", "latitude": 95, "longitude": 120}, )" + point + "]}]");
    QTest::newRow("no points") << QByteArray("[{" + head + R"(, "points": []}])");
    // 08:00 at two hours ahead of UTC is the same instant as 06:00Z in the other rows.
    QTest::newRow("an offset date") << QByteArray(R"([{"id": "A1B2C3D4-0000-4000-8000-00000000000F", "name": "n", "createdAt": "2024-04-01T08:00:00+02:00", "points": []}])");
    QTest::newRow("CJK name") << QByteArray(R"([{"id": "A1B2C3D4-0000-4000-8000-00000000000F", "name": "路线 1", "createdAt": "2024-04-01T06:00:00Z", "points": []}])");
}

void TestRoutesJson::understoodFormsMatchTheGeneralDecoder()
{
    QFETCH(QByteArray, bytes);
    const std::optional<QList<SavedRoute>> expected = general(bytes);
    // Guards the row itself: one that the general decoder refuses belongs in the other table, and
    // there would be no list to compare with.
    QVERIFY(expected);
    const RoutesJson::Decoded usual = RoutesJson::decodeUsual(bytes);
    QCOMPARE(usual.outcome, Outcome::understood);
    QCOMPARE(usual.routes, *expected);
    // The same bytes again through a device, since that form reads piece by piece and could fail
    // where the form for bytes in memory does not.
    QBuffer device(&bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    const RoutesJson::Decoded streamed = RoutesJson::decodeUsual(device);
    QCOMPARE(streamed.outcome, Outcome::understood);
    QCOMPARE(streamed.routes, *expected);
    QCOMPARE(streamed.fingerprint, ContentFingerprint::of(bytes));
}

void TestRoutesJson::otherFormsAreLeftToTheGeneralDecoder_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray head = R"("id": "A1B2C3D4-0000-4000-8000-00000000000F", "createdAt": "2024-04-01T06:00:00Z")";
    // The name goes in as raw JSON text with its own quotes, so a row can pass escapes or broken
    // strings. Points default to the good one.
    const auto route = [&](const QByteArray &name, const QByteArray &points = point) {
        return "[{" + head + R"(, "name": )" + name + R"(, "points": [)" + points + "]}]";
    };
    // Some of these the general decoder reads, some it refuses; either way it decides.
    QTest::newRow("escaped name") << route(R"("a \"quoted\" name")");
    // The raw literal keeps the backslashes, so the JSON text holds escapes. They stand for the
    // two characters that the CJK row of the other table spells out.
    QTest::newRow("unicode escape") << route(R"("\u8def\u7ebf")");
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" + route(R"("n")"));
    QTest::newRow("another key") << QByteArray(R"([{"colour": "red", )" + head + R"(, "name": "n", "points": []}])");
    QTest::newRow("a key twice") << QByteArray("[{" + head + R"(, "name": "a", "name": "b", "points": []}])");
    QTest::newRow("a missing key") << QByteArray("[{" + head + R"(, "points": []}])");
    QTest::newRow("braced id") << QByteArray(R"([{"id": "{A1B2C3D4-0000-4000-8000-00000000000F}", "name": "n", "createdAt": "2024-04-01T06:00:00Z", "points": []}])");
    QTest::newRow("a number as text") << route(R"("n")", R"({"id": "0B0E2A4C-1111-4222-8333-944455556666", "latitude": "30.1", "longitude": 120.2})");
    // JSON allows no zero before further digits; the next row breaks the rule that a decimal point
    // needs a digit after it.
    QTest::newRow("a leading zero") << route(R"("n")", R"({"id": "0B0E2A4C-1111-4222-8333-944455556666", "latitude": 030.1, "longitude": 120.2})");
    QTest::newRow("a bare point") << route(R"("n")", R"({"id": "0B0E2A4C-1111-4222-8333-944455556666", "latitude": 30., "longitude": 120.2})");
    // A double ends near 1.8e308, so this value cannot be held as a finite number.
    QTest::newRow("out of range") << route(R"("n")", R"({"id": "0B0E2A4C-1111-4222-8333-944455556666", "latitude": 1e999, "longitude": 120.2})");
    QTest::newRow("a bad date") << QByteArray(R"([{"id": "A1B2C3D4-0000-4000-8000-00000000000F", "name": "n", "createdAt": "yesterday", "points": []}])");
    // C3 opens a two-byte UTF-8 sequence, but 28 is an opening parenthesis and not a continuation
    // byte.
    QTest::newRow("invalid UTF-8") << route("\"\xC3\x28\"");
    // The ordinary literal puts a real tab into the text; JSON wants control characters in strings
    // escaped.
    QTest::newRow("a control character") << route("\"a\tb\"");
    QTest::newRow("trailing text") << QByteArray(route(R"("n")") + " x");
    QTest::newRow("a trailing comma") << QByteArray(R"([{"id": "A1B2C3D4-0000-4000-8000-00000000000F", "name": "n", "createdAt": "2024-04-01T06:00:00Z", "points": []},])");
    // Takes off the last three brackets, which leaves the points, the route and the list open.
    QTest::newRow("cut short") << route(R"("n")").chopped(3);
    QTest::newRow("an object") << QByteArray(R"({"routes": []})");
    QTest::newRow("nothing") << QByteArray();
}

void TestRoutesJson::otherFormsAreLeftToTheGeneralDecoder()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(RoutesJson::decodeUsual(bytes).outcome, Outcome::notUsual);
    // Through the library the file means what the general decoder says.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"routes.json"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    // Closing flushes what QFile still buffers; without it the library could read a shorter file.
    file.close();
    // Compares optionals, so a refused file and a file with an empty list stay different here. The
    // library below shows both as no routes.
    QCOMPARE(RouteLibrary::readFile(path), general(bytes));
    const RouteLibrary library(path);
    QCOMPARE(library.routes(), general(bytes).value_or(QList<SavedRoute>{}));
}

void TestRoutesJson::readsAFileLargerThanItsWindow()
{
    // Some 9 MB: several refills of the reader's buffer, elements cut at its edges.
    QList<SavedRoute> routes;
    const QDateTime created(QDate(2024, 4, 1), QTime(6, 0), Qt::UTC);
    // The lengths run from 2000 to 2023 points, 48,276 in total, so the routes do not all take up
    // the same space and the edges of the buffer cut them in different places.
    for (int r = 0; r < 24; ++r)
        routes.append(SavedRoute{QUuid::createUuid(), u"route %1"_s.arg(r), loop(2000 + r, r * 0.01), created.addSecs(r)});
    QByteArray bytes = libraryBytes(routes);
    // Keeps the test honest should the chunk size or the layout change: a smaller file might fit
    // without refills.
    QVERIFY(bytes.size() > 3 * RoutesJson::Fingerprint::chunkBytes);
    QBuffer device(&bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    const RoutesJson::Decoded streamed = RoutesJson::decodeUsual(device);
    QCOMPARE(streamed.outcome, Outcome::understood);
    QCOMPARE(streamed.routes, routes);
    QCOMPARE(streamed.fingerprint, ContentFingerprint::of(bytes));

    QTemporaryDir dir;
    const QString path = dir.filePath(u"routes.json"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    RouteLibrary library(path);
    QCOMPARE(library.routes(), routes);
    // A change is written on what was read: the other routes stay as they were.
    QVERIFY(library.save(u"new"_s, loop(3)));
    // The new route goes in front, so what follows it must be the 24 routes from before.
    QCOMPARE(RouteLibrary::readFile(path)->mid(1), routes);
}

// Larger than the reader's whole buffer (4 MB).
void TestRoutesJson::anElementLargerThanTheWindowStillReads()
{
    // A name of five chunks in one-byte characters makes a single string longer than the buffer,
    // which no refill can bring in whole.
    const QList<SavedRoute> routes{{QUuid::createUuid(), QString(int(5 * RoutesJson::Fingerprint::chunkBytes), u'x'), loop(3),
                                    QDateTime(QDate(2024, 4, 1), QTime(6, 0), Qt::UTC)}};
    QByteArray bytes = libraryBytes(routes);
    QBuffer device(&bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    // The reader gives up in an orderly way and says notUsual. The library then reads the same
    // file through the general decoder, as the last check shows.
    QCOMPARE(RoutesJson::decodeUsual(device).outcome, Outcome::notUsual);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"routes.json"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    QCOMPARE(RouteLibrary(path).routes(), routes);
}

void TestRoutesJson::writesWhatQtWrites_data()
{
    QTest::addColumn<QList<SavedRoute>>("routes");
    const QDateTime created(QDate(2024, 4, 1), QTime(6, 0, 5), Qt::UTC);
    // Wraps one name and one list of points into a library of a single route with a fixed date.
    const auto one = [&](const QString &name, const QList<RoutePoint> &points) {
        return QList<SavedRoute>{{QUuid::createUuid(), name, points, created}};
    };
    QTest::newRow("none") << QList<SavedRoute>{};
    QTest::newRow("two routes") << QList<SavedRoute>{{QUuid::createUuid(), u"a"_s, loop(5), created},
                                                     {QUuid::createUuid(), u"b"_s, loop(3, 0.2), created.addDays(-2)}};
    QTest::newRow("no points") << one(u"empty"_s, {});
    // JSON requires escapes for the quote, the backslash and characters below U+0020, but not for
    // the slash or U+007F. What Qt does with each decides.
    QTest::newRow("names Qt escapes") << one(u"\"quoted\" \\ back/slash \t tab \n line \u0001 \u007f"_s, loop(2));
    // The runner lies outside the basic plane: two UTF-16 units in the QString, four bytes in
    // UTF-8. A writer that handled the units singly would spoil it.
    QTest::newRow("CJK and beyond") << one(u"西湖 🏃 路线"_s, loop(2));
    // Cases where number formatting can differ: negative zero, whole numbers, very small and very
    // large exponents, and a value that needs all 17 digits. Some are no places on the globe,
    // which does not matter here, as nothing is read back.
    QTest::newRow("numbers") << one(u"n"_s, {RoutePoint{QUuid(), 0, -0.0}, RoutePoint{QUuid::createUuid(), 90, -180},
                                            RoutePoint{QUuid::createUuid(), 1e-7, 179.99999999999997},
                                            RoutePoint{QUuid::createUuid(), -33.000001, 151.5},
                                            RoutePoint{QUuid::createUuid(), 12345.5e-300, 1e21}});
    QList<RoutePoint> spread;
    for (int i = 0; i < 4000; ++i) {
        // The fraction of i times a constant spreads values evenly over the range without random
        // numbers, so each run gets the same ones. For i = 1 the latitude is about 45.878 and the
        // longitude 25.142.
        const double lat = std::fmod(i * 0.7548776662466927, 1.0) * 180 - 90, lon = std::fmod(i * 0.5698402909980532, 1.0) * 360 - 180;
        // Even entries have the latitude rounded to seven decimals, and multiples of three the
        // longitude to three, so short and full-length numbers are mixed.
        spread.append(RoutePoint{QUuid::createUuid(), i % 2 ? lat : std::round(lat * 1e7) / 1e7, i % 3 ? lon : std::round(lon * 1e3) / 1e3});
    }
    QTest::newRow("coordinates all over") << one(u"spread"_s, spread);
    // Dates in the file have whole seconds, so the 250 milliseconds must vanish here in the same
    // way as in the general encoder.
    QTest::newRow("a date with milliseconds") << QList<SavedRoute>{{QUuid::createUuid(), u"ms"_s, loop(2), created.addMSecs(250)}};
}

void TestRoutesJson::writesWhatQtWrites()
{
    QFETCH(QList<SavedRoute>, routes);
    // Compares bytes and not decoded routes, so layout, key order and number spelling all have to
    // agree.
    QCOMPARE(RoutesJson::encode(routes), libraryBytes(routes));
}

QTEST_GUILESS_MAIN(TestRoutesJson)
#include "tst_routes_json.moc"
