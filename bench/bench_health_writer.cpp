// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the largest result a plan allows (50 km in 4 h: one workout, 1444 samples, 10001 route
// locations) into a real health database, alone and 50 in a row, and what each costs on disk.
#include "../tests/health/health_fixtures.h"

#include "health/health_writer.h"
#include "health/sqlite_health_store.h"
#include "synthesis/generator.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace paceloom;

namespace {

const HealthWriteOptions allOn{true, true, true};

// 50 km in 4 hours round a 400 m track: the largest result a plan allows.
RunResult longestTrackResult()
{
    RunPlan plan;
    plan.kind = ActivityKind::outdoorRun;
    plan.startDate = fixtures::fixtureStart();
    plan.durationMinutes = 240;
    plan.distanceKm = 50;
    plan.hrProfile = HrProfile{};
    plan.cadence = 172;
    plan.weightKg = 65;
    plan.routeMode = RouteMode::track;
    plan.track = TrackConfig{400, 31.2304, 121.4737, 30};
    plan.seed = 42;
    return Generator::generate(plan);
}

std::shared_ptr<SqliteHealthStore> grantedStore(const QString &path)
{
    auto store = std::make_shared<SqliteHealthStore>(path);
    const QList<HealthObjectType> all(allHealthObjectTypes.begin(), allHealthObjectTypes.end());
    if (!store->setAuthorization(all, AuthorizationStatus::sharingAuthorized).success)
        std::abort();
    return store;
}

// The database with its write-ahead log, as it stands on disk.
qint64 bytesOnDisk(const QString &path)
{
    return QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
}

void checkReport(benchmark::State &state, const HealthWriteReport &report)
{
    if (report.sampleCount != 1444 || report.routePointCount != 10001 || !report.warnings.isEmpty())
        state.SkipWithError("the write was incomplete");
}

}  // namespace

static void BM_WriteLongestTrackResult(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("health.sqlite"));
    const HealthWriter writer(grantedStore(path));
    const RunResult result = longestTrackResult();
    for (auto _ : state) {
        const HealthWriteReport report = writer.write(result, allOn).result();
        checkReport(state, report);
    }
}
BENCHMARK(BM_WriteLongestTrackResult)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same work on the benchmark's own thread, so that its CPU time is the write's own cost even
// when other processes share the machine.
static void BM_WriteLongestTrackResultOnCallerThread(benchmark::State &state)
{
    QTemporaryDir dir;
    const HealthWriter writer(grantedStore(dir.filePath(QStringLiteral("health.sqlite"))));
    const RunResult result = longestTrackResult();
    for (auto _ : state)
        checkReport(state, writer.writeNow(result, allOn));
}
BENCHMARK(BM_WriteLongestTrackResultOnCallerThread)->Unit(benchmark::kMillisecond);

static void BM_FiftyWritesInARow(benchmark::State &state)
{
    const RunResult result = longestTrackResult();
    double bytesPerWorkout = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("health.sqlite"));
        qint64 before = 0;
        {
            auto store = grantedStore(path);
            store.reset();  // closing folds the log into the file
            before = bytesOnDisk(path);
        }
        {
            const HealthWriter writer(grantedStore(path));
            state.ResumeTiming();
            for (int i = 0; i < 50; ++i)
                checkReport(state, writer.write(result, allOn).result());
            state.PauseTiming();
        }  // the last connection closes and folds the log into the file
        bytesPerWorkout = double(bytesOnDisk(path) - before) / 50;
        state.ResumeTiming();
    }
    state.counters["bytes_per_workout"] = bytesPerWorkout;
}
BENCHMARK(BM_FiftyWritesInARow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// A process's first write into a database that already holds 100 of the longest workouts, as the
// app's first write after a start or each 'paceloom-cli health write' makes it: opening for
// writing checks every page of the file for damage first.
static void BM_FirstWriteIntoHundredWorkouts(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("health.sqlite"));
    const RunResult result = longestTrackResult();
    {
        const HealthWriter writer(grantedStore(path));
        for (int i = 0; i < 100; ++i)
            checkReport(state, writer.writeNow(result, allOn));
    }
    for (auto _ : state) {
        const HealthWriter writer(std::make_shared<SqliteHealthStore>(path));
        checkReport(state, writer.writeNow(result, allOn));
    }
    state.counters["database_MB"] = double(bytesOnDisk(path)) / (1024 * 1024);
}
BENCHMARK(BM_FirstWriteIntoHundredWorkouts)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
