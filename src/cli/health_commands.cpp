// SPDX-License-Identifier: GPL-3.0-or-later
#include "health_commands.h"

#include "cli_stores.h"
#include "command.h"
#include "files/user_folders.h"
#include "interrupt_watch.h"
#include "prefs/app_settings.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"
#include "synthesis/coding.h"
#include "synthesis/format.h"
#include "synthesis/generator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <limits>
#include <vector>
#include <unistd.h>

namespace paceloom::HealthCommands {

using namespace Qt::StringLiterals;

// m_console takes the three streams, so the class has to declare it after them: C++ initialises
// members in declaration order, whatever the order here. Just the input is tested for a terminal,
// so sending the output to a file still leaves the console interactive.
StandardConsole::StandardConsole()
    : m_in(stdin, QIODevice::ReadOnly),
      m_out(stdout, QIODevice::WriteOnly),
      m_err(stderr, QIODevice::WriteOnly),
      m_console{m_in, m_out, m_err, ::isatty(STDIN_FILENO) == 1}
{
}

namespace {

using cli::errorPrefix;

// There is no default branch, so a compiler that checks enum switches can point out a status added
// later; at run time it would read as "not decided".
QString statusText(AuthorizationStatus status)
{
    switch (status) {
    case AuthorizationStatus::sharingAuthorized:
        return u"allowed"_s;
    case AuthorizationStatus::sharingDenied:
        return u"refused"_s;
    case AuthorizationStatus::notDetermined:
        break;
    }
    return u"not decided"_s;
}

// The kind a listed workout shows: the app's own kind when the row names one, else its type.
// Each title is looked up and encoded once, not once a row.
class KindTitles {
public:
    KindTitles()
    {
        for (ActivityKind kind : allActivityKinds)
            m_kinds.push_back({rawValue(kind).toUtf8(), title(kind).toUtf8()});
        m_types = {QCoreApplication::translate("HealthCommands", "跑步").toUtf8(),
                   QCoreApplication::translate("HealthCommands", "步行").toUtf8(),
                   QCoreApplication::translate("HealthCommands", "骑行").toUtf8()};
    }

