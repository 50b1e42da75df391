// SPDX-License-Identifier: GPL-3.0-or-later
// paceloom-cli generate: plan in, export files (and optionally the result as JSON) out.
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

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTimeZone>

#include <cmath>
#include <cstdio>
#include <optional>

namespace paceloom::cli {

using namespace Qt::StringLiterals;

namespace {

// A plan that could not be read or decoded; the message names the file and, if known, the key.
struct PlanError {
    QString message;
};

RunPlan readPlan(const QString &source)
{
    QByteArray bytes;
    const QString shown = source == u"-"_s ? u"<stdin>"_s : shownPath(source);
    if (source == u"-"_s) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            throw PlanError{u"cannot read the plan from standard input: "_s + in.errorString()};
        bytes = in.readAll();
    } else {
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            throw PlanError{u"cannot read plan "_s + shown + u": "_s + in.errorString()};
        bytes = in.readAll();
        if (in.error() != QFileDevice::NoError)
            throw PlanError{u"cannot read plan "_s + shown + u": "_s + in.errorString()};
    }
    try {
        return Coding::decode<RunPlan>(Coding::parseDocument(bytes, u"RunPlan"_s));
    } catch (const Coding::DecodeError &e) {
        throw PlanError{shown + u": "_s + e.message()};
    }
}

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
    if (auto date = Coding::decodeDate(text))
        return date;
    const QDateTime local = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (local.isValid() && local.timeSpec() == Qt::LocalTime)
        return local.toUTC();
    return std::nullopt;
}

// Why a local time without a zone names no moment: the clocks skip it (daylight saving time
// begins). Nothing when the text is no such local time.
std::optional<QString> skippedLocalTime(const QString &text)
{
    const qsizetype t = text.indexOf(u'T');
    if (t < 0 || QDateTime::fromString(text, Qt::ISODateWithMs).isValid())
        return std::nullopt;
    const QDate date = QDate::fromString(text.left(t), Qt::ISODate);
    const QTime time = QTime::fromString(text.mid(t + 1), Qt::ISODateWithMs);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;  // not a time at all, or one with a zone
    // The offset in force before the gap names the moment the clock showed that time.
    const int offset = QDateTime(date, QTime(0, 0)).offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    return quoted(text) + u" does not exist in the local time zone"_s +
           (zone.isEmpty() ? QString() : u" ("_s + zone + u')') +
           u": the clocks skip it when daylight saving time begins; give it with an offset, such as "_s +
           text.left(t) + u'T' + time.toString(u"HH:mm:ss"_s) + (offset < 0 ? u'-' : u'+') +
           QString::asprintf("%02d:%02d", minutes / 60, minutes % 60);
}

QString kindList()
{
    QStringList names;
    for (ActivityKind k : allActivityKinds)
        names << rawValue(k);
    return names.join(u", "_s);
}

// Writes the result as indented JSON, whole or not at all.
void writeResultJson(const RunResult &result, const QString &path)
{
    const QByteArray json = QJsonDocument(Coding::encode(result)).toJson(QJsonDocument::Indented);
    if (const auto failure = PrivateFile::write(path, json, PrivateFile::Access::shared))
        throw ExportWriteError(failure->path, failure->error, failure->reason);
}

// Replaces `target` with the option's parsed value when the option is given; a value that does not
// parse is a usage error naming the option and what it wants.
template <typename Parse, typename T>
bool overrideFrom(const QCommandLineParser &parser, const QCommandLineOption &option, Parse parse,
                  const char *wants, T &target)
{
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

}  // namespace

