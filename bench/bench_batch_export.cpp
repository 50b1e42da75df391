// SPDX-License-Identifier: GPL-3.0-or-later
// A batch of 50 six-kilometre track runs in one process, as `paceloom-cli batch` runs it: written
// as 150 export files, and separately into a real SQLite health store. For scale, the official
// FIT SDK (Node) encoding 50 FIT files of the same workout in one run. Then whole processes, side
// by side in one run: `paceloom-cli generate` of a 50 km run (three files) against the SDK
// encoding that run's FIT file, and `paceloom-cli batch` of 50 runs (150 files) against the SDK's
// 50 encodes.
#include "export/exporters.h"
#include "health/health_writer.h"
#include "health/sqlite_health_store.h"
#include "prefs/preferences.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"
#include "recording/batch_run.h"
#include "synthesis/generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace paceloom;

namespace {

constexpr int workouts = 50;

BatchPlan fiftyTrackRuns()
{
    const QDateTime now = QDateTime::currentDateTime();
    return BatchPlan{now, now, workouts, 0, 24, {{ActivityKind::outdoorRun, 1}},
                     BatchPlanner::templatePlan(now, 35, 6, HrProfile{}, 172, 62, RouteMode::track, 7)};
}

// Runs the batch to its end on this thread's event loop; the number written.
int runBatch(BatchRun::Setup setup)
{
    BatchRun run(std::move(setup));
    QEventLoop loop;
    QObject::connect(&run, &BatchRun::finished, &loop, &QEventLoop::quit);
    run.start();
    if (run.isRunning())
        loop.exec();
    return run.doneCount();
}

qint64 folderBytes(const QString &path)
{
    qint64 bytes = 0;
    for (const QFileInfo &file : QDir(path).entryInfoList(QDir::Files))
        bytes += file.size();
    return bytes;
}

// One run of 150 files; milliseconds, or -1 when not every workout was written.
double filesOnce(qint64 *bytes = nullptr)
{
    QTemporaryDir out;
    BatchRun::Setup setup;
    const BatchPlan plan = fiftyTrackRuns();
    setup.plan = [plan] { return plan; };
    setup.exports = {out.path(), {allExportFormats.begin(), allExportFormats.end()}};
    QElapsedTimer timer;
    timer.start();
    const int done = runBatch(std::move(setup));
    const double ms = timer.nsecsElapsed() / 1e6;
    if (bytes)
        *bytes = folderBytes(out.path());
    return done == workouts ? ms : -1;
}

}  // namespace

static void BM_BatchOfFiftyAsFiles(benchmark::State &state)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        if (filesOnce(&bytes) < 0)
            state.SkipWithError("the batch did not write 50 workouts");
    }
    state.counters["files"] = 3 * workouts;
    state.counters["MB_written"] = double(bytes) / 1e6;
}
BENCHMARK(BM_BatchOfFiftyAsFiles)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

static void BM_BatchOfFiftyIntoHealthStore(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto database = std::make_shared<SqliteHealthStore>(dir.filePath(QStringLiteral("health.sqlite")));
        database->setAuthorization(HealthWriter::shareTypes(*database), AuthorizationStatus::sharingAuthorized);
        const HealthWriter writer(database);
        SettingsPreferences prefs(dir.filePath(QStringLiteral("Paceloom.ini")));
        QuotaStore quota(prefs, QTimeZone::systemTimeZone());
        HistoryStore history(dir.filePath(QStringLiteral("history.json")));
        BatchRun::Setup setup;
        const BatchPlan plan = fiftyTrackRuns();
        setup.plan = [plan] { return plan; };
        setup.recorder.emplace(quota, history, writer);
        setup.healthOptions = {true, true, true};
        state.ResumeTiming();

        if (runBatch(std::move(setup)) != workouts)
            state.SkipWithError("the batch did not write 50 workouts");
    }
}
BENCHMARK(BM_BatchOfFiftyIntoHealthStore)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The SDK's time to encode and write 50 FIT files of the same 6 km run (the script's own
// measurement, without Node's start and the one decode), and ours for all 150 files beside it.
static void BM_FitSdkEncodesFifty(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString reference = dir.filePath(QStringLiteral("reference.fit"));
    {
        const RunResult result = Generator::generate(BatchPlanner::slotPlan(
            fiftyTrackRuns(), ActivityKind::outdoorRun, QDateTime::currentDateTime(), 0));
        QFile file(reference);
        if (!file.open(QIODevice::WriteOnly) || file.write(Exporters::fitData(result)) < 0) {
            state.SkipWithError("cannot write the reference FIT file");
            return;
        }
    }
    const QString script = QStringLiteral(PACELOOM_FITSDK_DIR "/encode_many.mjs");
    double sdkMs = 0;
    double sdkTotalMs = 0;
    double sdkBytes = 0;
    for (auto _ : state) {
        QTemporaryDir out;
        QProcess node;
        node.start(QStringLiteral("node"), {script, reference, out.path(), QString::number(workouts)});
        if (!node.waitForFinished(600000) || node.exitCode() != 0) {
            state.SkipWithError(qPrintable(QStringLiteral("node encode_many.mjs failed (scripts/install-deps installs the "
                                                          "FIT SDK): ") + QString::fromUtf8(node.readAllStandardError())));
            return;
        }
        const QJsonObject report = QJsonDocument::fromJson(node.readAllStandardOutput()).object();
        sdkMs = report.value(QStringLiteral("encodeMs")).toDouble();
        sdkTotalMs = report.value(QStringLiteral("totalMs")).toDouble();
        sdkBytes = report.value(QStringLiteral("bytes")).toDouble();
        state.SetIterationTime(sdkMs / 1000.0);
    }
    double oursMs = filesOnce();
    for (int i = 0; i < 2; ++i)
        oursMs = std::min(oursMs, filesOnce());
    state.counters["sdk_run_with_node_start_ms"] = sdkTotalMs;
    state.counters["sdk_bytes_per_file"] = sdkBytes / workouts;
    state.counters["our_bytes_per_fit"] = double(QFileInfo(reference).size());
    state.counters["ours_150_files_ms"] = oursMs;
    state.counters["sdk_time_over_ours"] = oursMs > 0 ? sdkMs / oursMs : 0;
}
BENCHMARK(BM_FitSdkEncodesFifty)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// ---- Whole processes ----------------------------------------------------------------------------

