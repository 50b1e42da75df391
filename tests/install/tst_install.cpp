// SPDX-License-Identifier: GPL-3.0-or-later
// `cmake --install` into a scratch prefix: the layout, libraries found through the RPATH, the
// programs started from an unrelated folder, and the desktop files, icon, man page and completion
// checked by the tools a desktop and a distribution use.
#include "install_fixture.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QImage>
#include <QMimeDatabase>
#include <QTest>
#include <QXmlStreamReader>

#include <cstdio>

using namespace paceloom::install;
using namespace Qt::StringLiterals;

namespace {

// Size and time of every file under a folder, skipping the given subfolders.
QMap<QString, QString> snapshot(const QString &root, const QStringList &skip)
{
    // Maps each relative path to "size@milliseconds". Contents are not read, but a file written
    // again with the same bytes still differs because its time moves. Added and removed files show
    // up as keys found in only one of two snapshots.
    QMap<QString, QString> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // The skip entries are plain prefixes of the relative path, not folder names: "build-"
        // leaves out build-debug/ and build-release/ alike, while an entry ending in a slash
        // matches that one folder only.
        if (std::any_of(skip.begin(), skip.end(), [&](const QString &s) { return relative.startsWith(s); }))
            continue;
        const QFileInfo info = it.fileInfo();
        files.insert(relative, QString::number(info.size()) + u'@' + QString::number(info.lastModified().toMSecsSinceEpoch()));
    }
    return files;
}

// Returns the first value of a key in the [Desktop Entry] group, or an empty string when the file
// cannot be opened or the key is absent. The match includes the equals sign, so asking for Name
// does not return the line Name[zh_CN]=, which has to be asked for by its full key.
QString desktopValue(const QString &desktopFile, const QString &key)
{
    QFile file(desktopFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    bool inEntry = false;
    for (const QString &line : lines) {
        // Every group heading resets the flag, so a Name or Exec in a later group, such as a
        // desktop action, is not taken for the main entry's.
        if (line.startsWith(u'['))
            inEntry = line == u"[Desktop Entry]"_s;
        else if (inEntry && line.startsWith(key + u'='))
            return line.mid(key.size() + 1);
    }
    return {};
}

// The commands `paceloom-cli --help` lists under "Commands:".
QStringList helpCommands(const QString &help)
{
    QStringList commands;
    // Keeps what lies between the heading and the next blank line. Without the heading the section
    // is empty and so is the result, which is why callers check that they got some commands before
    // looping over them.
    const QString section = help.section(u"Commands:\n"_s, 1).section(u"\n\n"_s, 0, 0);
    static const QRegularExpression name(uR"(^\s+([a-z][a-z0-9-]*)\s)"_s, QRegularExpression::MultilineOption);
    for (auto it = name.globalMatch(section); it.hasNext();)
        commands << it.next().captured(1);
    return commands;
}

// Every long option listed in a help text's "Options:" layout ("  -h, --help  Show this help.").
QStringList helpOptions(const QString &help)
{
    QStringList options;
    // The option must be the first thing on its line, with at most a short form before it: "  -h,
    // --help  Show this help." gives --help. An option that is only mentioned within a description
    // is passed over.
    static const QRegularExpression option(uR"(^\s+(?:-\w, )?(--[a-z][a-z0-9-]*))"_s, QRegularExpression::MultilineOption);
    for (auto it = option.globalMatch(help); it.hasNext();)
        options << it.next().captured(1);
    // A caller may pass standard output and standard error joined, where the same option can
    // appear twice.
    options.removeDuplicates();
    return options;
}

}  // namespace

class TstInstall : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_root;
    QString m_prefix;
    QString m_appId = QStringLiteral(PACELOOM_APP_ID);
    QMap<QString, QString> m_sourceBefore, m_sourceAfter, m_buildBefore, m_buildAfter;
    QProcess m_screenshots;  // renders while the other checks run
    QTemporaryDir m_screenshotDir;
    QTemporaryDir m_mimeHome;  // share/mime: the system's packages and ours in one database
    bool m_mimeBuilt = false;

    QString prefixed(const QString &relative) const { return m_prefix + u'/' + relative; }
    QString cli() const { return prefixed(u"bin/paceloom-cli"_s); }

    // The completions bash offers for `words`, the last being the word under the cursor.
    QStringList complete(const QStringList &words, const QString &folder)
    {
        // The script's first argument is the completion file, and after the shift the rest are the
        // words. The cursor is on the last one: for paceloom-cli, generate and an empty word,
        // COMP_CWORD is 2. The words travel as arguments and not inside the script text, so empty
        // ones survive and none needs quoting.
        QString script = u"source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _paceloom_cli; "
                         "printf '%s\\n' \"${COMPREPLY[@]}\""_s;
        // The user's bashrc and profile are kept out. The working folder matters because file and
        // folder completions are offered from it.
        const Output out = run(u"bash"_s, QStringList{u"--norc"_s, u"--noprofile"_s, u"-c"_s, script, u"bash"_s,
                                                       prefixed(u"share/bash-completion/completions/paceloom-cli"_s)} + words,
                               folder);
        // With no completions printf still prints one empty line, which is dropped here so that
        // the result is an empty list. Sorting lets the expected lists ignore the order in which
        // bash offers them.
        QStringList replies = out.out.split(u'\n', Qt::SkipEmptyParts);
        replies.sort();
        return replies;
    }

