// SPDX-License-Identifier: GPL-3.0-or-later
// Each paceloom-cli command as a whole process against its floor (cli_floor/): a program that
// starts Qt, prints the same bytes and writes the same files durably, the way the tool writes
// one. The two run in turn, each in a fresh copy of the same home, so both see the same machine;
// the counters are the medians (wall and CPU) and their ratios, command over floor.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "child_usage.h"
#include "store_fixture.h"

#include "health/sqlite_health_store.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Times = paceloom::bench::ChildUsage;
using paceloom::bench::copyFolder;

// The tool or the floor in `folder`, its output captured.
std::optional<Times> run(const QStringList &arguments, const QString &folder, const QString &stdoutPath, int expectedExit = 0)
{
    return paceloom::bench::runInHome(arguments, folder, stdoutPath, expectedExit);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Files under `folder` by their path inside it; SQLite's shared-memory index is not a file
// anyone writes durably.
QMap<QString, QByteArray> files(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(u"-shm"_s))
            out.insert(QDir(folder).relativeFilePath(path), contentOf(path));
    }
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The wall and CPU times of N programs run side by side, a round at a time; the first one times
// the iteration.
template <std::size_t N>
struct Rounds {
    std::array<std::vector<double>, N> wall, cpu;

    // Keeps a round; false, with the benchmark skipped, when a run failed.
    bool keep(benchmark::State &state, const std::array<std::optional<Times>, N> &times)
    {
        for (const std::optional<Times> &t : times)
            if (!t) {
                state.SkipWithError("a run failed");
                return false;
            }
        for (std::size_t side = 0; side < N; ++side) {
            wall[side].push_back(times[side]->wall);
            cpu[side].push_back(times[side]->cpu);
        }
        state.SetIterationTime(times[0]->wall);
        return true;
    }
};

struct Command {
    const char *name;
    // Run once in the home before it is copied: what a user has done before. A workout already
    // written today, so that a write is not the day's first (which also starts the day's count).
    QList<QStringList> setUp;
    QStringList arguments;
    int exitCode = 0;
};

const QList<Command> &commands()
{
    const QStringList authorize{u"health"_s, u"authorize"_s, u"--yes"_s};
    const QStringList writeOne{u"generate"_s, u"--plan"_s, u"plan.json"_s, u"--out"_s, u"out"_s, u"--write-health"_s};
    static const QList<Command> list{
        {"plan", {}, {u"plan"_s}},
        {"help", {}, {u"--help"_s}},
        {"generate", {}, {u"generate"_s, u"--plan"_s, u"plan.json"_s, u"--out"_s, u"out"_s}},
        {"generate_write_health", {authorize, writeOne}, writeOne},
        {"batch_4", {},
         {u"batch"_s, u"--template"_s, u"plan.json"_s, u"--from"_s, u"2024-05-01"_s, u"--to"_s, u"2024-05-02"_s,
          u"--per-day"_s, u"2"_s, u"--out"_s, u"out"_s}},
        {"health_authorize", {}, authorize},
        {"health_list", {authorize, writeOne}, {u"health"_s, u"list"_s}},
        {"health_write",
         {authorize, writeOne,
          {u"generate"_s, u"--plan"_s, u"plan.json"_s, u"--out"_s, u"out"_s, u"--result-json"_s, u"result.json"_s}},
         {u"health"_s, u"write"_s, u"result.json"_s}},
    };
    return list;
}

