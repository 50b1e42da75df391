// A batch of 50 six-kilometre track runs in one process, as `paceloom-cli batch` runs it: written
// as 150 export files, and separately into a real SQLite health store. For scale, the official
// FIT SDK (Node) encoding 50 FIT files of the same workout in one run.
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

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
