// SPDX-License-Identifier: GPL-3.0-or-later
// paceloom-cli's route library commands, generate --route, plan --from and --out making its
// folder, as processes on a private home; the exported GPX is read back by xmllint, gpsbabel and
// gpxpy as well as by our own import.
#include "child_process.h"
#include "readers.h"
#include "records/route_import.h"
#include "records/route_library.h"
#include "synthesis/coding.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace paceloom;
using namespace paceloom::testing;
using namespace Qt::StringLiterals;

namespace {

class Home {
public:
    QTemporaryDir dir;
    QString library() const { return dir.filePath(u"data/Paceloom/routes.json"_s); }

    // The child inherits the system environment with three values replaced. The working folder
    // falls back to the home, which is why tests can pass relative paths such as "plan.json" or
    // "out" and find the files under dir afterwards.
    ChildRun cli(const QStringList &arguments, const QByteArray &input = {}, const QString &cwd = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A fixed zone makes local dates and file names predictable: the 07:30+08:00 start used
        // below is 23:30 UTC on the day before.
        env.insert(u"TZ"_s, u"Asia/Shanghai"_s);
        env.insert(u"XDG_DATA_HOME"_s, dir.filePath(u"data"_s));
        env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
        return runChild(QStringLiteral(PACELOOM_CLI), arguments, env, input, cwd.isEmpty() ? dir.path() : cwd, 60000);
    }
    // Reads the library file directly instead of parsing "route list". A library that cannot be
    // read comes back as an empty list, so a test that needs routes has to check the count or the
    // import's exit code first.
    QList<SavedRoute> routes() const { return RouteLibrary::readFile(library()).value_or(QList<SavedRoute>{}); }
};

// Writes one workout's files into `folder` with the given kind; their paths by suffix.
QMap<QString, QString> exports(const Home &home, const QString &folder, const QString &kind = u"outdoor_run"_s)
{
    const ChildRun plan = home.cli({u"plan"_s});
    // The plan stays in the home after this helper returns. The tests that run "generate --plan
    // plan.json" rely on it, so they must call exports() first.
    writeFile(home.dir.filePath(u"plan.json"_s), plan.out.toUtf8());
    const ChildRun run = home.cli({u"generate"_s, u"--plan"_s, u"plan.json"_s, u"--kind"_s, kind, u"--out"_s, folder,
                                   u"--start"_s, u"2024-05-01T07:30:00+08:00"_s});
    QMap<QString, QString> paths;
    // A failed generate gives an empty map; callers notice through the number of files or the
    // keys.
    if (run.exitCode != 0)
        return paths;
    // The suffix is the key, so a second file with the same suffix would replace the first in the
    // map.
    for (const QString &name : QDir(QDir(home.dir.path()).filePath(folder)).entryList(QDir::Files))
        paths.insert(QFileInfo(name).suffix(), QDir(QDir(home.dir.path()).filePath(folder)).filePath(name));
    return paths;
}

// Route points as another program reads them, "lat lon" per line.
QList<std::pair<double, double>> pairs(const QString &text)
{
    QList<std::pair<double, double>> out;
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
        // A line without exactly two fields is dropped. The caller compares the number of pairs
        // with the number of points, so a malformed line shows up as a wrong count.
        if (parts.size() == 2)
            out.append({parts[0].toDouble(), parts[1].toDouble()});
    }
    return out;
}

}  // namespace

class TestCliRoutes : public QObject {
    Q_OBJECT

private slots:
    // --out names a folder that is not there yet: it is made, parents too, as a save dialog would.
    void outMakesItsFolder()
    {
        Home home;
        const QMap<QString, QString> files = exports(home, u"new/sub"_s);
        // QMap returns its keys in sorted order, so this list has to be alphabetical.
        QCOMPARE(files.keys(), (QStringList{u"fit"_s, u"gpx"_s, u"tcx"_s}));
        // The range includes both ends: the same day as --from and --to with one workout per day
        // gives exactly one file.
        const ChildRun batch = home.cli({u"batch"_s, u"--from"_s, u"2024-05-01"_s, u"--to"_s, u"2024-05-01"_s,
                                         u"--per-day"_s, u"1"_s, u"--format"_s, u"fit"_s, u"--out"_s, u"batch/a/b"_s});
        QCOMPARE(batch.exitCode, 0);
        QCOMPARE(QDir(home.dir.filePath(u"batch/a/b"_s)).entryList(QDir::Files).size(), 1);
    }