void BM_CommandAgainstFloor(benchmark::State &state)
{
    const Command &command = commands().at(int(state.range(0)));
    state.SetLabel(command.name);
    // PACELOOM_BENCH_CLI: another build of the tool, to compare builds under the same floor.
    const QString cli = qEnvironmentVariable("PACELOOM_BENCH_CLI", QStringLiteral(PACELOOM_CLI));
    const QString floor = QStringLiteral(PACELOOM_CLI_FLOOR);
    QTemporaryDir scratch;
    const QString home = scratch.filePath(u"home"_s), out = scratch.filePath(u"stdout"_s);
    QDir().mkpath(home + u"/out"_s);
    QDir().mkpath(home + u"/config"_s);
    QDir().mkpath(home + u"/data"_s);
    QDir().mkpath(home + u"/runtime"_s);
    QFile::setPermissions(home + u"/runtime"_s, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The plan every command that takes one uses, and the steps the command needs before it.
    bool ready = run({cli, u"plan"_s}, home, out) && QFile::copy(out, home + u"/plan.json"_s);
    for (const QStringList &step : command.setUp)
        ready = ready && run(QStringList{cli} + step, home, out);
    if (!ready) {
        state.SkipWithError("the home could not be set up");
        return;
    }
    // What the command prints and writes, from one run; the floor gets the same bytes to write.
    const QString first = scratch.filePath(u"first"_s), captured = scratch.filePath(u"captured"_s);
    QDir().mkpath(captured);
    if (!copyFolder(home, first) || !run(QStringList{cli} + command.arguments, first, captured + u"/stdout"_s, command.exitCode)) {
        state.SkipWithError("the command failed");
        return;
    }
    const QMap<QString, QByteArray> before = files(home), after = files(first);
    QStringList floorArguments{floor, captured + u"/stdout"_s};
    qsizetype written = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.value(it.key()) == it.value() && before.contains(it.key()))
            continue;
        const QString source = captured + u"/file-"_s + QString::number(written++);
        QFile copy(source);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(it.value()) != it.value().size()) {
            state.SkipWithError("the command's files could not be kept");
            return;
        }
        floorArguments << source << it.key();
    }
    Rounds<2> rounds;
    int round = 0;
    for (auto _ : state) {
        std::array<std::optional<Times>, 2> times;
        for (int side = 0; side < 2; ++side) {
            const QString work = scratch.filePath(u"run-%1-%2"_s.arg(round).arg(side));
            if (!copyFolder(home, work))
                break;
            times[side] = side == 0 ? run(QStringList{cli} + command.arguments, work, out, command.exitCode)
                                    : run(floorArguments, work, out);
            QDir(work).removeRecursively();
        }
        if (!times[0] || !times[1]) {
            state.SkipWithError(times[0] ? "the floor failed" : "the command failed");
            return;
        }
        rounds.keep(state, times);
        ++round;
    }
    const double w0 = median(rounds.wall[0]), w1 = median(rounds.wall[1]), c0 = median(rounds.cpu[0]),
                 c1 = median(rounds.cpu[1]);
    state.counters["cli_ms"] = w0 * 1e3;
    state.counters["floor_ms"] = w1 * 1e3;
    state.counters["cli_cpu_ms"] = c0 * 1e3;
    state.counters["floor_cpu_ms"] = c1 * 1e3;
    state.counters["ratio"] = w1 > 0 ? w0 / w1 : 0;
    state.counters["cpu_ratio"] = c1 > 0 ? c0 / c1 : 0;
    state.counters["files"] = double(written);
    // The goal for every command: within 1.3 times its floor's wall time (1 when met).
    state.counters["within_goal"] = w1 > 0 && w0 / w1 <= 1.3 ? 1 : 0;
}
BENCHMARK(BM_CommandAgainstFloor)->DenseRange(0, 7)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// A home whose health store holds `workouts` workouts, built once and kept in
// PACELOOM_BENCH_CACHE (default: the temporary folder), as building it takes minutes; empty when
// it could not be built.
QString largeStore(int workouts)
{
    const QString cache = qEnvironmentVariable("PACELOOM_BENCH_CACHE", QDir::tempPath());
    const QString home =
        cache + u"/paceloom-bench-health-%1-v%2"_s.arg(workouts).arg(paceloom::SqliteHealthStore::schemaVersion);
    return paceloom::bench::writeHealthHome(QStringLiteral(PACELOOM_CLI), home, workouts) ? home : QString();
}

