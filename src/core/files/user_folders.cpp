// SPDX-License-Identifier: GPL-3.0-or-later
#include "user_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace paceloom::UserFolders {

using namespace Qt::StringLiterals;

namespace {

// Works out the per-user data and settings folders from the environment, and builds two texts on
// them: the reason a folder is missing and the file list for --help. Both texts get their folders
// from location(), which keeps no state and reads the variables again at each call. Paths are only
// computed here; no folder is created or checked for existence.
bool isAbsolute(const QString &path) { return path.startsWith(u'/'); }

}  // namespace

QString location(Kind kind, QString *error)
{
    const auto standard = kind == Kind::data ? QStandardPaths::GenericDataLocation : QStandardPaths::GenericConfigLocation;
    // Comes before the environment is read, so an XDG variable set in the shell cannot redirect a
    // test run.
    if (QStandardPaths::isTestModeEnabled())
        return QStandardPaths::writableLocation(standard);
    const QString xdg = qEnvironmentVariable(kind == Kind::data ? "XDG_DATA_HOME" : "XDG_CONFIG_HOME");
    // An unset variable reads as an empty string, which fails this test and falls through to HOME.
    if (isAbsolute(xdg))
        return QDir::cleanPath(xdg);
    const QString home = qEnvironmentVariable("HOME");
    if (!isAbsolute(home)) {
        if (error) {
            const QString variable = kind == Kind::data ? u"XDG_DATA_HOME"_s : u"XDG_CONFIG_HOME"_s;
            *error = (home.isEmpty() ? u"HOME is not set"_s : u"HOME is not an absolute path ("_s + home + u')')
                + u", so there is no folder for Paceloom's "_s + (kind == Kind::data ? u"data"_s : u"settings"_s)
                + u"; set HOME, or "_s + variable + u" to an absolute path"_s;
        }
        return {};
    }
    // cleanPath drops a trailing slash first: HOME=/home/u/ gives /home/u/.local/share.
    return QDir::cleanPath(home) + (kind == Kind::data ? u"/.local/share"_s : u"/.config"_s);
}

std::optional<QString> problem()
{
    QString error;
    // Stops at the first kind without a folder, so `error` holds one reason, settings before data.
    if (location(Kind::config, &error).isEmpty() || location(Kind::data, &error).isEmpty())
        return error;
    return std::nullopt;
}

QString filesHelp()
{
    const auto folder = [](Kind kind) {
        const QString known = location(kind);
        // Without a folder, the lines below read like $XDG_DATA_HOME/Paceloom/history.json.
        return known.isEmpty() ? (kind == Kind::data ? u"$XDG_DATA_HOME"_s : u"$XDG_CONFIG_HOME"_s) : known;
    };
    const QString config = folder(Kind::config), data = folder(Kind::data);
    return u"Files:\n"_s
        + u"  "_s + config + u"/Paceloom/Paceloom.ini\n"
                             "      Settings: the defaults, the language, the accepted terms, today's count.\n"_s
        + u"  "_s + config + u"/Paceloom/window.ini\n"
                             "      The window's size and place.\n"_s
        + u"  "_s + data + u"/Paceloom/history.json\n"
                           "      Every generated workout.\n"_s
        + u"  "_s + data + u"/Paceloom/routes.json\n"
                           "      The route library.\n"_s
        + u"  "_s + data + u"/PaceloomHealth/health.sqlite\n"
                           "      The health database workouts are written into.\n"_s;
}

}  // namespace paceloom::UserFolders
