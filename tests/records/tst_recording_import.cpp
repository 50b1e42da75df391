// SPDX-License-Identifier: GPL-3.0-or-later
// A recorded workout as the template of a new one, from each of the three formats our writers
// make, and from files holding less than they do.
#include "export/exporters.h"
#include "records/recording_import.h"
#include "synthesis/generator.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <variant>

using namespace paceloom;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(paceloom::ActivityKind)
Q_DECLARE_METATYPE(paceloom::ExportFormat)

namespace {

RunPlan recorded(ActivityKind kind)
{
    RunPlan p;
    p.kind = kind;
    p.startDate = QDateTime::fromString(u"2024-05-01T06:42:17Z"_s, Qt::ISODate);
    p.durationMinutes = 47;
    p.distanceKm = kind == ActivityKind::outdoorRide ? 21.3 : kind == ActivityKind::outdoorWalk ? 4.4 : 8.2;
    p.hrProfile = HrProfile{58, 186, 240};
    p.cadence = 176;
    p.weightKg = 64;
    p.routeMode = RouteMode::track;
    p.track = standardTrack;
    p.seed = 3;
    return p;
}

// What the user had before taking the template: other values everywhere.
RunPlan before()
{
    RunPlan p = recorded(ActivityKind::outdoorWalk);
    p.startDate = QDateTime::fromString(u"2024-06-10T19:00:00Z"_s, Qt::ISODate);
    p.durationMinutes = 20;
    p.distanceKm = 2;
    p.cadence = 130;
    p.hrProfile = HrProfile{61, 177, 250};
    return p;
}

Recording parsed(const QByteArray &bytes)
{
    RecordingImport::Result r = RecordingImport::parse(bytes);
    if (auto *failure = std::get_if<RouteImportFailure>(&r))
        qWarning() << RouteImport::message(*failure);
    return std::get_if<Recording>(&r) ? std::get<Recording>(r) : Recording{};
}

}  // namespace

class TestRecordingImport : public QObject {
    Q_OBJECT

private slots:
    void init() { qputenv("TZ", "Asia/Shanghai"); }

    // Each kind in each format: the template's kind, duration, distance, time of day, cadence
    // and route are the recorded workout's; its heart-rate profile stays the user's.
    void fromOurWriters_data()
    {
        QTest::addColumn<ExportFormat>("format");
        QTest::addColumn<ActivityKind>("kind");
        for (ExportFormat f : allExportFormats)
            for (ActivityKind k : allActivityKinds)
                QTest::newRow(qPrintable(rawValue(f) + u' ' + rawValue(k))) << f << k;
    }
    void fromOurWriters()
    {
        QFETCH(ExportFormat, format);
        QFETCH(ActivityKind, kind);
        const RunResult result = Generator::generate(recorded(kind));
        const Recording recording = parsed(Exporters::data(result, format));
        QVERIFY(recording.start.isValid());

        const QDate day(2024, 7, 9);
        const RecordingTemplate t = RecordingImport::apply(recording, before(), day);
        // GPX names no treadmill: a run without positions is taken for one. (A TCX walk keeps the
        // kind the user had, a walk here too.)
        QCOMPARE(t.plan.kind, kind);
        // A GPX file without a route says nothing of how long or far; a GPX route's length is
        // the drawn track's, which the result stretches a little to its distance.
        const bool sayless = format == ExportFormat::gpx && !supportsRoute(kind);
        QCOMPARE(t.plan.durationMinutes, sayless ? before().durationMinutes : 47.0);
        const double tolerance = format == ExportFormat::gpx ? result.distanceMeters / 1000 * 0.01 : 0.005;
        if (!sayless)
            QVERIFY2(std::abs(t.plan.distanceKm - result.distanceMeters / 1000) <= tolerance,
                     qPrintable(QString::number(t.plan.distanceKm)));
        // 06:42:17 UTC is 14:42:17 in Shanghai, on the chosen day.
        QCOMPARE(t.plan.startDate, QDateTime(day, QTime(14, 42, 17), QTimeZone("Asia/Shanghai")).toUTC());
        if (countsSteps(kind) && !sayless) {
            QCOMPARE(t.plan.cadence, 176);
            QVERIFY(t.taken.contains(TemplateField::cadence));
        }
        QCOMPARE(t.plan.hrProfile, before().hrProfile);
        QVERIFY(t.notTaken.contains(TemplateField::restBpm));
        QVERIFY(t.notTaken.contains(TemplateField::maxBpm));
        if (supportsRoute(kind)) {
            QCOMPARE(t.plan.routeMode, RouteMode::library);
            // The file's points: one per export point with a position (GPX, TCX, FIT alike).
            const RouteImport::Result route = RouteImport::parse(Exporters::data(result, format));
            QVERIFY(std::holds_alternative<ImportedRoute>(route));
            QCOMPARE(t.plan.routePoints.size(), std::get<ImportedRoute>(route).points.size());
            QVERIFY(t.plan.routePoints.size() >= 2);
            QVERIFY(!t.plan.routePoints.first().id.isNull());
            QVERIFY(t.taken.contains(TemplateField::route));
        } else {
            QCOMPARE(t.plan.routeMode, RouteMode::none);
            QVERIFY(t.plan.routePoints.isEmpty() || t.plan.routeMode == RouteMode::none);
            QVERIFY(t.notTaken.contains(TemplateField::route));
        }
        // The plan the template makes is one the generator takes.
        try {
            Generator::validate(t.plan);
        } catch (const GenerationError &e) {
            QFAIL(qPrintable(e.errorDescription()));
        }
        const QString line = RecordingImport::summary(t);
        // TCX has no sport for a walk ("Other"), so its kind is not taken.
        const bool kindKnown = !(format == ExportFormat::tcx && kind == ActivityKind::outdoorWalk);
        QCOMPARE(t.taken.contains(TemplateField::kind), kindKnown);
        const QString kindPart = kindKnown ? u"类型、"_s : QString();
        QVERIFY2(line.startsWith(sayless ? u"从记录取了："_s + kindPart + u"开始时刻"_s
                                         : u"从记录取了："_s + kindPart + u"时长、距离、开始时刻"_s),
                 qPrintable(line));
        QVERIFY2(line.contains(u"文件里没有、保留原样的："_s) && line.contains(u"静息心率、最大心率"_s), qPrintable(line));
    }

