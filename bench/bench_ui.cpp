// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop app's hot paths: start-up to the first frame of the root view (alone, with large
// stores, and against the floor program in floor/), and the route sketch
// of a long track (geometry, and a whole frame).
#include "route_sketch_geometry.h"
#include "route_sketch_path.h"
#include "store_fixture.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QQuickWindow>
#include <QSGGeometry>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

// 16,000 points of lapped track with a little drift, as a long workout on a 400 m lane gives.
QList<RoutePoint> longTrack(int count = 16000)
{
    QList<RoutePoint> points;
    points.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double a = i * 2 * std::numbers::pi / 200;
        const double drift = 0.00002 * std::sin(i * 0.013);
        points.append(RoutePoint{QUuid(), 30.2687 + 0.00045 * std::sin(a) + drift,
                                 120.1551 + 0.0009 * std::cos(a) + 0.0003 * std::cos(3 * a) + drift});
    }
    return points;
}

// A home folder for one benchmark: the terms accepted, and the data folder filled by `fill`.
class Home {
public:
    bool ok = false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    explicit Home(int routes = 0, int pointsPerRoute = 0, int historyEntries = 0)
    {
        QDir(m_dir.path()).mkpath(u"config/Paceloom"_s);
        QDir(m_dir.path()).mkpath(u"runtime"_s);
        QFile::setPermissions(m_dir.filePath(u"runtime"_s), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ok = bench::writeFile(m_dir.filePath(u"config/Paceloom/Paceloom.ini"_s), "[General]\nterms_v1=true\n");
        if (ok && (routes > 0 || historyEntries > 0))
            ok = bench::writeStores(m_dir.filePath(u"data/Paceloom"_s), routes, pointsPerRoute, historyEntries);
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"XDG_CONFIG_HOME"_s, m_dir.filePath(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, m_dir.filePath(u"data"_s));
        // A runtime folder of its own, so a Paceloom the user has open does not take the launch over.
        env.insert(u"XDG_RUNTIME_DIR"_s, m_dir.filePath(u"runtime"_s));
        env.insert(u"PACELOOM_EXIT_AFTER_FIRST_FRAME"_s, u"1"_s);
    }

private:
    QTemporaryDir m_dir;
};

struct Run {
    double wall = 0;  // seconds from exec to the exit at the first frame
    double cpu = 0;   // user + system seconds of the process
};

double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Starts `program` and waits for it to leave at its first frame; nothing when it did not.
std::optional<Run> runToFirstFrame(const QString &program, const QProcessEnvironment &env)
{
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double cpuBefore = childCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    app.start(program);
    if (!app.waitForFinished(120000) || app.exitStatus() != QProcess::NormalExit || app.exitCode() != 0)
        return std::nullopt;
    return Run{double(timer.nsecsElapsed()) / 1e9, childCpuSeconds() - cpuBefore};
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Two programs started in turn, so both see the same machine; reports the medians in
// milliseconds and the ratios of the second to the first (wall and CPU).
void compareStarts(benchmark::State &state, const QString &first, const QProcessEnvironment &firstEnv,
                   const QString &second, const QProcessEnvironment &secondEnv, const char *firstName,
                   const char *secondName)
{
    std::vector<double> wall[2], cpu[2];
    for (auto _ : state) {
        const std::optional<Run> a = runToFirstFrame(first, firstEnv);
        const std::optional<Run> b = runToFirstFrame(second, secondEnv);
        if (!a || !b) {
            state.SkipWithError("a program did not reach its first frame");
            return;
        }
        wall[0].push_back(a->wall);
        wall[1].push_back(b->wall);
        cpu[0].push_back(a->cpu);
        cpu[1].push_back(b->cpu);
        state.SetIterationTime(a->wall + b->wall);
    }
    const double w0 = median(wall[0]), w1 = median(wall[1]), c0 = median(cpu[0]), c1 = median(cpu[1]);
    state.counters[std::string(firstName) + "_ms"] = w0 * 1e3;
    state.counters[std::string(secondName) + "_ms"] = w1 * 1e3;
    state.counters[std::string(firstName) + "_cpu_ms"] = c0 * 1e3;
    state.counters[std::string(secondName) + "_cpu_ms"] = c1 * 1e3;
    state.counters["ratio"] = w0 > 0 ? w1 / w0 : 0;
    state.counters["cpu_ratio"] = c0 > 0 ? c1 / c0 : 0;
}

// The real executable, from exec to its first rendered frame of the root view, offscreen.
void BM_StartToFirstFrame(benchmark::State &state)
{
    const Home home;
    if (!home.ok) {
        state.SkipWithError("cannot write the preferences");
        return;
    }
    for (auto _ : state) {
        const std::optional<Run> run = runToFirstFrame(QStringLiteral(PACELOOM_APP), home.env);
        if (!run) {
            state.SkipWithError("the app did not reach its first frame");
            return;
        }
        state.SetIterationTime(run->wall);
    }
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Start-up with 1,000 saved routes of 1,000 points and a full history (500 entries) against an
// empty data folder, in turn: the stores must not hold up the first frame.
void BM_StartUpWithLargeStores(benchmark::State &state)
{
    const Home empty;
    const Home large(1000, 1000, 500);
    if (!empty.ok || !large.ok) {
        state.SkipWithError("cannot write the data folders");
        return;
    }
    compareStarts(state, QStringLiteral(PACELOOM_APP), empty.env, QStringLiteral(PACELOOM_APP), large.env, "empty",
                  "large");
}
BENCHMARK(BM_StartUpWithLargeStores)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The app's first frame against the floor program's (the same Qt, style and font on a window
// of a few controls), in turn; enough runs that the medians hold on a machine with some noise.
void BM_FirstFrameAgainstFloor(benchmark::State &state)
{
    const Home home;
    if (!home.ok) {
        state.SkipWithError("cannot write the preferences");
        return;
    }
    compareStarts(state, QStringLiteral(PACELOOM_FLOOR), home.env, QStringLiteral(PACELOOM_APP), home.env, "floor",
                  "app");
}
BENCHMARK(BM_FirstFrameAgainstFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(41);

// Normalising and thinning 16,000 points.
void BM_RouteSketchPath(benchmark::State &state)
{
    const QList<RoutePoint> points = longTrack();
    qsizetype kept = 0;
    for (auto _ : state) {
        const QList<QPointF> path =
            SketchGeometry::simplified(SketchGeometry::normalizedPath(points, QSizeF(398, 160)), 0.25);
        kept = path.size();
        benchmark::DoNotOptimize(path.constData());
    }
    state.counters["kept"] = double(kept);
}
BENCHMARK(BM_RouteSketchPath)->Unit(benchmark::kMillisecond);

// Normalising, thinning, dropping what earlier laps drew and building the triangles of 16,000 points.
void BM_RouteSketchGeometry(benchmark::State &state)
{
    const QList<RoutePoint> points = longTrack();
    QSGGeometry glow(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedIntType);
    QSGGeometry stroke(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedIntType);
    const QColor accent = QColor::fromRgbF(0.145f, 0.827f, 0.741f);
    const QColor tile = QColor::fromRgbF(0.082f, 0.165f, 0.157f);  // the sketch's tile
    for (auto _ : state) {
        const QSizeF box(398, 160);
        const auto runs = SketchGeometry::visibleRuns(
            SketchGeometry::simplified(SketchGeometry::normalizedPath(points, box), 0.25), box, 1);
        RouteSketchPath::buildGeometry(runs, accent, 2, tile, &glow, &stroke);
        benchmark::DoNotOptimize(stroke.vertexData());
    }
    state.counters["vertices"] = glow.vertexCount() + stroke.vertexCount();
}
BENCHMARK(BM_RouteSketchGeometry)->Unit(benchmark::kMillisecond);

// The software renderer's picture of the thinned 16,000 points at scale 2, in the two boxes the
// screens give a sketch (a list's drawing, the Generate preview): the hand-written rasteriser
// against plain QPainter strokes of the same runs (two hard glow strokes, then the anti-aliased line).
QList<QList<QPointF>> thinnedRuns(QSizeF box)
{
    return SketchGeometry::sketchRuns(longTrack(), box, 2);
}

void BM_SketchPictureRaster(benchmark::State &state)
{
    const QSizeF box(double(state.range(0)), double(state.range(1)));
    const auto runs = thinnedRuns(box);
    const QColor accent = QColor::fromRgbF(0.145f, 0.827f, 0.741f);
    RouteSketchRaster raster;
    for (auto _ : state)
        benchmark::DoNotOptimize(raster.draw(runs, (box * 2).toSize(), 2, accent, 2).constBits());
}
BENCHMARK(BM_SketchPictureRaster)->Args({200, 120})->Args({400, 140})->Unit(benchmark::kMillisecond);

void BM_SketchPicturePainter(benchmark::State &state)
{
    const QSizeF box(double(state.range(0)), double(state.range(1)));
    const auto runs = thinnedRuns(box);
    const QColor accent = QColor::fromRgbF(0.145f, 0.827f, 0.741f);
    qsizetype points = 0;
    for (const auto &run : runs)
        points += run.size();
    for (auto _ : state) {
        QImage image((box * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QColor glow = accent;
        glow.setAlphaF(float(RouteSketchPath::glowOpacity / 2));
        for (const double wider : {2 * RouteSketchPath::glowRadius, RouteSketchPath::glowRadius}) {
            painter.setPen(QPen(glow, 2 + wider, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            for (const QList<QPointF> &run : runs)
                painter.drawPolyline(run.constData(), int(run.size()));
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const QList<QPointF> &run : runs)
            painter.drawPolyline(run.constData(), int(run.size()));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["runs"] = double(runs.size());
    state.counters["points"] = double(points);
}
BENCHMARK(BM_SketchPicturePainter)->Args({200, 120})->Args({400, 140})->Unit(benchmark::kMillisecond);

// New points each time, as a preview update brings: path, geometry and one rendered (and read
// back) frame. With 0 points it is the same window's frame without a sketch: the baseline. Two
// lists made beforehand take turns, so the item's work is timed and not the copying of a list.
void BM_RouteSketchFrame(benchmark::State &state)
{
    const QList<RoutePoint> points = longTrack(int(state.range(0)));
    QList<RoutePoint> other = points;
    if (!other.isEmpty())
        other[0].latitude += 1e-9;
    QQuickWindow window;
    window.resize(398, 160);
    RouteSketchPath sketch(window.contentItem());
    sketch.setSize(QSizeF(398, 160));
    window.show();
    window.grabWindow();
    state.SetLabel(window.rendererInterface()->graphicsApi() == QSGRendererInterface::Software ? "software renderer"
                                                                                               : "hardware renderer");
    bool turn = false;
    for (auto _ : state) {
        sketch.setRoutePoints((turn = !turn) ? other : points);
        benchmark::DoNotOptimize(window.grabWindow());
    }
}
BENCHMARK(BM_RouteSketchFrame)->Arg(0)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
