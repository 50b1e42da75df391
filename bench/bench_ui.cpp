// The desktop app's hot paths: start-up to the first frame of the root view, and the route sketch
// of a long track (geometry, and a whole frame).
#include "route_sketch_path.h"

#include <QColor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QSGGeometry>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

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

// The real executable, from exec to its first rendered frame of the root view, offscreen.
void BM_StartToFirstFrame(benchmark::State &state)
{
    QTemporaryDir home;
    QDir(home.path()).mkpath(u"config/Paceloom"_s);
    QDir(home.path()).mkpath(u"runtime"_s);
    QFile::setPermissions(home.filePath(u"runtime"_s), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        QFile ini(home.filePath(u"config/Paceloom/Paceloom.ini"_s));
        if (!ini.open(QIODevice::WriteOnly) || ini.write("[General]\nterms_v1=true\n") < 0) {
            state.SkipWithError("cannot write the preferences");
            return;
        }
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
    // A runtime folder of its own, so a Paceloom the user has open does not take the launch over.
    env.insert(u"XDG_RUNTIME_DIR"_s, home.filePath(u"runtime"_s));
    env.insert(u"PACELOOM_EXIT_AFTER_FIRST_FRAME"_s, u"1"_s);
    for (auto _ : state) {
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        app.start(QStringLiteral(PACELOOM_APP));
        if (!app.waitForFinished(30000) || app.exitCode() != 0) {
            state.SkipWithError("the app did not reach its first frame");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Normalising and thinning 16,000 points.
void BM_RouteSketchPath(benchmark::State &state)
{
    const QList<RoutePoint> points = longTrack();
    qsizetype kept = 0;
    for (auto _ : state) {
        const QList<QPointF> path = RouteSketchPath::simplified(RouteSketchPath::normalizedPath(points, QSizeF(398, 160)), 0.25);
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
    for (auto _ : state) {
        const QSizeF box(398, 160);
        const auto runs = RouteSketchPath::visibleRuns(
            RouteSketchPath::simplified(RouteSketchPath::normalizedPath(points, box), 0.25), box, 1);
        RouteSketchPath::buildGeometry(runs, accent, 2, &glow, &stroke);
        benchmark::DoNotOptimize(stroke.vertexData());
    }
    state.counters["vertices"] = glow.vertexCount() + stroke.vertexCount();
}
BENCHMARK(BM_RouteSketchGeometry)->Unit(benchmark::kMillisecond);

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
