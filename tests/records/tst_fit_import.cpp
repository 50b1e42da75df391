// SPDX-License-Identifier: GPL-3.0-or-later
// The FIT import on files from our own writer, from the FIT SDK's encoder, on files built byte by
// byte for what neither writes (compressed timestamps, big-endian definitions, chains) and on
// damaged copies of each.
#include "export/exporters.h"
#include "export/fit_writer.h"
#include "records/fit_import.h"
#include "records/recording_import.h"
#include "records/route_import.h"
#include "synthesis/generator.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <variant>

using namespace paceloom;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(paceloom::RouteImportError)
Q_DECLARE_METATYPE(paceloom::ActivityKind)

namespace {

constexpr double semicircle = 180.0 / 2147483648.0;

RunPlan plan(ActivityKind kind)
{
    RunPlan p;
    p.kind = kind;
    p.startDate = QDateTime::fromString(u"2024-05-01T07:30:00Z"_s, Qt::ISODate);
    p.durationMinutes = 40;
    p.distanceKm = kind == ActivityKind::outdoorRide ? 16 : kind == ActivityKind::outdoorWalk ? 4 : 7.5;
    p.hrProfile = HrProfile{58, 186, 240};
    p.cadence = 168;
    p.weightKg = 64;
    p.routeMode = RouteMode::track;
    p.track = standardTrack;
    p.seed = 11;
    return p;
}

// --- files built byte by byte -------------------------------------------------------------

struct Field {
    quint8 number, size, type;
};

void put(QByteArray &out, quint64 value, int width, bool bigEndian = false)
{
    for (int i = 0; i < width; ++i)
        out.append(char((value >> (8 * (bigEndian ? width - 1 - i : i))) & 0xFF));
}

QByteArray definition(int local, quint16 global, const QList<Field> &fields, bool bigEndian = false,
                      const QList<Field> &developer = {})
{
    QByteArray out;
    out.append(char(0x40 | (developer.isEmpty() ? 0 : 0x20) | local));
    out.append('\0');
    out.append(char(bigEndian ? 1 : 0));
    put(out, global, 2, bigEndian);
    out.append(char(fields.size()));
    for (const Field &f : fields)
        out.append(char(f.number)).append(char(f.size)).append(char(f.type));
    if (!developer.isEmpty()) {
        out.append(char(developer.size()));
        for (const Field &f : developer)
            out.append(char(f.number)).append(char(f.size)).append(char(f.type));
    }
    return out;
}

// The whole file around `records`: a 14-byte header with its CRC, and the file CRC.
QByteArray fitFile(const QByteArray &records)
{
    QByteArray out;
    out.append(char(14)).append(char(0x20));
    put(out, 2184, 2);
    put(out, quint64(records.size()), 4);
    out.append(".FIT");
    put(out, Fit::crc16(out), 2);
    out.append(records);
    put(out, Fit::crc16(out), 2);
    return out;
}

const QList<Field> positionFields{{253, 4, 0x86}, {0, 4, 0x85}, {1, 4, 0x85}};

QByteArray positionRecord(int local, quint32 time, double lat, double lng, bool bigEndian = false)
{
    QByteArray out(1, char(local));
    put(out, time, 4, bigEndian);
    put(out, quint32(qint32(std::lround(lat / semicircle))), 4, bigEndian);
    put(out, quint32(qint32(std::lround(lng / semicircle))), 4, bigEndian);
    return out;
}

FitActivity decoded(const QByteArray &bytes)
{
    FitImport::Result r = FitImport::parse(bytes);
    if (auto *failure = std::get_if<RouteImportFailure>(&r))
        qWarning() << "failed:" << RouteImport::message(*failure);
    return std::get_if<FitActivity>(&r) ? std::get<FitActivity>(r) : FitActivity{};
}

// --- the SDK's encoder ---------------------------------------------------------------------

// A file the FIT SDK writes from `description` (tools/fitsdk/encode_activity.mjs); empty, with a skip
// reason, when node or the SDK is missing.
QByteArray sdkFile(const QJsonObject &description, QString &problem)
{
    const QString sdk = QStringLiteral(PACELOOM_FITSDK_DIR);
    if (!QDir(sdk + u"/node_modules/@garmin/fitsdk"_s).exists()) {
        problem = u"the FIT SDK is not installed in "_s + sdk + u": run scripts/install-deps"_s;
        return {};
    }
    QTemporaryDir dir;
    QFile descriptionFile(dir.filePath(u"activity.json"_s));
    if (!descriptionFile.open(QIODevice::WriteOnly))
        return {};
    descriptionFile.write(QJsonDocument(description).toJson());
    descriptionFile.close();
    QProcess node;
    node.start(u"node"_s, {sdk + u"/encode_activity.mjs"_s, descriptionFile.fileName(), dir.filePath(u"out.fit"_s)});
    if (!node.waitForFinished(60000) || node.exitCode() != 0) {
        problem = u"encode_activity.mjs failed: "_s + QString::fromUtf8(node.readAllStandardError());
        return {};
    }
    QFile out(dir.filePath(u"out.fit"_s));
    return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
}

QJsonArray spiral(int count)
{
    QJsonArray points;
    for (int i = 0; i < count; ++i)
        points.append(QJsonArray{-33.85 + 0.0001 * i, 151.2 + 0.00013 * std::sin(i / 7.0)});
    return points;
}

}  // namespace

