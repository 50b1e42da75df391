// SPDX-License-Identifier: GPL-3.0-or-later
// What the install and package tests share: running programs of an installed tree in a scratch
// home, and asking the system's own tools (readelf, ldd, dpkg, fontconfig) about what they load.
#pragma once

#include "child_process.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace paceloom::install {

using namespace Qt::StringLiterals;

using Output = testing::ChildRun;

inline Output run(const QString &program, const QStringList &arguments, const QString &workingDirectory = {},
                  const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                  int timeoutMs = 120000)
{
    return testing::runChild(program, arguments, environment, {}, workingDirectory, timeoutMs);
}

// A home of its own for every run of an installed program: the user's settings, history and health
// database are never touched, and the program runs from this folder rather than the build tree.
class ScratchHome
{
public:
    ScratchHome()
    {
        for (const char *sub : {"config", "data", "cache", "runtime"})
            QDir(m_dir.path()).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(path(u"runtime"_s), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString path(const QString &relative = {}) const { return relative.isEmpty() ? m_dir.path() : m_dir.filePath(relative); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, path());
        env.insert(u"XDG_CONFIG_HOME"_s, path(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, path(u"data"_s));
        env.insert(u"XDG_CACHE_HOME"_s, path(u"cache"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, path(u"runtime"_s));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        env.insert(u"QT_QUICK_BACKEND"_s, u"software"_s);
        env.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        // Nothing may find the build tree's libraries or QML by a path the test handed down.
        for (const QString &name : {u"LD_LIBRARY_PATH"_s, u"QML_IMPORT_PATH"_s, u"QML2_IMPORT_PATH"_s, u"QT_PLUGIN_PATH"_s})
            env.remove(name);
        return env;
    }

    // As after "同意" on the terms page: the app opens on its tabs.
    bool acceptTerms() const
    {
        QDir().mkpath(path(u"config/Paceloom"_s));
        QFile ini(path(u"config/Paceloom/Paceloom.ini"_s));
        return ini.open(QIODevice::WriteOnly) && ini.write("[General]\nterms_v1=true\n") > 0;
    }

private:
    QTemporaryDir m_dir;
};

// One start of the app up to its first frame, with what the dynamic linker and the QML engine
// loaded on the way.
struct FirstFrame {
    Output output;
    QStringList sharedObjects;  // every library and plugin initialised, by absolute path
    QStringList qmldirs;        // every qmldir read from the file system
};

inline FirstFrame firstFrame(const QString &app, const ScratchHome &home, bool termsAccepted)
{
    if (termsAccepted)
        home.acceptTerms();
    QProcessEnvironment env = home.environment();
    env.insert(u"PACELOOM_EXIT_AFTER_FIRST_FRAME"_s, u"1"_s);
    env.insert(u"LD_DEBUG"_s, u"files"_s);
    env.insert(u"QML_IMPORT_TRACE"_s, u"1"_s);
    FirstFrame frame;
    frame.output = run(app, {}, home.path(), env, 60000);
    static const QRegularExpression init(uR"(calling init: (/\S+))"_s);
    for (auto it = init.globalMatch(frame.output.err); it.hasNext();)
        frame.sharedObjects << QFileInfo(it.next().captured(1)).canonicalFilePath();
    static const QRegularExpression qmldir(u"\"(/[^\"]*/qmldir)\""_s);
    for (auto it = qmldir.globalMatch(frame.output.err); it.hasNext();)
        frame.qmldirs << QFileInfo(it.next().captured(1)).canonicalFilePath();
    frame.sharedObjects.removeDuplicates();
    frame.qmldirs.removeDuplicates();
    return frame;
}

// Both first frames an installed app is checked on: the terms page, and the tabs once accepted.
inline void addFirstFrameRows()
{
    QTest::addColumn<bool>("termsAccepted");
    QTest::newRow("terms page") << false;
    QTest::newRow("tabs") << true;
}

// Why the start did not end in a first frame and a clean exit; empty when it did.
inline QString firstFrameProblem(const FirstFrame &frame)
{
    if (!frame.output.finished)
        return u"no first frame within a minute"_s;
    if (frame.output.exitCode != 0)
        return u"exit "_s + QString::number(frame.output.exitCode) + u": "_s + frame.output.err.right(3000);
    return {};
}

// The dynamic section of an ELF file as readelf shows it: NEEDED, SONAME, RUNPATH.
inline QMultiMap<QString, QString> dynamicSection(const QString &elf)
{
    QMultiMap<QString, QString> entries;
    const Output out = run(u"readelf"_s, {u"--dynamic"_s, u"--wide"_s, elf});
    static const QRegularExpression entry(uR"(\((NEEDED|SONAME|RUNPATH|RPATH)\)\s+[^\[]*\[([^\]]*)\])"_s);
    for (auto it = entry.globalMatch(out.out); it.hasNext();) {
        const auto m = it.next();
        entries.insert(m.captured(1), m.captured(2));
    }
    return entries;
}

// Where the dynamic linker finds each library an ELF file needs, directly or not (ldd).
inline QMap<QString, QString> resolvedLibraries(const QString &elf, const QProcessEnvironment &env)
{
    QMap<QString, QString> libraries;
    const Output out = run(u"ldd"_s, {elf}, {}, env);
    static const QRegularExpression line(uR"(^\s*(\S+) => (\S+))"_s, QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(out.out); it.hasNext();) {
        const auto m = it.next();
        libraries.insert(m.captured(1), m.captured(2));
    }
    return libraries;
}

// The Debian package that owns each file ({} when none does), in one query: dpkg is slow to start.
// Usr-merged paths are tried both ways.
inline QMap<QString, QString> owningPackages(const QStringList &paths)
{
    const auto alternative = [](const QString &path) {
        if (path.startsWith(u"/usr/lib/"_s))
            return path.mid(4);
        return path.startsWith(u"/lib/"_s) ? u"/usr"_s + path : QString();
    };
    QStringList queries;
    for (const QString &path : paths)
        queries << path << alternative(path);
    queries.removeAll(QString());
    queries.removeDuplicates();
    QMap<QString, QString> owners;
    if (queries.isEmpty())
        return owners;
    // "libqt6core6:amd64: /usr/lib/…/libQt6Core.so.6"; several owners are listed with commas.
    const Output out = run(u"dpkg-query"_s, QStringList{u"--search"_s} + queries);
    for (const QString &line : out.out.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype split = line.indexOf(u": /"_s);
        if (split > 0)
            owners.insert(line.mid(split + 2), line.left(split).section(u',', 0, 0).section(u':', 0, 0).trimmed());
    }
    QMap<QString, QString> result;
    for (const QString &path : paths)
        result.insert(path, owners.value(path, owners.value(alternative(path))));
    return result;
}

// "libc6 (>= 2.34), libqt6core6 (>= 6.4.0), fonts-noto-cjk" -> {libc6, libqt6core6, fonts-noto-cjk}
inline QSet<QString> packageNames(const QString &depends)
{
    QSet<QString> names;
    for (const QString &clause : depends.split(u',', Qt::SkipEmptyParts))
        for (const QString &alternative : clause.split(u'|'))
            names << alternative.trimmed().section(u' ', 0, 0).section(u':', 0, 0);
    names.remove(QString());
    return names;
}

// Every ELF file (program, library, plugin) under a folder.
inline QStringList elfFiles(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("\x7f" "ELF"))
            files << it.filePath();
    }
    files.sort();
    return files;
}

// The sizes the icon theme's hicolor folders hold for an application.
inline QList<int> iconSizes() { return {16, 22, 24, 32, 48, 64, 128, 256, 512}; }

// What an install puts under its prefix, by kind; the app's id names the desktop files.
enum class Kind { program, library, plugin, file };

struct Installed {
    QString path;  // relative to the prefix
    Kind kind;
};

// The app's private folder for its libraries and QML module, relative to the prefix
// (lib/paceloom, or lib/<multiarch>/paceloom under /usr).
inline QString libDir() { return QStringLiteral(PACELOOM_LIBDIR); }

inline QList<Installed> installedLayout(const QString &appId)
{
    const QString lib = libDir() + u'/';
    QList<Installed> layout{
        {u"bin/Paceloom"_s, Kind::program},
        {u"bin/paceloom-cli"_s, Kind::program},
        {lib + u"libPaceloomCore.so.0"_s, Kind::library},
        {lib + u"libPaceloomUI.so.0"_s, Kind::library},
        {lib + u"qml/Paceloom/UI/libPaceloomUIplugin.so"_s, Kind::plugin},
        {lib + u"qml/Paceloom/UI/qmldir"_s, Kind::file},
        {lib + u"qml/Paceloom/UI/PaceloomUI.qmltypes"_s, Kind::file},
        {u"share/applications/"_s + appId + u".desktop"_s, Kind::file},
        {u"share/metainfo/"_s + appId + u".metainfo.xml"_s, Kind::file},
        {u"share/icons/hicolor/scalable/apps/"_s + appId + u".svg"_s, Kind::file},
        {u"share/man/man1/paceloom-cli.1.gz"_s, Kind::file},
        {u"share/man/man1/Paceloom.1.gz"_s, Kind::file},
        {u"share/bash-completion/completions/paceloom-cli"_s, Kind::file},
        {u"share/mime/packages/"_s + appId + u".xml"_s, Kind::file},
    };
    for (int size : iconSizes())
        layout.append({u"share/icons/hicolor/%1x%1/apps/"_s.arg(size) + appId + u".png"_s, Kind::file});
    return layout;
}

}  // namespace paceloom::install
