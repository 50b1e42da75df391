// SPDX-License-Identifier: GPL-3.0-or-later
#include "generate_model.h"
#include "health_access.h"
#include "synthesis/generator.h"
#include "synthesis/track_shape.h"
#include "ui_fixture.h"
#include "ui_texts.h"

#include <QRegularExpression>

#include <QDir>
#include <QFileInfo>
#include <QThread>

using namespace paceloom;
using namespace paceloom::fixtures;
using namespace Qt::StringLiterals;

namespace {

// A model wired to the fixture's stores as the app wires it, the health store through the app's
// health access (owned by the model here; the fixture has granted every type, so it never asks).
std::unique_ptr<GenerateModel> makeModel(Stores &s, QObject *parent = nullptr)
{
    auto model = std::make_unique<GenerateModel>(parent);
    model->setHistory(&s.history);
    model->setRoutes(&s.routes);
    model->setSettings(&s.settings);
    model->setQuota(&s.quota);
    model->setHealth(new HealthAccess(s.store, model.get()));
    model->setClock(s.clockFunction());
    model->setStartDate(QDateTime(QDate(2024, 5, 1), QTime(7, 30), s.zone));
    return model;
}

bool writeAndWait(GenerateModel &model, Stores &s)
{
    QSignalSpy finished(&model, &GenerateModel::writeFinished);
    model.write();
    return finished.count() == 1 || finished.wait(20000);
}

const QString twoPoints = u"30.2687,120.1551\n30.2700,120.1560\n"_s;

}  // namespace

namespace {
// Exports run on the thread pool; the outcome lands on the model's thread.
void exportAndWait(paceloom::GenerateModel &model)
{
    // Same pattern as writeAndWait. A QVERIFY that fails in this helper returns from the helper
    // alone, so the calling test carries on with its own checks.
    QSignalSpy finished(&model, &paceloom::GenerateModel::exportsFinished);
    model.prepareExports();
    QVERIFY(finished.count() == 1 || finished.wait(10000));
    QVERIFY(!model.isExporting());
}
}  // namespace

class TestGenerateModel : public QObject {
    Q_OBJECT

private slots:
    void initialValues()
    {
        GenerateModel model;
        QCOMPARE(model.activityKind(), ActivityKind::outdoorRun);
        QCOMPARE(model.chosenRouteMode(), RouteMode::track);
        QCOMPARE(model.seed(), 7.0);
        // The default start date is the current time, read a moment before this comparison, so a
        // few seconds of difference are allowed.
        QVERIFY(qAbs(model.startDate().secsTo(QDateTime::currentDateTime())) < 5);
        const RunPlan plan = model.plan();
        QCOMPARE(plan.durationMinutes, 35.0);
        QCOMPARE(plan.distanceKm, 6.0);
        QCOMPARE(plan.hrProfile, (HrProfile{60, 190, 240}));
        QCOMPARE(plan.cadence, 172);
        QCOMPARE(plan.weightKg, 62.0);
        QCOMPARE(plan.track, (TrackConfig{400, 30.2687, 120.1551, 0}));
        QCOMPARE(plan.seed, 7);
        QVERIFY(!model.hasPreview());
        QVERIFY(model.paceWarning().isEmpty());
    }

    // Each shuffle moves the seed on by one and regenerates the preview. The expected values fit a
    // remainder by 9999 plus one: 7 gives 8, 9999 gives 0 + 1 = 1, and -5.4 counts as -5 and gives
    // -4.
    void nextSeed()
    {
        GenerateModel model;
        QSignalSpy preview(&model, &GenerateModel::previewChanged);
        for (double expected : {8.0, 9.0, 10.0}) {
            model.shuffleSeed();
            QCOMPARE(model.seed(), expected);
        }
        QVERIFY(model.hasPreview());
        QCOMPARE(model.previewResult()->route.size(), 1201);  // 6 km of track at 5 m
        model.setSeed(9999);
        model.shuffleSeed();
        QCOMPARE(model.seed(), 1.0);
        model.setSeed(-5.4);  // the remainder keeps the sign
        model.shuffleSeed();
        QCOMPARE(model.seed(), -4.0);
    }

