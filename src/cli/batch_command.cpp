// SPDX-License-Identifier: GPL-3.0-or-later
// paceloom-cli batch: the Batch tab without a window. The same plan, draws, seeds and log lines,
// export files for every workout and, on request, the app's own recording flow.
#include "cli_stores.h"
#include "command.h"

#include "export/exporters.h"
#include "health/sqlite_health_store.h"
#include "health_commands.h"
#include "interrupt_watch.h"
#include "health/health_writer.h"
#include "prefs/app_settings.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"
#include "recording/batch_run.h"
#include "synthesis/batch_planner.h"
#include "synthesis/coding.h"
#include "synthesis/format.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cmath>
#include <optional>
#include <variant>

#include <sys/ioctl.h>
#include <unistd.h>

namespace paceloom::cli {

using namespace Qt::StringLiterals;

namespace {

// Columns a text takes on a terminal: East Asian wide characters take two.
int displayWidth(QStringView text, qsizetype *cutAt = nullptr, int limit = -1)
{
    // Adds up columns until the next character would pass `limit`, then stops; `cutAt` receives
    // the index where the text must be cut to fit. For "进度 3" the full width is 2 + 2 + 1 + 1 = 6;
    // with a limit of 3 the second character would make 4, so the result is 2 and the cut is 1. A
    // negative limit measures the whole text.
    int width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The pair was counted at its high half, so a cut never falls between the two halves.
        if (text[i].isLowSurrogate())
            continue;
        const char32_t c = text[i].isHighSurrogate() && i + 1 < text.size()
            ? QChar::surrogateToUcs4(text[i], text[i + 1])
            : text[i].unicode();
        const int w = (c >= 0x1100 && (c <= 0x115f || (c >= 0x2e80 && c <= 0xa4cf) || (c >= 0xac00 && c <= 0xd7a3) ||
                                       (c >= 0xf900 && c <= 0xfaff) || (c >= 0xfe30 && c <= 0xfe4f) ||
                                       (c >= 0xff00 && c <= 0xff60) || (c >= 0xffe0 && c <= 0xffe6) ||
                                       (c >= 0x20000 && c <= 0x3fffd)))
            ? 2
            : 1;
        if (limit >= 0 && width + w > limit) {
            if (cutAt)
                *cutAt = i;
            return width;
        }
        width += w;
    }
    if (cutAt)
        *cutAt = text.size();
    return width;
}

// The log on standard output: plain lines, and on a terminal one progress line kept under them.
class BatchConsole {
public:
    // The clock runs from construction, so the elapsed time shown covers the whole run, not the
    // current workout. When output is a pipe or a file, no progress line or escape sequence is
    // written.
    BatchConsole() : m_terminal(::isatty(STDOUT_FILENO) == 1) { m_clock.start(); }

    void slotStarted(qint64 index, qint64 total, const QString &heading)
    {
        m_done = index;
        m_total = total;
        m_current = heading;
        drawProgress();
    }
    void line(const QString &text)
    {
        // Carriage return and ESC[K wipe the progress row, so the log line takes its place and the
        // progress is drawn again one row below.
        printOut((m_terminal ? u"\r\x1b[K"_s : QString()) + text + u'\n');
        drawProgress();
    }
    void tick() { drawProgress(); }
    void clearProgress()
    {
        if (m_terminal && m_total > 0)
            printOut(u"\r\x1b[K"_s);
        // With the total at 0 a late tick or line draws no progress any more, until another slot
        // starts.
        m_total = 0;
    }

private:
    void drawProgress()
    {
        if (!m_terminal || m_total <= 0)
            return;
        // All four values go in with a single arg() call, so a heading that contains something
        // like %1 is not substituted again.
        QString text = QCoreApplication::translate("BatchCommand", "进度 %1/%2 · 用时 %3 · 正在生成 %4")
                           .arg(QString::number(m_done), QString::number(m_total),
                                Format::duration(std::floor(m_clock.elapsed() / 1000.0)), m_current);
        // One row only, or the next redraw would leave the wrapped part behind.
        struct winsize size = {};
        // One column is left free, 79 of 80, so that the text does not reach the edge and wrap. If
        // the terminal gives no size the text is printed uncut.
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) {
            qsizetype cut = text.size();
            displayWidth(text, &cut, size.ws_col - 1);
            text.truncate(cut);
        }
        printOut(u"\r\x1b[K"_s + text);
    }

    bool m_terminal;
    QElapsedTimer m_clock;
    qint64 m_done = 0;
    qint64 m_total = 0;
    QString m_current;
};

