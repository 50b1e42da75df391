// SPDX-License-Identifier: GPL-3.0-or-later
// Importing a recorded GPX or TCX file into the route editor: the read and the editor's text.
#include "records/route_import.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <optional>
#include <variant>

using namespace paceloom;

namespace {

// A track as a watch records it: one point a second with elevation, time and heart-rate extension.
QByteArray gpxDocument(int count)
{
    QByteArray doc;
    // Room for the whole document up front, so the appends below don't keep regrowing the buffer:
    // a point comes to about 240 bytes, under the 260 allowed, and the 1024 covers the header and
    // footer.
    doc.reserve(qsizetype(count) * 260 + 1024);
    // The track name puts multi-byte UTF-8 in the input, so the document is not pure ASCII.
    doc += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
           "xmlns=\"http://www.topografix.com/GPX/1/1\" "
           "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\">\n"
           "  <trk><name>长距离</name><type>running</type><trkseg>\n";
    for (int i = 0; i < count; ++i) {
        // The points run round a circle of 0.01 degrees, one lap in about 8,976 points (2π /
        // 0.0007). A step is 7e-6 degrees, so neighbours still differ once rounded to 7 decimals.
        const double a = i * 0.0007;
        // Hours stay within 10 to 19, minutes and seconds within 10 to 59, so each field has two
        // digits without padding: i = 3725 gives 11:22:35. The heart rate cycles through 120 to
        // 159.
        doc += "    <trkpt lat=\"" + QByteArray::number(30.2687 + 0.01 * std::sin(a), 'f', 7) + "\" lon=\""
               + QByteArray::number(120.1551 + 0.01 * std::cos(a), 'f', 7) + "\"><ele>"
               + QByteArray::number(6 + std::sin(a), 'f', 1) + "</ele><time>2024-05-01T"
               + QByteArray::number(10 + i / 3600 % 10) + ":" + QByteArray::number(10 + i / 60 % 50) + ":"
               + QByteArray::number(10 + i % 50)
               + ".000Z</time><extensions><gpxtpx:TrackPointExtension><gpxtpx:hr>"
               + QByteArray::number(120 + i % 40) + "</gpxtpx:hr><gpxtpx:cad>86</gpxtpx:cad>"
               "</gpxtpx:TrackPointExtension></extensions></trkpt>\n";
    }
    doc += "  </trkseg></trk>\n</gpx>\n";
    return doc;
}

// The whole import of a file: read, parse and the editor's "lat,lng" text.
void BM_ImportGpxFile(benchmark::State &state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.gpx"));
    QFile file(path);
    // The document is made and written before the timed loop, so its cost stays out of the
    // figures.
    if (!file.open(QIODevice::WriteOnly) || file.write(gpxDocument(count)) < 0) {
        state.SkipWithError("cannot write the file");
        return;
    }
    // Closing flushes QFile's buffer; readFile opens the path separately and could otherwise see a
    // truncated file.
    file.close();
    for (auto _ : state) {
        RouteImport::Result result = RouteImport::readFile(path);
        // Points into `result`, so it is valid only within this iteration; null when the variant
        // holds something other than a route.
        const auto *route = std::get_if<ImportedRoute>(&result);
        // The count is checked too, so an import that dropped points is not reported as a fast
        // one.
        if (!route || route->points.size() != count) {
            state.SkipWithError("import failed");
            return;
        }
        QString text = RouteImport::coordinateText(route->points);
        benchmark::DoNotOptimize(text);
    }
    state.counters["points"] = count;
    state.counters["MB"] = double(file.size()) / (1024 * 1024);
}
BENCHMARK(BM_ImportGpxFile)->Arg(50000)->Unit(benchmark::kMillisecond);

// A track as a watch writes it to TCX: one point a second with altitude, distance, heart rate,
// cadence and the speed extension.
QByteArray tcxDocument(int count)
{
    QByteArray doc;
    // A TCX point takes just under 400 bytes, so 520 each leaves slack.
    doc.reserve(qsizetype(count) * 520 + 1024);
    doc += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TrainingCenterDatabase "
           "xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\" "
           "xmlns:ns3=\"http://www.garmin.com/xmlschemas/ActivityExtension/v2\">\n"
           " <Activities><Activity Sport=\"Running\"><Id>2024-05-01T10:10:10.000Z</Id>"
           "<Lap StartTime=\"2024-05-01T10:10:10.000Z\"><Track>\n";
    for (int i = 0; i < count; ++i) {
        const double a = i * 0.0007;
        // The same circle, clock and heart rate as the GPX track, so both formats carry comparable
        // points. Distance grows by 2.9 a point, in step with the constant speed of 2.9 at one
        // point a second.
        doc += "  <Trackpoint><Time>2024-05-01T" + QByteArray::number(10 + i / 3600 % 10) + ":"
               + QByteArray::number(10 + i / 60 % 50) + ":" + QByteArray::number(10 + i % 50)
               + ".000Z</Time><Position><LatitudeDegrees>" + QByteArray::number(30.2687 + 0.01 * std::sin(a), 'f', 7)
               + "</LatitudeDegrees><LongitudeDegrees>" + QByteArray::number(120.1551 + 0.01 * std::cos(a), 'f', 7)
               + "</LongitudeDegrees></Position><AltitudeMeters>" + QByteArray::number(6 + std::sin(a), 'f', 1)
               + "</AltitudeMeters><DistanceMeters>" + QByteArray::number(i * 2.9, 'f', 1)
               + "</DistanceMeters><HeartRateBpm><Value>" + QByteArray::number(120 + i % 40)
               + "</Value></HeartRateBpm><Cadence>86</Cadence><Extensions><ns3:TPX><ns3:Speed>2.9</ns3:Speed>"
               "</ns3:TPX></Extensions></Trackpoint>\n";
    }
    doc += " </Track></Lap></Activity></Activities>\n</TrainingCenterDatabase>\n";
    return doc;
}

QByteArray document(int format, int count) { return format == 0 ? gpxDocument(count) : tcxDocument(count); }

// The one-pass scan against QXmlStreamReader on the same dense track (arg 0: GPX, 1: TCX).
void BM_ScanPlain(benchmark::State &state)
{
    const QByteArray doc = document(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        // An empty optional means the scan did not handle the document; here that ends the
        // benchmark as an error, with no fallback to the streaming reader.
        std::optional<ImportedRoute> route = RouteImport::scanPlain(doc);
        if (!route || route->points.size() != state.range(1)) {
            state.SkipWithError("the scan gave up");
            return;
        }
        benchmark::DoNotOptimize(route);
    }
    // Reported as bytes per second, which lets GPX and TCX be compared although their documents
    // differ in size.
    state.SetBytesProcessed(state.iterations() * doc.size());
}
BENCHMARK(BM_ScanPlain)->ArgNames({"tcx", "points"})->Args({0, 50000})->Args({1, 50000})->Unit(benchmark::kMillisecond);

// Takes the same documents, arguments and point check as BM_ScanPlain, so the two rates can be set
// side by side; keep them in step when changing either.
void BM_ParseStreaming(benchmark::State &state)
{
    const QByteArray doc = document(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        RouteImport::Result result = RouteImport::parseStreaming(doc);
        const auto *route = std::get_if<ImportedRoute>(&result);
        if (!route || route->points.size() != state.range(1)) {
            state.SkipWithError("the reader failed");
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * doc.size());
}
BENCHMARK(BM_ParseStreaming)->ArgNames({"tcx", "points"})->Args({0, 50000})->Args({1, 50000})->Unit(benchmark::kMillisecond);

// Times the text step of BM_ImportGpxFile alone, on points built in memory with null ids. Each
// moves 1e-6 degrees north and west, so the coordinates vary from line to line.
void BM_CoordinateText(benchmark::State &state)
{
    QList<RoutePoint> points;
    for (int i = 0; i < state.range(0); ++i)
        points.append(RoutePoint{QUuid(), 30.2687 + i * 1e-6, 120.1551 - i * 1e-6});
    for (auto _ : state) {
        QString text = RouteImport::coordinateText(points);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_CoordinateText)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