    void applyDefaultsOnlyOnce()
    {
        Stores s;
        s.settings.setDefaultWeightKg(70.5);
        s.settings.setDefaultCadence(180);
        s.settings.setDefaultDurationMinutes(50);
        s.settings.setDefaultDistanceKm(8.5);
        s.settings.setRestBpm(20);  // copied as stored, not clamped
        s.settings.setMaxBpm(200);
        s.settings.setPaceMaxSec(300);
        auto model = makeModel(s);
        model->applyDefaults();
        QCOMPARE(model->weightKg(), 70.5);
        QCOMPARE(model->cadence(), 180.0);
        QCOMPARE(model->durationMinutes(), 50.0);
        QCOMPARE(model->distanceKm(), 8.5);
        QCOMPARE(model->restBpm(), 20.0);
        QCOMPARE(model->hrProfile(), (HrProfile{35, 200, 300}));
        QCOMPARE(model->activityKind(), ActivityKind::outdoorRun);

        model->setDistanceKm(10);
        s.settings.setDefaultWeightKg(80);
        model->applyDefaults();
        QCOMPARE(model->distanceKm(), 10.0);
        QCOMPARE(model->weightKg(), 70.5);
    }

    // Going indoors drops the route (none) and going back outdoors turns none into track, but a
    // mode chosen by hand, here paste, is kept when moving between outdoor kinds.
    void kindChangeRule()
    {
        GenerateModel model;
        QSignalSpy preview(&model, &GenerateModel::previewChanged);
        model.setActivityKind(ActivityKind::indoorRun);
        QCOMPARE(model.chosenRouteMode(), RouteMode::none);
        QVERIFY(model.hasPreview());
        QVERIFY(!model.previewResult()->hasRoute());
        model.setActivityKind(ActivityKind::outdoorWalk);
        QCOMPARE(model.chosenRouteMode(), RouteMode::track);
        model.setChosenRouteMode(RouteMode::paste);
        model.setActivityKind(ActivityKind::outdoorRide);
        QCOMPARE(model.chosenRouteMode(), RouteMode::paste);
        // Assigning the same kind again still regenerates the preview.
        model.setActivityKind(ActivityKind::outdoorRun);
        // setDistanceKm alone does not emit previewChanged, so the single extra emission comes
        // from assigning the kind. The 5000 m result shows that this regeneration took in the new
        // distance.
        const int before = preview.count();
        model.setDistanceKm(5);
        model.setActivityKind(ActivityKind::outdoorRun);
        QCOMPARE(preview.count(), before + 1);
        QCOMPARE(model.previewResult()->distanceMeters, 5000.0);
    }

    // Each row gives the raw text for both fields and the numbers the plan should use. Text that
    // is not one plain decimal number falls back to 30.2687 or 120.1551, separately per field:
    // "31,5" with "121.25" yields 30.2687 and 121.25. Surrounding whitespace and exponents are
    // accepted, and no range check is applied, so -95 passes through.
    void trackCentreText_data()
    {
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("longitude");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lng");
        QTest::newRow("spaces around") << u"  31.5\t"_s << u"121"_s << 31.5 << 121.0;
        QTest::newRow("decimal comma") << u"31,5"_s << u"121.25"_s << 30.2687 << 121.25;
        QTest::newRow("empty") << QString() << QString() << 30.2687 << 120.1551;
        QTest::newRow("letters") << u"north"_s << u"east"_s << 30.2687 << 120.1551;
        QTest::newRow("two numbers") << u"31 32"_s << u"1e2"_s << 30.2687 << 100.0;
        QTest::newRow("out of range passes") << u"-95"_s << u"+200"_s << -95.0 << 200.0;
        QTest::newRow("trailing letters") << u"31.5x"_s << u"0x10"_s << 30.2687 << 120.1551;
    }
    void trackCentreText()
    {
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        QFETCH(double, lat);
        QFETCH(double, lng);
        GenerateModel model;
        model.setTrackLatitudeText(latitude);
        model.setTrackLongitudeText(longitude);
        QCOMPARE(model.trackConfig().centerLatitude, lat);
        QCOMPARE(model.trackConfig().centerLongitude, lng);
    }

