// SPDX-License-Identifier: GPL-3.0-or-later
// The route library loaded by a whole process, as the app's worker and the command-line tool load
// it: 1,000 and 5,000 routes of 1,000 points (routes.json of 187 MB and 935 MB), CPU seconds and
// peak memory of the process; then the same in process, timed alone.
#include "store_fixture.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

// One library file per size, written once for the whole run.
const QString &libraryFile(int routes)
{
    static QTemporaryDir dir;
    static QMap<int, QString> files;
    if (!files.contains(routes)) {
        const QString folder = dir.filePath(QString::number(routes));
        files[routes] = bench::writeStores(folder, routes, 1000, 0) ? folder + u"/routes.json"_s : QString();
    }
    return files[routes];
}

struct Usage {
    bool ok = false;
    double cpuSeconds = 0;
    double peakMegabytes = 0;
    QByteArray out;
};

Usage runLoader(const char *mode, const QString &file)
{
    QTemporaryDir scratch;
    const QByteArray outPath = scratch.filePath(u"out"_s).toLocal8Bit();
    QByteArray program = PACELOOM_ROUTE_LOAD, modeArg = mode, fileArg = file.toLocal8Bit();
    char *argv[] = {program.data(), modeArg.data(), fileArg.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    int status = 0;
    rusage usage{};
    Usage out;
    out.ok = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) == 0
        && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    out.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    out.peakMegabytes = double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    QFile printed(QString::fromLocal8Bit(outPath));
    if (printed.open(QIODevice::ReadOnly))
        out.out = printed.readAll().trimmed();
    return out;
}

// Manual time: the process's CPU seconds; counters: its peak memory and the routes it read.
void BM_LoadLibraryProcess(benchmark::State &state)
{
    const int routes = int(state.range(0));
    const QString &file = libraryFile(routes);
    if (file.isEmpty()) {
        state.SkipWithError("the library could not be written");
        return;
    }
    double peak = 0;
    for (auto _ : state) {
        const Usage usage = runLoader("library", file);
        if (!usage.ok || usage.out != QByteArray::number(routes) + ' ' + QByteArray::number(routes * 1000)) {
            state.SkipWithError("the loader failed or read other routes");
            return;
        }
        state.SetIterationTime(usage.cpuSeconds);
        peak = std::max(peak, usage.peakMegabytes);
    }
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_LoadLibraryProcess)->Arg(1000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadFileInProcess(benchmark::State &state)
{
    const QString &file = libraryFile(int(state.range(0)));
    for (auto _ : state) {
        const auto routes = RouteLibrary::readFile(file);
        if (!routes || routes->size() != state.range(0)) {
            state.SkipWithError("readFile failed");
            return;
        }
    }
}
BENCHMARK(BM_ReadFileInProcess)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
