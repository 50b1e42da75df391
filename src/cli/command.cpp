#include "command.h"

#include "health_commands.h"

#include <cstdio>

namespace paceloom::cli {

using namespace Qt::StringLiterals;

void printOut(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void printError(const QString &text)
{
    const QByteArray bytes = (u"paceloom-cli: "_s + text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
}

int parseOrExit(QCommandLineParser &parser, const QStringList &arguments, const char *command,
                const QString &description)
{
    parser.setApplicationDescription(description);
    const QCommandLineOption help({u"h"_s, u"help"_s}, u"Show this help."_s);
    parser.addOption(help);
    if (!parser.parse(arguments)) {
        QString problem = parser.errorText();
        if (problem.endsWith(u'.'))
            problem.chop(1);
        printError(problem + u"; run 'paceloom-cli "_s + QLatin1StringView(command) + u" --help'"_s);
        return badInput;
    }
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        // Qt names the program by its full path; show the command as it is typed.
        const qsizetype firstLineEnd = text.indexOf(u'\n');
        text.replace(0, firstLineEnd, u"Usage: paceloom-cli "_s + QLatin1StringView(command) + u" [options]\n"_s);
        printOut(text);
        return ok;
    }
    if (!parser.positionalArguments().isEmpty()) {
        printError(u"unexpected argument \""_s + parser.positionalArguments().first() + u"\"; run 'paceloom-cli "_s +
                   QLatin1StringView(command) + u" --help'"_s);
        return badInput;
    }
    return -1;
}

}  // namespace paceloom::cli

int paceloom::cli::runHealth(const QStringList &arguments)
{
    HealthCommands::StandardConsole console;
    // arguments[0] is the program; the health command's own words follow.
    return HealthCommands::run(arguments.mid(1), console.console());
}
