// What every paceloom-cli subcommand shares: its entry in the command table, exit codes and
// output helpers.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace paceloom::cli {

// Exit codes, documented in --help.
enum ExitCode : int {
    ok = 0,
    failed = 1,    // generation refused the plan, or a file could not be written
    badInput = 2,  // unknown command or option, unreadable or malformed plan
};

struct Command {
    const char *name;
    const char *summary;
    // The program's arguments without the command name.
    int (*run)(const QStringList &arguments);
};

void printOut(const QString &text);  // stdout, UTF-8, as given
void printError(const QString &text);  // stderr, "paceloom-cli: " + text + newline

// Parses a subcommand's options; prints help or the parse error. Returns an exit code when the
// command should stop, or -1 to go on.
int parseOrExit(QCommandLineParser &parser, const QStringList &arguments, const char *command,
                const QString &description);

// The subcommands.
int runPlan(const QStringList &arguments);
int runGenerate(const QStringList &arguments);
int runHealth(const QStringList &arguments);
int runBatch(const QStringList &arguments);

}  // namespace paceloom::cli