// `health list` over a store of 40,000 workouts (3.2 GB) against the same command over an empty
// store, and against the floor printing the same 40,000 lines. The store is built once and kept in
// PACELOOM_BENCH_CACHE (default: the temporary folder), as building it takes minutes.
void BM_ListAtScale(benchmark::State &state)
{
    const int workouts = int(state.range(0));
    const QString cli = qEnvironmentVariable("PACELOOM_BENCH_CLI", QStringLiteral(PACELOOM_CLI));
    const QString big = largeStore(workouts);
    if (big.isEmpty()) {
        state.SkipWithError("the store could not be built");
        return;
    }
    QTemporaryDir scratch;
    const QString empty = scratch.filePath(u"empty"_s), printed = scratch.filePath(u"printed"_s);
    for (const char *sub : {"config", "data", "runtime"})
        QDir().mkpath(empty + u'/' + QLatin1String(sub));
    QFile::setPermissions(empty + u"/runtime"_s,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QStringList list{cli, u"health"_s, u"list"_s};
    // Once to warm the page cache and keep what it prints for the floor.
    if (!run(list, big, printed) || !run(list, empty, scratch.filePath(u"out"_s))) {
        state.SkipWithError("the command failed");
        return;
    }
    const qsizetype lines = contentOf(printed).count('\n');
    if (lines != workouts + 1) {
        state.SkipWithError("the list does not name every workout");
        return;
    }
    const QStringList floor{QStringLiteral(PACELOOM_CLI_FLOOR), printed};
    Rounds<3> rounds;
    for (auto _ : state) {
        if (!rounds.keep(state,
                         {run(list, big, scratch.filePath(u"out"_s)), run(list, empty, scratch.filePath(u"out"_s)),
                          run(floor, empty, scratch.filePath(u"out"_s))}))
            return;
    }
    const double full = median(rounds.wall[0]), none = median(rounds.wall[1]), same = median(rounds.wall[2]);
    state.counters["list_ms"] = full * 1e3;
    state.counters["empty_ms"] = none * 1e3;
    state.counters["floor_ms"] = same * 1e3;
    state.counters["list_cpu_ms"] = median(rounds.cpu[0]) * 1e3;
    state.counters["empty_cpu_ms"] = median(rounds.cpu[1]) * 1e3;
    state.counters["ratio_to_empty"] = none > 0 ? full / none : 0;
    state.counters["ratio_to_floor"] = same > 0 ? full / same : 0;
    // The goal: within 3 times the listing of an empty store (1 when met).
    state.counters["within_goal"] = none > 0 && full / none <= 3 ? 1 : 0;
}
BENCHMARK(BM_ListAtScale)->Arg(40000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

// `generate --write-health` into the 40,000-workout store (3.2 GB), second write onwards, against
// the same write after the record of the file's last check was taken away (what every write paid
// before the record: a scan of every page), and against a store of four workouts. The written
// store is a copy of the cached one kept beside it, so BM_ListAtScale's store stays as it is.
void BM_WriteAtScale(benchmark::State &state)
{
    const int workouts = int(state.range(0));
    const QString cli = qEnvironmentVariable("PACELOOM_BENCH_CLI", QStringLiteral(PACELOOM_CLI));
    const QString big = largeStore(workouts);
    if (big.isEmpty()) {
        state.SkipWithError("the store could not be built");
        return;
    }
    const QString written = big + u"-written"_s;
    if (!QFile::exists(written + u"/complete"_s)) {
        QDir(written).removeRecursively();
        if (QProcess::execute(u"cp"_s, {u"-a"_s, big, written}) != 0) {
            state.SkipWithError("the store could not be copied");
            return;
        }
    }
    QTemporaryDir scratch;
    const QString small = scratch.filePath(u"small"_s);
    if (!paceloom::bench::writeHealthHome(QStringLiteral(PACELOOM_CLI), small, 4)) {
        state.SkipWithError("the small store could not be built");
        return;
    }
    const QStringList write{cli, u"generate"_s, u"--plan"_s, u"plan.json"_s, u"--out"_s, u"out"_s, u"--write-health"_s};
    const QString record = written + u"/data/Paceloom/health-checks.json"_s;
    const QString out = scratch.filePath(u"out"_s);
    // The day's count as the cached home has it, before each write: the runs would reach the daily
    // limit otherwise.
    const QString settings = u"/config/Paceloom/Paceloom.ini"_s;
    const QByteArray day = contentOf(big + settings);
    const auto writeInto = [&](const QString &home) {
        return paceloom::bench::writeFile(home + settings, day) ? run(write, home, out) : std::nullopt;
    };
    // The first write of the copy scans it (the fixture was written by another program) and notes
    // it; so does the small store's.
    if (!writeInto(written) || !writeInto(small)) {
        state.SkipWithError("the command failed");
        return;
    }
    if (!QFile::exists(record)) {
        state.SkipWithError("no record of the check was kept");
        return;
    }
    Rounds<3> rounds;
    for (auto _ : state) {
        std::array<std::optional<Times>, 3> times;
        times[0] = writeInto(written);
        QFile::remove(record);
        times[1] = writeInto(written);
        times[2] = writeInto(small);
        if (!rounds.keep(state, times))
            return;
        QDir(written + u"/out"_s).removeRecursively();
        QDir().mkpath(written + u"/out"_s);
    }
    const double noted = median(rounds.wall[0]), scanned = median(rounds.wall[1]), few = median(rounds.wall[2]);
    state.counters["write_ms"] = noted * 1e3;
    state.counters["scanned_ms"] = scanned * 1e3;
    state.counters["small_ms"] = few * 1e3;
    state.counters["write_cpu_ms"] = median(rounds.cpu[0]) * 1e3;
    state.counters["scanned_cpu_ms"] = median(rounds.cpu[1]) * 1e3;
    state.counters["ratio_to_scanned"] = scanned > 0 ? noted / scanned : 0;
    state.counters["ratio_to_small"] = few > 0 ? noted / few : 0;
}
BENCHMARK(BM_WriteAtScale)->Arg(40000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
