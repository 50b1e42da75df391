// The file chooser's rules in C++ (where a save goes, which files a filter lets through, how sizes
// read).
#include "folder_model.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace paceloom;
using namespace Qt::StringLiterals;

// Checks FolderModel against a real temporary directory tree, so the expected results come from
// actual files and folders. Qt Test runs initTestCase once before the other slots, and the tree
// and HOME it prepares are what the save-target rows rely on. Each slot ending in _data fills a
// table, and the slot of the same name without that ending then runs once per row. The listing
// test has no table and builds its own folder beside the fake home.
class TestFolderModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(u"home/sub"_s));
        QFile existing(m_dir.filePath(u"home/exists.gpx"_s));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        m_home = m_dir.filePath(u"home"_s);
        // Points "~" at the temporary home, so the "~/y.gpx" row must resolve to y.gpx inside it
        // and not in the real user's home.
        qputenv("HOME", m_home.toUtf8());
    }

    void saveTarget_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");  // relative to home; empty when refused
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("isFolder");
        QTest::addColumn<QString>("error");

        QTest::newRow("suffix added") << u"run"_s << u"run.gpx"_s << false << false << QString();
        QTest::newRow("own suffix kept") << u"run.tcx"_s << u"run.tcx"_s << false << false << QString();
        QTest::newRow("spaces trimmed") << u"  晨跑 记录  "_s << u"晨跑 记录.gpx"_s << false << false << QString();
        QTest::newRow("existing file") << u"exists"_s << u"exists.gpx"_s << true << false << QString();
        // An existing folder wins over the suffix rule: "sub" stays "sub" and doesn't become
        // "sub.gpx".
        QTest::newRow("folder name moves there") << u"sub"_s << u"sub"_s << true << true << QString();
        QTest::newRow("dot dot moves up") << u".."_s << u".."_s << true << true << QString();
        QTest::newRow("into a subfolder") << u"sub/x"_s << u"sub/x.gpx"_s << false << false << QString();
        QTest::newRow("home shorthand") << u"~/y.gpx"_s << u"y.gpx"_s << false << false << QString();
        // The %1 stands for the home path, which saveTarget() fills in before comparing.
        QTest::newRow("missing folder") << u"nope/x.gpx"_s << QString() << false << false << u"没有这个文件夹：%1/nope"_s;
        QTest::newRow("blank") << u"   "_s << QString() << false << false << u"请输入文件名。"_s;
        QTest::newRow("too long") << QString(300, u'a') << QString() << false << false << u"文件名太长。"_s;
    }
    void saveTarget()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(bool, exists);
        QFETCH(bool, isFolder);
        QFETCH(QString, error);

        const QVariantMap target = FolderModel::saveTarget(m_home, name, u"gpx"_s);
        // A key absent from the map reads as an empty string or false, so these checks don't tell
        // it from an empty value. The %1 test avoids Qt's warning about arg() on text with no
        // placeholder.
        QCOMPARE(target.value(u"error"_s).toString(), error.contains(u"%1"_s) ? error.arg(m_home) : error);
        // cleanPath resolves "home/.." to the temporary root. A refused name needs the separate
        // empty case, since joining an empty path would give the home folder itself.
        QCOMPARE(target.value(u"path"_s).toString(), path.isEmpty() ? QString() : QDir::cleanPath(m_home + u'/' + path));
        QCOMPARE(target.value(u"exists"_s).toBool(), exists);
        QCOMPARE(target.value(u"isFolder"_s).toBool(), isFolder);
    }

    void patternsOf_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("patterns");
        QTest::newRow("two types") << u"GPX / TCX 文件 (*.gpx *.tcx)"_s << QStringList{u"*.gpx"_s, u"*.tcx"_s};
        // A lone * is expected to give an empty list, not a list holding "*".
        QTest::newRow("every file") << u"所有文件 (*)"_s << QStringList{};
        QTest::newRow("cases folded") << u"GPX (*.gpx *.GPX)"_s << QStringList{u"*.gpx"_s};
        QTest::newRow("bare patterns") << u"*.fit"_s << QStringList{u"*.fit"_s};
    }
    void patternsOf()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, patterns);
        QCOMPARE(FolderModel::patternsOf(filter), patterns);
    }

    void listingMatchesFiltersWithoutCase()
    {
        const QString folder = m_dir.filePath(u"mixed"_s);
        QVERIFY(QDir().mkpath(folder + u"/Zebra"_s));
        QVERIFY(QDir().mkpath(folder + u"/alpha"_s));
        for (const QString &name : {u"b.GPX"_s, u"a.gpx"_s, u"c.tcx"_s, u"d.txt"_s, u"track10.gpx"_s, u"track9.gpx"_s}) {
            QFile f(folder + u'/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        FolderModel model;
        model.setNameFilters({u"*.gpx"_s});
        model.setFolder(folder);
        QStringList names;
        for (const FolderModel::Entry &e : model.entries())
            names.append(e.name);
        // Folders come first and stay listed though they don't match *.gpx. Case is ignored in
        // both matching and sorting, and digits compare as numbers, so track9 precedes track10.
        // The parentheses keep the commas in the braces from splitting the macro's arguments.
        QCOMPARE(names, (QStringList{u"alpha"_s, u"Zebra"_s, u"a.gpx"_s, u"b.GPX"_s, u"track9.gpx"_s, u"track10.gpx"_s}));
        QCOMPARE(model.error(), QString());
        QCOMPARE(model.parentFolder(), QDir::cleanPath(m_dir.path()));
    }

    void sizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"0 B"_s;
        QTest::newRow("below a kilobyte") << qint64(1023) << u"1023 B"_s;
        QTest::newRow("one kilobyte") << qint64(1024) << u"1.0 KB"_s;
        QTest::newRow("one and a half") << qint64(1536) << u"1.5 KB"_s;
        // 734202 / 1024 is about 716.99, so this row requires rounding; truncating would give 716.
        // It also shows no decimal, unlike 1.5 KB.
        QTest::newRow("hundreds") << qint64(734202) << u"717 KB"_s;
        // Starting from qint64 keeps the product in the column's declared type, which Qt Test
        // checks for each value.
        QTest::newRow("megabytes") << qint64(10) * 1024 * 1024 << u"10 MB"_s;
    }
    void sizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(FolderModel::sizeText(bytes), text);
    }

private:
    // Deletes the whole tree when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_home;
};

// Runs the tests under QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestFolderModel)

#include "tst_folder_model.moc"
