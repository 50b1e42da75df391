// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package, as far as the build tree shows it: debian/ itself (the fields, the version
// against the project's, the copyright file against the tree), and the build installed into a
// scratch root under /usr as dh_auto_install stages it, with its Depends (debian/control's and
// what dpkg-shlibdeps derives) against what the programs really load, and both programs run
// from there. `make package` builds the real .deb with dpkg-buildpackage and lints it.
#include "install_fixture.h"

#include <QTest>

using namespace paceloom::install;
using namespace Qt::StringLiterals;

namespace {

// One stanza of a deb822 file (debian/control, debian/copyright): field → value, continuation
// lines joined with '\n'.
using Stanza = QMap<QString, QString>;

QList<Stanza> deb822(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QList<Stanza> stanzas{Stanza()};
    QString field;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.trimmed().isEmpty()) {
            if (!stanzas.last().isEmpty())
                stanzas.append(Stanza());
            continue;
        }
        if (line.startsWith(u'#'))
            continue;
        if (line.front().isSpace() && !field.isEmpty()) {
            stanzas.last()[field] += u'\n' + line.trimmed();
            continue;
        }
        field = line.section(u':', 0, 0);
        stanzas.last()[field] = line.section(u':', 1).trimmed();
    }
    if (stanzas.last().isEmpty())
        stanzas.removeLast();
    return stanzas;
}

QString source(const QString &relative) { return QStringLiteral(PACELOOM_SOURCE_DIR "/") + relative; }

}  // namespace