class TestFitImport : public QObject {
    Q_OBJECT

private slots:
    // Every kind through our own writer: the record positions come back to within a semicircle,
    // and the session's figures are the result's.
    void ownWriter_data()
    {
        QTest::addColumn<ActivityKind>("kind");
        for (ActivityKind k : allActivityKinds)
            QTest::newRow(rawValue(k).toUtf8().constData()) << k;
    }
    void ownWriter()
    {
        QFETCH(ActivityKind, kind);
        const RunResult result = Generator::generate(plan(kind));
        const QByteArray bytes = Exporters::fitData(result);
        const FitImport::Result r = FitImport::parse(bytes);
        QVERIFY(std::holds_alternative<FitActivity>(r));
        const FitActivity &a = std::get<FitActivity>(r);
        // One record per export point, each with the point's position.
        QList<ExportPoint> located;
        for (const ExportPoint &p : Exporters::points(result))
            if (p.latitude && p.longitude && supportsRoute(kind))
                located.append(p);
        QCOMPARE(a.points.size(), located.size());
        for (qsizetype i = 0; i < a.points.size(); ++i) {
            QVERIFY2(std::abs(a.points[i].latitude - *located[i].latitude) <= semicircle, qPrintable(QString::number(i)));
            QVERIFY(std::abs(a.points[i].longitude - *located[i].longitude) <= semicircle);
        }
        QCOMPARE(a.sessionStart, result.startDate);
        QCOMPARE(a.timerSeconds.value_or(-1), result.durationSeconds);
        QVERIFY(std::abs(a.distanceMeters.value_or(-1) - result.distanceMeters) < 0.01);
        QCOMPARE(a.firstRecord, result.startDate);
        // On foot the file counts strides: half the app's steps a minute.
        if (countsSteps(kind))
            QCOMPARE(a.avgCadence.value_or(-1), result.cadence / 2.0);

        const RouteImport::Result route = RouteImport::parse(bytes);
        if (supportsRoute(kind)) {
            QVERIFY(std::holds_alternative<ImportedRoute>(route));
            QCOMPARE(std::get<ImportedRoute>(route).points.size(), located.size());
        } else {
            QVERIFY(std::holds_alternative<RouteImportFailure>(route));
            QCOMPARE(std::get<RouteImportFailure>(route).error, RouteImportError::noPoints);
        }
    }

