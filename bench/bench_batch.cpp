// SPDX-License-Identifier: GPL-3.0-or-later
// A batch of 50 workouts (the daily limit) of 6 km outdoor runs on the track, written to a real
// SQLite health store, as the Batch tab runs it; also the longest stall of the main thread.
#include "batch_model.h"
#include "health/health_writer.h"
#include "health/sqlite_health_store.h"
#include "prefs/app_settings.h"
#include "prefs/preferences.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"
#include "records/route_library.h"

#include "app_stores.h"
#include "health_access.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace paceloom;

// Times a 50-workout batch twice over: first with a BatchModel driven directly, then with the same
// model inside the QML screen in a window. Both benchmarks set up stores in a temporary folder,
// start the batch, and spin a nested event loop until runFinished. A 1 ms timer on that same
// thread records how long the event loop was kept from turning. main picks the display back end
// before the application object exists, then runs both.
static void BM_BatchOfFifty(benchmark::State &state)
{
    QTemporaryDir dir;
    // The database outlives the iterations, so the third batch writes into a store that already
    // holds the 100 workouts of the first two.
    auto database = std::make_shared<SqliteHealthStore>(dir.filePath(QStringLiteral("health.sqlite")));
    database->setAuthorization(HealthWriter::shareTypes(*database), AuthorizationStatus::sharingAuthorized);
    HealthAccess health(database);
    MemoryPreferences prefs;
    AppSettings settings(prefs);
    QuotaStore quota(prefs, QTimeZone::systemTimeZone());
    HistoryStore history(dir.filePath(QStringLiteral("history.json")));

    // Lives outside the loop, so the counter reports the worst gap over all three iterations, not
    // an average.
    double longestStallMs = 0;
    for (auto _ : state) {
        // Each iteration uses up the full allowance of 50; without a reset the second would start
        // with nothing left.
        quota.reset(QDateTime::currentDateTime());
        BatchModel model;
        model.setHistory(&history);
        model.setHealth(&health);
        model.setSettings(&settings);
        model.setQuota(&quota);
        model.setRunsPerDay(50);
        model.setActivityWeights({{ActivityKind::outdoorRun, 1}});

        // A 1 ms heartbeat on the main thread: the largest gap between beats is the longest stall.
        QElapsedTimer sinceBeat;
        QTimer beat;
        beat.setInterval(1);
        // The timer can fire only when the thread returns to its event loop: a handler that blocks
        // for 8 ms makes the next beat read at least 8. An idle loop still reads about 1.
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longestStallMs = std::max(longestStallMs, sinceBeat.nsecsElapsed() / 1e6);
            sinceBeat.restart();
        });
        QEventLoop loop;
        QObject::connect(&model, &BatchModel::runFinished, &loop, &QEventLoop::quit);

        beat.start();
        sinceBeat.start();
        model.run();
        // No beat can fire while run() holds the thread, so its gap is taken by hand.
        longestStallMs = std::max(longestStallMs, sinceBeat.nsecsElapsed() / 1e6);  // run()'s own start
        sinceBeat.restart();
        // If the batch ended inside run(), runFinished has already fired and quit() on a loop not
        // yet running does nothing; exec() would then wait forever.
        if (model.isRunning())
            loop.exec();
        beat.stop();
        if (model.doneCount() != 50)
            state.SkipWithError("the batch did not write 50 workouts");
    }
    state.counters["longest_main_thread_stall_ms"] = longestStallMs;
}
BENCHMARK(BM_BatchOfFifty)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same 50 from the Batch screen itself: its model, its log list and a rendering window.
static void BM_BatchOfFiftyOnScreen(benchmark::State &state)
{
    QTemporaryDir dir;
    SettingsPreferences prefs(dir.filePath(QStringLiteral("Paceloom.ini")));
    AppSettings settings(prefs);
    QuotaStore quota(prefs, QTimeZone::systemTimeZone());
    HistoryStore history(dir.filePath(QStringLiteral("history.json")));
    RouteLibrary routes(dir.filePath(QStringLiteral("routes.json")));
    auto database = std::make_shared<SqliteHealthStore>(dir.filePath(QStringLiteral("health.sqlite")));
    database->setAuthorization(HealthWriter::shareTypes(*database), AuthorizationStatus::sharingAuthorized);
    HealthAccess health(database);
    PreferencesStore preferencesStore(prefs);

    double longestStallMs = 0;
    for (auto _ : state) {
        quota.reset(QDateTime::currentDateTime());
        // Declared before the window and the component, so it is destroyed after both.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        installStores(engine, {&preferencesStore, &settings, &quota, &history, &routes, &health});
        QQuickWindow window;
        window.resize(430, 900);
        QQmlComponent component(&engine);
        // The screen reads its stores from the singletons installed above.
        component.setData("import Paceloom.UI\nBatchView { width: 430; height: 900 }\n", QUrl());
        auto *view = qobject_cast<QQuickItem *>(component.create());
        if (!view) {
            state.SkipWithError(qPrintable(component.errorString()));
            break;
        }
        view->setParentItem(window.contentItem());
        window.show();
        // The first frame builds the whole scene; it is not part of the run.
        QElapsedTimer warm;
        // The stall clock starts only after these 300 ms, so building the scene cannot count as a
        // stall.
        warm.start();
        while (warm.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The view supplies this model, so the pointer must not be used after the view is deleted.
        auto *model = view->property("model").value<BatchModel *>();
        model->setRunsPerDay(50);
        model->setActivityWeights({{ActivityKind::outdoorRun, 1}});

        QElapsedTimer sinceBeat;
        QTimer beat;
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longestStallMs = std::max(longestStallMs, sinceBeat.nsecsElapsed() / 1e6);
            sinceBeat.restart();
        });
        QEventLoop loop;
        QObject::connect(model, &BatchModel::runFinished, &loop, &QEventLoop::quit);
        beat.start();
        sinceBeat.start();
        // Called by name because startRun is defined in QML; on the same thread the call is direct
        // and returns once the start is done.
        QMetaObject::invokeMethod(view, "startRun");
        longestStallMs = std::max(longestStallMs, sinceBeat.nsecsElapsed() / 1e6);
        sinceBeat.restart();
        if (model->isRunning())
            loop.exec();
        beat.stop();
        if (model->doneCount() != 50)
            state.SkipWithError("the batch did not write 50 workouts");
        // setParentItem sets only the visual parent, so the created view still belongs to this
        // function. It must go while its engine is alive.
        delete view;
    }
    state.counters["longest_main_thread_stall_ms"] = longestStallMs;
}
BENCHMARK(BM_BatchOfFiftyOnScreen)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    // Qt reads this when the application object is built, so it has to be set earlier. A value
    // already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    // Qt takes its own options out of argc and argv first, leaving the rest for the benchmark
    // library.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
