// SPDX-License-Identifier: GPL-3.0-or-later
// The synthesis hot paths: a whole 50 km, 4 h track run, one track shape with its calibration,
// and a long pasted route; and the same work with extreme input, which must cost no more than the
// longest valid workout.
#include "synthesis/generator.h"
#include "synthesis/track_shape.h"

#include <benchmark/benchmark.h>

using namespace paceloom;

namespace {

RunPlan longTrackRun()
{
    return RunPlan{ActivityKind::outdoorRun,
                   QDateTime(QDate(2024, 3, 7), QTime(6, 30), Qt::UTC),
                   240,
                   50,
                   HrProfile{},
                   172,
                   62,
                   RouteMode::track,
                   TrackConfig{400, 30.2687, 120.1551, 0},
                   QString(),
                   {},
                   7};
}

// 200,000 lines: mostly pairs, some junk, some out of range.
QString pastedLines()
{
    QString text;
    text.reserve(200000 * 24);
    for (int i = 0; i < 200000; ++i) {
        switch (i % 10) {
        case 7:
            text += u"not a coordinate";
            break;
        case 8:
            text += u"95.5, 10.25";
            break;
        default:
            text += QString::number(30.2 + (i % 997) * 1e-5, 'f', 6) + u','
                + QString::number(120.1 + (i % 991) * 1e-5, 'f', 6);
        }
        text += u"\r\n";
    }
    return text;
}

}  // namespace

static void BM_GenerateFiftyKmTrackRun(benchmark::State &state)
{
    const RunPlan plan = longTrackRun();
    for (auto _ : state) {
        RunResult result = Generator::generate(plan);
        benchmark::DoNotOptimize(result);
    }
    const RunResult check = Generator::generate(plan);
    state.counters["routeSamples"] = double(check.route.size());
    state.counters["heartRates"] = double(check.heartRates.size());
}
BENCHMARK(BM_GenerateFiftyKmTrackRun)->Unit(benchmark::kMillisecond);

static void BM_TrackShapeConstruction(benchmark::State &state)
{
    const TrackConfig config{400, 30.2687, 120.1551, 0};
    qint64 seed = 0;
    for (auto _ : state) {
        TrackShape shape(config, 50000, seed++);
        benchmark::DoNotOptimize(shape);
    }
}
BENCHMARK(BM_TrackShapeConstruction)->Unit(benchmark::kMicrosecond);

static void BM_TrackPointsFiftyKm(benchmark::State &state)
{
    const TrackShape shape(TrackConfig{400, 30.2687, 120.1551, 0}, 50000, 7);
    for (auto _ : state) {
        QList<RoutePoint> points = shape.points(50000, 5);
        benchmark::DoNotOptimize(points);
    }
}
BENCHMARK(BM_TrackPointsFiftyKm)->Unit(benchmark::kMillisecond);

static void BM_ParsePastedLines(benchmark::State &state)
{
    const QString text = pastedLines();
    for (auto _ : state) {
        QList<RoutePoint> points = Generator::parseCoordinates(text);
        benchmark::DoNotOptimize(points);
    }
    state.SetItemsProcessed(state.iterations() * 200000);
}
BENCHMARK(BM_ParsePastedLines)->Unit(benchmark::kMillisecond);

// The 50 km, 4 h run on lanes from the nominal one to absurd ones: the shape is calibrated over
// one lap, so every lane past the longest valid one costs what that one costs.
static void BM_GenerateExtremeLane(benchmark::State &state)
{
    static constexpr double lanes[] = {400, 1000, 1e8, 1e10, 1e308};
    RunPlan plan = longTrackRun();
    plan.track.laneLengthMeters = lanes[state.range(0)];
    for (auto _ : state) {
        RunResult result = Generator::generate(plan);
        benchmark::DoNotOptimize(result);
    }
    state.counters["lane"] = plan.track.laneLengthMeters;
}
BENCHMARK(BM_GenerateExtremeLane)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// One million pasted lines: validation reads only up to one point past the route bound.
static void BM_ValidateMillionPastedLines(benchmark::State &state)
{
    QString text;
    text.reserve(1000000 * 20);
    for (int i = 0; i < 1000000; ++i)
        text += QString::number(30.2 + (i % 997) * 1e-5, 'f', 6) + u',' + QString::number(120.1 + (i % 991) * 1e-5, 'f', 6)
            + u'\n';
    RunPlan plan = longTrackRun();
    plan.routeMode = RouteMode::paste;
    plan.pastedCoordinates = text;
    for (auto _ : state) {
        try {
            Generator::validate(plan);
            state.SkipWithError("a route past the bound was accepted");
        } catch (const GenerationError &e) {
            benchmark::DoNotOptimize(e);
        }
    }
}
BENCHMARK(BM_ValidateMillionPastedLines)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
