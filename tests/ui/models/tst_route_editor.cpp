// SPDX-License-Identifier: GPL-3.0-or-later
// The route editor's import off the window's thread: the window keeps turning while a file is
// read, a pipe or device is refused with its message, and the last import asked for wins.
#include "route_editor.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <sys/stat.h>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

QByteArray gpxTrack(int count, const QByteArray &name)
{
    QByteArray doc = "<?xml version=\"1.0\"?><gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><name>"
        + name + "</name><trkseg>";
    for (int i = 0; i < count; ++i)
        doc += "<trkpt lat=\"30." + QByteArray::number(100000 + i) + "\" lon=\"120.1\"/>";
    return doc + "</trkseg></trk></gpx>";
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

class TestRouteEditor : public QObject {
    Q_OBJECT

private slots:
    void importReadsOffTheWindowThread();
    void laterImportWins();
    void refusedWithMessage_data();
    void refusedWithMessage();
};

void TestRouteEditor::importReadsOffTheWindowThread()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"long.gpx"_s);
    QVERIFY(write(path, gpxTrack(100000, "长跑")));
    RouteEditor editor;
    QSignalSpy finished(&editor, &RouteEditor::importFinished);
    QSignalSpy importing(&editor, &RouteEditor::importingChanged);
    QVERIFY(editor.importFile(QUrl::fromLocalFile(path)));
    // Read and parsed on this thread, the form would hold the points already.
    QVERIFY(editor.importing());
    QCOMPARE(editor.newText(), QString());
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.constFirst().constFirst().toBool(), true);
    QVERIFY(!editor.importing());
    QCOMPARE(importing.count(), 2);
    QCOMPARE(editor.newText().count(u'\n') + 1, 100000);
    QCOMPARE(editor.newName(), u"长跑"_s);
}

void TestRouteEditor::laterImportWins()
{
    QTemporaryDir dir;
    const QString slow = dir.filePath(u"slow.gpx"_s);
    const QString quick = dir.filePath(u"quick.gpx"_s);
    QVERIFY(write(slow, gpxTrack(100000, "慢")));
    QVERIFY(write(quick, gpxTrack(2, "快")));
    RouteEditor editor;
    QSignalSpy finished(&editor, &RouteEditor::importFinished);
    QVERIFY(editor.importFile(QUrl::fromLocalFile(slow)));
    QVERIFY(editor.importFile(QUrl::fromLocalFile(quick)));
    QTRY_VERIFY_WITH_TIMEOUT(!editor.importing(), 60000);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(editor.newName(), u"快"_s);
    QCOMPARE(editor.newText(), u"30.100000,120.100000\n30.100001,120.100000"_s);
    // The slow read's result, arriving later, changes nothing.
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 60000);
    QCoreApplication::processEvents();
    QCOMPARE(editor.newName(), u"快"_s);
    QCOMPARE(finished.count(), 1);
}

void TestRouteEditor::refusedWithMessage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // A pipe no one writes to once froze the window for good.
    QTest::newRow("pipe") << u"fifo"_s << u"不是普通文件（管道、设备或文件夹），没有导入。"_s;
    QTest::newRow("endless device") << u"/dev/zero"_s << u"不是普通文件（管道、设备或文件夹），没有导入。"_s;
    QTest::newRow("missing") << u"missing"_s << u"文件打不开，没有导入。"_s;
}

void TestRouteEditor::refusedWithMessage()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString path = dir.filePath(u"route.gpx"_s);
    if (kind == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind.startsWith(u'/'))
        path = kind;
    RouteEditor editor;
    editor.setNewName(u"我的"_s);
    editor.setNewText(u"30.1,120.1\n30.2,120.2"_s);
    QSignalSpy finished(&editor, &RouteEditor::importFinished);
    QVERIFY(editor.importFile(QUrl::fromLocalFile(path)));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QCOMPARE(finished.constFirst().constFirst().toBool(), false);
    QCOMPARE(editor.message(), message);
    QCOMPARE(editor.newText(), u"30.1,120.1\n30.2,120.2"_s);
    QCOMPARE(editor.newName(), u"我的"_s);
}

QTEST_GUILESS_MAIN(TestRouteEditor)
#include "tst_route_editor.moc"
