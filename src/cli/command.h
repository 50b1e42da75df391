// SPDX-License-Identifier: GPL-3.0-or-later
// What every paceloom-cli subcommand shares: its entry in the command table, exit codes and
// output helpers.
#pragma once

#include "export/exporters.h"
#include "records/route_library.h"
#include "synthesis/models.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

namespace paceloom::cli {

// Exit codes, documented in --help.
enum ExitCode : int {
    ok = 0,
    failed = 1,    // generation refused the plan, or a file could not be written
    badInput = 2,  // unknown command or option, unreadable or malformed plan or result
};

class CliStores;

struct Command {
    const char *name;
    const char *summary;
    // The program's stores and its arguments without the command name.
    int (*run)(CliStores &stores, const QStringList &arguments);
};

// Every error line starts with the program's name.
inline constexpr QLatin1StringView errorPrefix{"paceloom-cli: "};

void printOut(const QString &text);  // stdout, UTF-8, as given
void printError(const QString &text);  // stderr, errorPrefix + text + newline

// A value from the command line or a file, quoted in an error and cut to a readable length.
QString quoted(QStringView value);
// A path in an error: whole unless absurdly long, then cut in the middle so the file's name stays.
QString shownPath(QStringView path);

// The largest plan, template or result read, so an endless input (a device, a pipe that never
// ends) or a huge file is refused rather than held: a result with the longest route (100 000
// points, under 200 bytes each as indented JSON) and a heart rate a second over four hours stays
// under 25 MB.
inline constexpr qint64 maxDocumentBytes = 64LL * 1024 * 1024;

// The whole of `source` ("-": standard input), at most maxDocumentBytes, only from a regular file
// or standard input. Nothing, with "cannot read <what> <path>: <reason>" in `error`, otherwise.
std::optional<QByteArray> readDocument(const QString &source, const QString &what, QString *error);

// A plan as 'paceloom-cli plan' prints it, read from `source` like readDocument: generate's --plan,
// batch's --template. Nothing, with the line to print in `error`: why it cannot be read, or the
// file ("<stdin>" for standard input) and the key at fault.
std::optional<RunPlan> readPlan(const QString &source, const QString &what, QString *error);
// How a plan's source is named in an error.
QString shownSource(const QString &source);

// The formats of repeated --format values, in the order given and each once; all three when none
// is given. Nothing, with the line to print in `error`, for an unknown one.
std::optional<QList<ExportFormat>> parseFormats(const QStringList &values, QString *error);

// The app's stores (settings, daily count, history, health database) live in the user's folders:
// false, after printing why, when there are none (HOME unset and no absolute XDG_* folders).
bool userFoldersKnown();

// How a (sub)command is called, for its help and its errors.
struct CommandUsage {
    QString command;      // as typed after the program: "generate", "health write"
    QString description;  // the help's text above the options
    QString positional;   // the one positional argument it requires ("RESULT.json"), or empty for none
    QString positionalHelp;
};

// One command of a group ("health write", "route export"), as its table lists it.
struct Subcommand {
    const char16_t *name;
    const char16_t *description;
    const char16_t *positional;
    const char16_t *positionalHelp;

    CommandUsage usage(const QString &group) const
    {
        return {group + u' ' + QString::fromUtf16(name), QString::fromUtf16(description),
                QString::fromUtf16(positional), QString::fromUtf16(positionalHelp)};
    }
};

// The entry of `table` named `command`, or nothing.
template <typename Table>
const Subcommand *findSubcommand(const Table &table, QStringView command)
{
    for (const Subcommand &s : table)
        if (command == QStringView(s.name))
            return &s;
    return nullptr;
}

// Why parsing stopped the command: help on stdout (exit 0) or an error for stderr (exit 2).
struct ParseStop {
    int exitCode;
    QString text;
};

// Parses a command's options; adds --help. Empty when the command should go on.
std::optional<ParseStop> parseCommandLine(QCommandLineParser &parser, const QStringList &arguments,
                                          const CommandUsage &usage);

// parseCommandLine printing what it stopped with. Returns an exit code when the command should
// stop, or -1 to go on.
int parseOrExit(QCommandLineParser &parser, const QStringList &arguments, const CommandUsage &usage);

// The subcommands.
int runPlan(CliStores &stores, const QStringList &arguments);
int runGenerate(CliStores &stores, const QStringList &arguments);
int runHealth(CliStores &stores, const QStringList &arguments);
int runBatch(CliStores &stores, const QStringList &arguments);
int runRoute(CliStores &stores, const QStringList &arguments);

// A folder for output, made with its parents when missing, as a save dialog would; why not,
// ready to print, when it cannot be.
std::optional<QString> makeFolder(const QString &path);

// The saved route with this id, else the first one of exactly this name.
std::optional<SavedRoute> findRoute(const RouteLibrary &library, const QString &nameOrId);
QString noSuchRoute(const QString &nameOrId);

}  // namespace paceloom::cli
