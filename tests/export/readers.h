// SPDX-License-Identifier: GPL-3.0-or-later
// Real readers for what the writers produce: xmllint against the driver schemas and the official
// FIT SDK through our decode script. A missing tool is a test failure, never a skip.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace readers {

inline QString schema(const char *name) { return QStringLiteral(PACELOOM_SCHEMA_DIR "/") + QLatin1String(name); }
inline QString gpxSchema() { return schema("gpx-with-trackpointext.xsd"); }
inline QString tcxSchema() { return schema("tcx-with-activityext.xsd"); }

struct XmlCheck {
    bool ran = false;          // xmllint could be started and finished
    QString problem;           // why it could not run
    QStringList complaints;    // every schema or parse error line
    bool validates = false;    // xmllint said "validates"
};

// Writes the document to a temporary file and validates it with xmllint.
inline XmlCheck validateXml(const QByteArray &document, const QString &schemaPath, const QString &suffix)
{
    XmlCheck check;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("doc.") + suffix);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size()) {
        check.problem = QStringLiteral("cannot write ") + path;
        return check;
    }
    file.close();

    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--schema"), schemaPath, path});
    if (!xmllint.waitForStarted(10000)) {
        check.problem = QStringLiteral("xmllint is missing (scripts/install-deps installs libxml2-utils): ") +
                        xmllint.errorString();
        return check;
    }
    xmllint.waitForFinished(60000);
    check.ran = true;
    const QString err = QString::fromUtf8(xmllint.readAllStandardError());
    for (const QString &line : err.split(u'\n', Qt::SkipEmptyParts)) {
        if (line == path + QStringLiteral(" validates")) {
            check.validates = true;
            continue;
        }
        if (line == path + QStringLiteral(" fails to validate"))
            continue;
        check.complaints.append(line);
    }
    check.validates = check.validates && xmllint.exitCode() == 0;
    return check;
}

// Empty when the document validates; otherwise what went wrong.
inline QString xmlProblems(const QByteArray &document, const QString &schemaPath, const QString &suffix)
{
    const XmlCheck check = validateXml(document, schemaPath, suffix);
    if (!check.ran)
        return check.problem;
    if (!check.validates || !check.complaints.isEmpty())
        return QStringLiteral("schema errors: ") + check.complaints.join(u'\n');
    return {};
}

struct FitDecode {
    QString problem;  // empty when the SDK ran and printed JSON
    QJsonObject json;
    QJsonObject messages() const { return json.value(QStringLiteral("messages")).toObject(); }
};

// Decodes FIT bytes with the FIT SDK (node tools/fitsdk/decode.mjs).
inline FitDecode decodeFit(const QByteArray &bytes)
{
    FitDecode out;
    const QString sdk = QStringLiteral(PACELOOM_FITSDK_DIR);
    if (!QDir(sdk + QStringLiteral("/node_modules/@garmin/fitsdk")).exists()) {
        out.problem = QStringLiteral("the FIT SDK is not installed in ") + sdk + QStringLiteral(": run scripts/install-deps");
        return out;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("activity.fit"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        out.problem = QStringLiteral("cannot write ") + path;
        return out;
    }
    file.close();

    QProcess node;
    node.start(QStringLiteral("node"), {sdk + QStringLiteral("/decode.mjs"), path});
    if (!node.waitForStarted(10000)) {
        out.problem = QStringLiteral("node is missing (scripts/install-deps installs it): ") + node.errorString();
        return out;
    }
    node.waitForFinished(60000);
    if (node.exitStatus() != QProcess::NormalExit || node.exitCode() != 0) {
        out.problem = QStringLiteral("decode.mjs failed: ") + QString::fromUtf8(node.readAllStandardError());
        return out;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(node.readAllStandardOutput(), &error);
    if (!doc.isObject()) {
        out.problem = QStringLiteral("decode.mjs printed no JSON: ") + error.errorString();
        return out;
    }
    out.json = doc.object();
    return out;
}

// Empty when the SDK reads the file as FIT with a sound CRC and no decoding errors.
inline QString fitProblems(const FitDecode &decoded)
{
    if (!decoded.problem.isEmpty())
        return decoded.problem;
    if (!decoded.json.value(QStringLiteral("isFIT")).toBool())
        return QStringLiteral("the FIT SDK does not recognise the file as FIT");
    if (!decoded.json.value(QStringLiteral("integrity")).toBool())
        return QStringLiteral("the FIT SDK reports a failed integrity check");
    const QJsonArray errors = decoded.json.value(QStringLiteral("errors")).toArray();
    if (!errors.isEmpty())
        return QStringLiteral("the FIT SDK reports errors: ") + QString::fromUtf8(QJsonDocument(errors).toJson());
    return {};
}

// Runs a reader on the bytes, written to a file of the given suffix; its standard output, or why
// it did not run ("" and a problem).
struct ToolRun {
    QString problem;
    QByteArray out;
};

inline ToolRun runOnFile(const QString &program, QStringList arguments, const QByteArray &bytes, const QString &suffix)
{
    ToolRun run;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.") + suffix);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        run.problem = QStringLiteral("cannot write ") + path;
        return run;
    }
    file.close();
    arguments.replaceInStrings(QStringLiteral("FILE"), path);
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        run.problem = program + QStringLiteral(" is missing (scripts/install-deps installs it): ") + process.errorString();
        return run;
    }
    process.waitForFinished(120000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        run.problem = program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError());
        return run;
    }
    run.out = process.readAllStandardOutput();
    return run;
}

