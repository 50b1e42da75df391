// SPDX-License-Identifier: GPL-3.0-or-later
// The history store's two file paths: a whole rewrite on every add, and the load at start-up.
#include "records/history_store.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

#include <benchmark/benchmark.h>

using namespace paceloom;

namespace {

// Measures adding to a full history, the first add after a load, and the load itself, each on a
// file in its own temporary folder. Each benchmark first fills a store with entries 0 to 499
// outside the timed loop, and the add benchmarks continue from 500 so that start times keep
// advancing. Entries vary with their number but always get a fresh UUID.
HistoryEntry entry(int n)
{
    const QDateTime start(QDate(2024, 5, 1), QTime(7, 30), Qt::UTC);
    // The varying fields cycle: entry 7 starts seven hours after the base, takes kind 3 and has
    // true for its flag, while entry 6 has false.
    return HistoryEntry{QUuid::createUuid(),
                        start.addSecs(n * 3600),
                        allActivityKinds[n % 4],
                        6012.5 + n,
                        2103.7,
                        151,
                        178,
                        386,
                        6120 + n,
                        n % 3 != 0,
                        QStringLiteral("已写入健康：训练 1 条 · 样本 212 条"),
                        start.addSecs(n * 3600 + 2)};
}

}  // namespace

// With 500 entries present every add drops the oldest and rewrites all 500.
static void BM_HistoryAddWith500(benchmark::State &state)
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(QStringLiteral("history.json")));
    for (int i = 0; i < 500; ++i)
        store.add(entry(i));
    int n = 500;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.add(entry(n++)));
    state.counters["entries"] = static_cast<double>(store.count());
}
BENCHMARK(BM_HistoryAddWith500)->Unit(benchmark::kMillisecond);

// The first add after start-up encodes every loaded entry once; later adds reuse that.
static void BM_HistoryFirstAddAfterLoad500(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.json"));
    {
        HistoryStore store(path);
        for (int i = 0; i < 500; ++i)
            store.add(entry(i));
    }
    int n = 500;
    for (auto _ : state) {
        state.PauseTiming();
        // A new store per iteration is what makes each add a first one. Loading and destruction
        // fall in the paused stretches, and the file carries each add over to the next load.
        auto store = std::make_unique<HistoryStore>(path);
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->add(entry(n++)));
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HistoryFirstAddAfterLoad500)->Unit(benchmark::kMillisecond);

static void BM_HistoryLoad500(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.json"));
    {
        HistoryStore store(path);
        for (int i = 0; i < 500; ++i)
            store.add(entry(i));
    }
    for (auto _ : state) {
        HistoryStore store(path);
        // Keeps a failed load from passing as a very fast one.
        if (store.count() != 500)
            state.SkipWithError("history did not load");
        benchmark::DoNotOptimize(store.entries().data());
    }
}
BENCHMARK(BM_HistoryLoad500)->Unit(benchmark::kMillisecond);

// Written out instead of BENCHMARK_MAIN so that a QCoreApplication exists while the benchmarks
// run.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
