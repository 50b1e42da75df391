// SPDX-License-Identifier: GPL-3.0-or-later
// The three writers on a 50 km track result (10001 route samples, 14401 export points over its
// four hours), and the whole paceloom-cli run from process start to three files on disk.
#include "export/exporters.h"
#include "synthesis/generator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace paceloom;

namespace {

// Times the export writers on one shared in-process result, then the same kind of run through a
// spawned CLI process. The in-process benchmarks take their result from a function-local static,
// so generation is paid once and stays outside each timed loop. The CLI benchmark writes its own
// JSON plan to a temporary folder, spawns the program once per iteration and adds up the CPU time
// the kernel reports for each child. Distance, duration, track and seed appear both here and in
// the JSON, so change them together or the two sets of figures describe different runs.
RunPlan fiftyKmPlan()
{
    RunPlan plan;
    plan.kind = ActivityKind::outdoorRun;
    plan.startDate = QDateTime::fromSecsSinceEpoch(1714519800, Qt::UTC);
    plan.durationMinutes = 240;
    plan.distanceKm = 50;
    plan.hrProfile = HrProfile{60, 190, 240};
    plan.cadence = 172;
    plan.weightKg = 62;
    plan.routeMode = RouteMode::track;
    plan.track = TrackConfig{400, 30.2687, 120.1551, 0};
    plan.seed = 7;
    return plan;
}

const RunResult &fiftyKm()
{
    static const RunResult result = Generator::generate(fiftyKmPlan());
    return result;
}

template <QByteArray (*Writer)(const RunResult &)>
void writerBench(benchmark::State &state)
{
    const RunResult &result = fiftyKm();
    // 50,000 m at one sample every 5 m gives 10,000 steps plus the starting point. Another count
    // would mean the figures belong to a different workload.
    if (result.route.size() != 10001)
        state.SkipWithError("the 50 km result does not have 10001 route samples");
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray data = Writer(result);
        bytes = data.size();
        benchmark::DoNotOptimize(data.constData());
    }
    // Multiplies the last output's size by the iterations, which holds because every pass writes
    // the same result.
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["points"] = double(Exporters::points(result).size());
}

void BM_Points(benchmark::State &state)
{
    const RunResult &result = fiftyKm();
    for (auto _ : state)
        benchmark::DoNotOptimize(Exporters::points(result).size());
}

// The plan file the CLI reads, with the start pinned so the names stay the same.
QByteArray planJson()
{
    return QByteArrayLiteral(R"({"cadence":172,"distanceKm":50,"durationMinutes":240,
"hrProfile":{"maxBpm":190,"paceMaxSec":240,"restBpm":60},"kind":"outdoor_run","pastedCoordinates":"",
"routeMode":"track","routePoints":[],"seed":7,"startDate":"2024-05-01T07:30:00Z",
"track":{"centerLatitude":30.2687,"centerLongitude":120.1551,"headingDegrees":0,"laneLengthMeters":400},
"weightKg":62})");
}

void BM_CliGenerate50Km(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString planPath = dir.filePath(QStringLiteral("plan.json"));
    QFile plan(planPath);
    if (!plan.open(QIODevice::WriteOnly) || plan.write(planJson()) < 0) {
        state.SkipWithError("cannot write the plan");
        return;
    }
    // Closing flushes the buffered JSON, which the child must find complete when it opens the
    // file.
    plan.close();
    // posix_spawn and waitpid: nothing of this process's own start-up in the figure.
    const QByteArray program = QByteArrayLiteral(PACELOOM_CLI);
    const QByteArray planArg = planPath.toLocal8Bit();
    const QByteArray out = dir.path().toLocal8Bit();
    // These pointers borrow from the byte arrays above, which must outlive the loop. The final
    // nullptr ends the list for posix_spawn.
    std::array<char *, 7> argv{const_cast<char *>(program.constData()), const_cast<char *>("generate"),
                               const_cast<char *>("--plan"), const_cast<char *>(planArg.constData()),
                               const_cast<char *>("--out"), const_cast<char *>(out.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The child's own CPU time as well: on a shared machine the wall time also holds the waits.
    double childCpuSeconds = 0;
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        rusage usage{};
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0 ||
            wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            // SkipWithError does not leave a range-based loop by itself, hence the break.
            state.SkipWithError("paceloom-cli failed");
            break;
        }
        // wait4 reports this one child, so the sum needs no subtraction: 1 s and 250,000 µs add
        // 1.25 s.
        childCpuSeconds += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    posix_spawn_file_actions_destroy(&actions);
    state.counters["child_cpu_ms"] =
        benchmark::Counter(childCpuSeconds * 1000.0 / double(std::max<benchmark::IterationCount>(state.iterations(), 1)));
    // Four files are plan.json plus three exports. Repeated runs must overwrite the same names, or
    // the count would grow.
    if (QDir(dir.path()).entryList(QDir::Files).size() != 4)
        state.SkipWithError("paceloom-cli did not leave three export files");
}

}  // namespace

BENCHMARK(BM_Points)->Unit(benchmark::kMillisecond);
BENCHMARK(writerBench<Exporters::fitData>)->Name("BM_FitData50Km")->Unit(benchmark::kMillisecond);
BENCHMARK(writerBench<Exporters::tcxData>)->Name("BM_TcxData50Km")->Unit(benchmark::kMillisecond);
BENCHMARK(writerBench<Exporters::gpxData>)->Name("BM_GpxData50Km")->Unit(benchmark::kMillisecond);
// Real time decides the iteration count, because this process mostly sleeps in wait4 and its own
// CPU time says little.
BENCHMARK(BM_CliGenerate50Km)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

BENCHMARK_MAIN();
