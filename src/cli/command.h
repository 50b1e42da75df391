// SPDX-License-Identifier: GPL-3.0-or-later
// What every paceloom-cli subcommand shares: its entry in the command table, exit codes and
// output helpers.
#pragma once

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

struct Command {
    const char *name;
    const char *summary;
    // The program's arguments without the command name.
    int (*run)(const QStringList &arguments);
};

// Every error line starts with the program's name.
inline constexpr QLatin1StringView errorPrefix{"paceloom-cli: "};

void printOut(const QString &text);  // stdout, UTF-8, as given
void printError(const QString &text);  // stderr, errorPrefix + text + newline

// A value from the command line or a file, quoted in an error and cut to a readable length.
QString quoted(QStringView value);
// A path in an error: whole unless absurdly long, then cut in the middle so the file's name stays.
QString shownPath(QStringView path);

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
int runPlan(const QStringList &arguments);
int runGenerate(const QStringList &arguments);
int runHealth(const QStringList &arguments);
int runBatch(const QStringList &arguments);

}  // namespace paceloom::cli