int runGenerate(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption planOption(u"plan"_s, u"The plan as JSON (see 'paceloom-cli plan'); - reads standard input."_s,
                                        u"FILE|-"_s);
    const QCommandLineOption outOption(u"out"_s, u"Directory for the export files (default: the current directory)."_s,
                                       u"DIR"_s);
    const QCommandLineOption formatOption(u"format"_s,
                                          u"Write only this format: tcx, fit or gpx. Repeat for several; default all three."_s,
                                          u"FORMAT"_s);
    const QCommandLineOption resultOption(u"result-json"_s, u"Also write the whole result as JSON to FILE."_s, u"FILE"_s);
    const QCommandLineOption kindOption(u"kind"_s, u"Override the plan's kind: "_s + kindList() + u'.', u"KIND"_s);
    const QCommandLineOption startOption(
        u"start"_s, u"Override the start, ISO 8601 (2024-05-01T07:30:00+08:00; local time without a zone)."_s,
        u"TIME"_s);
    const QCommandLineOption durationOption(u"duration"_s, u"Override the duration in minutes."_s, u"MINUTES"_s);
    const QCommandLineOption distanceOption(u"distance"_s, u"Override the distance in kilometres."_s, u"KM"_s);
    const QCommandLineOption seedOption(u"seed"_s, u"Override the seed of the track shape."_s, u"N"_s);
    const QCommandLineOption healthOption(
        u"write-health"_s,
        u"Also write the workout into the health store, like the app: with heart rate, steps and route as "
        "switched on in the app's settings; it counts against the app's daily limit of 50 and joins the app's "
        "history. Run 'paceloom-cli health authorize' once first."_s);
    parser.addOptions({planOption, outOption, formatOption, resultOption, kindOption, startOption, durationOption,
                       distanceOption, seedOption, healthOption});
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

    if (!parser.isSet(planOption)) {
        printError(u"missing --plan FILE (or --plan - for standard input); 'paceloom-cli plan' prints one"_s);
        return badInput;
    }

    // Formats in the order given, each once.
    QList<ExportFormat> formats;
    for (const QString &raw : parser.values(formatOption)) {
        const auto format = parseExportFormat(raw.trimmed().toLower());
        if (!format) {
            printError(u"unknown format "_s + quoted(raw) + u"; use tcx, fit or gpx"_s);
            return badInput;
        }
        if (!formats.contains(*format))
            formats.append(*format);
    }
    if (formats.isEmpty())
        formats = {allExportFormats.begin(), allExportFormats.end()};

    RunPlan plan;
    try {
        plan = readPlan(parser.value(planOption));
    } catch (const PlanError &e) {
        printError(e.message);
        return badInput;
    }

    if (parser.isSet(kindOption)) {
        const auto kind = parseActivityKind(parser.value(kindOption));
        if (!kind) {
            printError(u"--kind: unknown kind "_s + quoted(parser.value(kindOption)) + u"; use one of "_s + kindList());
            return badInput;
        }
        plan.kind = *kind;
    }
    const auto wholeNumber = [](const QString &text) -> std::optional<qint64> {
        bool okay = false;
        const qint64 n = text.trimmed().toLongLong(&okay);
        return okay ? std::optional(n) : std::nullopt;
    };
    if (parser.isSet(startOption)) {
        if (const auto skipped = skippedLocalTime(parser.value(startOption))) {
            printError(u"--start: "_s + *skipped);
            return badInput;
        }
    }
    if (!overrideFrom(parser, startOption, parseStart, "an ISO 8601 time such as 2024-05-01T07:30:00+08:00",
                      plan.startDate) ||
        !overrideFrom(parser, durationOption, finiteNumber, "a number of minutes", plan.durationMinutes) ||
        !overrideFrom(parser, distanceOption, finiteNumber, "a number of kilometres", plan.distanceKm) ||
        !overrideFrom(parser, seedOption, wholeNumber, "a whole number", plan.seed))
        return badInput;
    // The overrides skipped the plan's range check; an error names the option that set the value.
    try {
        Coding::checkRanges(plan, u"RunPlan"_s);
    } catch (const Coding::DecodeError &e) {
        const std::pair<const char *, const QCommandLineOption *> overridden[] = {
            {"RunPlan.startDate", &startOption},
            {"RunPlan.durationMinutes", &durationOption},
            {"RunPlan.distanceKm", &distanceOption},
            {"RunPlan.seed", &seedOption}};
        const QString source = parser.value(planOption);
        QString where = (source == u"-"_s ? u"<stdin>"_s : shownPath(source)) + u": "_s + e.path();
        for (const auto &[field, option] : overridden) {
            if (e.path() == QLatin1StringView(field) && parser.isSet(*option))
                where = u"--"_s + option->names().constFirst();
        }
        printError(where + u": "_s + e.problem());
        return badInput;
    }

    // The app's own stores, so the tool and the app share one daily count and one history.
    std::optional<WorkoutRecorder> recorder;
    if (parser.isSet(healthOption)) {
        if (!userFoldersKnown())
            return failed;
        recorder.emplace(QuotaStore::shared(), HistoryStore::shared(), HealthWriter::shared());
        recorder->settleInterruptedAndWait();
        if (!recorder->canRecordOne()) {
            printError(WorkoutRecorder::dailyLimitMessage(recorder->used()));
            return failed;
        }
    }

    RunResult result;
    try {
        result = Generator::generate(plan);
    } catch (const GenerationError &e) {
        printError(e.errorDescription());
        return failed;
    }

    // Absolute, so an error names the file unambiguously.
    const QString directory =
        parser.isSet(outOption) ? QDir(parser.value(outOption)).absolutePath() : QDir::currentPath();
    bool refused = false;
    try {
        // The chosen formats appear together or not at all; a format that cannot hold this
        // workout (FIT before 1989) leaves the others to be written.
        ExportSet set(result, formats, directory, Exporters::fileStem(result.startDate, result.kind));
        for (const ExportRefusedError &e : set.refusals()) {
            printError(e.reason());
            refused = true;
        }
        for (const ExportFile &file : set.commit())
            printOut(file.name + u"  "_s + QString::number(file.byteCount) + u" bytes\n"_s);
        if (parser.isSet(resultOption))
            writeResultJson(result, parser.value(resultOption));
    } catch (const ExportWriteError &e) {
        printError(u"cannot write "_s + shownPath(e.path()) + u": "_s + e.reason());
        return failed;
    }
    if (recorder) {
        // The switches the user set in the app decide what is written with the workout.
        const HealthCommands::WriteOutcome outcome =
            HealthCommands::write(*recorder, *HealthWriter::shared().store(), result,
                                  HealthCommands::settingsOptions(AppSettings::shared()));
        if (!outcome.written) {
            printError(outcome.text);
            return failed;
        }
        printOut(outcome.text + u'\n');
    }
    return refused ? failed : ok;
}

}  // namespace paceloom::cli
