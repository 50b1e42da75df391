// A batch of 50 workouts (the daily limit) of 6 km outdoor runs on the track, written to a real
// SQLite health store, as the Batch tab runs it; also the longest stall of the main thread.
#include "batch_model.h"
#include "health/health_writer.h"
#include "health/sqlite_health_store.h"
#include "prefs/app_settings.h"
#include "prefs/preferences.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

using namespace paceloom;

static void BM_BatchOfFifty(benchmark::State &state)
{
    QTemporaryDir dir;
    auto database = std::make_shared<SqliteHealthStore>(dir.filePath(QStringLiteral("health.sqlite")));
    database->setAuthorization(HealthWriter::shareTypes(*database), AuthorizationStatus::sharingAuthorized);
    const HealthWriter writer(database);
    MemoryPreferences prefs;
    AppSettings settings(prefs);
    QuotaStore quota(prefs, QTimeZone::systemTimeZone());
    HistoryStore history(dir.filePath(QStringLiteral("history.json")));

    double longestStallMs = 0;
    for (auto _ : state) {
        quota.reset(QDateTime::currentDateTime());
        BatchModel model;
        model.setHistory(&history);
        model.setHealthWriter(&writer);
        model.setRunsPerDay(50);
        model.setWeights({{ActivityKind::outdoorRun, 1}});

        // A 1 ms heartbeat on the main thread: the largest gap between beats is the longest stall.
        QElapsedTimer sinceBeat;
        QTimer beat;
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longestStallMs = std::max(longestStallMs, sinceBeat.nsecsElapsed() / 1e6);
            sinceBeat.restart();
        });
        QEventLoop loop;
        QObject::connect(&model, &BatchModel::runFinished, &loop, &QEventLoop::quit);

        beat.start();
        sinceBeat.start();
        model.run(&settings, &quota);
        longestStallMs = std::max(longestStallMs, sinceBeat.nsecsElapsed() / 1e6);  // run()'s own start
        sinceBeat.restart();
        if (model.isRunning())
            loop.exec();
        beat.stop();
        if (model.doneCount() != 50)
            state.SkipWithError("the batch did not write 50 workouts");
    }
    state.counters["longest_main_thread_stall_ms"] = longestStallMs;
}
BENCHMARK(BM_BatchOfFifty)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