    // What a file does not carry stays as the user set it, and the line says so.
    void partialFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<TemplateField>>("taken");
        const QByteArray head = "<?xml version=\"1.0\"?><gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">";
        QTest::newRow("gpx with times only")
            << head + "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"><time>2024-05-01T06:00:00Z</time></trkpt>"
                      "<trkpt lat=\"1.01\" lon=\"2\"><time>2024-05-01T06:10:00Z</time></trkpt></trkseg></trk></gpx>"
            << QList<TemplateField>{TemplateField::duration, TemplateField::distance, TemplateField::startTime,
                                    TemplateField::route};
        QTest::newRow("tcx treadmill lap")
            << QByteArray("<TrainingCenterDatabase xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">"
                          "<Activities><Activity Sport=\"Running\"><Id>2024-05-01T06:00:00Z</Id>"
                          "<Lap StartTime=\"2024-05-01T06:00:00Z\"><TotalTimeSeconds>1800</TotalTimeSeconds>"
                          "<DistanceMeters>5000</DistanceMeters><Cadence>84</Cadence></Lap></Activity></Activities>"
                          "</TrainingCenterDatabase>")
            << QList<TemplateField>{TemplateField::kind, TemplateField::duration, TemplateField::distance,
                                    TemplateField::startTime, TemplateField::cadence};
    }
    void partialFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<TemplateField>, taken);
        const RecordingTemplate t = RecordingImport::apply(parsed(bytes), before(), QDate(2024, 7, 9));
        QCOMPARE(t.taken, taken);
        QCOMPARE(t.taken.size() + t.notTaken.size(), 8);
        for (TemplateField f : t.notTaken)
            QVERIFY(!t.taken.contains(f));
        if (!taken.contains(TemplateField::kind))
            QCOMPARE(t.plan.kind, before().kind);
        if (!taken.contains(TemplateField::cadence))
            QCOMPARE(t.plan.cadence, before().cadence);
        if (taken.contains(TemplateField::cadence))
            QCOMPARE(t.plan.cadence, 168);  // a lap's run cadence counts one foot
    }

    // A file without times is no recording; a damaged one fails as the route import does.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("error");
        QTest::newRow("gpx route without times")
            << QByteArray("<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\"><rte>"
                          "<rtept lat=\"1\" lon=\"2\"/><rtept lat=\"1.1\" lon=\"2\"/></rte></gpx>")
            << int(RouteImportError::noTimes);
        QTest::newRow("damaged gpx") << QByteArray("<gpx><trk><trkseg><trkpt lat=\"1\"") << int(RouteImportError::damaged);
        QTest::newRow("fit cut short") << Exporters::fitData(Generator::generate(recorded(ActivityKind::outdoorRun))).left(400)
                                       << int(RouteImportError::damagedFit);
        QTest::newRow("not a recording") << QByteArray("30.1,120.2\n30.2,120.3") << int(RouteImportError::notXml);
    }
    void refused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, error);
        const RecordingImport::Result r = RecordingImport::parse(bytes);
        QVERIFY(std::holds_alternative<RouteImportFailure>(r));
        QCOMPARE(int(std::get<RouteImportFailure>(r).error), error);
    }
};

QTEST_GUILESS_MAIN(TestRecordingImport)
#include "tst_recording_import.moc"