    void pastedRoute()
    {
        GenerateModel model;
        model.setChosenRouteMode(RouteMode::paste);
        model.setPastedText(twoPoints);
        // Never parsed explicitly, yet the plan follows the text.
        QCOMPARE(model.plan().routePoints.size(), 2);
        // parsedPoints() is filled by parsePastedCoordinates() alone; plan() reads the text
        // itself, so the two can differ until the user asks for a parse.
        QVERIFY(model.parsedPoints().isEmpty());

        // The unreadable line is skipped rather than failing the whole text, which leaves one
        // point, below the minimum of two for a route.
        model.setPastedText(u"30.1,120.2\nnot a point\n"_s);
        model.parsePastedCoordinates();
        QCOMPARE(model.parsedPoints().size(), 1);
        QCOMPARE(model.pasteStatus(), u"至少需要两个合法点"_s);
        QVERIFY(model.hasPreview());  // regenerated anyway, without a route
        QVERIFY(!model.previewResult()->hasRoute());

        // Builds latitudes 30.10 to 30.21, twelve distinct points. The preview route then has
        // exactly 12 points, so a pasted route keeps its own points instead of being resampled
        // every 5 m like the track.
        QString twelve;
        for (int i = 0; i < 12; ++i)
            twelve += u"30.%1,120.2\n"_s.arg(i + 10);
        model.setPastedText(twelve);
        model.parsePastedCoordinates();
        QCOMPARE(model.pasteStatus(), u"解析到 12 个点"_s);
        QCOMPARE(model.previewResult()->route.size(), 12);
    }

    // paceWarning() follows the inputs immediately, while hasPreview() and previewError() change
    // only on refreshPreview() or clearPreview(). A refresh that fails leaves no preview and puts
    // the same text in previewError().
    void previewErrorsAndWarnings()
    {
        GenerateModel model;
        model.setDistanceKm(60);
        QCOMPARE(model.paceWarning(), u"距离超过 50 公里"_s);
        model.refreshPreview();
        QVERIFY(!model.hasPreview());
        QCOMPARE(model.previewError(), u"距离超过 50 公里"_s);
        model.setDistanceKm(10);
        // 35 minutes over 10 km is 2100 s / 10 = 210 s, or 3:30 per km, faster than the 4:00
        // limit. The 50 minutes set below give 300 s, or 5:00, and the warning goes away.
        model.setDurationMinutes(35);
        QCOMPARE(model.paceWarning(), u"户外跑步最快只能 4:00 一公里，现在是 3:30"_s);
        model.setDurationMinutes(50);
        QVERIFY(model.paceWarning().isEmpty());
        model.refreshPreview();
        QVERIFY(model.hasPreview());
        QVERIFY(model.previewError().isEmpty());
        model.clearPreview();
        QVERIFY(!model.hasPreview());
    }

