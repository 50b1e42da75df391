// SPDX-License-Identifier: GPL-3.0-or-later
// A history file far over its 500-entry cap (an older version's, or one edited by hand) as a
// whole paceloom-cli process sees it: `generate --write-health` in a home whose history holds
// 40,000 entries, run twice in the same home (the first write trims the file), against the same
// home with 500. The runs alternate in fresh copies of each home; the counters are medians of the
// CPU time, the wall time and the peak resident memory, and the ratios of the long home's first
// and second runs over the capped home's.
#include "records/history_store.h"
#include "records/json_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "child_usage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

using Usage = paceloom::bench::ChildUsage;
using paceloom::bench::copyFolder;

// The tool with `arguments` in `folder`; nothing when it did not start or did not exit with 0.
std::optional<Usage> run(const QStringList &arguments, const QString &folder)
{
    const QString cli = qEnvironmentVariable("PACELOOM_BENCH_CLI", QStringLiteral(PACELOOM_CLI));
    return paceloom::bench::runInHome(QStringList{cli} + arguments, folder);
}

// A history of `count` written entries, newest first, in the file's own form. Written one entry
// at a time: this process's peak memory is what its children's peaks start from (they are spawned
// from its pages), so it must stay below theirs.
bool writeHistory(const QString &path, int count)
{
    const QDateTime start(QDate(2020, 1, 1), QTime(7, 0), Qt::UTC);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("[\n") != 2)
        return false;
    for (int i = 0; i < count; ++i) {
        const QDateTime at = start.addSecs(qint64(count - i) * 3600);
        const QJsonObject entry = Coding::encode(HistoryEntry{QUuid::createUuid(), at, allActivityKinds[i % 4],
                                                              6000.0 + i % 977, 2100.0 + i % 311, 150, 172, 380.5,
                                                              6400 + i % 500, true, QString(), at.addSecs(2400)});
        // The element as the indented array of all of them holds it: between "[\n" and "\n]\n".
        QByteArray element = JsonFile::indented(QJsonArray{entry});
        element = element.mid(2, element.size() - 5);
        if (i > 0)
            element.prepend(",\n");
        if (file.write(element) != element.size())
            return false;
    }
    return file.write("\n]\n") == 3;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_OverCapHistory(benchmark::State &state)
{
    const int longCount = int(state.range(0));
    QTemporaryDir scratch;
    const QStringList writeOne{u"generate"_s, u"--plan"_s, u"plan.json"_s, u"--out"_s, u"out"_s, u"--write-health"_s};
    // Two homes alike but for the history: one at the cap, one far over it.
    const QString homes[2] = {scratch.filePath(u"capped"_s), scratch.filePath(u"long"_s)};
    const QString base = scratch.filePath(u"base"_s);
    for (const char *sub : {"out", "config", "data", "runtime"})
        QDir().mkpath(base + u'/' + QLatin1StringView(sub));
    QFile::setPermissions(base + u"/runtime"_s, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    bool ready = run({u"health"_s, u"authorize"_s, u"--yes"_s}, base).has_value();
    {
        QProcess plan;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_CONFIG_HOME"_s, base + u"/config"_s);
        env.insert(u"XDG_DATA_HOME"_s, base + u"/data"_s);
        plan.setProcessEnvironment(env);
        plan.setStandardOutputFile(base + u"/plan.json"_s);
        plan.start(qEnvironmentVariable("PACELOOM_BENCH_CLI", QStringLiteral(PACELOOM_CLI)), {u"plan"_s});
        ready = ready && plan.waitForFinished(60000) && plan.exitCode() == 0;
    }
    // A workout already written today, so a write is not the day's first.
    ready = ready && run(writeOne, base).has_value();
    for (int side = 0; side < 2; ++side) {
        ready = ready && copyFolder(base, homes[side])
            && writeHistory(homes[side] + u"/data/Paceloom/history.json"_s, side == 0 ? 500 : longCount);
    }
    if (!ready) {
        state.SkipWithError("the homes could not be set up");
        return;
    }
    std::vector<double> cpu[3], wall[3], peak[3];  // capped; long, first run; long, second run
    int round = 0;
    for (auto _ : state) {
        std::optional<Usage> usage[3];
        for (int side = 0; side < 2; ++side) {
            const QString work = scratch.filePath(u"run-%1-%2"_s.arg(round).arg(side));
            if (!copyFolder(homes[side], work))
                break;
            usage[side] = run(writeOne, work);
            if (side == 1)
                usage[2] = run(writeOne, work);
            QDir(work).removeRecursively();
        }
        if (!usage[0] || !usage[1] || !usage[2]) {
            state.SkipWithError("the command failed");
            return;
        }
        for (int i = 0; i < 3; ++i) {
            cpu[i].push_back(usage[i]->cpu);
            wall[i].push_back(usage[i]->wall);
            peak[i].push_back(usage[i]->peakMb);
        }
        state.SetIterationTime(usage[1]->wall);
        ++round;
    }
    // Read as the tool reads it, once the spawns are done (the read grows this process): a file
    // the tool could not decode would be moved aside, and measure nothing.
    if (HistoryStore::readFile(homes[1] + u"/data/Paceloom/history.json"_s).value_or(QList<HistoryEntry>{}).size()
        != HistoryStore::maxEntries) {
        state.SkipWithError("the long history does not decode");
        return;
    }
    const double c[3] = {median(cpu[0]), median(cpu[1]), median(cpu[2])};
    const double m[3] = {median(peak[0]), median(peak[1]), median(peak[2])};
    state.counters["capped_cpu_ms"] = c[0] * 1e3;
    state.counters["long_cpu_ms"] = c[1] * 1e3;
    state.counters["long_again_cpu_ms"] = c[2] * 1e3;
    state.counters["capped_ms"] = median(wall[0]) * 1e3;
    state.counters["long_ms"] = median(wall[1]) * 1e3;
    state.counters["capped_peak_mb"] = m[0];
    state.counters["long_peak_mb"] = m[1];
    state.counters["long_again_peak_mb"] = m[2];
    state.counters["cpu_ratio"] = c[0] > 0 ? c[1] / c[0] : 0;
    state.counters["again_cpu_ratio"] = c[0] > 0 ? c[2] / c[0] : 0;
    state.counters["peak_extra_mb"] = m[1] - m[0];
}
BENCHMARK(BM_OverCapHistory)->Arg(40000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
