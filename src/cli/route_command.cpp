// SPDX-License-Identifier: GPL-3.0-or-later
// paceloom-cli route: the app's route library from scripts, under the library's own rules (names,
// limits, the lock shared with a running app).
#include "cli_stores.h"
#include "command.h"

#include "files/private_file.h"
#include "records/route_export.h"
#include "records/route_import.h"
#include "records/route_library.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

#include <algorithm>
#include <array>

namespace paceloom::cli {

using namespace Qt::StringLiterals;

namespace {

// One row per subcommand: its word, its help text, then the name and help of its positional
// argument, both empty for list. runRoute looks the word up here but chooses the action by
// comparing words itself. A new row needs its own branch there as well, placed before the removal
// at the end, which takes whatever the earlier branches did not.
constexpr std::array subcommands{
    Subcommand{u"list",
               u"Lists the saved routes, newest first, one a line: id, distance, number of points, when it\n"
               "was saved (local time) and name.\n\n"
               "Exit codes: 0 listed; 1 no data directory is known; 2 usage error.",
               u"", u""},
    Subcommand{u"import",
               u"Saves the route of a GPX, TCX or FIT file in the library, as the Routes tab's import does: the\n"
               "track's points (a GPX file's route points when it has no track), or a FIT activity's record\n"
               "positions (a course's points). The route is named after the file's track, route or course,\n"
               "else after the file; a route of the same name gets the new points.\n\n"
               "Exit codes: 0 saved; 1 the library could not be written; 2 usage error, or a file that gives\n"
               "no route (its reason is printed).",
               u"FILE", u"A GPX, TCX or FIT file."},
    Subcommand{u"export",
               u"Writes a saved route as a GPX 1.1 route (rte) to standard output, or to --out: a file, or a\n"
               "folder (made when missing; a name ending in / is one) to hold <route name>.gpx. A file of\n"
               "that name is replaced.\n\n"
               "Exit codes: 0 written; 1 the file could not be written; 2 usage error, or no such route.",
               u"NAME|ID", u"The route's name, exactly, or its id."},
    Subcommand{u"remove",
               u"Deletes a saved route from the library.\n\n"
               "Exit codes: 0 removed; 1 the library could not be written; 2 usage error, or no such route.",
               u"NAME|ID", u"The route's name, exactly, or its id."},
};

// The command list is written out by hand, so a change to the table above has to be repeated here.
QString usage()
{
    return u"Usage: paceloom-cli route <command> [options]\n\n"
           "The app's library of saved routes, shared with the Routes tab.\n\n"
           "Commands:\n"
           "  list    List the saved routes, newest first.\n"
           "  import  Save the route of a GPX, TCX or FIT file in the library.\n"
           "  export  Write a saved route as a GPX file.\n"
           "  remove  Delete a saved route.\n\n"
           "Run 'paceloom-cli route <command> --help' for the options of a command.\n"_s;
}

// The id is printed without braces, a form findRoute accepts, so it can be copied from a listing
// into export or remove. The name comes last because it may contain spaces, which would blur any
// column after it.
QString line(const SavedRoute &r)
{
    return r.id.toString(QUuid::WithoutBraces) + u"  "_s + r.distanceKmText() + u" km  "_s +
           QString::number(r.pointCount()) + u" points  "_s +
           r.createdAt.toTimeZone(QTimeZone::systemTimeZone()).toString(u"yyyy-MM-dd HH:mm"_s) + u"  "_s + r.name;
}

// The library's write failure, when the last change was not stored.
int stored(const RouteLibrary &library)
{
    // Callers ask this straight after save or remove and before they print success, so a change
    // that did not reach the disk is never announced as done.
    if (library.writeError().isEmpty())
        return ok;
    printError(u"cannot write the route library: "_s + library.writeError());
    return failed;
}

// An empty library prints no lines and still counts as success.
int list(const RouteLibrary &library)
{
    QString text;
    for (const SavedRoute &r : library.routes())
        text += line(r) + u'\n';
    printOut(text);
    return ok;
}

int import(RouteLibrary &library, const QString &path, const std::optional<QString> &name)
{
    const RouteImport::Result result = RouteImport::readFile(path);
    if (const auto *failure = std::get_if<RouteImportFailure>(&result)) {
        printError(shownPath(path) + u": "_s + RouteImport::message(*failure));
        return badInput;
    }
    const ImportedRoute &route = std::get<ImportedRoute>(result);
    // A given --name wins even when it is empty: it then fails the blank check below instead of
    // falling back to the name from the file.
    const QString chosen = name ? *name : route.name;
    if (chosen.trimmed().isEmpty()) {
        printError(u"--name: a route needs a name that is not blank"_s);
        return badInput;
    }
    QList<RoutePoint> points = route.points;
    // The copied points get fresh ids, so importing the same file twice does not yield two sets of
    // points with equal ids.
    for (RoutePoint &p : points)
        p.id = QUuid::createUuid();
    // Has to be worked out before the save. Afterwards the name would be in the library either
    // way, and a new route would be reported as replaced.
    const bool replaces = std::any_of(library.routes().begin(), library.routes().end(),
                                      [&](const SavedRoute &r) { return r.name == chosen.trimmed(); });
    // Two different failures follow: no value means the library would not take the route (exit 2),
    // while a route that was taken but not written to disk is caught by stored() (exit 1).
    const std::optional<SavedRoute> saved = library.save(chosen, points);
    if (!saved) {
        printError(u"the library refused the route"_s);
        return badInput;
    }
    if (const int code = stored(library); code != ok)
        return code;
    printOut((replaces ? u"replaced  "_s : u"saved  "_s) + line(*saved) + u'\n');
    return ok;
}

int exportRoute(const SavedRoute &route, const std::optional<QString> &out)
{
    const QByteArray gpx = RouteExport::gpx(route);
    if (!out) {
        printOut(QString::fromUtf8(gpx));
        return ok;
    }
    QString target = *out;
    // With "--out gpx/" the target is a folder, made when missing. With "--out gpx" it is a folder
    // only if one exists already; otherwise a file called gpx is written. In the file case the
    // parent folder is made instead.
    if (target.endsWith(u'/') || QFileInfo(target).isDir()) {
        if (const auto problem = makeFolder(target)) {
            printError(*problem);
            return failed;
        }
        target = QDir(target).filePath(RouteExport::fileName(route.name));
    } else if (const auto problem = makeFolder(QFileInfo(target).absolutePath())) {
        printError(*problem);
        return failed;
    }
    // Made absolute so that the path printed below holds from any working directory.
    target = QFileInfo(target).absoluteFilePath();
    if (const auto failure = PrivateFile::write(target, gpx, PrivateFile::Access::shared)) {
        printError(u"cannot write "_s + shownPath(failure->path) + u": "_s + failure->reason);
        return failed;
    }
    // The size counts the encoded bytes written, not characters.
    printOut(target + u"  "_s + QString::number(gpx.size()) + u" bytes\n"_s);
    return ok;
}

}  // namespace

// An id is tried first, with surrounding spaces ignored. Text that reads as an id but matches none
// is still compared as a name, so a route whose name looks like an id can be found. Names must
// match exactly, spaces and case included, and the first match in the library's order is returned.
// The result is a copy.
std::optional<SavedRoute> findRoute(const RouteLibrary &library, const QString &nameOrId)
{
    const QUuid id = QUuid::fromString(nameOrId.trimmed());
    if (!id.isNull()) {
        if (auto r = library.route(id))
            return r;
    }
    for (const SavedRoute &r : library.routes()) {
        if (r.name == nameOrId)
            return r;
    }
    return std::nullopt;
}

QString noSuchRoute(const QString &nameOrId)
{
    return u"no saved route is named "_s + quoted(nameOrId) + u" or has that id; 'paceloom-cli route list' lists them"_s;
}

// Works from the cheapest check to the costliest: the command word, its options, the user folders,
// and only then the library, so a misuse ends before the library is asked for.
int runRoute(CliStores &stores, const QStringList &arguments)
{
    // arguments[0] is the program; the route command's own words follow.
    const QStringList args = arguments.mid(1);
    const QString command = args.value(0);
    // Tests the count and not the word: an empty string given as the command is reported as
    // unknown, not as missing.
    if (args.isEmpty()) {
        printError(u"no route command given\n\n"_s + usage().trimmed());
        return badInput;
    }
    if (command == u"--help"_s || command == u"-h"_s || command == u"help"_s) {
        // "help import" is run again as "import --help". Each round drops one "help", so the
        // recursion ends.
        if (command == u"help"_s && args.size() > 1)
            return runRoute(stores, QStringList{arguments.value(0)} + args.mid(1) + QStringList{u"--help"_s});
        printOut(usage());
        return ok;
    }
    const Subcommand *found = findSubcommand(subcommands, command);
    if (!found) {
        printError(u"unknown route command "_s + quoted(command) + u"; run 'paceloom-cli route --help' for the list"_s);
        return badInput;
    }

    QCommandLineParser parser;
    const QCommandLineOption nameOption(u"name"_s, u"Save the route under this name."_s, u"NAME"_s);
    const QCommandLineOption outOption(u"out"_s, u"Write the GPX file here: a file, or a folder for <route name>.gpx."_s,
                                       u"FILE|DIR"_s);
    // Each option is registered only for the command that uses it, so "list --out x" meets a
    // parser that does not know --out.
    if (command == u"import"_s)
        parser.addOption(nameOption);
    if (command == u"export"_s)
        parser.addOption(outOption);
    const CommandUsage commandUsage = found->usage(u"route"_s);
    // The parser takes the first entry as the program name, so "route" fills that place and the
    // subcommand word is dropped. "export Park --out x" becomes route, Park, --out, x, which
    // leaves Park as the first positional argument.
    const int stop = parseOrExit(parser, QStringList{u"route"_s} + args.mid(1), commandUsage);
    if (stop >= 0)
        return stop;
    if (!userFoldersKnown())
        return failed;

    RouteLibrary &library = stores.routes();
    const QString positional = parser.positionalArguments().value(0);
    if (command == u"list"_s)
        return list(library);
    if (command == u"import"_s)
        return import(library, positional,
                      parser.isSet(nameOption) ? std::optional<QString>(parser.value(nameOption)) : std::nullopt);
    // Export and remove share this lookup. The copy it returns stays valid after the removal, and
    // the last message needs it to describe the route that is gone.
    const std::optional<SavedRoute> route = findRoute(library, positional);
    if (!route) {
        printError(noSuchRoute(positional));
        return badInput;
    }
    if (command == u"export"_s)
        return exportRoute(*route, parser.isSet(outOption) ? std::optional<QString>(parser.value(outOption)) : std::nullopt);
    library.remove(route->id);
    if (const int code = stored(library); code != ok)
        return code;
    printOut(u"removed  "_s + line(*route) + u'\n');
    return ok;
}

}  // namespace paceloom::cli
