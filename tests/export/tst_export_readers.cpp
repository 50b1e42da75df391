// SPDX-License-Identifier: GPL-3.0-or-later
// Whole workouts as the programs people open them in read them: the FIT SDK's decoded messages,
// gpsbabel's conversion of every format, gpxpy's measure of the GPX, pytrainer's summary of the TCX
// and xmllint with the schemas.
// Each row is a workout a user makes (a run on the track, a walk, a long ride, a pasted route of
// a few far-apart points, a treadmill run), written by ExportSet as the app writes it.
#include "test_compare.h"
#include "export/exporters.h"
#include "fixtures.h"
#include "readers.h"
#include "synthesis/generator.h"
#include "test_files.h"

#include <QDir>
#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <ctime>

using namespace paceloom;
using namespace paceloom::testing;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(paceloom::RunPlan)

namespace {

RunPlan plan(ActivityKind kind, double km, double minutes, qint64 seed = 7)
{
    RunPlan p;
    p.kind = kind;
    // 07:30 on 1 May in UTC+8.
    p.startDate = QDateTime(QDate(2024, 5, 1), QTime(7, 30), QTimeZone(8 * 3600));
    p.durationMinutes = minutes;
    p.distanceKm = km;
    p.hrProfile = HrProfile{};
    p.cadence = 172;
    p.weightKg = 62;
    p.routeMode = RouteMode::track;
    p.track = TrackConfig{400, 30.2687, 120.1551, 0};
    p.seed = seed;
    return p;
}

// 11 points 150 m apart: 35 minutes puts 210 s between them.
RunPlan pasted()
{
    RunPlan p = plan(ActivityKind::outdoorRun, 1.5, 35);
    p.routeMode = RouteMode::paste;
    QStringList lines;
    for (int i = 0; i < 11; ++i)
        lines << QString::number(30.25 + 0.0009 * i, 'f', 6) + u',' + QString::number(120.15 + 0.0011 * i, 'f', 6);
    p.pastedCoordinates = lines.join(u'\n');
    return p;
}

double number(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toDouble(); }

}  // namespace

