// The Debian package of `make package`, built with CPack into a scratch folder and unpacked with
// `dpkg -x` into a scratch root: its files, its Depends against what the programs really load,
// and both programs run from there.
#include "install_fixture.h"

#include <QTest>

using namespace paceloom::install;
using namespace Qt::StringLiterals;

class TstPackage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_scratch;
    QString m_deb;
    QString m_root;     // where dpkg -x unpacked the package
    QString m_usr;      // m_root + "/usr"
    QSet<QString> m_depends;

    QString bin(const QString &program) const { return m_usr + u"/bin/"_s + program; }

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
        const QString out = m_scratch.filePath(u"out"_s);
        const Output cpack = run(QStringLiteral(PACELOOM_CPACK),
                                 {u"-G"_s, u"DEB"_s, u"--config"_s, QStringLiteral(PACELOOM_BUILD_DIR "/CPackConfig.cmake"), u"-B"_s, out});
        QVERIFY2(cpack.exitCode == 0, qPrintable(cpack.out + cpack.err));
        const QStringList debs = QDir(out).entryList({u"*.deb"_s}, QDir::Files);
        QVERIFY2(debs.size() == 1, qPrintable(debs.join(u", "_s)));
        m_deb = QDir(out).filePath(debs.first());

        m_root = m_scratch.filePath(u"root"_s);
        m_usr = m_root + u"/usr"_s;
        const Output unpack = run(u"dpkg"_s, {u"-x"_s, m_deb, m_root});
        QVERIFY2(unpack.exitCode == 0, qPrintable(unpack.err));
        const Output depends = run(u"dpkg-deb"_s, {u"--field"_s, m_deb, u"Depends"_s});
        QCOMPARE(depends.exitCode, 0);
        m_depends = packageNames(depends.out);
    }

    void control_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Package") << u"Package"_s << u"paceloom"_s;
        QTest::newRow("Version") << u"Version"_s << QStringLiteral(PACELOOM_VERSION);
        QTest::newRow("Architecture") << u"Architecture"_s << run(u"dpkg"_s, {u"--print-architecture"_s}).out.trimmed();
        QTest::newRow("Section") << u"Section"_s << u"utils"_s;
    }

    void control()
    {
        QFETCH(QString, field);
        QFETCH(QString, expected);
        QCOMPARE(run(u"dpkg-deb"_s, {u"--field"_s, m_deb, field}).out.trimmed(), expected);
    }

    // What the app uses when the desktop offers it: the platform's file dialogs (the portal's, GTK's),
    // Wayland, xdg-open behind "打开" and "在文件夹中显示", the tool's completion; none of them is
    // required.
    void recommends()
    {
        const QSet<QString> recommends = packageNames(run(u"dpkg-deb"_s, {u"--field"_s, m_deb, u"Recommends"_s}).out);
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

    // Everything lives under /usr, and the binaries carry no debugging sections.
    void packagedFilesAreStrippedAndUnderUsr()
    {
        QCOMPARE(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"usr"_s});
        const QStringList elves = elfFiles(m_root);
        QVERIFY(!elves.isEmpty());
        for (const QString &elf : elves) {
            const Output sections = run(u"readelf"_s, {u"--section-headers"_s, u"--wide"_s, elf});
            QVERIFY2(!sections.out.contains(u".debug_info"_s), qPrintable(elf + u" is not stripped"_s));
        }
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
        QVERIFY(frame.qmldirs.contains(QFileInfo(m_usr + u"/lib/qml/Paceloom/UI/qmldir"_s).canonicalFilePath()));
        QVERIFY(frame.sharedObjects.contains(QFileInfo(m_usr + u"/lib/libPaceloomUI.so.0"_s).canonicalFilePath()));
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
