// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"

#include "files/bounded_read.h"
#include "files/user_folders.h"
#include "synthesis/coding.h"

#include "synthesis/shown_text.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace paceloom::cli {

using namespace Qt::StringLiterals;

// Turns command-line input into values or printable errors for the subcommands. The readers and
// parsers print nothing themselves: they return an empty optional and leave the message in the
// caller's string. makeFolder and parseCommandLine work the other way round, where a returned
// value means stop. parseOrExit runs parseCommandLine and sends its text to printOut for help or
// to printError for a usage error, while readPlan decodes the bytes it gets from readDocument.
void printOut(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    // Flushed at once, so the text is not held back in a buffer when stdout is a pipe, nor
    // overtaken by a later line on stderr.
    std::fflush(stdout);
}

bool userFoldersKnown()
{
    if (const auto problem = UserFolders::problem()) {
        printError(*problem);
        return false;
    }
    return true;
}

void printError(const QString &text)
{
    const QByteArray bytes = (errorPrefix + text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
}

std::optional<QString> makeFolder(const QString &path)
{
    const QString absolute = QDir(path).absolutePath();
    // An existing folder, or a link to one, is enough; nothing is created.
    if (QFileInfo(absolute).isDir())
        return std::nullopt;
    // With an error_code the call reports a failure here instead of throwing.
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(absolute.toStdU16String()), error);
    // Checked again on disk, so success means that the folder is really there.
    if (error || !QFileInfo(absolute).isDir())
        return u"cannot make folder "_s + shownPath(absolute) + u": "_s +
               (error ? QString::fromLocal8Bit(error.message()) : u"a file of that name is in the way"_s);
    return std::nullopt;
}

QString quoted(QStringView value) { return u'"' + shownText(value) + u'"'; }

QString shownPath(QStringView path)
{
    constexpr qsizetype head = 120;
    constexpr qsizetype tail = 80;
    // Counted in UTF-16 units: a path of 200 stays whole, while one of 300 becomes its first 120,
    // the ellipsis and its last 80. A side whose cut would split a pair gives up one unit.
    if (path.size() <= head + tail)
        return path.toString();
    // Never half a surrogate pair on either side of the cut.
    const qsizetype to = path[head - 1].isHighSurrogate() ? head - 1 : head;
    const qsizetype from = path[path.size() - tail].isLowSurrogate() ? path.size() - tail + 1 : path.size() - tail;
    return path.first(to).toString() + u'…' + path.sliced(from).toString();
}

std::optional<QByteArray> readDocument(const QString &source, const QString &what, QString *error)
{
    // A file that is really named "-" has to be given as "./-".
    const bool fromStdin = source == u"-"_s;
    BoundedRead::Outcome in = fromStdin ? BoundedRead::stream(0, maxDocumentBytes) : BoundedRead::file(source, maxDocumentBytes);
    if (in.ok())
        return std::move(in.bytes);
    *error = (fromStdin ? u"cannot read the "_s + what + u" from standard input: "_s
                        : u"cannot read "_s + what + u' ' + shownPath(source) + u": "_s)
        + in.reason;
    return std::nullopt;
}

QString shownSource(const QString &source)
{
    return source == u"-"_s ? u"<stdin>"_s : shownPath(source);
}

std::optional<RunPlan> readPlan(const QString &source, const QString &what, QString *error)
{
    // On failure readDocument has already filled in the error, so it is passed on untouched.
    const std::optional<QByteArray> bytes = readDocument(source, what, error);
    if (!bytes)
        return std::nullopt;
    try {
        // Parsing and decoding share the try, so a DecodeError from either is reported with the
        // source's name in front.
        return Coding::decode<RunPlan>(Coding::parseDocument(*bytes, u"RunPlan"_s));
    } catch (const Coding::DecodeError &e) {
        *error = shownSource(source) + u": "_s + e.message();
        return std::nullopt;
    }
}

std::optional<QList<ExportFormat>> parseFormats(const QStringList &values, QString *error)
{
    QList<ExportFormat> formats;
    for (const QString &raw : values) {
        const auto format = parseExportFormat(raw.trimmed().toLower());
        if (!format) {
            *error = u"unknown format "_s + quoted(raw) + u"; use tcx, fit or gpx"_s;
            return std::nullopt;
        }
        // Compared after parsing, so "tcx", "FIT", "tcx" gives tcx, then fit.
        if (!formats.contains(*format))
            formats.append(*format);
    }
    // An unknown value has already returned, so an empty list can only mean that no value was
    // given.
    if (formats.isEmpty())
        formats = {allExportFormats.begin(), allExportFormats.end()};
    return formats;
}

std::optional<ParseStop> parseCommandLine(QCommandLineParser &parser, const QStringList &arguments,
                                          const CommandUsage &usage)
{
    parser.setApplicationDescription(usage.description);
    const QCommandLineOption help({u"h"_s, u"help"_s}, u"Show this help."_s);
    parser.addOption(help);
    if (!usage.positional.isEmpty())
        parser.addPositionalArgument(usage.positional, usage.positionalHelp);
    const QString seeHelp = u"; run 'paceloom-cli "_s + usage.command + u" --help'"_s;
    // The command's own options must be added before this. Unlike process(), parse() neither
    // prints nor exits, and it skips the first argument as the program's name.
    if (!parser.parse(arguments)) {
        // Qt's own text repeats an unknown option whole; name it as typed, cut like any value.
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            // Only the first unknown option is named. Qt gives it without dashes, so they are put
            // back by length: x becomes -x, foo becomes --foo.
            const QString &name = unknown.first();
            return ParseStop{badInput, u"unknown option "_s + quoted((name.size() == 1 ? u"-"_s : u"--"_s) + name) + seeHelp};
        }
        QString problem = parser.errorText();
        if (problem.endsWith(u'.'))
            problem.chop(1);
        if (!problem.isEmpty())
            problem[0] = problem[0].toLower();  // as every other error of the tool
        // The rest name only options the command defines (a missing value), so they stay short.
        return ParseStop{badInput, problem + seeHelp};
    }
    // Tested before the positional arguments are counted, so --help works without the required
    // one; a parse error above still wins over it.
    if (parser.isSet(help)) {
        QString text = parser.helpText();
        // Qt names the program by its full path; show the command as it is typed.
        const qsizetype firstLineEnd = text.indexOf(u'\n');
        text.replace(0, firstLineEnd,
                     u"Usage: paceloom-cli "_s + usage.command + u" [options]"_s +
                         (usage.positional.isEmpty() ? QString() : u' ' + usage.positional) + u'\n');
        return ParseStop{ok, text};
    }
    const QStringList positional = parser.positionalArguments();
    // Also the index of the first surplus argument: when one is wanted and two are given, the
    // error quotes the second.
    const qsizetype wanted = usage.positional.isEmpty() ? 0 : 1;
    if (positional.size() < wanted)
        return ParseStop{badInput, u"missing "_s + usage.positional + seeHelp};
    if (positional.size() > wanted)
        return ParseStop{badInput, u"unexpected argument "_s + quoted(positional.at(wanted)) + seeHelp};
    return std::nullopt;
}

int parseOrExit(QCommandLineParser &parser, const QStringList &arguments, const CommandUsage &usage)
{
    const std::optional<ParseStop> stop = parseCommandLine(parser, arguments, usage);
    // -1 cannot be mistaken for an exit code, as those start at 0.
    if (!stop)
        return -1;
    if (stop->exitCode == ok)
        printOut(stop->text);
    else
        printError(stop->text);
    return stop->exitCode;
}

}  // namespace paceloom::cli