    // The SDK writes 12-byte data records with its own local numbering, a developer field on
    // every record, a user profile and zones; a course file carries its name and course points.
    void sdkEncoder()
    {
        QString problem;
        const QJsonArray points = spiral(600);
        const QByteArray activity = sdkFile(
            {{u"file"_s, u"activity"_s}, {u"sport"_s, u"cycling"_s}, {u"start"_s, u"2024-03-02T22:10:05Z"_s},
             {u"stepSeconds"_s, 2}, {u"cadence"_s, 88}, {u"restingHeartRate"_s, 49}, {u"maxHeartRate"_s, 191},
             {u"developerField"_s, true}, {u"points"_s, points}},
            problem);
        if (activity.isEmpty())
            QSKIP(qPrintable(problem));
        const FitActivity a = decoded(activity);
        QCOMPARE(a.points.size(), points.size());
        for (qsizetype i = 0; i < points.size(); ++i) {
            QVERIFY(std::abs(a.points[i].latitude - points[i][0].toDouble()) <= semicircle);
            QVERIFY(std::abs(a.points[i].longitude - points[i][1].toDouble()) <= semicircle);
        }
        QCOMPARE(a.sport, 2);
        QCOMPARE(a.sessionStart, QDateTime::fromString(u"2024-03-02T22:10:05Z"_s, Qt::ISODate));
        QCOMPARE(a.timerSeconds, 599.0 * 2);
        QCOMPARE(a.avgCadence, 88.0);
        QCOMPARE(a.restingHeartRate, 49);
        QCOMPARE(a.profileMaxHeartRate, 191);
        QCOMPARE(a.lastRecord, a.firstRecord->addSecs(599 * 2));

        const QByteArray course = sdkFile({{u"file"_s, u"course"_s}, {u"name"_s, u"Harbour loop"_s},
                                           {u"start"_s, u"2024-03-02T06:00:00Z"_s}, {u"points"_s, spiral(40)}},
                                          problem);
        QVERIFY2(!course.isEmpty(), qPrintable(problem));
        const RouteImport::Result route = RouteImport::parse(course);
        QVERIFY(std::holds_alternative<ImportedRoute>(route));
        QCOMPARE(std::get<ImportedRoute>(route).name, u"Harbour loop"_s);
        QCOMPARE(std::get<ImportedRoute>(route).points.size(), 40);
    }

    // A recording's cadence in the app's steps a minute: on foot a FIT file counts strides (the
    // profile's avg_running_cadence in strides/min, total_strides for running and walking), with
    // the half stride in a fractional field, so a watch's 79.5 is 159 steps; a ride's revolutions
    // stay as they are, and so does a figure without a sport to say what it counts.
    void cadenceAsStepsAMinute_data()
    {
        QTest::addColumn<QJsonObject>("sdk");  // a file the FIT SDK writes, else `bytes`
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("cadence");
        const QJsonObject watch{
            {u"file"_s, u"activity"_s}, {u"start"_s, u"2024-03-02T22:10:05Z"_s}, {u"points"_s, spiral(60)}};
        auto with = [&](const QString &sport, int cadence, double fraction) {
            QJsonObject o = watch;
            o[u"sport"_s] = sport;
            o[u"cadence"_s] = cadence;
            if (fraction > 0)
                o[u"fractionalCadence"_s] = fraction;
            return o;
        };
        QTest::newRow("a watch's run, 79.5 strides") << with(u"running"_s, 79, 0.5) << QByteArray() << 159;
        QTest::newRow("a watch's walk, 57.5 strides") << with(u"walking"_s, 57, 0.5) << QByteArray() << 115;
        QTest::newRow("a ride's revolutions") << with(u"cycling"_s, 88, 0) << QByteArray() << 88;

        const QByteArray startRecord =
            definition(0, 20, {{253, 4, 0x86}}) + QByteArray(1, '\0') + QByteArray::fromHex("00ca9a3b");
        // The session's fields in any order: the fraction and the sport after the cadence's.
        const QByteArray session = definition(1, 18, {{92, 1, 0x02}, {18, 1, 0x02}, {2, 4, 0x86}, {5, 1, 0x00}})
            + QByteArray::fromHex("01"
                                  "40"
                                  "4f"
                                  "00ca9a3b"
                                  "01");
        QTest::newRow("session 79 + 64/128, running") << QJsonObject() << fitFile(startRecord + session) << 159;
        // No session: the records' mean, with the sport message's sport.
        QByteArray records = definition(2, 12, {{0, 1, 0x00}}) + QByteArray::fromHex("020b");  // walking
        records += definition(3, 20, {{253, 4, 0x86}, {4, 1, 0x02}, {53, 1, 0x02}});
        // 57.5, 57.5, 58.5: 115.7 steps, where the whole strides alone would make 114.7.
        for (const char *record : {"0300ca9a3b3940", "0301ca9a3b3940", "0302ca9a3b3a40"})
            records += QByteArray::fromHex(record);
        QTest::newRow("records 57.5, 57.5, 58.5, walking") << QJsonObject() << fitFile(records) << 116;
        QByteArray unknown = definition(3, 20, {{253, 4, 0x86}, {4, 1, 0x02}}) + QByteArray::fromHex("0300ca9a3b55");
        QTest::newRow("records without a sport") << QJsonObject() << fitFile(unknown) << 85;

        // Our own files come back at the cadence they were made with, odd or even.
        for (ActivityKind k : {ActivityKind::outdoorRun, ActivityKind::indoorRun, ActivityKind::outdoorWalk})
            for (int c : {171, 172}) {
                RunPlan p = plan(k);
                p.cadence = c;
                QTest::newRow(qPrintable(u"ours: "_s + rawValue(k) + u' ' + QString::number(c)))
                    << QJsonObject() << Exporters::fitData(Generator::generate(p)) << c;
            }
    }
    void cadenceAsStepsAMinute()
    {
        QFETCH(QJsonObject, sdk);
        QFETCH(QByteArray, bytes);
        QFETCH(int, cadence);
        if (!sdk.isEmpty()) {
            QString problem;
            bytes = sdkFile(sdk, problem);
            if (bytes.isEmpty())
                QSKIP(qPrintable(problem));
        }
        const RecordingImport::Result r = RecordingImport::parse(bytes);
        QVERIFY(std::holds_alternative<Recording>(r));
        QCOMPARE(std::get<Recording>(r).cadence.value_or(-1), cadence);
    }

