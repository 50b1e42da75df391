// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include "files/user_folders.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstring>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

// English only, as paceloom-cli's own texts: this runs before any translator is installed.
QString help()
{
    return u"Usage: Paceloom [options] [FILE...]\n\n"
           "Opens Paceloom's window, which synthesises plausible workout records, writes them into the\n"
           "local health database and exports them as FIT, TCX and GPX files.\n\n"
           "Arguments:\n"
           "  FILE  A GPX or TCX route file to import on the Routes tab. Where Paceloom is running\n"
           "        already, its window is raised and handed the files.\n\n"
           "Options:\n"
           "  -h, --help     Show this help and exit.\n"
           "  -v, --version  Show the version and exit.\n\n"
           "Qt's own options, such as -platform NAME and -display DISPLAY, are taken as well.\n\n"_s
        + UserFolders::filesHelp()
        + u"\nEnvironment:\n"
           "  XDG_CONFIG_HOME\n"
           "      The settings folder; ~/.config when unset or not an absolute path.\n"
           "  XDG_DATA_HOME\n"
           "      The data folder; ~/.local/share when unset or not an absolute path.\n"
           "  LANGUAGE, LC_ALL, LC_MESSAGES, LANG\n"
           "      The language while Settings leaves it to the system: Chinese for zh and where none\n"
           "      is named (C, POSIX), English for every other.\n"
           "  QT_QPA_PLATFORM\n"
           "      The window system plugin (xcb, wayland), as for every Qt program.\n\n"
           "Exit codes: 0 success, or handed over to the running window; 1 no home for the\n"
           "            settings and data, or the window could not be made.\n\n"
           "See also: paceloom-cli(1)\n"_s;
}

// Encodes the text as UTF-8 whatever the locale, writes exactly the bytes counted, and flushes so
// the answer is out before the caller returns its exit code.
void print(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

}  // namespace

// Works on the raw argv, since QCoreApplication::arguments() needs an application object.
// Arguments are taken left to right and the first that matches decides: with `-v -h` the version
// is printed and the help is not. Matches are whole strings, so `-hv` or `--help=x` is no request
// and the scan goes on.
std::optional<int> answerCommandLine(int argc, const char *const *argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        // A file may be named like an option: in `Paceloom -- -h` the scan ends here with i = 1,
        // so `-h` is not answered and the app starts.
        if (std::strcmp(argument, "--") == 0)
            break;  // files from here on
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            print(help());
            return 0;
        }
        if (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-v") == 0) {
            print(u"Paceloom "_s + QStringLiteral(PACELOOM_VERSION) + u'\n');
            return 0;
        }
    }
    // Options unknown here, such as -platform, raise no error; they are left for QGuiApplication
    // to take out.
    return std::nullopt;
}

}  // namespace paceloom
