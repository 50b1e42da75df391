// SPDX-License-Identifier: GPL-3.0-or-later
// A saved route written as GPX: valid against the GPX 1.1 schema whatever its name, read back by
// our import to the very same numbers, and named on disk without characters that break a path.
#include "records/route_export.h"
#include "records/route_import.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <variant>

using namespace paceloom;
using namespace Qt::StringLiterals;

class TestRouteExport : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("readBack");  // what the import names it
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << u"West Lake"_s << u"West Lake"_s << u"West Lake.gpx"_s;
        QTest::newRow("markup") << u"A & B <c> \"d\""_s << u"A & B <c> \"d\""_s << u"A & B _c_ _d_.gpx"_s;
        QTest::newRow("control characters") << u"晨\u0001跑\u001F"_s << u"晨跑"_s << u"晨_跑_.gpx"_s;
        QTest::newRow("a path") << u"../../etc/passwd"_s << u"../../etc/passwd"_s << u"_.._etc_passwd.gpx"_s;
        QTest::newRow("dots only") << u"..."_s << u"..."_s << u"route.gpx"_s;
    }
    void roundTrip()
    {
        QFETCH(QString, name);
        QFETCH(QString, readBack);
        QFETCH(QString, fileName);
        // Coordinates whose shortest text is long, at the edges of the ranges and on the equator.
        const QList<RoutePoint> points{{QUuid::createUuid(), 0.1 + 0.2, 1.0 / 3.0},
                                       {QUuid::createUuid(), -90, 180},
                                       {QUuid::createUuid(), 0, -180},
                                       {QUuid::createUuid(), 89.99999999999999, 1.0000000000000001e-7},
                                       {QUuid::createUuid(), 1e-5, -3.1e-6}};
        const SavedRoute route(QUuid::createUuid(), name, points, QDateTime::fromSecsSinceEpoch(1714548600, Qt::UTC));
        const QByteArray gpx = RouteExport::gpx(route);
        QCOMPARE(RouteExport::fileName(name), fileName);

        QTemporaryDir dir;
        const QString path = dir.filePath(RouteExport::fileName(name));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(gpx);
        file.close();
        QProcess xmllint;
        xmllint.start(u"xmllint"_s, {u"--noout"_s, u"--schema"_s, QStringLiteral(PACELOOM_SCHEMA_DIR "/gpx.xsd"), path});
        QVERIFY2(xmllint.waitForFinished(30000), "xmllint");
        QVERIFY2(xmllint.exitCode() == 0, xmllint.readAllStandardError().constData());
        QVERIFY(gpx.contains("<time>2024-05-01T07:30:00Z</time>"));

        const RouteImport::Result back = RouteImport::readFile(path);
        QVERIFY(std::holds_alternative<ImportedRoute>(back));
        const ImportedRoute &imported = std::get<ImportedRoute>(back);
        QCOMPARE(imported.name, readBack);
        QCOMPARE(imported.points.size(), points.size());
        for (qsizetype i = 0; i < points.size(); ++i) {
            QCOMPARE(imported.points[i].latitude, points[i].latitude);
            // 180 is written as -180: GPX takes longitudes below 180 only.
            QCOMPARE(imported.points[i].longitude, points[i].longitude == 180 ? -180.0 : points[i].longitude);
        }
    }

    // Nearer zero than a centimetre, a coordinate is rounded to 9 decimals rather than run to
    // hundreds of digits the schema check refuses.
    void tinyCoordinates()
    {
        const SavedRoute route(QUuid::createUuid(), u"t"_s, {{QUuid::createUuid(), 5e-324, -4e-8}, {QUuid::createUuid(), 1, 2}},
                               QDateTime::currentDateTimeUtc());
        const QByteArray gpx = RouteExport::gpx(route);
        QVERIFY2(gpx.contains("<rtept lat=\"0.000000000\" lon=\"-0.000000040\"/>"), gpx.constData());
    }

    // A name longer than a file system takes is cut between characters.
    void longName()
    {
        const QString name = QString(u"湖"_s).repeated(70) + u"😀"_s.repeated(10);
        const QString file = RouteExport::fileName(name);
        QVERIFY(file.toUtf8().size() <= 255);
        QVERIFY(file.endsWith(u".gpx"_s));
        QVERIFY(!file.chopped(4).back().isHighSurrogate());
        QVERIFY(file.startsWith(QString(u"湖"_s).repeated(70) + u"😀"_s));
    }
};

QTEST_GUILESS_MAIN(TestRouteExport)
#include "tst_route_export.moc"