    // import of each format, list, export (stdout, file, folder), remove: the library's rules
    // and its file, and an export that the readers take back point for point.
    void importListExportRemove()
    {
        Home home;
        const QMap<QString, QString> files = exports(home, u"out"_s);
        QVERIFY(files.size() == 3);

        // Three imports follow, and the third reuses this name. That collision is what makes the
        // tool replace a route instead of adding one.
        ChildRun run = home.cli({u"route"_s, u"import"_s, files[u"fit"_s], u"--name"_s, u"西湖 晨跑"_s});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.startsWith(u"saved  "_s) && run.out.contains(u"西湖 晨跑"_s), qPrintable(run.out));
        run = home.cli({u"route"_s, u"import"_s, files[u"tcx"_s]});
        QCOMPARE(run.exitCode, 0);
        // Named after the file when the file names nothing of its own.
        run = home.cli({u"route"_s, u"import"_s, files[u"gpx"_s], u"--name"_s, u"西湖 晨跑"_s});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.startsWith(u"replaced  "_s), qPrintable(run.out));

        // Newest first; the replaced route kept its place and took the new points.
        const QList<SavedRoute> listed = home.routes();
        // Three imports leave two routes, because the GPX one took over the entry made from the
        // FIT file.
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed[0].name, QFileInfo(files[u"tcx"_s]).completeBaseName());
        QCOMPARE(listed[1].name, u"西湖 晨跑"_s);
        // routes[0] is the GPX one below, routes[1] the TCX one.
        const QList<SavedRoute> routes{listed[1], listed[0]};

        run = home.cli({u"route"_s, u"list"_s});
        QCOMPARE(run.exitCode, 0);
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        // The list prints ids without braces, and its lines follow the library's order, so the GPX
        // route at listed[1] is on the second line.
        QVERIFY(lines[1].startsWith(routes[0].id.toString(QUuid::WithoutBraces)));
        QVERIFY(lines[1].endsWith(u"  西湖 晨跑"_s));
        QVERIFY(lines[1].contains(u"  "_s + routes[0].distanceKmText() + u" km  "_s + QString::number(routes[0].pointCount()) + u" points"_s));

        // By name to a new folder, by id to standard output: the same document.
        run = home.cli({u"route"_s, u"export"_s, u"西湖 晨跑"_s, u"--out"_s, u"routes/"_s});
        QCOMPARE(run.exitCode, 0);
        const QString exported = home.dir.filePath(u"routes/西湖 晨跑.gpx"_s);
        QVERIFY2(QFileInfo::exists(exported), qPrintable(run.out));
        // Without --out the document goes to standard output. The id is given in the form that the
        // list prints.
        const ChildRun stdoutRun = home.cli({u"route"_s, u"export"_s, routes[0].id.toString(QUuid::WithoutBraces)});
        QCOMPARE(stdoutRun.exitCode, 0);
        // Compares bytes, so any extra status text on standard output would fail here.
        QCOMPARE(stdoutRun.out.toUtf8(), readFile(exported));

        QCOMPARE(readers::xmlProblems(readFile(exported), readers::schema("gpx.xsd"), u"gpx"_s), QString());
        // Our own import: the very same numbers and the name.
        const RouteImport::Result back = RouteImport::readFile(exported);
        QVERIFY(std::holds_alternative<ImportedRoute>(back));
        QCOMPARE(std::get<ImportedRoute>(back).name, u"西湖 晨跑"_s);
        const QList<RoutePoint> &points = std::get<ImportedRoute>(back).points;
        // A failed QCOMPARE leaves the test function, so the equal sizes checked here keep the
        // indexing in the loop within range.
        QCOMPARE(points.size(), routes[0].points.size());
        for (qsizetype i = 0; i < points.size(); ++i) {
            QCOMPARE(points[i].latitude, routes[0].points[i].latitude);
            QCOMPARE(points[i].longitude, routes[0].points[i].longitude);
        }
        // gpxpy reads the text as Python floats: exact; gpsbabel's CSV keeps six decimals.
        const ChildRun gpxpy = runChild(u"/usr/bin/python3"_s,
                                        {u"-c"_s, u"import gpxpy,sys\n"
                                                  "g=gpxpy.parse(open(sys.argv[1],encoding='utf-8'))\n"
                                                  "assert g.routes[0].name=='西湖 晨跑'\n"
                                                  "print('\\n'.join(f'{p.latitude!r} {p.longitude!r}' for p in g.routes[0].points))"_s,
                                         exported});
        // A wrong route name trips the script's assert, which ends Python with a nonzero code and
        // puts the reason on its error stream.
        QVERIFY2(gpxpy.exitCode == 0, qPrintable(gpxpy.err));
        const auto fromGpxpy = pairs(gpxpy.out);
        QCOMPARE(fromGpxpy.size(), points.size());
        // Python's repr prints a float so that it reads back as the same double, and == inside
        // QVERIFY allows no tolerance, unlike QCOMPARE on doubles.
        for (qsizetype i = 0; i < points.size(); ++i)
            QVERIFY(fromGpxpy[i] == std::make_pair(points[i].latitude, points[i].longitude));
        // The -r switch makes gpsbabel process routes, which is what the export holds; the final
        // "-" sends the CSV to standard output.
        const ChildRun babel = runChild(u"gpsbabel"_s, {u"-r"_s, u"-i"_s, u"gpx"_s, u"-f"_s, exported, u"-o"_s,
                                                        u"unicsv"_s, u"-F"_s, u"-"_s});
        QVERIFY2(babel.exitCode == 0, qPrintable(babel.err));
        QStringList rows = babel.out.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(!rows.isEmpty());
        // Taking the header out leaves one row per point, which the size check below counts on.
        // Trimming removes a carriage return that would otherwise stick to the last column name.
        const QStringList header = rows.takeFirst().trimmed().split(u',');
        // Columns are found by name, so the test does not depend on where gpsbabel places them.
        const qsizetype lat = header.indexOf(u"Latitude"_s), lon = header.indexOf(u"Longitude"_s);
        QVERIFY2(lat >= 0 && lon >= 0, qPrintable(header.join(u',')));
        QCOMPARE(rows.size(), points.size());
        for (qsizetype i = 0; i < points.size(); ++i) {
            const QStringList cells = rows[i].trimmed().split(u',');
            // Rounding to six decimals moves a value by at most half a unit of the last place,
            // 5e-7. For example 30.2500004 becomes 30.250000, which is 4e-7 away.
            QVERIFY2(std::abs(cells.value(lat).toDouble() - points[i].latitude) < 5e-7 &&
                         std::abs(cells.value(lon).toDouble() - points[i].longitude) < 5e-7,
                     qPrintable(rows[i]));
        }

        // A file given as --out, its folder made; replacing it on a second export.
        run = home.cli({u"route"_s, u"export"_s, routes[1].name, u"--out"_s, u"deep/er/one.gpx"_s});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(QFileInfo::exists(home.dir.filePath(u"deep/er/one.gpx"_s)));
        // The file exists by now, so success here means that an existing target does not stop the
        // export.
        QCOMPARE(home.cli({u"route"_s, u"export"_s, routes[1].name, u"--out"_s, u"deep/er/one.gpx"_s}).exitCode, 0);

        // This id is written with braces, unlike the one used for the export above, so both
        // spellings have to be accepted.
        run = home.cli({u"route"_s, u"remove"_s, routes[1].id.toString()});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.startsWith(u"removed  "_s));
        QCOMPARE(home.routes().size(), 1);
    }

    // Each row expects exit code 2 and a fragment of the error text. The files named in the rows,
    // plan.json, cut.fit and ok.gpx, are made by refusals() before the command runs.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("no subcommand") << QStringList{u"route"_s} << 2 << u"no route command given"_s;
        QTest::newRow("unknown subcommand") << QStringList{u"route"_s, u"rename"_s} << 2 << u"unknown route command \"rename\""_s;
        QTest::newRow("import without a file") << QStringList{u"route"_s, u"import"_s} << 2 << u"missing FILE"_s;
        QTest::newRow("import of a missing file") << QStringList{u"route"_s, u"import"_s, u"nowhere.fit"_s} << 2
                                                  << u"nowhere.fit: 文件打不开，没有导入。"_s;
        // "." is the home itself, since the child starts there.
        QTest::newRow("import of a folder") << QStringList{u"route"_s, u"import"_s, u"."_s} << 2 << u"没有导入"_s;
        // The expected text stops just before the position in the file, so the row does not depend
        // on where decoding gives up.
        QTest::newRow("import of a damaged FIT") << QStringList{u"route"_s, u"import"_s, u"cut.fit"_s} << 2
                                                 << u"cut.fit: FIT 文件在第 "_s;
        // ok.gpx is a usable route, which leaves the name of two spaces as the reason for the
        // refusal.
        QTest::newRow("import under a blank name") << QStringList{u"route"_s, u"import"_s, u"ok.gpx"_s, u"--name"_s, u"  "_s}
                                                   << 2 << u"--name: a route needs a name"_s;
        QTest::newRow("export of an unknown route") << QStringList{u"route"_s, u"export"_s, u"nope"_s} << 2
                                                    << u"no saved route is named \"nope\""_s;
        // A fresh UUID matches no route and differs on each run, so the row checks the message
        // without the id.
        QTest::newRow("remove of an unknown id") << QStringList{u"route"_s, u"remove"_s, QUuid::createUuid().toString()}
                                                 << 2 << u"no saved route is named"_s;
        QTest::newRow("generate with an unknown route")
            << QStringList{u"generate"_s, u"--plan"_s, u"plan.json"_s, u"--route"_s, u"nope"_s} << 2
            << u"--route: no saved route is named \"nope\""_s;
        // The same file can serve as a route, but its points carry no time, and a plan taken from
        // a recording needs one.
        QTest::newRow("plan from a route without times")
            << QStringList{u"plan"_s, u"--from"_s, u"ok.gpx"_s} << 2 << u"ok.gpx: 文件里没有记录时间"_s;
        QTest::newRow("plan with --day alone") << QStringList{u"plan"_s, u"--day"_s, u"2024-05-01"_s} << 2
                                               << u"--day goes with --from FILE"_s;
    }
    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        Home home;
        const QMap<QString, QString> files = exports(home, u"out"_s);
        // Keeping the first 300 bytes gives a file that starts as real FIT data and then breaks
        // off.
        writeFile(home.dir.filePath(u"cut.fit"_s), readFile(files[u"fit"_s]).left(300));
        writeFile(home.dir.filePath(u"ok.gpx"_s), "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\"><rte>"
                                                  "<rtept lat=\"1\" lon=\"2\"/><rtept lat=\"1.1\" lon=\"2\"/></rte></gpx>");
        const ChildRun run = home.cli(arguments);
        // A crash is ruled out first, so the exit code compared next is one the tool chose itself.
        QVERIFY(!run.crashed);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.startsWith(u"paceloom-cli: "_s) && run.err.contains(message), qPrintable(run.err));
        // Errors belong on the error stream; a command reading this one's output through a pipe
        // must get nothing.
        QVERIFY(run.out.isEmpty());
        // Nothing was written into the library.
        QVERIFY(!QFileInfo::exists(home.library()) || home.routes().isEmpty());
    }

    // generate --route follows the saved route; plan --from takes a recording, and its plan
    // goes straight into generate.
    void routeAndRecordingIntoGenerate()
    {
        Home home;
        const QMap<QString, QString> files = exports(home, u"out"_s, u"outdoor_ride"_s);
        QCOMPARE(home.cli({u"route"_s, u"import"_s, files[u"fit"_s], u"--name"_s, u"ride"_s}).exitCode, 0);
        const SavedRoute saved = home.routes().first();
        // Uses the plan.json left by exports(), with the saved route named on the command line.
        // The result file gives the generated points without going through a GPX reader.
        ChildRun run = home.cli({u"generate"_s, u"--plan"_s, u"plan.json"_s, u"--route"_s, u"ride"_s, u"--format"_s,
                                 u"gpx"_s, u"--out"_s, u"g"_s, u"--result-json"_s, u"result.json"_s});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const RunResult result =
            Coding::decode<RunResult>(Coding::parseDocument(readFile(home.dir.filePath(u"result.json"_s)), u"RunResult"_s));
        // The start is compared, not the whole track: generation has to begin at the saved route's
        // first point.
        QCOMPARE(result.route.first().latitude, saved.points.first().latitude);
        QCOMPARE(result.route.first().longitude, saved.points.first().longitude);

        // --day moves the recording to another date and keeps its local time of day: 07:30 on 1
        // May becomes 07:30 on 2 June.
        run = home.cli({u"plan"_s, u"--from"_s, files[u"tcx"_s], u"--day"_s, u"2024-06-02"_s});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The note on what was taken goes to the error stream, so standard output holds just the
        // JSON that is parsed below.
        QVERIFY2(run.err.contains(u"从记录取了：类型、时长、距离、开始时刻、路线。"_s), qPrintable(run.err));
        const QJsonObject plan = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(plan[u"kind"_s].toString(), u"outdoor_ride"_s);
        QCOMPARE(plan[u"startDate"_s].toString(), u"2024-06-01T23:30:00.000Z"_s);  // 07:30 in Shanghai
        QCOMPARE(plan[u"routeMode"_s].toString(), u"library"_s);
        // The expected number of points comes from importing the same TCX file here, so the plan
        // has to carry the route without thinning it.
        const RouteImport::Result tcxRoute = RouteImport::readFile(files[u"tcx"_s]);
        QVERIFY(std::holds_alternative<ImportedRoute>(tcxRoute));
        QCOMPARE(plan[u"routePoints"_s].toArray().size(), std::get<ImportedRoute>(tcxRoute).points.size());
        // "-" reads the plan from standard input. The argument is built from the old run.out
        // before the assignment replaces run.
        run = home.cli({u"generate"_s, u"--plan"_s, u"-"_s, u"--format"_s, u"fit"_s, u"--out"_s, u"again"_s},
                       run.out.toUtf8());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The file name uses local time. In UTC the date would be 1 June and the time 2330.
        QVERIFY(run.out.startsWith(u"paceloom-2024-06-02-0730-bike.fit  "_s));
    }

    // The help of every new command, which the man page and the completion are written from.
    void help()
    {
        Home home;
        // The line break and two spaces tie the match to the start of an entry in the command
        // list, so "route" inside a sentence does not count.
        QVERIFY(home.cli({u"--help"_s}).out.contains(u"\n  route "_s));
        const ChildRun route = home.cli({u"route"_s, u"--help"_s});
        for (const char *command : {"list", "import", "export", "remove"})
            QVERIFY2(route.out.contains(u"\n  "_s + QLatin1StringView(command) + u' '), command);
        QVERIFY(home.cli({u"route"_s, u"export"_s, u"--help"_s}).out.contains(u"--out <FILE|DIR>"_s));
        QVERIFY(home.cli({u"help"_s, u"route"_s, u"import"_s}).out.contains(u"--name <NAME>"_s));
        QVERIFY(home.cli({u"generate"_s, u"--help"_s}).out.contains(u"--route <NAME|ID>"_s));
        QVERIFY(home.cli({u"plan"_s, u"--help"_s}).out.contains(u"--from <FILE>"_s));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestCliRoutes)
#include "tst_cli_routes.moc"
