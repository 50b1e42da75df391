// SPDX-License-Identifier: GPL-3.0-or-later
// paceloom-cli: headless generation and export for scripts, fixtures and machines without a
// display. Each subcommand is one row of the table below.
#include "cli_stores.h"
#include "command.h"
#include "files/user_folders.h"
#include "files/shared_file.h"
#include "prefs/language.h"
#include "prefs/preferences.h"

#include <QCoreApplication>

#include <array>
#include <csignal>

using namespace paceloom::cli;
using namespace Qt::StringLiterals;

namespace {

constexpr std::array commands{
    Command{"plan", "Print an example plan (JSON) with the app's defaults, to edit and pass to generate.", runPlan},
    Command{"generate", "Generate a workout from a plan and write its TCX, FIT and GPX files.", runGenerate},
    Command{"batch", "Generate workouts over a range of days, like the app's Batch tab.", runBatch},
    Command{"route", "List the saved routes, import one from a GPX, TCX or FIT file, export one as GPX, remove one.",
            runRoute},
    Command{"health", "Allow writing to the health store, list its workouts, write a result into it.", runHealth},
};

QString usage()
{
    QString text = u"Usage: paceloom-cli <command> [options]\n\n"
                   "Synthesises workout records and writes them as TCX, FIT and GPX export files.\n\n"
                   "Commands:\n"_s;
    for (const Command &c : commands)
        text += u"  "_s + QString::fromLatin1(c.name).leftJustified(10) + QString::fromUtf8(c.summary) + u'\n';
    text += u"\nOptions:\n"
            "  -h, --help     Show this help and exit.\n"
            "  -v, --version  Show the version and exit.\n\n"
            "Run 'paceloom-cli <command> --help' (or 'paceloom-cli help <command>') for the options of a\n"
            "command.\n\n"
            "Exit codes: 0 success; 1 the plan was refused, a file could not be written or the\n"
            "            health store refused; 2 usage error, or an unreadable or malformed input.\n\n"
            "Example:\n"
            "  paceloom-cli plan > plan.json\n"
            "  paceloom-cli generate --plan plan.json --out exports --distance 10 --duration 55\n"
            "  paceloom-cli health authorize --yes\n"
            "  paceloom-cli generate --plan plan.json --write-health\n\n"_s;
    // The app's own files: the tool shares its settings, history and health database.
    text += paceloom::UserFolders::filesHelp();
    text += u"\nEnvironment:\n"
            "  XDG_CONFIG_HOME\n"
            "      The settings folder; ~/.config when unset or not an absolute path.\n"
            "  XDG_DATA_HOME\n"
            "      The data folder; ~/.local/share when unset or not an absolute path.\n"
            "  LANGUAGE, LC_ALL, LC_MESSAGES, LANG\n"
            "      The language of the product's texts (refusals, type names) while the app's Settings\n"
            "      leave it to the system: Chinese for zh, English for every other and where none is\n"
            "      named (C, POSIX), the language of the tool's own words.\n"
            "  TZ\n"
            "      The time zone of start times given without an offset, and of the day's count.\n\n"
            "See also: Paceloom(1)\n"_s;
    return text;
}

// Runs the command `name` with the program's arguments without the command name.
int dispatch(CliStores &stores, const QString &name, const QStringList &rest)
{
    for (const Command &c : commands) {
        if (name == QLatin1StringView(c.name))
            return c.run(stores, rest);
    }
    printError(u"unknown command "_s + quoted(name) + u"; run 'paceloom-cli --help' for the list"_s);
    return badInput;
}

}  // namespace

int main(int argc, char *argv[])
{
    // A file size limit (ulimit -f) makes a write fail with its reason, to be reported like a full
    // disk, rather than end the process in the middle of a batch.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    // A command reads and writes its files and leaves: nothing to watch, and each watcher would
    // cost its exit 10 to 35 ms.
    paceloom::SharedFile::setWatching(paceloom::SharedFile::Watching::never);
    QCoreApplication::setApplicationName(u"paceloom-cli"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(PACELOOM_VERSION));
    // Every store the commands use, opened on first use; destroyed before the application.
    CliStores stores;
    // The product's texts in the app's language: its stored choice, else the desktop's. Only a
    // settings file that is there is opened, so a refused command leaves no folder behind. Where
    // the desktop names no language, English, so that a line is not half the tool's English and
    // half Chinese type names.
    paceloom::Language::applyStoredIfAny([&stores]() -> const paceloom::Preferences & { return stores.preferences(); },
                                         paceloom::Language::english);

    const QStringList arguments = QCoreApplication::arguments();
    const QString name = arguments.value(1);
    if (name.isEmpty()) {
        printError(u"no command given\n\n"_s + usage().trimmed());
        return badInput;
    }
    QStringList rest = arguments;
    rest.removeAt(1);
    // "help health write" is "health write --help".
    if (name == u"help"_s && arguments.size() > 2) {
        rest.removeAt(1);
        rest.append(u"--help"_s);
        return dispatch(stores, arguments.at(2), rest);
    }
    if (name == u"--help"_s || name == u"-h"_s || name == u"help"_s) {
        printOut(usage());
        return ok;
    }
    if (name == u"--version"_s || name == u"-v"_s) {
        printOut(u"paceloom-cli "_s + QCoreApplication::applicationVersion() + u'\n');
        return ok;
    }
    return dispatch(stores, name, rest);
}