class TestExportReaders : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }

    void workoutsReadRight_data()
    {
        QTest::addColumn<RunPlan>("plan");
        QTest::newRow("10 km run on the track") << plan(ActivityKind::outdoorRun, 10, 55);
        QTest::newRow("seed whose lane runs short") << plan(ActivityKind::outdoorRun, 10, 55, 2024);
        QTest::newRow("5.5 km walk") << plan(ActivityKind::outdoorWalk, 5.5, 66);
        QTest::newRow("50 km ride") << plan(ActivityKind::outdoorRide, 50, 150);
        QTest::newRow("11 pasted points") << pasted();
        RunPlan treadmill = plan(ActivityKind::indoorRun, 5, 30);
        treadmill.cadence = 171;
        QTest::newRow("treadmill at an odd cadence") << treadmill;
    }

    void workoutsReadRight()
    {
        QFETCH(RunPlan, plan);
        const RunResult result = Generator::generate(plan);
        const bool located = result.hasRoute();
        QTemporaryDir dir;
        ExportSet set(result, QList<ExportFormat>(allExportFormats.begin(), allExportFormats.end()), dir.path(),
                      u"workout"_s);
        const QList<ExportFile> files = set.commit();
        // A GPX holds only the route: none for a treadmill run, whose empty track readers refuse.
        QCOMPARE(files.size(), located ? 3 : 2);
        QCOMPARE(set.leftOut(), located ? QList<ExportFormat>{} : QList<ExportFormat>{ExportFormat::gpx});
        const QByteArray tcx = readFile(dir.filePath(u"workout.tcx"_s));
        const QByteArray fit = readFile(dir.filePath(u"workout.fit"_s));
        const double duration = result.durationSeconds;
        const double distance = result.distanceMeters;
        const double speed = distance / duration;

        // xmllint, no exception for walks.
        QString problems = readers::xmlProblems(tcx, readers::tcxSchema(), u"tcx"_s);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));

        // ---- pytrainer ----
        // Its summary adds up the laps and truncates the time: the workout's own minutes, no second short.
        QString pytrainerProblem;
        const QJsonObject summary = readers::pytrainerTcxSummary(tcx, &pytrainerProblem);
        QVERIFY2(pytrainerProblem.isEmpty(), qPrintable(pytrainerProblem));
        QCOMPARE(summary[u"laps"_s].toInt(), std::max<qsizetype>(1, result.splits.size()));
        const qint64 whole = qint64(std::floor(result.durationSeconds));
        QCOMPARE(summary[u"shown"_s].toString(),
                 u"%1:%2:%3"_s.arg(whole / 3600, 2, 10, QChar(u'0'))
                     .arg(whole / 60 % 60, 2, 10, QChar(u'0'))
                     .arg(whole % 60, 2, 10, QChar(u'0')));
        COMPARE_NEAR(number(summary, "distance"), result.distanceMeters, 0.5);

        // ---- FIT SDK ----
        const readers::FitDecode decoded = readers::decodeFit(fit);
        QVERIFY2(readers::fitProblems(decoded).isEmpty(), qPrintable(readers::fitProblems(decoded)));
        const QJsonObject m = decoded.messages();
        const QJsonObject activity = m[u"activityMesgs"_s].toArray().at(0).toObject();
        // The zone readers derive: 07:30 local stays 07:30.
        QCOMPARE(number(activity, "localTimestamp") - number(activity, "timestamp"), 8 * 3600.0);
        const QJsonArray records = m[u"recordMesgs"_s].toArray();
        const QJsonArray laps = m[u"lapMesgs"_s].toArray();
        QCOMPARE(laps.size(), result.splits.size());
        // Strictly increasing times, and point to point as steady as the splits (±6 %).
        for (qsizetype i = 1; i < records.size(); ++i) {
            const QJsonObject a = records[i - 1].toObject(), b = records[i].toObject();
            const double dt = number(b, "timestamp") - number(a, "timestamp");
            QVERIFY2(dt >= 1, qPrintable(u"record %1"_s.arg(i)));
            const double v = (number(b, "distance") - number(a, "distance")) / dt;
            QVERIFY2(v > 0.9 * speed && v < 1.1 * speed, qPrintable(u"record %1: %2 m/s"_s.arg(i).arg(v)));
        }
        // pytrainer's reading: each lap gets the records before it, so the laps add up to the workout.
        const QJsonArray order = decoded.json[u"order"_s].toArray();
        qsizetype seen = 0, lap = 0;
        double lapDistance = 0, lapSeconds = 0;
        for (const QJsonValue &n : order) {
            if (n.toInt() == 20)
                ++seen;
            if (n.toInt() != 19)
                continue;
            const QJsonObject l = laps[lap++].toObject();
            QVERIFY2(seen > 0, "a lap before any record");
            const QJsonObject lastRecord = records[seen - 1].toObject();
            COMPARE_NEAR(number(lastRecord, "distance"), lapDistance + number(l, "totalDistance"), 3 * speed * 10 + 1);
            lapDistance += number(l, "totalDistance");
            lapSeconds += number(l, "totalElapsedTime");
            // On a quarter-second grid, so the laps add up exactly when a reader sums them.
            QVERIFY2(std::fmod(number(l, "totalElapsedTime") * 4, 1.0) == 0, qPrintable(u"lap %1"_s.arg(lap)));
            QVERIFY(number(l, "maxSpeed") >= number(l, "avgSpeed"));
            QVERIFY(number(l, "maxHeartRate") >= number(l, "avgHeartRate"));
        }
        QCOMPARE(seen, records.size());
        COMPARE_NEAR(lapDistance, distance, 20.0);
        // Summed in floating point and truncated, as pytrainer shows a FIT's laps: not a second short.
        QCOMPARE(std::floor(lapSeconds), std::floor(duration));
        COMPARE_NEAR(lapSeconds, duration, 0.01);
        const QJsonObject session = m[u"sessionMesgs"_s].toArray().at(0).toObject();
        QCOMPARE(int(number(session, "avgHeartRate")), result.averageHeartRate);
        QCOMPARE(int(number(session, "maxHeartRate")), result.maxHeartRate);
        QVERIFY(number(session, "totalTrainingEffect") <= 5);
        // The app's cadence and steps as a watch writes them on foot: strides, which readers
        // double (the SDK names them avg_running_cadence in strides/min and total_strides).
        const bool onFoot = countsSteps(result.kind);
        QCOMPARE(session.contains(u"avgCadence"_s), onFoot);
        QCOMPARE(session.contains(u"totalStrides"_s), onFoot);
        if (onFoot) {
            QCOMPARE(2 * (number(session, "avgCadence") + number(session, "avgFractionalCadence")),
                     double(result.cadence));
            QCOMPARE(2 * (number(session, "totalCycles") + number(session, "totalFractionalCycles")),
                     double(result.steps));
            QCOMPARE(session.contains(u"avgRunningCadence"_s), result.kind != ActivityKind::outdoorWalk);
        }
        // A ride's heart rate is a ride's effort, not pinned at the profile's maximum.
        QVERIFY2(result.averageHeartRate < 180, qPrintable(QString::number(result.averageHeartRate)));

        // ---- gpsbabel ----
        // (It lists points with a position only, so none of a treadmill run's.)
        const readers::BabelPoints fromFit = readers::gpsbabelPoints(fit, u"garmin_fit"_s, u"fit"_s);
        QVERIFY2(fromFit.problem.isEmpty(), qPrintable(fromFit.problem));
        const readers::BabelPoints fromTcx = readers::gpsbabelPoints(tcx, u"gtrnctr"_s, u"tcx"_s);
        QVERIFY2(fromTcx.problem.isEmpty(), qPrintable(fromTcx.problem));
        if (located) {
            // Every point once, none in the same second as the one before.
            QCOMPARE(fromFit.rows.size(), records.size());
            QCOMPARE(fromTcx.rows.size(), records.size());
            QSet<QString> seconds;
            for (const auto &row : fromFit.rows)
                seconds.insert(row.value(u"Date"_s) + u' ' + row.value(u"Time"_s));
            QCOMPARE(seconds.size(), fromFit.rows.size());
            // gpsbabel gives the FIT's whole strides a minute, none for a ride.
            for (const auto &row : fromFit.rows)
                QCOMPARE(row.value(u"Cadence"_s), onFoot ? QString::number(result.cadence / 2) : QString());
        }

        if (!located)
            return;
        // ---- gpxpy ----
        const QByteArray gpx = readFile(dir.filePath(u"workout.gpx"_s));
        problems = readers::xmlProblems(gpx, readers::gpxSchema(), u"gpx"_s);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        QString problem;
        const QJsonObject measured = readers::gpxpyMeasure(gpx, &problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // No pause anywhere, and no speed beyond the workout's.
        QCOMPARE(number(measured, "stopped"), 0.0);
        COMPARE_NEAR(number(measured, "moving"), duration, 1.0);
        QVERIFY2(number(measured, "maxSpeed") < 1.1 * speed, qPrintable(QString::number(number(measured, "maxSpeed"))));
        // A track measures its stated distance; a pasted route is the user's own length.
        if (plan.routeMode == RouteMode::track) {
            QVERIFY2(std::abs(number(measured, "length") / distance - 1) < 0.01,
                     qPrintable(QString::number(number(measured, "length"))));
        }
        const readers::BabelPoints fromGpx = readers::gpsbabelPoints(gpx, u"gpx"_s, u"gpx"_s);
        QVERIFY2(fromGpx.problem.isEmpty(), qPrintable(fromGpx.problem));
        QCOMPARE(fromGpx.rows.size(), qsizetype(number(measured, "points")));
    }
};

QTEST_GUILESS_MAIN(TestExportReaders)
#include "tst_export_readers.moc"