    const QByteArray &of(const WorkoutSummary &w) const
    {
        for (const auto &[raw, text] : m_kinds) {
            if (raw == w.keyText)
                return text;
        }
        return m_types[std::size_t(w.activityType)];
    }

private:
    std::vector<std::pair<QByteArray, QByteArray>> m_kinds;
    std::array<QByteArray, 3> m_types;
};

char *twoDigits(char *p, int n)
{
    p[0] = char('0' + n / 10);
    p[1] = char('0' + n % 10);
    return p + 2;
}

// "yyyy-MM-dd HH:mm" in the system's zone. The zone's offset is kept until its next change
// (twice a year where clocks change) and the day's text until the day changes: converting each
// row through QDateTime::toTimeZone and formatting it with a pattern took 60 ms of a
// 40,000-workout listing.
class LocalMinutes {
public:
    void append(QByteArray &out, qint64 utcMs)
    {
        if (utcMs < m_from || utcMs >= m_until)
            learnOffset(utcMs);
        constexpr qint64 dayMs = 86'400'000;
        const qint64 local = utcMs + m_offsetMs;
        const qint64 days = local / dayMs - (local % dayMs < 0 ? 1 : 0);
        if (days != m_day || !m_dayKnown) {
            const QDate date = QDate(1970, 1, 1).addDays(days);
            m_day = days;
            m_dayKnown = m_zone.isValid() && date.year() >= 1 && date.year() <= 9999;
            if (m_dayKnown) {
                char *p = twoDigits(m_text, date.year() / 100);
                p = twoDigits(p, date.year() % 100);
                *p++ = '-';
                p = twoDigits(p, date.month());
                *p++ = '-';
                p = twoDigits(p, date.day());
                *p = ' ';
            }
        }
        if (!m_dayKnown) {
            // What the pattern makes of a zone it cannot read or a year of other than four digits.
            out += QDateTime::fromMSecsSinceEpoch(utcMs, QTimeZone::utc())
                       .toTimeZone(m_zone)
                       .toString(u"yyyy-MM-dd HH:mm"_s)
                       .toUtf8();
            return;
        }
        const int minutes = int((local - days * dayMs) / 60'000);
        char *p = twoDigits(m_text + 11, minutes / 60);
        *p++ = ':';
        twoDigits(p, minutes % 60);
        out.append(m_text, sizeof m_text);
    }

private:
    void learnOffset(qint64 utcMs)
    {
        if (!m_zoneRead) {
            m_zone = QTimeZone::systemTimeZone();  // read at the first row: an empty list needs none
            m_zoneRead = true;
        }
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(utcMs, QTimeZone::utc());
        m_offsetMs = qint64(m_zone.offsetFromUtc(at)) * 1000;
        m_from = std::numeric_limits<qint64>::min();
        m_until = std::numeric_limits<qint64>::max();
        if (!m_zone.hasTransitions())
            return;
        // The offset holds from the last change at or before this instant until the next after it.
        const QTimeZone::OffsetData before = m_zone.previousTransition(at.addMSecs(1));
        const QTimeZone::OffsetData after = m_zone.nextTransition(at);
        if (before.atUtc.isValid())
            m_from = before.atUtc.toMSecsSinceEpoch();
        if (after.atUtc.isValid())
            m_until = after.atUtc.toMSecsSinceEpoch();
        if (m_from > utcMs || m_until <= utcMs)
            m_from = m_until = utcMs;  // no range to trust: learn again for the next row
    }

    QTimeZone m_zone;
    bool m_zoneRead = false;
    qint64 m_from = 0;
    qint64 m_until = 0;  // the offset holds for [m_from, m_until)
    qint64 m_offsetMs = 0;
    qint64 m_day = 0;
    bool m_dayKnown = false;
    char m_text[16] = {};  // "yyyy-MM-dd HH:mm", the day's part that of m_day
};

// "  N samples  M route points\n", the end of a listed workout's line.
void appendCounts(QByteArray &out, qint64 samples, qint64 routePoints)
{
    char first[24], second[24];
    const char *firstEnd = std::to_chars(first, first + sizeof first, samples).ptr;
    const char *secondEnd = std::to_chars(second, second + sizeof second, routePoints).ptr;
    out.append("  ", 2)
        .append(first, firstEnd - first)
        .append(" samples  ", 10)
        .append(second, secondEnd - second)
        .append(" route points\n", 14);
}

// One error line (or several) on the console's error stream, each marked with the program.
void printError(Console &console, const QString &text)
{
    // Output still waiting in the buffer goes out first, so on a shared terminal the error appears
    // after the text that led to it.
    console.out.flush();
    console.err << errorPrefix << text << u'\n';
    console.err.flush();
}

// no and none differ in effect: no is recorded as a refusal, none leaves the stored decisions as
// they were.
enum class Answer { yes, no, none };

Answer ask(Console &console)
{
    console.out << u"Allow Paceloom to write all of these? [y/N] "_s;
    // The prompt ends without a newline, so it has to be flushed by hand before the read waits.
    console.out.flush();
    QString line;
    if (!console.in.readLineInto(&line))
        return Answer::none;  // end of input: like closing the prompt
    line = line.trimmed().toLower();
    // " YES " is trimmed and lower-cased to "yes" and accepted. An empty line or other text falls
    // through to no, the default shown as the capital N.
    if (line == u"y" || line == u"yes" || line == u"是")
        return Answer::yes;
    return Answer::no;
}

QString titles(const QList<HealthObjectType> &types)
{
    QStringList names;
    for (HealthObjectType t : types)
        names << title(t);
    return names.join(u", "_s);
}

}  // namespace

// Decides for the whole list of types at once. Nothing is stored until an answer is known; an
// unusable file, a missing terminal or the end of input returns 1 before setAuthorization is
// reached.
int authorize(SqliteHealthStore &store, bool yes, Console &console)
{
    const QList<HealthObjectType> types = HealthWriter::shareTypes(store);
    console.out << u"Health database: "_s << QDir::toNativeSeparators(store.databasePath()) << u'\n';
    // A file that cannot be used is named before any question is asked about it.
    if (const auto problem = store.readProblem()) {
        printError(console, *problem);
        return 1;
    }
    console.out << u"Paceloom writes these types into the health store:"_s << u'\n';
    for (HealthObjectType type : types)
        console.out << u"  "_s << title(type) << u" ("_s << statusText(store.authorizationStatus(type)) << u")\n"_s;

    // With --yes this value stands and no question is asked, which is also why a terminal is not
    // needed then.
    Answer answer = Answer::yes;
    if (!yes) {
        if (!console.interactive) {
            printError(console, u"no terminal to ask on, so nothing was decided; add --yes to allow writing from a script"_s);
            return 1;
        }
        answer = ask(console);
        // Ends the prompt's line, which stays open when the input ends without a typed newline.
        console.out << u'\n';
    }
    if (answer == Answer::none) {
        printError(console, u"no answer, so nothing was decided"_s);
        return 1;
    }
    // One status goes to the full list, so an answer of no also replaces an earlier permission,
    // and yes an earlier refusal.
    const AuthorizationStatus status =
        answer == Answer::yes ? AuthorizationStatus::sharingAuthorized : AuthorizationStatus::sharingDenied;
    const HealthStoreOutcome outcome = store.setAuthorization(types, status);
    if (!outcome.success) {
        printError(console, u"cannot record the decision: "_s + outcome.error.value_or(u"unknown error"_s));
        return 1;
    }
    console.out << (answer == Answer::yes ? u"Allowed: Paceloom writes these types."_s
                                          : u"Refused: Paceloom writes none of these types. Run 'paceloom-cli health "
                                            "authorize --yes' to allow them."_s)
                << u'\n';
    console.out.flush();
    return 0;
}

int list(SqliteHealthStore &store, Console &console)
{
    console.out << u"Health database: "_s << QDir::toNativeSeparators(store.databasePath()) << u'\n';
    // Reading opens the file read-only: a missing store lists as empty and is not created. The
    // lines are made as UTF-8 in one buffer and written at once when the whole listing is read.
    const KindTitles kinds;
    LocalMinutes clock;
    QByteArray text;
    qsizetype rows = 0;
    const auto error =
        store.forEachWorkoutSummary(HealthWriter::activityMetadataKey.toString(), [&](const WorkoutSummary &w) {
            if (text.capacity() - text.size() < 256)
                text.reserve(text.capacity() * 2 + 65536);
            ++rows;
            clock.append(text, w.startMs);
            text += "  ";
            text += kinds.of(w);
            text += "  ";
            Format::appendDistance(text, w.totalDistanceMeters, Units::metric);
            text += " km  ";
            Format::appendDuration(text, double(w.endMs - w.startMs) / 1000.0);
            appendCounts(text, w.sampleCount, w.routeLocationCount);
        });
    if (error) {
        printError(console, *error);
        return 1;
    }
    if (rows == 0)
        console.out << u"(no workouts yet)"_s << u'\n';
    console.out.flush();
    // The standard output takes the bytes as they are; a console kept in memory takes text.
    if (QIODevice *device = console.out.device())
        return device->write(text) == text.size() ? 0 : 1;
    console.out << QString::fromUtf8(text);
    console.out.flush();
    return 0;
}

// The values are matched to the fields of HealthWriteOptions by position, so this order must
// follow the struct. The settings are read at the time of the call.
HealthWriteOptions settingsOptions(const AppSettings &settings)
{
    return HealthWriteOptions{settings.writeHeartRate(), settings.writeSteps(), settings.writeRoute()};
}

std::optional<Refusal> refusal(HealthStore &store, const WorkoutRecorder::Outcome &outcome)
{
    // Only a refusal for want of permission: a store that could not be asked or read says
    // nothing about the decisions (they would all read as undecided), and its own reason stays.
    if (outcome.written || outcome.refused || !outcome.errorCase || outcome.storeBusy
        || *outcome.errorCase == HealthWriterError::Case::authorizationFailed
        || *outcome.errorCase == HealthWriterError::Case::unavailable)
        return std::nullopt;
    if (store.readProblem())
        return std::nullopt;
    // The app would ask or send the user to its Settings screen; here the fix is a command.
    QList<HealthObjectType> undecided;
    QList<HealthObjectType> refused;
    for (HealthObjectType type : HealthWriter::shareTypes(store)) {
        const AuthorizationStatus status = store.authorizationStatus(type);
        if (status == AuthorizationStatus::notDetermined)
            undecided.append(type);
        else if (status == AuthorizationStatus::sharingDenied)
            refused.append(type);
    }
    if (!undecided.isEmpty())
        return Refusal{true, u"nothing is decided yet about writing "_s + titles(undecided) +
                                 u" to the health store; run 'paceloom-cli health authorize' to decide"_s};
    if (!refused.isEmpty())
        return Refusal{false, u"writing "_s + titles(refused) +
                                  u" is refused; run 'paceloom-cli health authorize --yes' to allow it"_s};
    return std::nullopt;
}

// An undecided permission replaces the recorder's error text, a refused one is added after a
// semicolon. The result adds no line break of its own, unlike write, which puts the refusal on a
// new line.
QString failureLine(HealthStore &store, const WorkoutRecorder::Outcome &outcome)
{
    const auto found = refusal(store, outcome);
    if (!found)
        return outcome.errorText;
    return found->undecided ? found->text : outcome.errorText + u"; "_s + found->text;
}

WriteOutcome write(const WorkoutRecorder &recorder, HealthStore &store, const RunResult &result,
                   const HealthWriteOptions &options)
{
    if (!recorder.canRecordOne())
        return {false, WorkoutRecorder::dailyLimitMessage(recorder.used())};
    // The history keeps what is printed, not the app's wording of a refusal.
    WorkoutRecorder described = recorder;
    described.describeFailuresWith([&store](const WorkoutRecorder::Outcome &outcome) { return failureLine(store, outcome); });
    // A stop signal meanwhile waits for the write, which commits or rolls back whole, completes its
    // history entry and is reported as usual (ended by the signal's default action, it left a
    // pending entry for the next start); a second one ends the tool at once.
    WorkoutRecorder::Outcome outcome;
    {
        const cli::InterruptWatch watch([] {});
        outcome = described.writeAndWait(result, options);
    }
    QString text = outcome.written ? WorkoutRecorder::statusText(outcome.report) : outcome.errorText;
    if (const auto found = refusal(store, outcome)) {
        if (found->undecided)
            text = found->text;
        else
            text += u"\n"_s + errorPrefix + found->text;
    }
    // A workout whose history entry was lost is not a success to report.
    if (!outcome.recordError.isEmpty()) {
        if (outcome.written)
            text += u'\n' + errorPrefix + u"the workout is in the health store, but its history entry was not saved: "_s;
        else
            text += u'\n';
        text += outcome.recordError;
    }
    return {outcome.written && outcome.recordError.isEmpty(), text};
}

// Put together on each call because the default path depends on the user's folders. The command
// list is separate text from the subcommands table, so a new command has to be added in both.
QString usage()
{
    return u"Usage: paceloom-cli health <command> [options]\n\n"
           "The health store Paceloom writes workouts into; by default\n"_s +
           QDir::toNativeSeparators(SqliteHealthStore::defaultDatabasePath()) +
           u"\n\nCommands:\n"
           "  authorize  Show the types Paceloom writes and allow or refuse writing them.\n"
           "  list       Name the database file and list its workouts, newest first.\n"
           "  write      Write a result saved by 'generate --result-json' into the store, as the app does.\n\n"
           "Run 'paceloom-cli health <command> --help' for the options of a command.\n"_s;
}

namespace {

using cli::Subcommand;

constexpr std::array subcommands{
    Subcommand{u"authorize",
               u"Shows the types Paceloom writes into the health store, each with its decision, and asks once\n"
               "whether to allow all of them (y) or refuse them (n). Without a terminal --yes is needed. The app's\n"
               "Settings screen changes the same decisions.\n\n"
               "Exit codes: 0 decided; 1 no answer, or the database cannot be used; 2 usage error.",
               u"", u""},
    Subcommand{u"list",
               u"Names the database file and lists its workouts, newest first: local start, kind, distance,\n"
               "duration, samples and route points. It only reads: a missing database lists as empty.\n\n"
               "Exit codes: 0 listed; 1 the database cannot be read; 2 usage error.",
               u"", u""},
    Subcommand{u"write",
               u"Writes a result saved by 'paceloom-cli generate --result-json' into the health store as the app\n"
               "does: with heart rate, steps and route as switched on in the app's settings, counted against\n"
               "the app's daily limit of 50, and added to the app's history. Run 'paceloom-cli health authorize'\n"
               "once first. Ctrl-C (or SIGTERM, SIGHUP) during the write waits for it to end whole; a second one\n"
               "quits at once.\n\n"
               "Exit codes: 0 written; 1 the health store refused or failed, or today's limit is used up;\n"
               "2 usage error, or an unreadable or malformed result.",
               u"RESULT.json", u"The result as JSON."},
};

int writeFromFile(cli::CliStores &stores, const QString &path, const QString &database, Console &console)
{
    QString readError;
    const std::optional<QByteArray> bytes = cli::readDocument(path, u"result"_s, &readError);
    if (!bytes) {
        printError(console, readError);
        return cli::badInput;
    }
    RunResult result;
    try {
        result = Coding::decode<RunResult>(Coding::parseDocument(*bytes, u"RunResult"_s));
    } catch (const Coding::DecodeError &error) {
        printError(console, cli::shownPath(path) + u": "_s + error.message());
        return cli::badInput;
    }
    // What 'generate' could not have made is not written either: its distance, time and pace
    // within the generator's limits, and a heart rate.
    try {
        RunPlan plan;
        plan.kind = result.kind;
        plan.distanceKm = result.distanceMeters / 1000.0;
        plan.durationMinutes = result.durationSeconds / 60.0;
        Generator::validate(plan);
    } catch (const GenerationError &error) {
        printError(console, cli::shownPath(path) + u": "_s + error.errorDescription());
        return cli::badInput;
    }
    if (result.heartRates.isEmpty()) {
        printError(console, cli::shownPath(path) + u": RunResult.heartRates: no heart rate samples"_s);
        return cli::badInput;
    }
    const HealthWriter writer(std::make_shared<SqliteHealthStore>(database));
    const WorkoutRecorder recorder(stores.quota(), stores.history(), writer);
    recorder.settleInterruptedAndWait();
    const WriteOutcome outcome = write(recorder, *writer.store(), result, settingsOptions(stores.settings()));
    if (!outcome.written) {
        printError(console, outcome.text);
        return cli::failed;
    }
    console.out << outcome.text << u'\n';
    console.out.flush();
    return cli::ok;
}

}  // namespace

int run(cli::CliStores &stores, const QStringList &args, Console &console)
{
    const QString command = args.value(0);
    if (args.isEmpty()) {
        printError(console, u"no health command given\n\n"_s + usage().trimmed());
        return cli::badInput;
    }
    if (command == u"--help"_s || command == u"-h"_s || command == u"help"_s) {
        // "health help write" is "health write --help".
        if (command == u"help"_s && args.size() > 1)
            return run(stores, args.mid(1) + QStringList{u"--help"_s}, console);
        console.out << usage();
        console.out.flush();
        return cli::ok;
    }
    const Subcommand *found = cli::findSubcommand(subcommands, command);
    if (!found) {
        printError(console, u"unknown health command "_s + cli::quoted(command) +
                                u"; run 'paceloom-cli health --help' for the list"_s);
        return cli::badInput;
    }

    QCommandLineParser parser;
    const QString defaultDatabase = SqliteHealthStore::defaultDatabasePath();
    const QCommandLineOption databaseOption(
        u"db"_s,
        u"The health database (default: "_s +
            (defaultDatabase.isEmpty() ? u"none known here"_s : QDir::toNativeSeparators(defaultDatabase)) + u")."_s,
        u"FILE"_s);
    const QCommandLineOption yesOption(u"yes"_s, u"Allow every type without asking, for scripts."_s);
    parser.addOption(databaseOption);
    if (command == u"authorize"_s)
        parser.addOption(yesOption);
    // The parser takes the program's name first.
    const cli::CommandUsage commandUsage = found->usage(u"health"_s);
    if (const auto stop = cli::parseCommandLine(parser, QStringList{u"health"_s} + args.mid(1), commandUsage)) {
        if (stop->exitCode == cli::ok) {
            console.out << stop->text;
            console.out.flush();
        } else {
            printError(console, stop->text);
        }
        return stop->exitCode;
    }
    // write: the daily count and the history are the app's, in the user's folders.
    if (command == u"write"_s) {
        if (const auto why = UserFolders::problem()) {
            printError(console, *why);
            return cli::failed;
        }
    }
    const QString database = parser.isSet(databaseOption) ? parser.value(databaseOption) : defaultDatabase;
    if (database.isEmpty()) {
        QString why;
        UserFolders::location(UserFolders::Kind::data, &why);
        printError(console, why.isEmpty() ? u"no data directory is known here; name the health database with --db FILE"_s
                                          : why + u"; or name the health database with --db FILE"_s);
        return cli::failed;
    }
    if (command == u"write"_s)
        return writeFromFile(stores, parser.positionalArguments().constFirst(), database, console);
    SqliteHealthStore store(database);
    return command == u"authorize"_s ? authorize(store, parser.isSet(yesOption), console) : list(store, console);
}

}  // namespace paceloom::HealthCommands

int paceloom::cli::runHealth(CliStores &stores, const QStringList &arguments)
{
    HealthCommands::StandardConsole console;
    // arguments[0] is the program; the health command's own words follow.
    return HealthCommands::run(stores, arguments.mid(1), console.console());
}