// Every track point gpsbabel reads from a file ("gpx", "gtrnctr" for TCX, "garmin_fit"), as unicsv rows
// keyed by the header's names (Latitude, Longitude, Heartrate, Date, Time, …).
struct BabelPoints {
    QString problem;
    QList<QHash<QString, QString>> rows;
};

inline BabelPoints gpsbabelPoints(const QByteArray &bytes, const QString &format, const QString &suffix)
{
    BabelPoints out;
    const ToolRun run = runOnFile(QStringLiteral("gpsbabel"),
                                  {QStringLiteral("-t"), QStringLiteral("-i"), format, QStringLiteral("-f"), QStringLiteral("FILE"), QStringLiteral("-o"),
                                   QStringLiteral("unicsv,utc=0"), QStringLiteral("-F"), QStringLiteral("-")},
                                  bytes, suffix);
    if (!run.problem.isEmpty()) {
        out.problem = run.problem;
        return out;
    }
    const QList<QByteArray> lines = run.out.split('\n');
    if (lines.isEmpty())
        return out;
    const QStringList header = QString::fromUtf8(lines.first()).trimmed().split(u',');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]).trimmed();
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(u',');
        QHash<QString, QString> row;
        for (qsizetype k = 0; k < header.size() && k < fields.size(); ++k)
            row.insert(header[k], fields[k]);
        out.rows.append(row);
    }
    return out;
}

// What gpxpy measures of a GPX track: length (2D, metres), moving and stopped time (seconds),
// its largest speed (m/s) and the number of points. Debian's python3 holds python3-gpxpy.
inline QJsonObject gpxpyMeasure(const QByteArray &gpx, QString *problem)
{
    static const char *script =
        "import gpxpy, json, sys\n"
        "g = gpxpy.parse(open(sys.argv[1]))\n"
        "m = g.get_moving_data()\n"
        "print(json.dumps({'length': g.length_2d(), 'moving': m.moving_time, 'stopped': m.stopped_time,\n"
        "                  'maxSpeed': m.max_speed, 'points': g.get_points_no()}))\n";
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                             : QStringLiteral("python3");
    const ToolRun run = runOnFile(python, {QStringLiteral("-c"), QString::fromLatin1(script), QStringLiteral("FILE")}, gpx,
                                  QStringLiteral("gpx"));
    if (!run.problem.isEmpty()) {
        *problem = run.problem;
        return {};
    }
    return QJsonDocument::fromJson(run.out).object();
}

// pytrainer 2.1's summary of a TCX (Debian's pytrainer, on Debian's python3): its import class adds
// the laps' distances and times and shows the time truncated to whole seconds.
inline QJsonObject pytrainerTcxSummary(const QByteArray &tcx, QString *problem)
{
    static const char *script =
        "import builtins, json, sys\n"
        "builtins._ = lambda s: s\n"
        "sys.path.insert(0, '/usr/share/pytrainer/imports')\n"
        "from file_garmintcxv2 import garmintcxv2\n"
        "from lxml import etree\n"
        "t = garmintcxv2(None, '/usr/share/pytrainer/')\n"
        "ns = '{http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2}'\n"
        "a = etree.parse(sys.argv[1]).getroot().find('.//' + ns + 'Activity')\n"
        "d, shown = t.getDetails(a, None)\n"
        "print(json.dumps({'distance': d, 'shown': shown, 'laps': len(a.findall('.//' + ns + 'Lap'))}))\n";
    if (!QFile::exists(QStringLiteral("/usr/share/pytrainer/imports/file_garmintcxv2.py"))) {
        *problem = QStringLiteral("pytrainer is missing (scripts/install-deps installs it)");
        return {};
    }
    const ToolRun run = runOnFile(QStringLiteral("/usr/bin/python3"),
                                  {QStringLiteral("-c"), QString::fromLatin1(script), QStringLiteral("FILE")}, tcx,
                                  QStringLiteral("tcx"));
    if (!run.problem.isEmpty()) {
        *problem = run.problem;
        return {};
    }
    return QJsonDocument::fromJson(run.out).object();
}

}  // namespace readers