private slots:
    // The order matters: the first snapshots come just before the install and the second ones
    // right after it, so that little else can account for a difference. Qt Test runs no test
    // function if a check in here fails.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_prefix = m_root.filePath(u"prefix"_s);
        const QString source = QStringLiteral(PACELOOM_SOURCE_DIR);
        const QString build = QStringLiteral(PACELOOM_BUILD_DIR);
        // The program's errors go straight to this test's own error output, where they can be read
        // even if metainfo() later fails on a timeout.
        m_screenshots.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment shotsEnv = QProcessEnvironment::systemEnvironment();
        shotsEnv.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        shotsEnv.insert(u"QT_QUICK_BACKEND"_s, u"software"_s);
        m_screenshots.setProcessEnvironment(shotsEnv);
        // Returns without waiting. The pictures go to a temporary folder of their own, so
        // rendering during the snapshots does not disturb the comparison.
        m_screenshots.start(QStringLiteral(PACELOOM_SCREENSHOTS), {m_screenshotDir.path()});

        // Left out: CMake's own record of the install, the source tree's build folders, and the
        // folders where the other tests run at the same time.
        const QString buildInSource = QDir(source).relativeFilePath(build);
        // A build folder inside the source tree is left out by its relative path. For one outside
        // it the path begins with "../", which matches no file and does no harm.
        const QStringList sourceSkip{u".git/"_s, buildInSource + u'/', u"build-"_s, u"tools/fitsdk/node_modules/"_s};
        // The first entry covers install_manifest.txt, which this very install writes, and
        // ".ninja_" covers Ninja's log and dependency records.
        const QStringList buildSkip{u"install_manifest"_s, u"Testing/"_s, u".ninja_"_s, u"tests/"_s, u"bench/"_s};
        m_sourceBefore = snapshot(source, sourceSkip);
        m_buildBefore = snapshot(build, buildSkip);
        // The --prefix argument replaces the prefix chosen when the build was configured, so an
        // existing build can be installed here without configuring it again.
        const Output install = run(QStringLiteral(PACELOOM_CMAKE), {u"--install"_s, build, u"--prefix"_s, m_prefix});
        QVERIFY2(install.exitCode == 0, qPrintable(install.out + install.err));
        m_sourceAfter = snapshot(source, sourceSkip);
        m_buildAfter = snapshot(build, buildSkip);
    }

    // Needed when metainfo() did not run or gave up waiting. Members are destroyed in reverse
    // order, so the screenshot folder goes before the process object; the program is stopped here
    // first and cannot be writing into a folder that is being deleted.
    void cleanupTestCase()
    {
        if (m_screenshots.state() != QProcess::NotRunning) {
            m_screenshots.kill();
            m_screenshots.waitForFinished();
        }
    }

    void layout_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        // One row for each installed path, so a missing file is reported by name and does not hide
        // the others. The kind travels as an int and is cast back in layout().
        for (const Installed &file : installedLayout(m_appId))
            QTest::newRow(qPrintable(file.path)) << file.path << int(file.kind);
    }

    void layout()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        const QFileInfo info(prefixed(path));
        // QFileInfo follows links, so a link whose target was not installed counts as missing
        // here.
        QVERIFY2(info.exists(), qPrintable(path + u" is not installed"_s));
        QVERIFY(info.size() > 0);
        if (Kind(kind) == Kind::program)
            QVERIFY2(info.isExecutable(), qPrintable(path));
        if (Kind(kind) == Kind::library) {
            // The versioned file with the SONAME the programs ask for, and no development symlink.
            QVERIFY2(info.isSymLink(), qPrintable(path + u" should link to its versioned file"_s));
            // The loader searches for the name recorded as SONAME, so the link must have exactly
            // that name. For lib/libPaceloomCore.so.0 the value read from the file behind the link
            // has to be libPaceloomCore.so.0.
            QCOMPARE(dynamicSection(info.absoluteFilePath()).value(u"SONAME"_s), info.fileName());
            // Cuts the path at ".so" and puts the bare suffix back: lib/libPaceloomCore.so.0
            // becomes lib/libPaceloomCore.so, which must not exist.
            QVERIFY(!QFileInfo::exists(prefixed(path.section(u".so"_s, 0, 0) + u".so"_s)));
        }
    }

    // Every program, library and plugin finds Paceloom's libraries inside the prefix, through an
    // RPATH relative to itself, never a path into the build or source tree.
    void librariesFoundInThePrefix()
    {
        const QStringList elves = elfFiles(m_prefix);
        QStringList relative;
        for (const QString &elf : elves)
            relative << QDir(m_prefix).relativeFilePath(elf);
        // The two programs, the two libraries and the QML plugin; no test or tool comes along.
        const QString version = QStringLiteral(PACELOOM_VERSION);
        const QString lib = libDir() + u'/';
        QCOMPARE(relative, (QStringList{u"bin/Paceloom"_s, u"bin/paceloom-cli"_s, lib + u"libPaceloomCore.so."_s + version,
                                        lib + u"libPaceloomUI.so."_s + version, lib + u"qml/Paceloom/UI/libPaceloomUIplugin.so"_s}));
        const QString build = QStringLiteral(PACELOOM_BUILD_DIR);
        const QString source = QStringLiteral(PACELOOM_SOURCE_DIR);
        ScratchHome home;
        for (const QString &elf : elves) {
            const auto dynamic = dynamicSection(elf);
            for (const QString &runpath : dynamic.values(u"RUNPATH"_s) + dynamic.values(u"RPATH"_s)) {
                QVERIFY2(!runpath.contains(build) && !runpath.contains(source), qPrintable(elf + u": "_s + runpath));
                QVERIFY2(runpath.startsWith(u"$ORIGIN"_s), qPrintable(elf + u": "_s + runpath));
            }
            const auto resolved = resolvedLibraries(elf, home.environment());
            for (const QString &needed : dynamic.values(u"NEEDED"_s)) {
                if (!needed.startsWith(u"libPaceloom"_s))
                    continue;
                const QString where = QFileInfo(resolved.value(needed)).canonicalFilePath();
                QVERIFY2(where.startsWith(QFileInfo(m_prefix).canonicalFilePath() + u'/' + libDir() + u'/'),
                         qPrintable(elf + u" finds "_s + needed + u" at '"_s + where + u'\''));
            }
        }
    }

    // Installing writes under the prefix only.
    void installWritesOnlyThePrefix()
    {
        // Two empty snapshots would be equal too, for example if the source path were wrong, so
        // the first one must hold something.
        QVERIFY(!m_sourceBefore.isEmpty());
        QCOMPARE(m_sourceAfter, m_sourceBefore);
        QCOMPARE(m_buildAfter, m_buildBefore);
    }

    void cliRunsFromAnyFolder()
    {
        ScratchHome home;
        const Output help = run(cli(), {u"--help"_s}, home.path(), home.environment());
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains(u"Commands:"_s));
        // The quotation marks in the searched text belong to it: the plan has to come out as JSON
        // with that key, on standard output.
        const Output plan = run(cli(), {u"plan"_s}, home.path(), home.environment());
        QCOMPARE(plan.exitCode, 0);
        QVERIFY2(plan.out.contains(u"\"routeMode\""_s), qPrintable(plan.out));
    }

    // Without a home for its stores the app says why and stops, rather than writing them under
    // "/" or the current folder; nothing is created where it runs.
    void appWithoutHomeStops()
    {
        ScratchHome home;
        QProcessEnvironment env = home.environment();
        // The configuration and data folders are removed along with HOME, because either would
        // give the app a place for its stores.
        for (const QString &name : {u"HOME"_s, u"XDG_CONFIG_HOME"_s, u"XDG_DATA_HOME"_s})
            env.remove(name);
        env.insert(u"XDG_DATA_HOME"_s, u"relative/data"_s);  // ignored: not an absolute path
        const Output out = run(prefixed(u"bin/Paceloom"_s), {}, home.path(), env, 60000);
        QCOMPARE(out.exitCode, 1);
        QVERIFY2(out.err.contains(u"Paceloom: HOME is not set"_s), qPrintable(out.err));
        // The program runs with the scratch home as its current folder, so a relative data path
        // that was accepted would have appeared here.
        QVERIFY(!QFileInfo::exists(home.path(u"relative"_s)));
    }

    void appAnswersWithoutADisplay_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expected");  // how standard output starts
        QTest::newRow("--help") << u"--help"_s << u"Usage: Paceloom "_s;
        QTest::newRow("-h") << u"-h"_s << u"Usage: Paceloom "_s;
        QTest::newRow("--version") << u"--version"_s << u"Paceloom "_s + QStringLiteral(PACELOOM_VERSION) + u'\n';
        QTest::newRow("-v after a file") << u"-v"_s << u"Paceloom "_s + QStringLiteral(PACELOOM_VERSION) + u'\n';
    }

    // --help and --version print and exit 0 with no display to open a window on, and make no
    // settings or data folder.
    void appAnswersWithoutADisplay()
    {
        QFETCH(QString, argument);
        QFETCH(QString, expected);
        ScratchHome home;
        QProcessEnvironment env = home.environment();
        for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
            env.remove(name);
        const QStringList arguments = argument == u"-v"_s ? QStringList{u"route.gpx"_s, argument} : QStringList{argument};
        const Output out = run(prefixed(u"bin/Paceloom"_s), arguments, home.path(), env, 30000);
        QVERIFY2(out.exitCode == 0, qPrintable(out.err));
        QVERIFY2(out.out.startsWith(expected), qPrintable(out.out));
        QCOMPARE(out.err, QString());
        QVERIFY(QDir(home.path(u"config"_s)).isEmpty());
        QVERIFY(QDir(home.path(u"data"_s)).isEmpty());
    }

    void appFirstFrame_data() { addFirstFrameRows(); }

    // The installed app starts from an unrelated folder, with its own libraries and the installed
    // QML module, and shows its first frame.
    void appFirstFrame()
    {
        QFETCH(bool, termsAccepted);
        ScratchHome home;
        const FirstFrame frame = firstFrame(prefixed(u"bin/Paceloom"_s), home, termsAccepted);
        const QString problem = firstFrameProblem(frame);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QString prefix = QFileInfo(m_prefix).canonicalFilePath();
        for (const QString &ours : {u"/libPaceloomCore.so.0"_s, u"/libPaceloomUI.so.0"_s}) {
            const QString expected = QFileInfo(prefix + u'/' + libDir() + ours).canonicalFilePath();
            QVERIFY2(frame.sharedObjects.contains(expected), qPrintable(ours + u" was not loaded from the prefix"_s));
        }
        // The module is found in the prefix (its types come with the library, so Qt skips the
        // optional plugin).
        QVERIFY(frame.qmldirs.contains(QFileInfo(prefix + u'/' + libDir() + u"/qml/Paceloom/UI/qmldir"_s).canonicalFilePath()));
        const QString build = QStringLiteral(PACELOOM_BUILD_DIR);
        for (const QString &loaded : frame.sharedObjects + frame.qmldirs)
            QVERIFY2(!loaded.startsWith(build), qPrintable(loaded));
    }

    void desktopEntry()
    {
        const QString desktop = prefixed(u"share/applications/"_s + m_appId + u".desktop"_s);
        const Output validate = run(u"desktop-file-validate"_s, {u"--no-hints"_s, desktop});
        QVERIFY2(validate.exitCode == 0 && validate.out.trimmed().isEmpty(), qPrintable(validate.out + validate.err));
        QCOMPARE(desktopValue(desktop, u"Name"_s), u"Paceloom"_s);
        QVERIFY(!desktopValue(desktop, u"Name[zh_CN]"_s).isEmpty());
        QVERIFY(QFileInfo(prefixed(u"bin/"_s + desktopValue(desktop, u"Exec"_s).section(u' ', 0, 0))).isExecutable());
        QCOMPARE(desktopValue(desktop, u"Icon"_s), m_appId);
        // A file manager's "open with" hands the route files it can import on the command line.
        QCOMPARE(desktopValue(desktop, u"Exec"_s).section(u' ', 1), u"%F"_s);
        QCOMPARE(desktopValue(desktop, u"MimeType"_s).split(u';', Qt::SkipEmptyParts),
                 (QStringList{u"application/gpx+xml"_s, u"application/vnd.garmin.tcx+xml"_s}));
        const QStringList categories = desktopValue(desktop, u"Categories"_s).split(u';', Qt::SkipEmptyParts);
        QVERIFY(categories.contains(u"Utility"_s) && categories.contains(u"Sports"_s));
    }

    // The desktop matches the running window to its entry by WM_CLASS: read the real one off a
    // window on an X server.
    void startupWindowClassMatchesTheWindow()
    {
        ScratchHome home;
        QProcessEnvironment env = home.environment();
        // Replaces the offscreen platform of the scratch environment, which creates no X window
        // and so has no WM_CLASS to read.
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        // The -a option lets xvfb-run look for a free display number, so another X server on the
        // machine is not in the way.
        const Output out = run(u"xvfb-run"_s, {u"-a"_s, QStringLiteral(PACELOOM_WINDOW_CLASS_SCRIPT), prefixed(u"bin/Paceloom"_s)},
                               home.path(), env, 90000);
        QVERIFY2(out.exitCode == 0, qPrintable(u"no window with a WM_CLASS: "_s + out.out + out.err.right(2000)));
        // The property holds two strings, the instance name and then the class. StartupWMClass is
        // compared with the second.
        static const QRegularExpression wmClass(u"WM_CLASS\\(STRING\\) = \"([^\"]*)\", \"([^\"]*)\""_s);
        const auto m = wmClass.match(out.out);
        QVERIFY2(m.hasMatch(), qPrintable(out.out));
        const QString desktop = prefixed(u"share/applications/"_s + m_appId + u".desktop"_s);
        QCOMPARE(desktopValue(desktop, u"StartupWMClass"_s), m.captured(2));
    }

    void mimeTypes_data()
    {
        QTest::addColumn<QString>("file");  // under tests/data, or a FITS header when empty
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("FIT export") << u"export/short-run.fit"_s << u"run.fit"_s << u"application/vnd.ant.fit"_s;
        QTest::newRow("FIT, upper-case suffix") << u"export/short-run.fit"_s << u"RUN.FIT"_s << u"application/vnd.ant.fit"_s;
        QTest::newRow("TCX export") << u"export/short-run.tcx"_s << u"run.tcx"_s << u"application/vnd.garmin.tcx+xml"_s;
        QTest::newRow("TCX course") << u"routes/river-course.tcx"_s << u"course.tcx"_s << u"application/vnd.garmin.tcx+xml"_s;
        QTest::newRow("GPX, the system's own type") << u"export/short-run.gpx"_s << u"run.gpx"_s << u"application/gpx+xml"_s;
        // The .fit suffix is shared with FITS images, which stay images.
        QTest::newRow("FITS image named .fit") << QString() << u"galaxy.fit"_s << u"image/fits"_s;
    }

    // The installed MIME package, checked by shared-mime-info's own tool and read by a MIME
    // database (Qt's, as a file manager's would) over the system's: each export is named by its
    // type, and the desktop entry's types are all known.
    void mimeTypes()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // As installed: update-mime-database merges every package into one database, where a
        // suffix two types share is settled by the files' contents.
        const QString mime = m_mimeHome.filePath(u"share/mime"_s);
        if (!m_mimeBuilt) {
            QVERIFY(QDir().mkpath(mime + u"/packages"_s));
            for (const QFileInfo &system : QDir(u"/usr/share/mime/packages"_s).entryInfoList({u"*.xml"_s}, QDir::Files))
                QVERIFY(QFile::copy(system.filePath(), mime + u"/packages/"_s + system.fileName()));
            QVERIFY(QFile::copy(prefixed(u"share/mime/packages/"_s + m_appId + u".xml"_s), mime + u"/packages/"_s + m_appId + u".xml"_s));
            QProcessEnvironment noSync = QProcessEnvironment::systemEnvironment();
            noSync.insert(u"PKGSYSTEM_ENABLE_FSYNC"_s, u"0"_s);
            const Output update = run(u"update-mime-database"_s, {u"-V"_s, mime}, {}, noSync);
            QVERIFY2(update.exitCode == 0 && !update.err.contains(u"arning"_s), qPrintable(update.out + update.err));
            m_mimeBuilt = true;
        }
        QTemporaryDir scratch;
        const QString path = scratch.filePath(name);
        if (file.isEmpty()) {
            QFile fits(path);
            QVERIFY(fits.open(QIODevice::WriteOnly));
            fits.write(QByteArray("SIMPLE  =                    T").leftJustified(2880, ' '));
        } else {
            QVERIFY(QFile::copy(QStringLiteral(PACELOOM_SOURCE_DIR "/tests/data/") + file, path));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_DATA_DIRS"_s, m_mimeHome.filePath(u"share"_s));
        env.insert(u"XDG_DATA_HOME"_s, scratch.filePath(u"no-user-types"_s));
        const QString desktop = prefixed(u"share/applications/"_s + m_appId + u".desktop"_s);
        const Output type = run(QCoreApplication::applicationFilePath(),
                                {u"--mime-type"_s, path, desktopValue(desktop, u"MimeType"_s)}, {}, env);
        QCOMPARE(type.exitCode, 0);
        const QStringList lines = type.out.split(u'\n', Qt::SkipEmptyParts);
        // The system's own name where `expected` is its alias (FITS: image/fits is application/fits).
        const QMimeType system = QMimeDatabase().mimeTypeForName(expected);
        QCOMPARE(lines.value(0), system.isValid() ? system.name() : expected);
        // Every type the desktop entry opens is in the database (a name it does not know comes back
        // as itself, invalid).
        QCOMPARE(lines.mid(1), QStringList{u"known"_s});

        // xdg-mime outside a desktop, as a script or a bare window manager asks: File::MimeInfo
        // reads the same database but tries globs before magic of a lower priority.
        QProcessEnvironment generic = env;
        for (const QString &name : {u"XDG_CURRENT_DESKTOP"_s, u"DESKTOP_SESSION"_s, u"KDE_FULL_SESSION"_s,
                                    u"GNOME_DESKTOP_SESSION_ID"_s, u"MATE_DESKTOP_SESSION_ID"_s})
            generic.remove(name);
        const Output xdg = run(u"xdg-mime"_s, {u"query"_s, u"filetype"_s, path}, {}, generic);
        QVERIFY2(xdg.exitCode == 0, qPrintable(xdg.err));
        // Aliases name the same type (application/fits is image/fits).
        const QMimeDatabase db;
        QCOMPARE(db.mimeTypeForName(xdg.out.trimmed()).isValid() ? db.mimeTypeForName(xdg.out.trimmed()).name() : xdg.out.trimmed(),
                 system.isValid() ? system.name() : expected);
    }

    // One window per user: a second launch of the installed app, given a route file, hands it to
    // the running one and exits 0; the running one goes on, and paceloom-cli is not affected.
    void secondLaunchHandsOver()
    {
        ScratchHome home;
        home.acceptTerms();
        QProcessEnvironment env = home.environment();
        env.insert(u"QT_LOGGING_RULES"_s, u"paceloom.instance.info=true"_s);
        QProcess first;
        first.setProcessEnvironment(env);
        first.setWorkingDirectory(home.path());
        first.start(prefixed(u"bin/Paceloom"_s), QStringList{});
        QVERIFY(first.waitForStarted());
        const QString socket = home.path(u"runtime/"_s + m_appId + u".socket"_s);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 30000);

        QVERIFY(QFile::copy(QStringLiteral(PACELOOM_SOURCE_DIR "/tests/data/routes/west-lake.gpx"), home.path(u"西湖 晨跑.gpx"_s)));
        const Output second = run(prefixed(u"bin/Paceloom"_s), {u"西湖 晨跑.gpx"_s}, home.path(), env, 30000);
        QVERIFY2(second.exitCode == 0, qPrintable(second.err));
        QString log;
        QTRY_VERIFY_WITH_TIMEOUT((log += QString::fromUtf8(first.readAllStandardError())).contains(u"handed over"_s), 10000);
        QVERIFY2(log.contains(home.path(u"西湖 晨跑.gpx"_s)), qPrintable(log));
        QCOMPARE(first.state(), QProcess::Running);

        const Output cli = run(this->cli(), {u"plan"_s}, home.path(), env);
        QCOMPARE(cli.exitCode, 0);
        first.kill();
        first.waitForFinished();
    }

    void icons_data()
    {
        QTest::addColumn<int>("size");
        for (int size : iconSizes())
            QTest::newRow(qPrintable(u"%1x%1"_s.arg(size))) << size;
    }

    // Each size is rendered from the SVG: the tile's corners are clear, its middle is drawn.
    void icons()
    {
        QFETCH(int, size);
        const QImage icon(prefixed(u"share/icons/hicolor/%1x%1/apps/"_s.arg(size) + m_appId + u".png"_s));
        QVERIFY(!icon.isNull());
        // The size is read from the picture itself, so one image copied into all the folders would
        // fail.
        QCOMPARE(icon.size(), QSize(size, size));
        QVERIFY(icon.hasAlphaChannel());
        // For size 16 the pixels tried are (0, 0), (15, 15) and the middle one at (8, 8). Fully
        // clear corners and an opaque middle rule out both a filled background and an empty
        // rendering.
        QCOMPARE(qAlpha(icon.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(icon.pixel(size - 1, size - 1)), 0);
        QCOMPARE(qAlpha(icon.pixel(size / 2, size / 2)), 255);
    }

    void metainfo()
    {
        const QString metainfo = prefixed(u"share/metainfo/"_s + m_appId + u".metainfo.xml"_s);
        // Without the network the result does not depend on whether the addresses in the file can
        // be reached.
        const Output validate = run(u"appstreamcli"_s, {u"validate"_s, u"--no-net"_s, u"--no-color"_s, metainfo});
        QVERIFY2(validate.exitCode == 0, qPrintable(validate.out + validate.err));
        // Looks for lines marked as errors or warnings in the report, whatever the exit code says;
        // lines with other marks are let through.
        static const QRegularExpression problem(uR"(^[EW]: )"_s, QRegularExpression::MultilineOption);
        QVERIFY2(!problem.match(validate.out).hasMatch(), qPrintable(validate.out));

        QFile file(metainfo);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QStringList screenshots, binaries;
        QString launchable, description;
        // readElementText() moves the reader on to the element's end, so each branch consumes what
        // it matched. It reports an error if it meets a child element, and the check after the
        // loop then fails.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            // Only the file name of each picture's address is kept, to be looked up in the folder
            // the screenshot program fills.
            if (xml.name() == u"image"_s)
                screenshots << QUrl(xml.readElementText()).fileName();
            else if (xml.name() == u"binary"_s)
                binaries << xml.readElementText();
            else if (xml.name() == u"launchable"_s)
                launchable = xml.readElementText();
            else if (xml.name() == u"p"_s && xml.attributes().value(u"xml:lang"_s).isEmpty())
                description += xml.readElementText();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // Only paragraphs without a language mark were added up, so translations cannot make a
        // short text look long enough.
        QVERIFY(description.size() > 200);
        QVERIFY(QFileInfo::exists(prefixed(u"share/applications/"_s + launchable)));
        binaries.sort();
        QCOMPARE(binaries, (QStringList{u"Paceloom"_s, u"paceloom-cli"_s}));

        // The screenshots are pictures `make screenshots` renders.
        QVERIFY(screenshots.size() >= 3);
        // Collects the program started in initTestCase(), allowing it three more minutes. This has
        // to come before any picture is opened, since until then files may be absent or half
        // written.
        QVERIFY2(m_screenshots.waitForFinished(180000), "the screenshot program did not finish");
        QCOMPARE(m_screenshots.exitCode(), 0);
        for (const QString &name : screenshots)
            QVERIFY2(!QImage(m_screenshotDir.filePath(name)).isNull(), qPrintable(name + u" is not rendered by make screenshots"_s));
        // A state that shows over a screen is in its picture: not the screen alone.
        const auto picture = [&](const QString &name) { return QImage(m_screenshotDir.filePath(name + u".png"_s)); };
        // In each pair the first picture shows a state on top of the screen in the second.
        for (const auto &[shown, under] : {std::pair{u"health-consent"_s, u"root-generate"_s},
                                            std::pair{u"terms-sheet"_s, u"root-quota-full"_s}}) {
            // Checked before the comparison, because a missing picture would also differ from the
            // screen and so seem to pass.
            QVERIFY2(!picture(shown).isNull(), qPrintable(shown));
            QVERIFY2(picture(shown) != picture(under), qPrintable(shown + u" shows nothing over "_s + under));
        }
    }

    void manPages_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("seeAlso");
        for (const QString &locale : {u"C.UTF-8"_s, u"C"_s}) {
            QTest::addRow("paceloom-cli, %s", qPrintable(locale)) << u"paceloom-cli"_s << locale << u"Paceloom(1)"_s;
            QTest::addRow("Paceloom, %s", qPrintable(locale)) << u"Paceloom"_s << locale << u"paceloom-cli(1)"_s;
        }
    }

    // Each man page renders without a warning, in UTF-8 and in a locale without it; it is dated,
    // names the reader's folders by their variables rather than the build machine's home, and has
    // the sections a page of a program with files and an environment has. paceloom-cli's page
    // documents every command the tool lists and every option each command's help names.
    void manPages()
    {
        QFETCH(QString, program);
        QFETCH(QString, locale);
        QFETCH(QString, seeAlso);
        const QString file = prefixed(u"share/man/man1/"_s + program + u".1.gz"_s);
        const Output source = run(u"gzip"_s, {u"-dc"_s, file});
        QCOMPARE(source.exitCode, 0);
        static const QRegularExpression dated(u"^\\.TH \\S+ 1 \"\\d{4}-\\d{2}-\\d{2}\" \""_s);
        QVERIFY2(dated.match(source.out).hasMatch(), qPrintable(source.out.section(u'\n', 0, 0)));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"LC_ALL"_s, locale);
        env.insert(u"MANWIDTH"_s, u"400"_s);
        env.insert(u"MAN_KEEP_FORMATTING"_s, u"0"_s);
        const Output man = run(u"man"_s, {u"--warnings"_s, u"--local-file"_s, file}, {}, env);
        QVERIFY2(man.exitCode == 0 && man.err.isEmpty(), qPrintable(man.err));
        QString page = man.out;
        page.remove(QRegularExpression(u".\b"_s));  // overstrike bold, when a pager would show it
        for (const QString &section : {u"SYNOPSIS"_s, u"OPTIONS"_s, u"FILES"_s, u"ENVIRONMENT"_s, u"EXIT STATUS"_s, u"SEE ALSO"_s})
            QVERIFY2(page.contains(u'\n' + section + u'\n'), qPrintable(section));
        QVERIFY(page.contains(seeAlso));
        QVERIFY(page.contains(u"--version"_s));
        QVERIFY(page.contains(u"$XDG_DATA_HOME/PaceloomHealth/health.sqlite"_s));
        QVERIFY(page.contains(u"$XDG_CONFIG_HOME/Paceloom/Paceloom.ini"_s));
        for (const QString &variable : {u"XDG_DATA_HOME"_s, u"XDG_CONFIG_HOME"_s, u"LANGUAGE"_s, u"LC_ALL"_s, u"LANG"_s})
            QVERIFY2(page.section(u"\nENVIRONMENT\n"_s, 1).contains(variable), qPrintable(variable));
        const QString home = QDir::homePath();
        QVERIFY2(!page.contains(home + u'/'), qPrintable(home + u" is in the page"_s));
        if (program != u"paceloom-cli"_s)
            return;

        const Output help = run(cli(), {u"--help"_s});
        QVERIFY(help.out.contains(u"--version"_s));
        const QStringList commands = helpCommands(help.out);
        QVERIFY(commands.size() >= 3);
        for (const QString &command : commands) {
            QVERIFY2(page.contains(u"paceloom-cli "_s + command), qPrintable(command));
            const Output commandHelp = run(cli(), {command, u"--help"_s});
            for (const QString &option : helpOptions(commandHelp.out + commandHelp.err))
                QVERIFY2(page.contains(option), qPrintable(command + u' ' + option + u" is not in the man page"_s));
        }
    }

    void completion_data()
    {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("command prefix") << QStringList{u"paceloom-cli"_s, u"ge"_s} << QStringList{u"generate"_s};
        QTest::newRow("the tool's options") << QStringList{u"paceloom-cli"_s, u"--"_s} << QStringList{u"--help"_s, u"--version"_s};
        QTest::newRow("option prefix") << QStringList{u"paceloom-cli"_s, u"generate"_s, u"--fo"_s} << QStringList{u"--format"_s};
        QTest::newRow("format values") << QStringList{u"paceloom-cli"_s, u"generate"_s, u"--format"_s, u""_s}
                                       << QStringList{u"fit"_s, u"gpx"_s, u"tcx"_s};
        QTest::newRow("format=value") << QStringList{u"paceloom-cli"_s, u"generate"_s, u"--format"_s, u"="_s, u"g"_s}
                                      << QStringList{u"gpx"_s};
        QTest::newRow("kind values") << QStringList{u"paceloom-cli"_s, u"generate"_s, u"--kind"_s, u"outdoor_r"_s}
                                     << QStringList{u"outdoor_ride"_s, u"outdoor_run"_s};
        QTest::newRow("out takes a folder") << QStringList{u"paceloom-cli"_s, u"generate"_s, u"--out"_s, u""_s}
                                            << QStringList{u"exports"_s};
        QTest::newRow("plan takes a file") << QStringList{u"paceloom-cli"_s, u"generate"_s, u"--plan"_s, u"p"_s}
                                           << QStringList{u"plan.json"_s};
        QTest::newRow("a number is typed") << QStringList{u"paceloom-cli"_s, u"generate"_s, u"--distance"_s, u""_s}
                                           << QStringList{};
        QTest::newRow("after a value") << QStringList{u"paceloom-cli"_s, u"generate"_s, u"--out"_s, u"exports"_s, u"--wr"_s}
                                       << QStringList{u"--write-health"_s};
        QTest::newRow("option value that looks like a command")
            << QStringList{u"paceloom-cli"_s, u"generate"_s, u"--plan"_s, u"health"_s, u"--se"_s} << QStringList{u"--seed"_s};
        QTest::newRow("health subcommands") << QStringList{u"paceloom-cli"_s, u"health"_s, u""_s}
                                            << QStringList{u"authorize"_s, u"list"_s, u"write"_s};
        QTest::newRow("health list options") << QStringList{u"paceloom-cli"_s, u"health"_s, u"list"_s, u"--d"_s}
                                             << QStringList{u"--db"_s};
        QTest::newRow("no files where none are taken") << QStringList{u"paceloom-cli"_s, u"generate"_s, u""_s}
                                                       << QStringList{};
    }

    void completion()
    {
        QFETCH(QStringList, words);
        QFETCH(QStringList, expected);
        // Each row gets a fresh folder with exactly one subfolder and one empty file, so the file
        // rows have fixed answers.
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(u"exports"_s));
        QFile plan(folder.filePath(u"plan.json"_s));
        QVERIFY(plan.open(QIODevice::WriteOnly));
        plan.close();
        QCOMPARE(complete(words, folder.path()), expected);
    }

    // Whatever commands the tool grows, each is completed with every option its help names.
    void completesEveryCommandAndOption()
    {
        const QStringList commands = helpCommands(run(cli(), {u"--help"_s}).out);
        QVERIFY(!commands.isEmpty());
        QTemporaryDir folder;
        // An empty first argument must offer exactly the commands of the help and nothing more.
        // They are sorted in a copy because complete() returns its answers sorted.
        QCOMPARE(complete({u"paceloom-cli"_s, u""_s}, folder.path()), [&] { QStringList s = commands; s.sort(); return s; }());
        for (const QString &command : commands) {
            const Output help = run(cli(), {command, u"--help"_s});
            if (help.exitCode != 0)
                continue;  // a command whose help lists subcommands is covered through those
            const QStringList offered = complete({u"paceloom-cli"_s, command, u"--"_s}, folder.path());
            // The check goes one way: every option in the help must be offered, while further
            // completions are allowed.
            for (const QString &option : helpOptions(help.out))
                QVERIFY2(offered.contains(option), qPrintable(command + u' ' + option));
        }
    }
};

// The child of mimeTypes(): the file's type as the MIME database of XDG_DATA_DIRS names it, then
// whether every type of a desktop entry's MimeType list is known.
int mimeChild(const QString &file, const QString &types)
{
    const QMimeDatabase db;
    std::printf("%s\n", qPrintable(db.mimeTypeForFile(file).name()));
    bool known = true;
    for (const QString &type : types.split(u';', Qt::SkipEmptyParts))
        known = known && db.mimeTypeForName(type).isValid();
    std::printf("%s\n", known ? "known" : "unknown");
    return 0;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--mime-type")
        return mimeChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TstInstall test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_install.moc"