    // What the FIT protocol allows and neither writer uses.
    void protocolForms()
    {
        // Compressed timestamp headers: 5 bits of seconds after the last full timestamp, rolling
        // over past 31.
        QByteArray records = definition(0, 20, positionFields) + positionRecord(0, 1000000030, 10, 20);
        records += definition(1, 20, {{0, 4, 0x85}, {1, 4, 0x85}});
        for (const int offset : {31, 2, 5}) {  // 1000000031, then 1000000034 and 1000000037 (rolled over)
            records.append(char(0x80 | (1 << 5) | offset));
            put(records, quint32(qint32(std::lround(10.001 / semicircle))), 4);
            put(records, quint32(qint32(std::lround(20.001 / semicircle))), 4);
        }
        FitActivity a = decoded(fitFile(records));
        QCOMPARE(a.points.size(), 4);
        QCOMPARE(a.lastRecord, QDateTime::fromSecsSinceEpoch(1000000037 + Fit::fitEpochOffset, Qt::UTC));

        // A big-endian definition, a developer field of 3 bytes, and a record without a
        // position (an invalid value) between two with one.
        records = definition(2, 20, positionFields, true, {{0, 3, 0}});
        records += positionRecord(2, 5000, -45.5, -170.25, true) + "xyz";
        QByteArray invalid(1, char(2));
        put(invalid, 5001, 4, true);
        put(invalid, 0x7FFFFFFF, 4, true);
        put(invalid, 0x7FFFFFFF, 4, true);
        records += invalid + "xyz";
        records += positionRecord(2, 5002, -45.6, -170.5, true) + "xyz";
        a = decoded(fitFile(records));
        QCOMPARE(a.points.size(), 2);
        QVERIFY(std::abs(a.points[1].latitude + 45.6) <= semicircle);
        QVERIFY(std::abs(a.points[1].longitude + 170.5) <= semicircle);

        // Two files chained: both files' records, each with its own definitions.
        const QByteArray first = fitFile(definition(0, 20, positionFields) + positionRecord(0, 1, 1, 2));
        const QByteArray second = fitFile(definition(0, 20, positionFields) + positionRecord(0, 2, 3, 4));
        a = decoded(first + second);
        QCOMPARE(a.points.size(), 2);
        QVERIFY(std::abs(a.points[1].latitude - 3) <= semicircle);
    }

