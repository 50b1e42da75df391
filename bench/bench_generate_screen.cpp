// SPDX-License-Identifier: GPL-3.0-or-later
// The Generate screen's two hot paths: one move of the distance slider at 80 km (the plan figures,
// the track shape at 5-metre spacing and the sketch's geometry), and "重新生成" for 50 km (the
// workout, the preview figures, the split rows and both plots' geometry).
#include "generate_model.h"
#include "preview_plot.h"
#include "route_sketch_geometry.h"
#include "route_sketch_path.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace paceloom;

static void BM_DistanceSliderAt80Km(benchmark::State &state)
{
    GenerateModel model;
    model.setDurationMinutes(300);
    double distance = 80;
    qsizetype points = 0;
    for (auto _ : state) {
        // Alternate between two slider steps so every iteration is a real change.
        distance = distance == 80 ? 79.9 : 80;
        model.setDistanceKm(distance);
        // What the timing card and the laps row read.
        benchmark::DoNotOptimize(model.planDistanceMeters());
        benchmark::DoNotOptimize(model.planAveragePaceSecondsPerKm());
        benchmark::DoNotOptimize(model.paceWarning());
        // The sketch: the track shape handed over as the QML property is, then its path.
        const QList<RoutePoint> sketch = RouteSketchPath::routePoints(model.trackSketch());
        const QList<QPointF> path = SketchGeometry::normalizedPath(sketch, QSizeF(398, 140));
        points = path.size();
        benchmark::DoNotOptimize(path.data());
    }
    state.counters["points"] = double(points);
}
BENCHMARK(BM_DistanceSliderAt80Km)->Unit(benchmark::kMillisecond);

static void BM_RegenerateAt50Km(benchmark::State &state)
{
    GenerateModel model;
    model.setDistanceKm(50);
    model.setDurationMinutes(240);
    PreviewPlot heartRate;
    heartRate.setSize({350, 94});
    heartRate.setFillColor(QColor(239, 115, 115, 36));
    PreviewPlot paces;
    paces.setSize({350, 80});
    paces.setStyle(PreviewPlot::Bars);
    for (auto _ : state) {
        model.refreshPreview();
        benchmark::DoNotOptimize(model.preview());
        benchmark::DoNotOptimize(model.splits());
        benchmark::DoNotOptimize(model.steadyBpm());
        heartRate.setValues(model.heartRateSeries());
        heartRate.setLower(model.preview().lowestHeartRate - 5);
        heartRate.setUpper(model.preview().highestHeartRate + 5);
        paces.setValues(model.splitPaces());
        benchmark::DoNotOptimize(heartRate.triangles());
        benchmark::DoNotOptimize(paces.triangles());
    }
    if (!model.hasPreview())
        state.SkipWithError("no preview");
    state.counters["route"] = double(model.preview().routePointCount);
    state.counters["heartRates"] = double(model.preview().heartRateCount);
}
BENCHMARK(BM_RegenerateAt50Km)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