    void successfulWrite()
    {
        Stores s;
        auto model = makeModel(s);
        QSignalSpy writing(model.get(), &GenerateModel::isWritingChanged);
        bool onMainThread = true;
        connect(model.get(), &GenerateModel::statusTextChanged, this,
                [&] { onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread(); });
        QVERIFY(writeAndWait(*model, s));

        QCOMPARE(writing.count(), 2);  // on, then off
        QVERIFY(!model->isWriting());
        QVERIFY(onMainThread);
        QVERIFY(model->errorText().isEmpty());
        const RunResult &result = *model->previewResult();
        // 35 minutes are 2100 s; one reading every 10 s with both ends counted gives 2100 / 10 + 1
        // = 211. The 214 samples in the status are these plus one each for distance, energy and
        // steps.
        QCOMPARE(result.heartRates.size(), 211);
        QCOMPARE(model->statusText(), u"已写入健康：训练 1 条 · 样本 214 条（心率 211） · 路线 1201 点"_s);
        QCOMPARE(s.quota.used(), 1);

        // The history entry is compared with the preview result, so what was written, what is
        // recorded and what the screen shows must be one and the same run.
        QCOMPARE(s.history.entries().size(), 1);
        const HistoryEntry entry = s.history.entries().first();
        QVERIFY(entry.wroteToHealth);
        QCOMPARE(entry.message, QString());
        QCOMPARE(entry.startDate, result.startDate);
        QCOMPARE(entry.energyKcal, result.activeEnergyKcal);
        QCOMPARE(entry.steps, result.steps);
        QCOMPARE(entry.createdAt, s.clock);

        const QList<StoredWorkout> stored = s.database->workouts();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().sampleCount, 214);
        QCOMPARE(stored.first().routeLocationCount, 1201);
    }

    // With heart rate and steps switched off, only the distance and energy samples remain, hence
    // 2. The status leaves out the route part altogether when there is no route, rather than
    // reporting zero points.
    void writeSwitchesFromSettings()
    {
        Stores s;
        s.settings.setWriteHeartRate(false);
        s.settings.setWriteSteps(false);
        auto model = makeModel(s);
        model->setActivityKind(ActivityKind::indoorRun);  // no route even with the route switch on
        QVERIFY(writeAndWait(*model, s));
        QCOMPARE(model->statusText(), u"已写入健康：训练 1 条 · 样本 2 条（心率 0）"_s);
    }

    // Failing to attach samples or to insert the route does not fail the write. The samples are
    // saved separately instead, so the count is still 214; both warnings are joined with "；",
    // shown after the summary line and stored alone as the history message.
    void warningsFollowOnASecondLine()
    {
        Stores s;
        s.useStore(std::make_shared<FaultyHealthStore>(s.database, std::set{Fault::attachSamples, Fault::insertRoute},
                                                       u"磁盘已满"_s));
        auto model = makeModel(s);
        QVERIFY(writeAndWait(*model, s));
        const QString attach = u"挂到训练记录失败，改为单独保存样本：写入距离 / 能量 / 步数 / 心率样本失败：磁盘已满"_s;
        const QString route = u"路线写入失败：写入路线失败：磁盘已满"_s;
        QCOMPARE(model->statusText(), u"已写入健康：训练 1 条 · 样本 214 条（心率 211）\n注意："_s + attach + u"；"_s + route);
        QCOMPARE(s.history.entries().first().message, attach + u"；"_s + route);
        QVERIFY(s.history.entries().first().wroteToHealth);
    }

    // Failing to save the workout itself is fatal, unlike the two faults in the previous test. The
    // quota is not charged, but the attempt is kept in the history with wroteToHealth false and
    // the error as its message. The preview stays because the run had already been generated.
    void failedWriteKeepsAHistoryEntry()
    {
        Stores s;
        s.useStore(std::make_shared<FaultyHealthStore>(s.database, std::set{Fault::saveWorkout}, u"只读数据库"_s));
        auto model = makeModel(s);
        QVERIFY(writeAndWait(*model, s));
        QCOMPARE(model->errorText(), u"写入训练记录失败：只读数据库"_s);
        QVERIFY(model->statusText().isEmpty());
        QVERIFY(model->hasPreview());
        QCOMPARE(s.quota.used(), 0);
        QCOMPARE(s.history.entries().size(), 1);
        QVERIFY(!s.history.entries().first().wroteToHealth);
        QCOMPARE(s.history.entries().first().message, u"写入训练记录失败：只读数据库"_s);
        QVERIFY(s.database->workouts().isEmpty());
    }

    // Each row is a reason to refuse before any writing begins: quota already at 50, distance 0,
    // one pasted point where two are needed, or library mode with nothing selected.
    void writeStops_data()
    {
        QTest::addColumn<int>("used");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<double>("distance");
        QTest::addColumn<QString>("error");
        QTest::newRow("daily limit") << 50 << u"track"_s << QString() << 6.0
                                     << u"今日已生成 50 条，本地上限 50 条/天（按自然日重置）。"_s;
        QTest::newRow("invalid plan") << 0 << u"track"_s << QString() << 0.0 << u"距离必须大于 0"_s;
        QTest::newRow("paste with one point") << 0 << u"paste"_s << u"30.1,120.2"_s << 6.0
                                              << u"粘贴的坐标不足两个点，或者格式不是 lat,lng。"_s;
        QTest::newRow("library without route") << 0 << u"library"_s << QString() << 6.0 << u"路线库还没选一条路线。"_s;
    }
    void writeStops()
    {
        QFETCH(int, used);
        QFETCH(QString, mode);
        QFETCH(QString, pasted);
        QFETCH(double, distance);
        QFETCH(QString, error);
        Stores s;
        if (used)
            s.useQuota(used);
        auto model = makeModel(s);
        model->setRouteMode(mode);
        model->setPastedText(pasted);
        model->setDistanceKm(distance);
        QSignalSpy writing(model.get(), &GenerateModel::isWritingChanged);
        QVERIFY(writeAndWait(*model, s));
        QCOMPARE(model->errorText(), error);
        QVERIFY(model->statusText().isEmpty());
        // A refused write never switches isWriting on and leaves no history entry, in contrast to
        // a write that fails inside the store. writeFinished is still emitted, which is what lets
        // writeAndWait return true.
        QCOMPARE(writing.count(), 0);
        QVERIFY(!model->hasPreview());
        QCOMPARE(s.history.count(), 0);
        QCOMPARE(s.quota.used(), used);
        QVERIFY(s.database->workouts().isEmpty());
    }

    // A model someone forgot to wire writes nothing anywhere, and says so.
    void missingStoresAreAnError_data()
    {
        QTest::addColumn<bool>("history");
        QTest::addColumn<bool>("writer");
        QTest::newRow("no history") << false << true;
        QTest::newRow("no health") << true << false;
        QTest::newRow("neither") << false << false;
    }
    void missingStoresAreAnError()
    {
        QFETCH(bool, history);
        QFETCH(bool, writer);
        Stores s;
        auto model = makeModel(s);
        if (!history)
            model->setHistory(nullptr);
        if (!writer)
            model->setHealth(nullptr);
        QVERIFY(!model->routes() || model->routes() == &s.routes);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(u"GenerateModel: write\\(\\) needs"_s));
        QVERIFY(writeAndWait(*model, s));
        QCOMPARE(model->errorText(), missingStoreText());
        QCOMPARE(s.history.count(), 0);
        QCOMPARE(s.quota.used(), 0);
        QVERIFY(s.database->workouts().isEmpty());

        // Library mode without a library reads no route rather than someone else's.
        model->setRoutes(nullptr);
        model->setChosenRouteMode(RouteMode::library);
        model->setSelectedRouteID(QUuid::createUuid().toString());
        QVERIFY(model->plan().routePoints.isEmpty());
    }

    // The model holds only the route's id and looks it up each time plan() is called. After the
    // route is removed, the id is still selected but finds nothing, and the write stops with the
    // same error as when no route was chosen.
    void libraryRoute()
    {
        Stores s;
        const auto saved = s.routes.save(u"西湖"_s, Generator::parseCoordinates(twoPoints));
        QVERIFY(saved);
        auto model = makeModel(s);
        model->setChosenRouteMode(RouteMode::library);
        model->setSelectedRouteID(saved->id.toString());
        QCOMPARE(model->plan().routePoints, saved->points);
        QVERIFY(writeAndWait(*model, s));
        QVERIFY(!model->statusText().isEmpty());
        QCOMPARE(model->previewResult()->route.size(), 2);

        s.routes.remove(saved->id);
        QVERIFY(model->plan().routePoints.isEmpty());
        QVERIFY(writeAndWait(*model, s));
        QCOMPARE(model->errorText(), u"路线库还没选一条路线。"_s);
        QVERIFY(model->statusText().isEmpty());
    }

    void secondWriteWhileWritingIsIgnored()
    {
        Stores s;
        auto gated = std::make_shared<GatedHealthStore>(s.database);
        s.useStore(gated);
        auto model = makeModel(s);
        QSignalSpy finished(model.get(), &GenerateModel::writeFinished);
        model->write();
        QVERIFY(gated->entered.tryAcquire(1, 10000));
        QVERIFY(model->isWriting());
        model->write();  // returns at once
        QCOMPARE(finished.count(), 0);
        gated->gate.release();
        QVERIFY(finished.wait(10000));
        // A second write, had the call queued one, would be held at the gate now.
        QVERIFY(!model->isWriting());
        QVERIFY(!gated->entered.tryAcquire(1, 0));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(s.database->workouts().size(), 1);
    }

    void writeOutlivesItsScreen()
    {
        Stores s;
        auto gated = std::make_shared<GatedHealthStore>(s.database);
        s.useStore(gated);
        auto screen = std::make_unique<QObject>();
        GenerateModel *model = makeModel(s, screen.get()).release();
        QSignalSpy destroyed(model, &QObject::destroyed);
        model->write();
        QVERIFY(gated->entered.tryAcquire(1, 10000));
        screen.reset();  // the tab is left mid-write
        QCOMPARE(destroyed.count(), 0);
        gated->gate.release();
        QVERIFY(destroyed.wait(10000));
        QCOMPARE(s.history.count(), 1);
        QVERIFY(s.history.entries().first().wroteToHealth);
        QCOMPARE(s.quota.used(), 1);
    }

    void exportsDescribeThePreview()
    {
        Stores s;
        auto model = makeModel(s);
        model->setExportDirectory(s.dir.path());
        model->refreshPreview();
        // A copy, so the comparisons below do not depend on what the model does with its preview
        // during the export.
        const RunResult preview = *model->previewResult();
        model->setDistanceKm(3);  // not regenerated: the export still shows the preview
        exportAndWait(*model);
        QVERIFY(model->exportError().isEmpty());
        QCOMPARE(model->exportFiles().size(), 3);
        QCOMPARE(model->exportFiles().at(0).format, ExportFormat::tcx);
        QCOMPARE(model->exportFiles().at(1).format, ExportFormat::fit);
        QCOMPARE(model->exportFiles().at(2).format, ExportFormat::gpx);
        for (const ExportFile &file : model->exportFiles()) {
            QCOMPARE(file.name, Exporters::fileName(preview, file.format));
            QFile written(file.url.toLocalFile());
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), Exporters::data(preview, file.format));
        }
        QCOMPARE(model->exports().size(), 3);
    }

    void exportWithoutPreviewLeavesItEmpty()
    {
        Stores s;
        auto model = makeModel(s);
        model->setExportDirectory(s.dir.path());
        // With no preview to export, the run is generated from the current plan just for the
        // files, and the model's preview stays empty.
        exportAndWait(*model);
        QCOMPARE(model->exportFiles().size(), 3);
        QVERIFY(!model->hasPreview());

        model->setDistanceKm(0);
        exportAndWait(*model);
        QCOMPARE(model->exportError(), u"距离必须大于 0"_s);
        QCOMPARE(model->exportFiles().size(), 3);  // the last good list stays
    }

    // An I/O failure clears the list, although the TCX file comes before the FIT file. This
    // differs from an invalid plan, which fails before any file is touched and keeps the previous
    // list.
    void exportFailureEmptiesTheList()
    {
        Stores s;
        auto model = makeModel(s);
        model->setExportDirectory(s.dir.path());
        model->refreshPreview();
        exportAndWait(*model);
        QCOMPARE(model->exportFiles().size(), 3);
        // A folder where the FIT file should go makes the second write fail.
        const QString fitPath = s.dir.filePath(Exporters::fileName(*model->previewResult(), ExportFormat::fit));
        // The first export left a regular file at this path, and mkdir would fail while it exists.
        QVERIFY(QFile::remove(fitPath));
        QVERIFY(QDir().mkdir(fitPath));
        exportAndWait(*model);
        QVERIFY(model->exportFiles().isEmpty());
        QVERIFY(model->exportError().startsWith(u"写导出文件失败："_s));
        QVERIFY(QFileInfo(fitPath).isDir());
    }

    void fitRefusesADateTheOthersAreWritten()
    {
        // FIT dates start on 1989-12-31: the TCX and GPX files are still written, and the FIT
        // refusal is the one error shown.
        Stores s;
        auto model = makeModel(s);
        model->setExportDirectory(s.dir.path());
        model->setStartDate(QDateTime(QDate(1985, 6, 1), QTime(7, 30), QTimeZone::utc()));
        model->refreshPreview();
        exportAndWait(*model);
        // A refused FIT date does not empty the list as a failed write does. The remaining files
        // keep their order, so GPX moves up to index 1.
        QCOMPARE(model->exportFiles().size(), 2);
        QCOMPARE(model->exportFiles().at(0).format, ExportFormat::tcx);
        QCOMPARE(model->exportFiles().at(1).format, ExportFormat::gpx);
        const QString fitPath = s.dir.filePath(Exporters::fileName(*model->previewResult(), ExportFormat::fit));
        QCOMPARE(model->exportError(), u"写导出文件失败："_s + fitPath
                     + u": FIT 只能记录 1989-12-31 到 2126-02-06 之间的时间，没有写 FIT 文件。"_s);
        QVERIFY(!QFile::exists(fitPath));
    }

    void pastedRouteBeyondTheBound()
    {
        Stores s;
        auto model = makeModel(s);
        QString text;
        // The loop includes its upper bound and so makes 100001 lines, one more than the limit.
        // Only 1000 different longitudes occur, which shows that repeated points count towards the
        // limit too.
        for (int i = 0; i <= 100000; ++i)
            text += u"30.1,120."_s + QString::number(i % 1000) + u'\n';
        model->setPastedText(text);
        model->parsePastedCoordinates();
        QCOMPARE(model->pasteStatus(), u"轨迹点太多（超过 100000 个）"_s);
    }

    void exportsAreWrittenOffTheMainThread()
    {
        Stores s;
        auto model = makeModel(s);
        model->setExportDirectory(s.dir.path());
        model->refreshPreview();
        QSignalSpy finished(model.get(), &GenerateModel::exportsFinished);
        model->prepareExports();
        // Nothing is listed until the files are on disk; a second press meanwhile is ignored.
        QVERIFY(model->isExporting());
        QVERIFY(model->exportFiles().isEmpty());
        model->prepareExports();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.count(), 1);
        QVERIFY(!model->isExporting());
        QCOMPARE(model->exportFiles().size(), 3);
        for (const ExportFile &file : model->exportFiles())
            QVERIFY(QFileInfo(file.url.toLocalFile()).size() == file.byteCount);
    }

    // A treadmill run has no route: its TCX and FIT, and no GPX with an empty track.
    void treadmillExportsNoGpx()
    {
        Stores s;
        auto model = makeModel(s);
        model->setKind(u"indoor_run"_s);
        model->setExportDirectory(s.dir.path());
        model->refreshPreview();
        QSignalSpy finished(model.get(), &GenerateModel::exportsFinished);
        model->prepareExports();
        QVERIFY(finished.wait(10000));
        QCOMPARE(model->exportFiles().size(), 2);
        QCOMPARE(model->exportFiles().at(0).format, ExportFormat::tcx);
        QCOMPARE(model->exportFiles().at(1).format, ExportFormat::fit);
        QVERIFY(QDir(s.dir.path()).entryList({u"*.gpx"_s}, QDir::Files).isEmpty());
        QVERIFY(model->exportError().isEmpty());
    }

    // Figures, series and split data come from the last generated preview and not from the inputs.
    // After the distance drops to 3 km, planDistanceMeters() says 3000 while the split list still
    // has 12 entries from the 12 km run.
    void previewDataFollowsOnlyThePreview()
    {
        Stores s;
        auto model = makeModel(s);
        model->setDistanceKm(12);
        model->setDurationMinutes(66);
        model->refreshPreview();
        const RunResult r = *model->previewResult();
        const PreviewFigures f = model->preview();
        QVERIFY(f.valid);
        QCOMPARE(f.splitCount, r.splits.size());
        QCOMPARE(f.heartRateCount, r.heartRates.size());
        // An independent pass over the samples and splits.
        int lo = 1000, hi = 0;
        for (const HeartRateSample &h : r.heartRates) {
            lo = std::min(lo, h.bpm);
            hi = std::max(hi, h.bpm);
        }
        QCOMPARE(f.lowestHeartRate, lo);
        QCOMPARE(f.highestHeartRate, hi);
        QCOMPARE(model->heartRateSeries().size(), r.heartRates.size());
        QCOMPARE(model->heartRateStepSeconds(), 10.0);
        QCOMPARE(model->splitPaces().size(), 12);
        for (qsizetype i = 0; i < r.splits.size(); ++i) {
            // Compares against every split instead of expecting a fixed index, so ties in pace are
            // accepted whichever of the equal splits is picked.
            QVERIFY(r.splits.at(model->fastestSplit()).paceSecondsPerKm() <= r.splits.at(i).paceSecondsPerKm());
            QVERIFY(r.splits.at(model->slowestSplit()).paceSecondsPerKm() >= r.splits.at(i).paceSecondsPerKm());
        }
        QCOMPARE(model->splits().size(), 12);
        QCOMPARE(model->splits().first().value<PreviewSplit>().index, r.splits.first().index);
        QCOMPARE(model->steadyBpm(), model->hrProfile().steadyBpm(r.averagePaceSecondsPerKm()));

        QSignalSpy previewChanged(model.get(), &GenerateModel::previewChanged);
        model->setDistanceKm(3);
        QCOMPARE(previewChanged.count(), 0);
        QCOMPARE(model->splitPaces().size(), 12);
        QCOMPARE(model->planDistanceMeters(), 3000.0);

        model->clearPreview();
        QVERIFY(!model->preview().valid);
        QVERIFY(model->heartRateSeries().isEmpty());
        // Without a preview the split index is -1, since 0 would be a valid position, and the
        // steady heart rate is 0.
        QCOMPARE(model->fastestSplit(), -1);
        QCOMPARE(model->steadyBpm(), 0);
    }

    // A ride's steady rate is that of its effort, which its heart rate settles at, not of a run
    // at its pace: a 30 km/h ride would read as the profile's maximum.
    void rideSteadyRateIsItsEffort()
    {
        Stores s;
        auto model = makeModel(s);
        model->setKind(u"outdoor_ride"_s);
        model->setDistanceKm(30);
        model->setDurationMinutes(60);
        model->refreshPreview();
        const RunResult r = *model->previewResult();
        QCOMPARE(model->steadyBpm(), model->hrProfile().steadyBpm(4 * r.averagePaceSecondsPerKm()));
        QVERIFY(model->steadyBpm() < model->hrProfile().maxBpm - 20);
        // The samples after the warm-up and before the drift sit at that rate.
        QCOMPARE(r.heartRates.at(30).bpm, model->steadyBpm());
    }

    void trackSketchIsTheTrackShapeAtFiveMetres()
    {
        Stores s;
        auto model = makeModel(s);
        model->setDistanceKm(10);
        model->setTrackHeading(30);
        model->setTrackLatitudeText(u" 31.5 "_s);
        QSignalSpy planChanged(model.get(), &GenerateModel::planChanged);
        const RunPlan plan = model->plan();
        // Points carry fresh ids: compare where they are.
        const auto coordinates = [](const QList<RoutePoint> &points) {
            QList<std::pair<double, double>> out;
            for (const RoutePoint &p : points)
                out.append({p.latitude, p.longitude});
            return out;
        };
        // Builds the expected outline directly from TrackShape with the plan's track, distance and
        // seed. 10000 m at one point every 5 m, both ends included, is 10000 / 5 + 1 = 2001
        // points.
        const auto expected = coordinates(TrackShape(plan.track, 10000, plan.seed).points(10000, 5));
        QCOMPARE(plan.track.centerLatitude, 31.5);
        QCOMPARE(expected.size(), 2001);
        QCOMPARE(coordinates(model->trackSketchPoints()), expected);
        QCOMPARE(coordinates(model->trackSketch().value<QList<RoutePoint>>()), expected);
        model->shuffleSeed();
        QVERIFY(planChanged.count() >= 1);
        // The seed is part of the shape, so a shuffle has to move the points even though the track
        // settings and distance are the same.
        QVERIFY(coordinates(model->trackSketchPoints()) != expected);
    }

    // The track card's laps and points are those of the track the sketch draws, also where a
    // distance is no multiple of the spacing or a lane is out of range.
    void trackFiguresAreTheSketchs_data()
    {
        QTest::addColumn<double>("km");
        QTest::addColumn<double>("lane");
        QTest::addColumn<double>("laps");
        QTest::addColumn<int>("points");
        QTest::newRow("10 km on 400 m") << 10.0 << 400.0 << 25.0 << 2001;
        QTest::newRow("6.002 km: the end is a point of its own") << 6.002 << 400.0 << 15.005 << 1202;
        QTest::newRow("a lane below the shortest") << 1.0 << 20.0 << 20.0 << 201;
    }
    void trackFiguresAreTheSketchs()
    {
        QFETCH(double, km);
        QFETCH(double, lane);
        QFETCH(double, laps);
        QFETCH(int, points);
        Stores s;
        auto model = makeModel(s);
        model->setDistanceKm(km);
        model->setTrackLaneMeters(lane);
        QCOMPARE(model->trackPointCount(), points);
        QCOMPARE(model->trackPointCount(), model->trackSketchPoints().size());
        QVERIFY2(std::abs(model->trackLaps() - laps) < 1e-9, qPrintable(QString::number(model->trackLaps(), 'g', 17)));
    }
};

// Provides a main with a QCoreApplication, which supplies the event loop the waits need without
// any GUI. The moc include below is required because a Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestGenerateModel)
#include "tst_generate_model.moc"
