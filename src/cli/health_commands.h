// SPDX-License-Identifier: GPL-3.0-or-later
// The health commands of paceloom-cli: record this app's share decision, list what the health
// store holds, write a result. Each returns the process exit code (0 done, 1 failed, 2 misuse).
#pragma once

#include "health/health_writer.h"
#include "health/sqlite_health_store.h"
#include "recording/workout_recorder.h"
#include "synthesis/models.h"

#include <QStringList>
#include <QTextStream>

namespace paceloom {
class AppSettings;
namespace cli {
class CliStores;
}
}

namespace paceloom::HealthCommands {

// Where a command reads answers and writes text.
struct Console {
    QTextStream &in;
    QTextStream &out;
    QTextStream &err;
    bool interactive;  // a person at a terminal can answer
};

// The process's own standard streams; interactive when stdin is a terminal.
class StandardConsole {
public:
    StandardConsole();
    Console &console() { return m_console; }

private:
    QTextStream m_in;
    QTextStream m_out;
    QTextStream m_err;
    Console m_console;
};

// Shows the share types with their current decisions and asks once for all of them; `yes`
// answers for scripts. Without a terminal and without `yes` nothing is decided.
int authorize(SqliteHealthStore &store, bool yes, Console &console);

// Names the database file, then one line per workout, newest first. Never writes: a missing
// file lists as empty, one that is not Paceloom's is refused (exit 1) and left as it was.
int list(SqliteHealthStore &store, Console &console);

struct WriteOutcome {
    bool written = false;
    QString text;  // the report text or the error text

    bool operator==(const WriteOutcome &) const = default;
};

// The write switches the user set in the app: heart rate, steps, route.
HealthWriteOptions settingsOptions(const AppSettings &settings);

// When the health store refused a write for want of permission: what is undecided or refused
// there, and the command that changes it, as one line. Nothing for any other failure (an
// unreadable or locked store keeps its own reason).
struct Refusal {
    bool undecided = false;  // the text replaces the writer's "refused", which would be wrong
    QString text;
};
std::optional<Refusal> refusal(HealthStore &store, const WorkoutRecorder::Outcome &outcome);
// The writer's error text with the refusal's, as one line: what a batch line shows.
QString failureLine(HealthStore &store, const WorkoutRecorder::Outcome &outcome);

// Writes through the app's own recording flow: today's limit is checked first, a written workout
// is counted, and either way it joins the history. `store` is the recorder's writer's store; a
// refusal names what is undecided or refused there and the command that changes it.
WriteOutcome write(const WorkoutRecorder &recorder, HealthStore &store, const RunResult &result,
                   const HealthWriteOptions &options);

// `args` follow the word "health": "authorize [--yes] [--db FILE]", "list [--db FILE]",
// "write RESULT.json [--db FILE]", each with --help. The daily count, the history and the write
// switches are the app's own.
int run(cli::CliStores &stores, const QStringList &args, Console &console);
QString usage();

}  // namespace paceloom::HealthCommands