class TstPackage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_scratch;
    QString m_root;     // DESTDIR of the staged install
    QString m_usr;      // m_root + "/usr"
    Stanza m_source, m_binary;
    QSet<QString> m_depends;

    QString bin(const QString &program) const { return m_usr + u"/bin/"_s + program; }
    QString lib(const QString &relative) const { return m_usr + u'/' + libDir() + u'/' + relative; }

    // The system files the package's programs use, each with why, must come from packages it
    // depends on.
    void requireDependencies(const QMap<QString, QString> &uses)
    {
        QVERIFY(!uses.isEmpty());
        const QMap<QString, QString> owners = owningPackages(uses.keys());
        for (auto it = uses.begin(); it != uses.end(); ++it) {
            const QString package = owners.value(it.key());
            QVERIFY2(!package.isEmpty(), qPrintable(it.key() + u" ("_s + it.value() + u") belongs to no Debian package"_s));
            QVERIFY2(m_depends.contains(package), qPrintable(package + u" is not in Depends; it provides "_s + it.key() +
                                                              u" ("_s + it.value() + u')'));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_scratch.isValid());
        const QList<Stanza> control = deb822(source(u"debian/control"_s));
        QCOMPARE(control.size(), 2);  // the source and its one binary package
        m_source = control.at(0);
        m_binary = control.at(1);

        m_root = m_scratch.filePath(u"root"_s);
        m_usr = m_root + u"/usr"_s;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DESTDIR"_s, m_root);
        const Output install = run(QStringLiteral(PACELOOM_CMAKE), {u"--install"_s, QStringLiteral(PACELOOM_BUILD_DIR),
                                                                     u"--prefix"_s, u"/usr"_s}, {}, env);
        QVERIFY2(install.exitCode == 0, qPrintable(install.out + install.err));

        // ${shlibs:Depends} as dh_shlibdeps fills it in (from the source folder, where
        // debian/control is); our own libraries are found in the private folder, and $ORIGIN in
        // the root that DEBIAN marks as a package's.
        QVERIFY(QDir(m_root).mkdir(u"DEBIAN"_s));
        QStringList shlibdeps{u"-O"_s, u"-l"_s + lib({})};
        shlibdeps += elfFiles(m_root);
        const Output shlibs = run(u"dpkg-shlibdeps"_s, shlibdeps, QStringLiteral(PACELOOM_SOURCE_DIR));
        QVERIFY2(shlibs.exitCode == 0, qPrintable(shlibs.err));
        QVERIFY2(shlibs.out.startsWith(u"shlibs:Depends="_s), qPrintable(shlibs.out));
        m_depends = packageNames(shlibs.out.section(u'=', 1)) + packageNames(m_binary.value(u"Depends"_s));
    }

    void control_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Source") << u"Source"_s << u"paceloom"_s;
        QTest::newRow("Package") << u"Package"_s << u"paceloom"_s;
        QTest::newRow("Architecture") << u"Architecture"_s << u"any"_s;
        QTest::newRow("Section") << u"Section"_s << u"utils"_s;
        QTest::newRow("Rules-Requires-Root") << u"Rules-Requires-Root"_s << u"no"_s;
    }

    void control()
    {
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QCOMPARE(m_source.contains(field) ? m_source.value(field) : m_binary.value(field), expected);
    }

    // The package's version is the project's, with the first Debian revision; it builds with
    // debhelper 13's dh and the cmake build system, hardened, and takes its library dependencies
    // from dpkg-shlibdeps.
    void buildsWithDebhelper()
    {
        const Output version = run(u"dpkg-parsechangelog"_s, {u"-l"_s, source(u"debian/changelog"_s), u"-S"_s, u"Version"_s});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out.trimmed(), QStringLiteral(PACELOOM_VERSION "-1"));
        QVERIFY(packageNames(m_source.value(u"Build-Depends"_s)).contains(u"debhelper-compat"_s));
        QVERIFY(m_source.value(u"Build-Depends"_s).contains(u"debhelper-compat (= 13)"_s));
        QVERIFY(!QFileInfo::exists(source(u"debian/compat"_s)));
        const QString depends = m_binary.value(u"Depends"_s);
        QVERIFY(depends.contains(u"${shlibs:Depends}"_s) && depends.contains(u"${misc:Depends}"_s));
        QFile rules(source(u"debian/rules"_s));
        QVERIFY(rules.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(rules.readAll());
        QVERIFY(QRegularExpression(uR"(dh \$@ --buildsystem=cmake\b)"_s).match(text).hasMatch());
        QVERIFY(text.contains(u"hardening=+all"_s));
        QVERIFY(QFileInfo(source(u"debian/rules"_s)).isExecutable());
        // Every line of the long description fits lintian's 80 columns.
        for (const QString &line : m_binary.value(u"Description"_s).split(u'\n'))
            QVERIFY2(line.size() + 1 <= 80, qPrintable(line));
    }

    // A machine-readable copyright file whose every Files pattern names something in the tree,
    // and the licence whose name it gives, at the root.
    void copyright()
    {
        const QList<Stanza> stanzas = deb822(source(u"debian/copyright"_s));
        QVERIFY(!stanzas.isEmpty());
        QCOMPARE(stanzas.first().value(u"Format"_s), u"https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"_s);
        QStringList licences;
        for (const Stanza &stanza : stanzas) {
            if (!stanza.contains(u"Files"_s))
                continue;
            QVERIFY(!stanza.value(u"Copyright"_s).isEmpty());
            licences << stanza.value(u"License"_s).section(u'\n', 0, 0);
            for (const QString &pattern : stanza.value(u"Files"_s).split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts)) {
                if (pattern == u"*"_s)
                    continue;
                QVERIFY2(!QDir(source({})).entryList({pattern}).isEmpty() || QFileInfo::exists(source(pattern)),
                         qPrintable(pattern + u" names nothing in the tree"_s));
            }
        }
        QCOMPARE(stanzas.at(1).value(u"Files"_s), u"*"_s);
        QCOMPARE(licences.first(), u"GPL-3.0-or-later"_s);
        // Each licence named has its text in a stand-alone paragraph.
        for (const QString &licence : licences) {
            const bool hasText = std::any_of(stanzas.begin(), stanzas.end(), [&](const Stanza &s) {
                return !s.contains(u"Files"_s) && s.value(u"License"_s).section(u'\n', 0, 0) == licence
                    && s.value(u"License"_s).contains(u'\n');
            });
            QVERIFY2(hasText, qPrintable(licence));
        }
        QFile licence(source(u"LICENSE"_s));
        QVERIFY(licence.open(QIODevice::ReadOnly));
        const QByteArray text = licence.readAll();
        QVERIFY(text.contains("GNU GENERAL PUBLIC LICENSE") && text.contains("Version 3, 29 June 2007"));
        QVERIFY(text.contains("END OF TERMS AND CONDITIONS"));
    }

    // What the app uses when the desktop offers it: the platform's file dialogs (the portal's, GTK's),
    // Wayland, xdg-open behind "打开" and "在文件夹中显示", the tool's completion; none of them is
    // required.
    void recommends()
    {
        const QSet<QString> recommends = packageNames(m_binary.value(u"Recommends"_s));
        const QSet<QString> expected{u"qt6-xdgdesktopportal-platformtheme"_s, u"qt6-gtk-platformtheme"_s, u"qt6-wayland"_s,
                                     u"xdg-utils"_s, u"bash-completion"_s};
        QCOMPARE(recommends, expected);
        for (const QString &package : expected)
            QVERIFY2(!m_depends.contains(package), qPrintable(package));
        // Qt's own file dialog, where the platform has none, imports Qt.labs.folderlistmodel.
        QVERIFY(m_depends.contains(u"qml6-module-qtquick-dialogs"_s));
        QVERIFY(m_depends.contains(u"qml6-module-qt-labs-folderlistmodel"_s));
    }

    void contents_data()
    {
        QTest::addColumn<QString>("path");
        for (const Installed &file : installedLayout(QStringLiteral(PACELOOM_APP_ID)))
            QTest::newRow(qPrintable(file.path)) << file.path;
    }

    void contents()
    {
        QFETCH(QString, path);
        QVERIFY2(QFileInfo(m_usr + u'/' + path).size() > 0, qPrintable(path + u" is not in the package"_s));
    }

    // Everything lives under /usr; the libraries and the QML module in the app's own folder, which
    // is no folder the dynamic linker searches (so no ldconfig, no public SONAMEs), found
    // through each binary's RUNPATH.
    void librariesArePrivate()
    {
        QCOMPARE(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{u"DEBIAN"_s, u"usr"_s}));
        QVERIFY(libDir().endsWith(u"/paceloom"_s));
        const QStringList elves = elfFiles(m_root);
        QCOMPARE(elves.size(), 5);
        for (const QString &elf : elves) {
            const QString relative = QDir(m_usr).relativeFilePath(elf);
            QVERIFY2(relative.startsWith(u"bin/"_s) || relative.startsWith(libDir() + u'/'), qPrintable(relative));
            if (relative.startsWith(u"bin/"_s))
                QVERIFY2(!dynamicSection(elf).values(u"RUNPATH"_s).isEmpty(), qPrintable(relative));
        }
        const Output cache = run(u"ldconfig"_s, {u"-p"_s});
        QVERIFY(!cache.out.contains(u"libPaceloom"_s));
    }

    // Each library a packaged binary links comes from the package itself or a package in Depends.
    void dependsCoverLinkedLibraries()
    {
        ScratchHome home;
        const QString usr = QFileInfo(m_usr).canonicalFilePath();
        QMap<QString, QString> uses;
        for (const QString &elf : elfFiles(m_root)) {
            const auto resolved = resolvedLibraries(elf, home.environment());
            for (const QString &needed : dynamicSection(elf).values(u"NEEDED"_s)) {
                const QString path = QFileInfo(resolved.value(needed)).canonicalFilePath();
                QVERIFY2(!path.isEmpty(), qPrintable(elf + u" cannot find "_s + needed));
                if (path.startsWith(usr + u'/'))
                    continue;  // our own
                uses.insert(path, QFileInfo(elf).fileName() + u" links "_s + needed);
            }
        }
        requireDependencies(uses);
    }

    void dependsCoverFonts_data()
    {
        QTest::addColumn<QString>("family");
        QTest::newRow("system") << u"Noto Sans CJK SC"_s;
        QTest::newRow("monospaced") << u"Noto Sans Mono CJK SC"_s;
        QTest::newRow("icons") << u"Material Icons"_s;
    }

    // The fonts the screens name are installed by a dependency, not borrowed from a fallback.
    void dependsCoverFonts()
    {
        QFETCH(QString, family);
        const Output match = run(u"fc-match"_s, {u"--format=%{family}\n%{file}"_s, family});
        QCOMPARE(match.exitCode, 0);
        QVERIFY2(match.out.section(u'\n', 0, 0).split(u',').contains(family), qPrintable(u"fontconfig gives "_s + match.out));
        requireDependencies({{match.out.section(u'\n', 1, 1), family}});
    }

    void cliFromThePackage()
    {
        ScratchHome home;
        const Output help = run(bin(u"paceloom-cli"_s), {u"--help"_s}, home.path(), home.environment());
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains(u"generate"_s));

        // The packaged core library does real work: a plan and its three export files.
        const Output plan = run(bin(u"paceloom-cli"_s), {u"plan"_s}, home.path(), home.environment());
        QCOMPARE(plan.exitCode, 0);
        QVERIFY(QDir(home.path()).mkdir(u"exports"_s));
        QFile planFile(home.path(u"plan.json"_s));
        QVERIFY(planFile.open(QIODevice::WriteOnly) && planFile.write(plan.out.toUtf8()) > 0);
        planFile.close();
        const Output generate = run(bin(u"paceloom-cli"_s),
                                    {u"generate"_s, u"--plan"_s, u"plan.json"_s, u"--out"_s, u"exports"_s,
                                     u"--start"_s, u"2024-05-01T07:30:00+08:00"_s},
                                    home.path(), home.environment());
        QVERIFY2(generate.exitCode == 0, qPrintable(generate.err));
        QStringList written = QDir(home.path(u"exports"_s)).entryList(QDir::Files);
        for (QString &name : written)
            name = name.section(u'.', -1);
        written.sort();
        QCOMPARE(written, (QStringList{u"fit"_s, u"gpx"_s, u"tcx"_s}));
    }

    void appFromThePackage_data() { addFirstFrameRows(); }

    // The packaged app shows its first frame offscreen with the packaged libraries and QML module,
    // and every QML module and plugin it reads from the system comes from a package in Depends.
    void appFromThePackage()
    {
        QFETCH(bool, termsAccepted);
        ScratchHome home;
        const FirstFrame frame = firstFrame(bin(u"Paceloom"_s), home, termsAccepted);
        const QString problem = firstFrameProblem(frame);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        const QString usr = QFileInfo(m_usr).canonicalFilePath();
        QVERIFY(frame.qmldirs.contains(QFileInfo(lib(u"qml/Paceloom/UI/qmldir"_s)).canonicalFilePath()));
        QVERIFY(frame.sharedObjects.contains(QFileInfo(lib(u"libPaceloomUI.so.0"_s)).canonicalFilePath()));
        static const QRegularExpression runtimeLoaded(uR"(/qt6/(qml|plugins)/)"_s);
        QMap<QString, QString> uses;
        for (const QString &loaded : frame.sharedObjects + frame.qmldirs) {
            if (!loaded.startsWith(usr + u'/') && runtimeLoaded.match(loaded).hasMatch())
                uses.insert(loaded, u"loaded by the app at run time"_s);
        }
        requireDependencies(uses);
    }
};

QTEST_GUILESS_MAIN(TstPackage)
#include "tst_package.moc"