namespace {

struct ProcessTimes {
    double wallMs = -1;  // -1: it failed
    double cpuMs = 0;    // the child's user and system time
    QByteArray out;
};

// posix_spawn and wait4, so neither Qt's process machinery nor this program's start is measured.
ProcessTimes runProcess(const QStringList &arguments)
{
    std::vector<QByteArray> bytes;
    for (const QString &a : arguments)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    QTemporaryDir scratch;
    const QByteArray outPath = scratch.filePath(QStringLiteral("stdout")).toLocal8Bit();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ProcessTimes times;
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    int status = 0;
    rusage usage{};
    const bool ran = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0
        && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const double wall = clock.nsecsElapsed() / 1e6;
    posix_spawn_file_actions_destroy(&actions);
    if (!ran)
        return times;
    times.wallMs = wall;
    times.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    QFile out(QString::fromLocal8Bit(outPath));
    if (out.open(QIODevice::ReadOnly))
        times.out = out.readAll();
    return times;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool writeText(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The 50 km run of the generate comparison, its start pinned.
QByteArray fiftyKmPlan()
{
    return QByteArrayLiteral(R"({"cadence":172,"distanceKm":50,"durationMinutes":240,
"hrProfile":{"maxBpm":190,"paceMaxSec":240,"restBpm":60},"kind":"outdoor_run","pastedCoordinates":"",
"routeMode":"track","routePoints":[],"seed":7,"startDate":"2024-05-01T07:30:00Z",
"track":{"centerLatitude":30.2687,"centerLongitude":120.1551,"headingDegrees":0,"laneLengthMeters":400},
"weightKg":62})");
}

// The batch's template: the app's default six-kilometre track run (another day, so its reference
// FIT file gets a name of its own).
QByteArray sixKmTemplate()
{
    return QByteArrayLiteral(R"({"cadence":172,"distanceKm":6,"durationMinutes":35,
"hrProfile":{"maxBpm":190,"paceMaxSec":240,"restBpm":60},"kind":"outdoor_run","pastedCoordinates":"",
"routeMode":"track","routePoints":[],"seed":7,"startDate":"2024-05-02T07:30:00Z",
"track":{"centerLatitude":30.2687,"centerLongitude":120.1551,"headingDegrees":0,"laneLengthMeters":400},
"weightKg":62})");
}

}  // namespace