// "2024-05-01": a calendar day of the local time zone.
std::optional<QDate> parseDay(const QString &text)
{
    // QDate refuses days the calendar lacks: 2024-02-30 has the right shape but gives nothing.
    const QDate day = QDate::fromString(text.trimmed(), u"yyyy-MM-dd"_s);
    return day.isValid() ? std::optional(day) : std::nullopt;
}

// Hours of the day as [start, end): 7 and 21 let starts be drawn from 07:00 to 20:59.
struct Window {
    int start;
    int end;
};

// "7-21" or "07-21": whole hours, the end exclusive, the start before the end.
std::optional<Window> parseWindow(const QString &text)
{
    const QStringList parts = text.trimmed().split(u'-');
    if (parts.size() != 2)
        return std::nullopt;
    bool startOk = false;
    bool endOk = false;
    const int start = parts[0].trimmed().toInt(&startOk);
    const int end = parts[1].trimmed().toInt(&endOk);
    // An end of 24 reaches midnight. A window over midnight, such as 22-6, is refused because the
    // start is not before the end.
    if (!startOk || !endOk || start < 0 || start > 23 || end < 1 || end > 24 || start >= end)
        return std::nullopt;
    return Window{start, end};
}

// The short names of the export files ("run", "tread", "walk", "bike") or the raw kinds.
std::optional<ActivityKind> parseKindName(const QString &name)
{
    for (ActivityKind kind : allActivityKinds) {
        if (name == sportKey(kind) || name == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

struct WeightsError {
    QString message;
};

// "run=0.4,tread=0.2": kinds not named weigh 0; all 0 means equal chances, as on the Batch tab.
QMap<ActivityKind, double> parseWeights(const QString &text)
{
    QMap<ActivityKind, double> weights;
    for (const QString &item : text.split(u',', Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq < 0)
            throw WeightsError{quoted(item.trimmed()) + u" is not KIND=WEIGHT"_s};
        const QString name = item.left(eq).trimmed();
        const auto kind = parseKindName(name);
        if (!kind)
            throw WeightsError{u"unknown kind "_s + quoted(name) + u"; use run, tread, walk or bike"_s};
        // Checked by kind, not by spelling, so the short and the raw name of one kind count as the
        // same.
        if (weights.contains(*kind))
            throw WeightsError{quoted(name) + u" is given twice"_s};
        bool okay = false;
        const double weight = item.mid(eq + 1).trimmed().toDouble(&okay);
        if (!okay || !std::isfinite(weight) || weight < 0)
            throw WeightsError{u"the weight of "_s + quoted(name) + u" is not a number of 0 or more"_s};
        weights.insert(*kind, weight);
    }
    if (weights.isEmpty())
        throw WeightsError{u"no weights given"_s};
    double sum = 0;
    for (const double w : std::as_const(weights))
        sum += w;
    // Weights that are finite one by one can still overflow together: 1e308 + 1e308 is infinite,
    // and a share of an infinite total means nothing.
    if (!std::isfinite(sum))
        throw WeightsError{u"the weights add up to more than the largest number; give smaller ones"_s};
    return weights;
}

// The Batch tab's template once the user's defaults are applied to it.
RunPlan settingsTemplate(const AppSettings &settings)
{
    // The user's defaults fill in duration, distance, heart rate, cadence and weight; the route
    // mode and the seed are fixed here. The current time does not become a workout's start, since
    // the batch draws those.
    return BatchPlanner::templatePlan(
        QDateTime::currentDateTimeUtc(), settings.defaultDurationMinutes(), settings.defaultDistanceKm(),
        HrProfile::fromEditedValues(settings.restBpm(), settings.maxBpm(), settings.paceMaxSec()),
        settings.defaultCadence(), settings.defaultWeightKg(), RouteMode::track, BatchPlanner::Defaults::seed);
}

constexpr int maxPerDay = QuotaStore::dailyLimit;

// One set of option objects serves for declaring, testing and reading, so a name is spelled in one
// place. The help takes some defaults from the constants, but the default weights, the seed, the
// 366 days and the daily limit of 50 are written out by hand and have to follow when those change.
struct BatchOptions {
    const QCommandLineOption from{u"from"_s, u"First day of the range, yyyy-MM-dd (local calendar)."_s, u"DAY"_s};
    const QCommandLineOption to{u"to"_s, u"Last day of the range, inclusive; at most 366 days in all."_s, u"DAY"_s};
    const QCommandLineOption perDay{
        u"per-day"_s,
        u"Workouts per day, 1 to %1 (default %2)."_s.arg(maxPerDay).arg(BatchPlanner::Defaults::runsPerDay), u"N"_s};
    const QCommandLineOption window{
        u"window"_s,
        u"Hours in which workouts start, the end exclusive (default %1-%2): each start is a random minute in it, "
        "later workouts of a day 7 minutes more per slot."_s
            .arg(BatchPlanner::Defaults::windowStartHour, 2, 10, QChar(u'0'))
            .arg(BatchPlanner::Defaults::windowEndHour, 2, 10, QChar(u'0')),
        u"HH-HH"_s};
    const QCommandLineOption weights{
        u"weights"_s,
        u"Relative chance of each kind: run (outdoor run), tread (treadmill), walk, bike; kinds not named never come "
        "up, all 0 means equal chances (default run=0.4,tread=0.25,walk=0.2,bike=0.15)."_s,
        u"KIND=W,…"_s};
    const QCommandLineOption templatePlan{
        u"template"_s,
        u"A plan as 'paceloom-cli plan' prints it (- reads standard input) for what every workout shares; its kind "
        "and start are drawn, its seed is the first workout's and each later one adds 13. Default: the app's "
        "defaults from its settings on the 400 m track, seed 7."_s,
        u"FILE|-"_s};
    const QCommandLineOption out{
        u"out"_s,
        u"Directory for every workout's export files, made when missing (default: the current directory, or none "
        "with --write-health)."_s,
        u"DIR"_s};
    const QCommandLineOption format{
        u"format"_s, u"Write only this format: tcx, fit or gpx. Repeat for several; default all three."_s, u"FORMAT"_s};
    const QCommandLineOption health{
        u"write-health"_s,
        u"Write every workout into the health store like the app's Batch tab: with heart rate, steps and route as "
        "switched on in the app's settings, counted against the daily limit of 50 (the run stops there) and "
        "added to the app's history. Run 'paceloom-cli health authorize' once first."_s};

    // An option left out here is unknown to the parser and refused on the command line. The order
    // is that of the help text.
    QList<QCommandLineOption> all() const
    {
        return {from, to, perDay, window, weights, templatePlan, out, format, health};
    }
};

// The days, the slots and the draws the options ask for.
struct PlanArguments {
    // Once planArguments returns these values, `from` is not after `to`, both days count, the span
    // is within BatchPlan::maxDays and perDay lies in 1 to maxPerDay.
    QDate from;
    QDate to;
    int perDay = 0;
    Window window;
    QMap<ActivityKind, double> weights;
};
struct UsageError {
    QString text;
};

// Checks the options in a fixed order and returns the first fault as text, printing nothing;
// runBatch prints it with a pointer to the help. It reads only the day, slot, window and weight
// options and touches no file or store, so a refusal leaves nothing behind.
std::variant<PlanArguments, UsageError> planArguments(const QCommandLineParser &parser, const BatchOptions &options)
{
    if (!parser.isSet(options.from) || !parser.isSet(options.to))
        return UsageError{u"missing --from DAY and --to DAY (yyyy-MM-dd)"_s};
    const auto from = parseDay(parser.value(options.from));
    if (!from)
        return UsageError{u"--from: "_s + quoted(parser.value(options.from)) + u" is not a day such as 2024-05-01"_s};
    const auto to = parseDay(parser.value(options.to));
    if (!to)
        return UsageError{u"--to: "_s + quoted(parser.value(options.to)) + u" is not a day such as 2024-05-07"_s};
    if (*to < *from)
        return UsageError{u"--to "_s + parser.value(options.to) + u" is before --from "_s + parser.value(options.from)};
    // Both ends count, hence the + 1: from 2024-05-01 to 2024-05-07 daysTo gives 6, a span of 7
    // days. The check above has already ruled out a negative span.
    if (from->daysTo(*to) + 1 > BatchPlan::maxDays)
        return UsageError{u"--from and --to span "_s + QString::number(from->daysTo(*to) + 1) + u" days; at most "_s
                          + QString::number(BatchPlan::maxDays)};

    int perDay = BatchPlanner::Defaults::runsPerDay;
    if (parser.isSet(options.perDay)) {
        bool okay = false;
        perDay = parser.value(options.perDay).trimmed().toInt(&okay);
        if (!okay || perDay < 1 || perDay > maxPerDay)
            return UsageError{u"--per-day: "_s + quoted(parser.value(options.perDay))
                              + u" is not a whole number from 1 to "_s + QString::number(maxPerDay)};
    }

    Window window{BatchPlanner::Defaults::windowStartHour, BatchPlanner::Defaults::windowEndHour};
    if (parser.isSet(options.window)) {
        const auto parsed = parseWindow(parser.value(options.window));
        if (!parsed)
            return UsageError{u"--window: "_s + quoted(parser.value(options.window))
                              + u" is not HH-HH with a start of 0 to 23 before an end of 1 to 24, such as 07-21"_s};
        window = *parsed;
    }

    QMap<ActivityKind, double> weights = BatchPlanner::Defaults::weights();
    if (parser.isSet(options.weights)) {
        try {
            // parseWeights reports faults by throwing; catching them here keeps to one way of
            // refusing, a returned UsageError with the option's name in front.
            weights = parseWeights(parser.value(options.weights));
        } catch (const WeightsError &e) {
            return UsageError{u"--weights: "_s + e.message};
        }
    }
    return PlanArguments{*from, *to, perDay, window, weights};
}

// Every workout through the app's own recording flow.
void recordLikeTheApp(BatchRun::Setup &setup, CliStores &stores)
{
    // The app's own stores: one daily count, one history, one health database with the app.
    const AppSettings &settings = stores.settings();
    // The recorder has to be in place before the settling below, which works through it; without
    // --write-health it stays empty.
    setup.recorder.emplace(stores.quota(), stores.history(), stores.healthWriter());
    // Entries left pending by a writer that was killed are completed before new ones start.
    setup.recorder->settleInterruptedAndWait();
    setup.healthOptions = HealthWriteOptions{settings.writeHeartRate(), settings.writeSteps(), settings.writeRoute()};
    // A refusal names this tool's command that changes it, not the app's Settings screen.
    setup.describeFailure = [store = stores.healthWriter().store()](const WorkoutRecorder::Outcome &outcome) {
        return HealthCommands::failureLine(*store, outcome);
    };
}

// Runs the batch to its end, one line per workout, and says how it ended.
int runToEnd(BatchRun::Setup setup)
{
    // Locals are destroyed in reverse order, so the interrupt watch and the ticker end before the
    // console and the run that their callbacks hold by reference. Keep the run declared first.
    BatchRun run(std::move(setup));
    BatchConsole console;
    QObject::connect(&run, &BatchRun::slotStarted, &run,
                     [&console](qint64 index, qint64 total, const QString &heading) {
                         console.slotStarted(index, total, heading);
                     });
    QObject::connect(&run, &BatchRun::lineAppended, &run, [&console](const QString &line) { console.line(line); });
    QTimer ticker;
    ticker.setInterval(1000);
    QObject::connect(&ticker, &QTimer::timeout, &run, [&console] { console.tick(); });
    // quit() has no effect before exec() has started; queued, it waits for the event loop instead
    // of running inside the run's own signal.
    QObject::connect(&run, &BatchRun::finished, QCoreApplication::instance(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // The first signal only asks the run to cancel; the loop goes on until `finished` arrives, so
    // the workout in progress can be completed.
    InterruptWatch interrupt([&run] { run.cancel(); });

    ticker.start();
    run.start();
    if (run.isRunning())
        QCoreApplication::exec();
    ticker.stop();
    // Wiped first, or the messages below would be appended to the progress row.
    console.clearProgress();

    if (run.errorText())
        printError(*run.errorText());
    if (run.ending() == BatchRun::Ending::storeLocked)
        printError(shownPath(SqliteHealthStore::defaultDatabasePath())
                   + u" is locked by another program; close it, then run the batch again"_s);
    // The record error is part of this message, so the branch below prints it alone only when no
    // workout lacks its entry.
    if (run.unrecordedCount() > 0)
        printError(QString::number(run.unrecordedCount())
                   + u" written workout(s) are in the health store without their history entry: "_s + run.recordError());
    else if (!run.recordError().isEmpty())
        printError(run.recordError());
    // Success needs every planned workout done, not just the absence of failures: 7 days of 2 make
    // 14, and a run stopped with 5 done has no failures, but 5 is not 14, so the exit code is 1.
    const bool allWritten = run.ending() != BatchRun::Ending::dailyLimit && run.failCount() == 0
        && run.doneCount() == run.totalRuns() && run.recordError().isEmpty();
    return allWritten ? ok : failed;
}

}  // namespace

// Goes from checks to effects: the options, the formats, the target, the user's folders and the
// template are settled first, then the export folder is made, then entries left pending are
// completed, and only then does the run start. New checks belong before makeFolder, so that a
// refused command leaves no new folder behind.
int runBatch(CliStores &stores, const QStringList &arguments)
{
    QCommandLineParser parser;
    const BatchOptions options;
    parser.addOptions(options.all());
    const int stop = parseOrExit(
        parser, arguments,
        {u"batch"_s, u"Generates many workouts over a range of days, like the app's Batch tab: for each day and each of its\n"
        "slots a kind drawn by weight and a start drawn inside the hour window, one workout at a time.\n"
        "Prints one line per workout as it finishes (\"✓ 05-01 07:32 户外跑步 6.0km · …\", or \"✗ …\" and the\n"  // untranslated: quotes the Chinese line
        "reason), then a closing line; on a terminal a progress line stays under them. Export files are\n"
        "named as by generate, with \"-2\", \"-3\" … for a second workout of the same minute and kind; a\n"
        "workout's files appear together or not at all.\n\n"
        "Ctrl-C (or SIGTERM, SIGHUP) stops after the workout in progress and prints the stop line; a second\n"
        "one quits at once.\n\n"
        "Exit codes: 0 every workout succeeded; 1 any failed, the daily limit stopped the run or it was\n"
        "stopped; 2 usage error, or an unreadable or malformed template.\n\n"
        "Example: paceloom-cli batch --from 2024-05-01 --to 2024-05-07 --per-day 2 --window 06-09 \\\n"
        "           --weights run=3,walk=1 --out exports"_s,
         {}, {}});
    // Negative means go on; 0 or more is the exit code of a command that ends here, 0 being
    // success.
    if (stop >= 0)
        return stop;

    // For faults in the options themselves. A bad template takes another path below, with the same
    // exit code but without the pointer to the help.
    const auto usageError = [](const QString &text) {
        printError(text + u"; run 'paceloom-cli batch --help'"_s);
        return int(badInput);
    };

    const auto parsed = planArguments(parser, options);
    if (const auto *error = std::get_if<UsageError>(&parsed))
        return usageError(error->text);
    const auto &[from, to, perDay, window, weights] = std::get<PlanArguments>(parsed);

    QString problem;
    // Checked even when no files will be exported, so a misspelt --format is refused with
    // --write-health alone too.
    const std::optional<QList<ExportFormat>> formats = parseFormats(parser.values(options.format), &problem);
    if (!formats)
        return usageError(problem);

    const bool writeHealth = parser.isSet(options.health);
    BatchRun::Export exports;
    // Without either option the files go to the current folder; --write-health alone leaves the
    // directory empty, which stands for no export; with both, the batch is exported and recorded.
    if (parser.isSet(options.out) || !writeHealth) {
        // Absolute, so an error names the file unambiguously.
        exports.directory =
            parser.isSet(options.out) ? QDir(parser.value(options.out)).absolutePath() : QDir::currentPath();
        // A missing folder is made once the run is sure to start; something else by that name is an error.
        if (QFileInfo::exists(exports.directory) && !QFileInfo(exports.directory).isDir())
            return usageError(u"--out: "_s + exports.directory + u" is not a directory"_s);
        exports.formats = *formats;
    }

    // The user's defaults and the app's stores need the user's folders.
    if ((writeHealth || !parser.isSet(options.templatePlan)) && !userFoldersKnown())
        return failed;

    RunPlan templatePlan;
    // With a template and no --write-health this function does not read the app's settings, so an
    // export works without the user's folders.
    if (parser.isSet(options.templatePlan)) {
        std::optional<RunPlan> read = cli::readPlan(parser.value(options.templatePlan), u"template"_s, &problem);
        if (!read) {
            printError(problem);
            return badInput;
        }
        templatePlan = std::move(*read);
    } else {
        templatePlan = settingsTemplate(stores.settings());
    }

    // One zone serves both the day boundaries and the run. startOfDay gives the first moment that
    // exists, which is later than 00:00 where a clock change skips midnight.
    const QTimeZone calendar = QTimeZone::systemTimeZone();
    const BatchPlan plan{
        from.startOfDay(calendar), to.startOfDay(calendar), perDay, window.start, window.end, weights, templatePlan};

    if (!exports.directory.isEmpty()) {
        if (const auto problem = makeFolder(exports.directory)) {
            printError(*problem);
            return failed;
        }
    }

    BatchRun::Setup setup;
    // Hands out a copy of the plan fixed above, so settings changed later have no effect on it.
    setup.plan = [plan] { return plan; };
    setup.calendar = calendar;
    setup.exports = exports;
    // Up to twelve workouts ahead are generated and written aside while earlier files are synced
    // to disk; their syncs then share the disk journal's flushes (a batch of 50 took half the time
    // with six ahead, a little less again with twelve).
    setup.lookahead = 12;
    if (writeHealth)
        recordLikeTheApp(setup, stores);

    return runToEnd(std::move(setup));
}

}  // namespace paceloom::cli
