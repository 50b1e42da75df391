// Importing a recorded GPX or TCX file into the route editor: the read and the editor's text.
#include "records/route_import.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <variant>

using namespace paceloom;

namespace {

// A track as a watch records it: one point a second with elevation, time and heart-rate extension.
QByteArray gpxDocument(int count)
{
    QByteArray doc;
    doc.reserve(qsizetype(count) * 260 + 1024);
    doc += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
           "xmlns=\"http://www.topografix.com/GPX/1/1\" "
           "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\">\n"
           "  <trk><name>长距离</name><type>running</type><trkseg>\n";
    for (int i = 0; i < count; ++i) {
        const double a = i * 0.0007;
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
    if (!file.open(QIODevice::WriteOnly) || file.write(gpxDocument(count)) < 0) {
        state.SkipWithError("cannot write the file");
        return;
    }
    file.close();
    for (auto _ : state) {
        RouteImport::Result result = RouteImport::readFile(path);
        const auto *route = std::get_if<ImportedRoute>(&result);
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

void BM_ParseGpx(benchmark::State &state)
{
    const QByteArray doc = gpxDocument(int(state.range(0)));
    for (auto _ : state) {
        RouteImport::Result result = RouteImport::parse(doc);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * doc.size());
}
BENCHMARK(BM_ParseGpx)->Arg(50000)->Unit(benchmark::kMillisecond);

// The streaming XML reader alone, which takes the files the scan gives up on.
void BM_ParseGpxStreaming(benchmark::State &state)
{
    const QByteArray doc = gpxDocument(int(state.range(0)));
    for (auto _ : state) {
        RouteImport::Result result = RouteImport::parseStreaming(doc);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(state.iterations() * doc.size());
}
BENCHMARK(BM_ParseGpxStreaming)->Arg(50000)->Unit(benchmark::kMillisecond);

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