// Each round runs the four processes one after another, each into an empty folder, so a change
// in the machine's load reaches all four alike; the figures are medians over the rounds. The SDK's
// times are its script's own (encoding and writing, without Node's start and the one decode) and
// its whole process; ours are whole processes, every file synced to disk before its rename.
static void BM_ProcessesAgainstFitSdk(benchmark::State &state)
{
    const int rounds = std::max(1, qEnvironmentVariableIntValue("PACELOOM_BENCH_ROUNDS") > 0
                                       ? qEnvironmentVariableIntValue("PACELOOM_BENCH_ROUNDS")
                                       : 7);
    QTemporaryDir dir;
    const QString plan = dir.filePath(QStringLiteral("plan-50km.json"));
    const QString templ = dir.filePath(QStringLiteral("template-6km.json"));
    if (!writeText(plan, fiftyKmPlan()) || !writeText(templ, sixKmTemplate())) {
        state.SkipWithError("cannot write the plans");
        return;
    }
    // PACELOOM_BENCH_CLI measures another build of the tool (an earlier one, for a before/after).
    const QString cli = qEnvironmentVariable("PACELOOM_BENCH_CLI", QStringLiteral(PACELOOM_CLI));
    const QString script = QStringLiteral(PACELOOM_FITSDK_DIR "/encode_many.mjs");
    // The SDK's reference files: our own FIT files of the same two workouts.
    const QString refs = dir.filePath(QStringLiteral("refs"));
    QDir().mkpath(refs);
    if (runProcess({cli, QStringLiteral("generate"), QStringLiteral("--plan"), plan, QStringLiteral("--format"),
                    QStringLiteral("fit"), QStringLiteral("--out"), refs}).wallMs < 0
        || runProcess({cli, QStringLiteral("generate"), QStringLiteral("--plan"), templ, QStringLiteral("--format"),
                       QStringLiteral("fit"), QStringLiteral("--out"), refs}).wallMs < 0) {
        state.SkipWithError("paceloom-cli cannot write the reference FIT files");
        return;
    }
    const QString ref50 = refs + QStringLiteral("/") + QDir(refs).entryList({QStringLiteral("*.fit")}, QDir::Files, QDir::Size).value(0);
    const QString ref6 = refs + QStringLiteral("/") + QDir(refs).entryList({QStringLiteral("*.fit")}, QDir::Files, QDir::Size).value(1);

    std::vector<double> generateWall, generateCpu, sdkOneEncode, sdkOneProcess;
    std::vector<double> batchWall, batchCpu, sdkFiftyEncode, sdkFiftyProcess;
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    const auto encodeMs = [](const ProcessTimes &t) {
        return QJsonDocument::fromJson(t.out).object().value(QStringLiteral("encodeMs")).toDouble(-1);
    };
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            QTemporaryDir g, b, s1, s50;
            const ProcessTimes generate = runProcess({cli, QStringLiteral("generate"), QStringLiteral("--plan"), plan,
                                                      QStringLiteral("--out"), g.path()});
            const ProcessTimes sdkOne = runProcess({QStringLiteral("node"), script, ref50, s1.path(), QStringLiteral("1")});
            const ProcessTimes batch = runProcess(
                {cli, QStringLiteral("batch"), QStringLiteral("--from"), QStringLiteral("2024-05-01"), QStringLiteral("--to"),
                 QStringLiteral("2024-05-01"), QStringLiteral("--per-day"), QString::number(workouts),
                 QStringLiteral("--weights"), QStringLiteral("run=1"), QStringLiteral("--template"), templ,
                 QStringLiteral("--out"), b.path()});
            const ProcessTimes sdkFifty =
                runProcess({QStringLiteral("node"), script, ref6, s50.path(), QString::number(workouts)});
            if (generate.wallMs < 0 || batch.wallMs < 0 || QDir(g.path()).entryList(QDir::Files).size() != 3
                || QDir(b.path()).entryList(QDir::Files).size() != 3 * workouts) {
                state.SkipWithError("paceloom-cli did not write every file");
                return;
            }
            if (sdkOne.wallMs < 0 || sdkFifty.wallMs < 0) {
                state.SkipWithError("node encode_many.mjs failed (scripts/install-deps installs the FIT SDK)");
                return;
            }
            generateWall.push_back(generate.wallMs);
            generateCpu.push_back(generate.cpuMs);
            sdkOneEncode.push_back(encodeMs(sdkOne));
            sdkOneProcess.push_back(sdkOne.wallMs);
            batchWall.push_back(batch.wallMs);
            batchCpu.push_back(batch.cpuMs);
            sdkFiftyEncode.push_back(encodeMs(sdkFifty));
            sdkFiftyProcess.push_back(sdkFifty.wallMs);
        }
        state.SetIterationTime(median(generateWall) / 1000.0);
    }
    const double gw = median(generateWall), bw = median(batchWall);
    state.counters["load_1min"] = load[0];
    state.counters["generate_wall_ms"] = gw;
    state.counters["generate_cpu_ms"] = median(generateCpu);
    state.counters["sdk_one_encode_ms"] = median(sdkOneEncode);
    state.counters["sdk_one_process_ms"] = median(sdkOneProcess);
    state.counters["generate_x_sdk_encode"] = median(sdkOneEncode) / gw;
    state.counters["generate_x_sdk_process"] = median(sdkOneProcess) / gw;
    state.counters["batch_wall_ms"] = bw;
    state.counters["batch_cpu_ms"] = median(batchCpu);
    state.counters["sdk_fifty_encode_ms"] = median(sdkFiftyEncode);
    state.counters["sdk_fifty_process_ms"] = median(sdkFiftyProcess);
    state.counters["batch_x_sdk_encode"] = median(sdkFiftyEncode) / bw;
    state.counters["batch_x_sdk_process"] = median(sdkFiftyProcess) / bw;
}
BENCHMARK(BM_ProcessesAgainstFitSdk)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
