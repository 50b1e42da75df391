// SPDX-License-Identifier: GPL-3.0-or-later
// When a shared file's watcher (an inotify instance) is made: at once, never, or once the app
// says so, telling its store then of a change it could not see.
#include "files/shared_file.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcTest, "paceloom.test.sharedfile")

// The inotify instances this process holds.
int inotifyInstances()
{
    int count = 0;
    const QDir fds(u"/proc/self/fd"_s);
    // The links under /proc/self/fd name what each descriptor is. QDir::System is needed because
    // an inotify link points to no real file and would otherwise be skipped.
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
        count += QFile::symLinkTarget(fds.filePath(fd)).contains(u"inotify"_s) ? 1 : 0;
    return count;
}

}  // namespace

// The watching mode is shared by the whole process, so the tests set it before making files and
// count inotify instances as a difference from a starting value.
class TestSharedFile : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this after each test function, so a mode set in one does not reach the next.
    void cleanup() { SharedFile::setWatching(SharedFile::Watching::now); }

    void watchesAtOnceByDefault()
    {
        QTemporaryDir dir;
        const int before = inotifyInstances();
        SharedFile file(dir.filePath(u"a.json"_s), lcTest());
        QCOMPARE(inotifyInstances(), before + 1);
        QSignalSpy changed(&file, &SharedFile::changedOnDisk);
        SharedFile other(dir.filePath(u"a.json"_s), lcTest());
        QVERIFY(other.write("[1]", nullptr));
        // One write can cause several notifications, so the exact number is left open.
        QTRY_VERIFY(changed.count() >= 1);
    }

    void neverWatchesWhenToldNot()
    {
        SharedFile::setWatching(SharedFile::Watching::never);
        QTemporaryDir dir;
        const int before = inotifyInstances();
        SharedFile file(dir.filePath(u"a.json"_s), lcTest());
        QVERIFY(file.write("[1]", nullptr));
        QCOMPARE(file.read().bytes, QByteArray("[1]"));
        SharedFile::startWatchingAll();  // only files waiting for it
        QCOMPARE(inotifyInstances(), before);
    }

    void watchesLaterAndTellsOfWhatItMissed_data()
    {
        QTest::addColumn<bool>("changedMeanwhile");
        QTest::newRow("changed meanwhile") << true;
        QTest::newRow("unchanged") << false;
    }
    void watchesLaterAndTellsOfWhatItMissed()
    {
        QFETCH(bool, changedMeanwhile);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a.json"_s);
        {
            QFile seed(path);
            // The file closes with this block, so the content is on disk before SharedFile first
            // looks at it.
            QVERIFY(seed.open(QIODevice::WriteOnly) && seed.write("[0]") == 3);
        }
        SharedFile::setWatching(SharedFile::Watching::later);
        const int before = inotifyInstances();
        SharedFile file(path, lcTest());
        QSignalSpy changed(&file, &SharedFile::changedOnDisk);
        QCOMPARE(inotifyInstances(), before);
        if (changedMeanwhile) {
            // Under never, the writer makes no watcher and does not wait for one, so the count
            // below still rises by one.
            SharedFile::setWatching(SharedFile::Watching::never);
            SharedFile writer(path, lcTest());
            // Six bytes replace three, so the size differs even if the timestamps do not.
            QVERIFY(writer.write("[1, 2]", nullptr));
            SharedFile::setWatching(SharedFile::Watching::later);
        }
        SharedFile::startWatchingAll();
        QCOMPARE(inotifyInstances(), before + 1);
        // Checked without handling events: the missed change is reported from within
        // startWatchingAll.
        QCOMPARE(changed.count(), changedMeanwhile ? 1 : 0);
        // Watched from now on, and files made afterwards at once.
        SharedFile later(path, lcTest());
        // The mode was last set to later, yet this file is watched at once, so startWatchingAll
        // also settles how new files begin.
        QCOMPARE(inotifyInstances(), before + 2);
        QVERIFY(later.write("[3]", nullptr));
        QTRY_VERIFY(changed.count() > (changedMeanwhile ? 1 : 0));
    }
};

QTEST_GUILESS_MAIN(TestSharedFile)
#include "tst_shared_file.moc"
