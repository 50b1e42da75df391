// SPDX-License-Identifier: GPL-3.0-or-later
// paceloom-cli generate: plan in, export files (and optionally the result as JSON) out.
#include "cli_stores.h"
#include "command.h"

#include "export/exporters.h"
#include "files/private_file.h"
#include "health_commands.h"
#include "prefs/app_settings.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"
#include "recording/workout_recorder.h"
#include "synthesis/coding.h"
#include "synthesis/generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTimeZone>

#include <cmath>
#include <cstdio>
#include <optional>

#include <sys/stat.h>

namespace paceloom::cli {

using namespace Qt::StringLiterals;

namespace {

// Reads a decimal number, with spaces around it allowed. The range is left to ValueRanges::check,
// so "-3" passes here.
std::optional<double> finiteNumber(const QString &text)
{
    bool okay = false;
    const double value = text.trimmed().toDouble(&okay);  // C locale: "." always
    if (!okay || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// ISO 8601; without a zone designator the time is local.
std::optional<QDateTime> parseStart(const QString &text)
{
    // Text that decodeDate accepts is taken as it is; Qt's own reading below is the fallback for a
    // time without a zone.
    if (auto date = Coding::decodeDate(text))
        return date;
    const QDateTime local = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The LocalTime test keeps out text in which Qt found a zone but which decodeDate turned down;
    // it is refused, not let in by a second route. toUTC then fixes the moment by this machine's
    // zone.
    if (local.isValid() && local.timeSpec() == Qt::LocalTime)
        return local.toUTC();
    return std::nullopt;
}

// Why a local time without a zone names no moment: the clocks skip it (daylight saving time
// begins). Nothing when the text is no such local time.
std::optional<QString> skippedLocalTime(const QString &text)
{
    // Text without a "T" holds no time of day, and text that Qt reads as valid was not skipped.
    // Both return nothing here and are left to parseStart to judge.
    const qsizetype t = text.indexOf(u'T');
    if (t < 0 || QDateTime::fromString(text, Qt::ISODateWithMs).isValid())
        return std::nullopt;
    // Parsed apart, the date and the time are each valid even though together they name no local
    // moment. In New York 2024-03-10T02:30:00 splits into a good date and a good time, while the
    // clocks go from 02:00 straight to 03:00 that night.
    const QDate date = QDate::fromString(text.left(t), Qt::ISODate);
    const QTime time = QTime::fromString(text.mid(t + 1), Qt::ISODateWithMs);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;  // not a time at all, or one with a zone
    // The offset in force before the gap names the moment the clock showed that time.
    const int offset = QDateTime(date, QTime(0, 0)).offsetFromUtc();
    // The sign is printed separately, so the division works on the magnitude. An offset of -18000
    // seconds gives 300 minutes and is shown as -05:00; 19800 seconds gives 330 minutes and
    // +05:30.
    const int minutes = std::abs(offset) / 60;
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    return quoted(text) + u" does not exist in the local time zone"_s +
           (zone.isEmpty() ? QString() : u" ("_s + zone + u')') +
           u": the clocks skip it when daylight saving time begins; give it with an offset, such as "_s +
           text.left(t) + u'T' + time.toString(u"HH:mm:ss"_s) + (offset < 0 ? u'-' : u'+') +
           QString::asprintf("%02d:%02d", minutes / 60, minutes % 60);
}

// Built from allActivityKinds, so the help of --kind and the error for an unknown kind name the
// same values, and a kind added there shows up in both.
QString kindList()
{
    QStringList names;
    for (ActivityKind k : allActivityKinds)
        names << rawValue(k);
    return names.join(u", "_s);
}

// Writes the result as indented JSON, whole or not at all.
// Why `path` may not take the result: something other than a regular file (or a link, which is
// replaced, never followed) is there, such as a device or a pipe. Nothing when it may.
std::optional<QString> resultTargetRefusal(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
        return std::nullopt;
    return shownPath(path) + (S_ISDIR(st.st_mode) ? u" is a folder"_s : u" is not a regular file"_s)
        + u"; --result-json writes a regular file, or standard output for -"_s;
}

void writeResultJson(const RunResult &result, const QString &path)
{
    const QByteArray json = QJsonDocument(Coding::encode(result)).toJson(QJsonDocument::Indented);
    if (path == u"-"_s) {
        printOut(QString::fromUtf8(json));
        return;
    }
    // Checked again: it may have appeared since the start.
    if (const auto refusal = resultTargetRefusal(path))
        throw ExportWriteError(path, QFileDevice::OpenError, *refusal);
    if (const auto failure = PrivateFile::write(path, json, PrivateFile::Access::shared))
        throw ExportWriteError(failure->path, failure->error, failure->reason);
}

// Replaces `target` with the option's parsed value when the option is given; a value that does not
// parse is a usage error naming the option and what it wants.
template <typename Parse, typename T>
bool overrideFrom(const QCommandLineParser &parser, const QCommandLineOption &option, Parse parse,
                  const char *wants, T &target)
{
    // An absent option counts as success and leaves target as the plan had it, which lets the
    // caller chain these calls with || and stop at the first bad value.
    if (!parser.isSet(option))
        return true;
    const QString text = parser.value(option);
    const auto value = parse(text);
    if (!value) {
        printError(u"--"_s + option.names().constFirst() + u": "_s + quoted(text) + u" is not "_s + QLatin1StringView(wants));
        return false;
    }
    target = *value;
    return true;
}

struct GenerateOptions {
    const QCommandLineOption plan{u"plan"_s, u"The plan as JSON (see 'paceloom-cli plan'); - reads standard input."_s,
                                  u"FILE|-"_s};
    const QCommandLineOption out{
        u"out"_s, u"Directory for the export files, made when missing (default: the current directory)."_s, u"DIR"_s};
    const QCommandLineOption format{
        u"format"_s, u"Write only this format: tcx, fit or gpx. Repeat for several; default all three."_s, u"FORMAT"_s};
    const QCommandLineOption resultJson{
        u"result-json"_s,
        u"Also write the whole result as JSON to FILE, a regular file; - writes it to standard output, and the file lines go to standard error."_s,
        u"FILE|-"_s};
    const QCommandLineOption kind{u"kind"_s, u"Override the plan's kind: "_s + kindList() + u'.', u"KIND"_s};
    const QCommandLineOption start{
        u"start"_s, u"Override the start, ISO 8601 (2024-05-01T07:30:00+08:00; local time without a zone)."_s,
        u"TIME"_s};
    const QCommandLineOption duration{u"duration"_s, u"Override the duration in minutes."_s, u"MINUTES"_s};
    const QCommandLineOption distance{u"distance"_s, u"Override the distance in kilometres."_s, u"KM"_s};
    const QCommandLineOption route{
        u"route"_s, u"Follow this saved route (its name, exactly, or its id; see 'paceloom-cli route list')."_s,
        u"NAME|ID"_s};
    const QCommandLineOption seed{u"seed"_s, u"Override the seed of the track shape."_s, u"N"_s};
    const QCommandLineOption health{
        u"write-health"_s,
        u"Also write the workout into the health store, like the app: with heart rate, steps and route as "
        "switched on in the app's settings; it counts against the app's daily limit of 50 and joins the app's "
        "history. Run 'paceloom-cli health authorize' once first."_s};

    QList<QCommandLineOption> all() const
    {
        return {plan, out, format, resultJson, kind, start, duration, distance, seed, route, health};
    }
};

// The plan from --plan with the options' overrides, its ranges checked; nothing, after printing
// why, when it cannot be read or a value is not one.
std::optional<RunPlan> planFromOptions(const QCommandLineParser &parser, const GenerateOptions &options)
{
    QString problem;
    std::optional<RunPlan> read = cli::readPlan(parser.value(options.plan), u"plan"_s, &problem);
    if (!read) {
        printError(problem);
        return std::nullopt;
    }
    RunPlan plan = std::move(*read);

    if (parser.isSet(options.kind)) {
        const auto kind = parseActivityKind(parser.value(options.kind));
        if (!kind) {
            printError(u"--kind: unknown kind "_s + quoted(parser.value(options.kind)) + u"; use one of "_s
                       + kindList());
            return std::nullopt;
        }
        plan.kind = *kind;
    }
    const auto wholeNumber = [](const QString &text) -> std::optional<qint64> {
        bool okay = false;
        const qint64 n = text.trimmed().toLongLong(&okay);
        return okay ? std::optional(n) : std::nullopt;
    };
    if (parser.isSet(options.start)) {
        if (const auto skipped = skippedLocalTime(parser.value(options.start))) {
            printError(u"--start: "_s + *skipped);
            return std::nullopt;
        }
    }
    if (!overrideFrom(parser, options.start, parseStart, "an ISO 8601 time such as 2024-05-01T07:30:00+08:00",
                      plan.startDate)
        || !overrideFrom(parser, options.duration, finiteNumber, "a number of minutes", plan.durationMinutes)
        || !overrideFrom(parser, options.distance, finiteNumber, "a number of kilometres", plan.distanceKm)
        || !overrideFrom(parser, options.seed, wholeNumber, "a whole number", plan.seed))
        return std::nullopt;
    // The overrides skipped the plan's range check; an error names the option that set the value.
    try {
        Coding::checkRanges(plan, u"RunPlan"_s);
    } catch (const Coding::DecodeError &e) {
        const std::pair<const char *, const QCommandLineOption *> overridden[] = {
            {"RunPlan.startDate", &options.start},
            {"RunPlan.durationMinutes", &options.duration},
            {"RunPlan.distanceKm", &options.distance},
            {"RunPlan.seed", &options.seed}};
        QString where = shownSource(parser.value(options.plan)) + u": "_s + e.path();
        for (const auto &[field, option] : overridden) {
            if (e.path() == QLatin1StringView(field) && parser.isSet(*option))
                where = u"--"_s + option->names().constFirst();
        }
        printError(where + u": "_s + e.problem());
        return std::nullopt;
    }
    return plan;
}

// Points `plan` at the saved route `nameOrId`: an exit code, after printing why, when it cannot.
std::optional<int> followSavedRoute(CliStores &stores, const QString &nameOrId, RunPlan &plan)
{
    if (!userFoldersKnown())
        return failed;
    const std::optional<SavedRoute> route = findRoute(stores.routes(), nameOrId);
    if (!route) {
        printError(u"--route: "_s + noSuchRoute(nameOrId));
        return badInput;
    }
    plan.routeMode = RouteMode::library;
    plan.routePoints = route->points;
    plan.pastedCoordinates.clear();
    return std::nullopt;
}

// Writes the workout's files into `directory` (and the result to `resultTarget`, unless empty):
// whether a format refused it, or nothing, after printing why, when a file could not be written.
std::optional<bool> writeExports(const RunResult &result, const QList<ExportFormat> &formats, const QString &directory,
                                 const QString &resultTarget)
{
    const bool resultToStdout = resultTarget == u"-"_s;
    bool refused = false;
    try {
        // The chosen formats appear together or not at all; a format that cannot hold this
        // workout (FIT before 1989) leaves the others to be written.
        ExportSet set(result, formats, directory, Exporters::fileStem(result.startDate, result.kind));
        for (const ExportRefusedError &e : set.refusals()) {
            printError(e.reason());
            refused = true;
        }
        if (set.leftOut().contains(ExportFormat::gpx))
            printError(
                QCoreApplication::translate("GenerateCommand", "这次运动没有路线，GPX 只含路线：没有写 GPX 文件。"));
        // Standard output carries only the result when it goes there.
        for (const ExportFile &file : set.commit()) {
            const QString line = file.name + u"  "_s + QString::number(file.byteCount) + u" bytes\n"_s;
            if (resultToStdout)
                std::fputs(line.toUtf8().constData(), stderr);
            else
                printOut(line);
        }
        if (!resultTarget.isEmpty())
            writeResultJson(result, resultTarget);
    } catch (const ExportWriteError &e) {
        printError(u"cannot write "_s + shownPath(e.path()) + u": "_s + e.reason());
        return std::nullopt;
    }
    return refused;
}

}  // namespace

int runGenerate(CliStores &stores, const QStringList &arguments)
{
    QCommandLineParser parser;
    const GenerateOptions options;
    parser.addOptions(options.all());
    const int stop = parseOrExit(
        parser, arguments,
        {u"generate"_s, u"Generates one workout from a plan and writes its export files, named\n"
        "paceloom-<local start yyyy-MM-dd-HHmm>-<run|tread|walk|bike>.<tcx|fit|gpx>, replacing files of the\n"
        "same name. Prints one line per file: its name and size in bytes. The files appear together or\n"
        "not at all: when one cannot be written, none of them replaces anything.\n\n"
        "With --write-health the workout also goes into the health store, after the files; the report\n"
        "(or the store's refusal) is printed.\n\n"
        "Exit codes: 0 success; 1 the plan was refused (its reason is printed), a file could not be\n"
        "written (its path and the system's reason are printed), today's limit is used up or the health\n"
        "store refused the workout; 2 usage error, or an unreadable or\n"
        "malformed plan (the file and the key at fault are printed).\n\n"
        "Example: paceloom-cli plan | paceloom-cli generate --plan - --format fit --distance 10"_s,
         {}, {}});
    if (stop >= 0)
        return stop;

    if (!parser.isSet(options.plan)) {
        printError(u"missing --plan FILE (or --plan - for standard input); 'paceloom-cli plan' prints one"_s);
        return badInput;
    }

    const bool resultToStdout = parser.value(options.resultJson) == u"-"_s;
    if (parser.isSet(options.resultJson)) {
        if (const auto refusal = resultTargetRefusal(parser.value(options.resultJson))) {
            printError(u"--result-json: "_s + *refusal);
            return badInput;
        }
    }

    QString problem;
    const std::optional<QList<ExportFormat>> formatsGiven = parseFormats(parser.values(options.format), &problem);
    if (!formatsGiven) {
        printError(problem);
        return badInput;
    }
    const QList<ExportFormat> &formats = *formatsGiven;

    std::optional<RunPlan> planGiven = planFromOptions(parser, options);
    if (!planGiven)
        return badInput;
    if (parser.isSet(options.route)) {
        if (const std::optional<int> stopped = followSavedRoute(stores, parser.value(options.route), *planGiven))
            return *stopped;
    }
    const RunPlan &plan = *planGiven;

    // The app's own stores, so the tool and the app share one daily count and one history.
    std::optional<WorkoutRecorder> recorder;
    if (parser.isSet(options.health)) {
        if (!userFoldersKnown())
            return failed;
        recorder.emplace(stores.quota(), stores.history(), stores.healthWriter());
        recorder->settleInterruptedAndWait();
        if (!recorder->canRecordOne()) {
            printError(WorkoutRecorder::dailyLimitMessage(recorder->used()));
            return failed;
        }
    }

    RunResult result;
    try {
        // The app's refusals too: a route mode without its route is not written.
        Generator::validate(plan);
        result = Generator::generate(plan);
    } catch (const GenerationError &e) {
        printError(e.errorDescription());
        return failed;
    }

    // Absolute, so an error names the file unambiguously.
    const QString directory =
        parser.isSet(options.out) ? QDir(parser.value(options.out)).absolutePath() : QDir::currentPath();
    if (const auto problem = makeFolder(directory)) {
        printError(*problem);
        return failed;
    }
    const std::optional<bool> refused = writeExports(
        result, formats, directory, parser.isSet(options.resultJson) ? parser.value(options.resultJson) : QString());
    if (!refused)
        return failed;
    if (recorder) {
        // The switches the user set in the app decide what is written with the workout.
        const HealthCommands::WriteOutcome outcome = HealthCommands::write(
            *recorder, *stores.healthWriter().store(), result, HealthCommands::settingsOptions(stores.settings()));
        if (!outcome.written) {
            printError(outcome.text);
            return failed;
        }
        if (resultToStdout)
            std::fputs((outcome.text + u'\n').toUtf8().constData(), stderr);
        else
            printOut(outcome.text + u'\n');
    }
    return *refused ? failed : ok;
}

}  // namespace paceloom::cli