    // Damaged copies are refused with their reason, never read in part.
    void damaged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<RouteImportError>("error");
        QTest::addColumn<qint64>("offset");

        const QByteArray good = Exporters::fitData(Generator::generate(plan(ActivityKind::outdoorRun)));
        QTest::newRow("cut in the header") << good.left(13) << RouteImportError::damagedFit << qint64(0);
        QTest::newRow("cut in the records") << good.left(good.size() / 2) << RouteImportError::damagedFit
                                            << qint64(good.size() / 2);
        QTest::newRow("without its CRC") << good.chopped(2) << RouteImportError::damagedFit << qint64(good.size() - 2);
        QByteArray flipped = good;
        flipped[good.size() / 3] = char(flipped[good.size() / 3] ^ 0x10);
        QTest::newRow("a record changed") << flipped << RouteImportError::badChecksum << qint64(0);
        QByteArray header = good;
        header[2] = char(header[2] ^ 1);
        QTest::newRow("the header changed") << header << RouteImportError::badChecksum << qint64(0);

        // Well-formed files whose content is wrong, with the CRCs right.
        QTest::newRow("a message never defined")
            << fitFile(definition(0, 20, positionFields) + positionRecord(0, 1, 1, 2) + positionRecord(3, 2, 1, 2))
            << RouteImportError::damagedFit << qint64(14 + definition(0, 20, positionFields).size() + 13);
        QTest::newRow("a definition cut short")
            << fitFile(QByteArray::fromHex("4000000014")) << RouteImportError::damagedFit << qint64(14);
        QTest::newRow("one position") << fitFile(definition(0, 20, positionFields) + positionRecord(0, 1, 1, 2))
                                      << RouteImportError::noPoints << qint64(0);
        QTest::newRow("no records") << fitFile({}) << RouteImportError::noPoints << qint64(0);
    }
    void damaged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(RouteImportError, error);
        QFETCH(qint64, offset);
        const RouteImport::Result r = RouteImport::parse(bytes);
        QVERIFY(std::holds_alternative<RouteImportFailure>(r));
        const RouteImportFailure &failure = std::get<RouteImportFailure>(r);
        QCOMPARE(failure.error, error);
        if (error == RouteImportError::damagedFit) {
            QCOMPARE(failure.line, offset);
            QVERIFY(RouteImport::message(failure).contains(QString::number(offset)));
        }
    }

    // The route import's bound on points holds for FIT too: at it is taken, past it refused.
    void pointBound()
    {
        QByteArray many = definition(0, 20, positionFields);
        many.reserve(many.size() + 13 * (RouteImport::maxPoints + 1));
        for (int i = 0; i <= RouteImport::maxPoints; ++i)
            many += positionRecord(0, quint32(i), 10 + i * 1e-5, 20);
        const RouteImport::Result over = RouteImport::parse(fitFile(many));
        QVERIFY(std::holds_alternative<RouteImportFailure>(over));
        QCOMPARE(std::get<RouteImportFailure>(over).error, RouteImportError::tooManyPoints);
        const RouteImport::Result at = RouteImport::parse(fitFile(many.chopped(13)));
        QVERIFY(std::holds_alternative<ImportedRoute>(at));
        QCOMPARE(std::get<ImportedRoute>(at).points.size(), RouteImport::maxPoints);
    }

    // From a file: an activity is named after the file, a course after itself; a FIT file
    // named .gpx is still read as FIT, by its header.
    void readFileNames()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"晨跑 0501.gpx"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Exporters::fitData(Generator::generate(plan(ActivityKind::outdoorWalk))));
        file.close();
        const RouteImport::Result r = RouteImport::readFile(path);
        QVERIFY(std::holds_alternative<ImportedRoute>(r));
        QCOMPARE(std::get<ImportedRoute>(r).name, u"晨跑 0501"_s);
    }
};

QTEST_GUILESS_MAIN(TestFitImport)
#include "tst_fit_import.moc"
