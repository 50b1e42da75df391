// SPDX-License-Identifier: GPL-3.0-or-later
// Bounded reads of real files, pipes and devices: what comes back and that nothing waits.
#include "files/bounded_read.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace paceloom;
using namespace Qt::StringLiterals;

// Runs bounded reads against real objects on disk and in the kernel, and compares the status,
// reason and bytes that come back. Each data function fills a table, and the test of the same name
// runs once per row: one puts a file, folder, pipe or link in a temporary folder, the other forks
// a child that writes into a pipe. A last test reads a file without permissions. All of them share
// one size bound.
Q_DECLARE_METATYPE(paceloom::BoundedRead::Status)

class TestBoundedRead : public QObject {
    Q_OBJECT

private slots:
    void file_data();
    void file();
    void stream_data();
    void stream();
    void unreadableFile();
};

namespace {

// The expected reasons spell this number out as "larger than 1000 bytes", so changing it means
// changing those texts too.
constexpr qint64 bound = 1000;

}  // namespace

void TestBoundedRead::file_data()
{
    QTest::addColumn<QString>("kind");  // what the test puts at the path
    QTest::addColumn<int>("size");
    QTest::addColumn<BoundedRead::Status>("status");
    QTest::addColumn<QString>("reason");

    using S = BoundedRead::Status;
    // The size column matters only to rows of kind "file"; the other kinds carry 0 and write no
    // content.
    QTest::newRow("empty file") << u"file"_s << 0 << S::read << QString();
    QTest::newRow("small file") << u"file"_s << 17 << S::read << QString();
    // Past the first allocation, so the buffer grows.
    QTest::newRow("at the bound") << u"file"_s << int(bound) << S::read << QString();
    QTest::newRow("one byte past") << u"file"_s << int(bound) + 1 << S::tooLarge << u"larger than 1000 bytes"_s;
    // No branch of the test matches this kind, so nothing is created at the path.
    QTest::newRow("missing") << u"missing"_s << 0 << S::missing << u"No such file or directory"_s;
    QTest::newRow("folder") << u"folder"_s << 0 << S::notRegularFile << u"is a folder, not a regular file"_s;
    // No writer: a blocking open would wait for good.
    QTest::newRow("pipe") << u"fifo"_s << 0 << S::notRegularFile << u"is a named pipe, not a regular file"_s;
    // Endless: read to its end it would fill memory.
    QTest::newRow("/dev/zero") << u"/dev/zero"_s << 0 << S::notRegularFile << u"is a device, not a regular file"_s;
    // The reason names the pipe and not the link, so the type checked is that of the link's
    // target.
    QTest::newRow("link to a pipe") << u"link to fifo"_s << 0 << S::notRegularFile
                                    << u"is a named pipe, not a regular file"_s;
}

void TestBoundedRead::file()
{
    QFETCH(QString, kind);
    QFETCH(int, size);
    QFETCH(BoundedRead::Status, status);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QString path = dir.filePath(u"input"_s);
    QByteArray content(size, 'x');
    // The alphabet repeats every 26 bytes, so content that comes back shifted or with a piece
    // missing differs even where its length is right.
    for (int i = 0; i < size; ++i)
        content[i] = char('a' + i % 26);
    if (kind == u"file") {
        // The block's end destroys the file object, which flushes and closes it; the read further
        // down depends on that, since a small write may still sit in Qt's buffer.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(content), qint64(size));
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == u"fifo" || kind == u"link to fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(u"fifo"_s)).constData(), 0600), 0);
        if (kind == u"fifo")
            path = dir.filePath(u"fifo"_s);
        else
            QVERIFY(QFile::link(dir.filePath(u"fifo"_s), path));
    } else if (kind.startsWith(u'/')) {
        path = kind;
    }

    const BoundedRead::Outcome outcome = BoundedRead::file(path, bound);
    QCOMPARE(outcome.status, status);
    QCOMPARE(outcome.reason, reason);
    // A refused read must hand back no bytes at all, not even the first 1000 of a file of 1001.
    QCOMPARE(outcome.bytes, status == BoundedRead::Status::read ? content : QByteArray());
    QCOMPARE(outcome.ok(), status == BoundedRead::Status::read);
}

void TestBoundedRead::stream_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<BoundedRead::Status>("status");

    QTest::newRow("nothing") << 0 << BoundedRead::Status::read;
    QTest::newRow("at the bound") << int(bound) << BoundedRead::Status::read;
    QTest::newRow("one byte past") << int(bound) + 1 << BoundedRead::Status::tooLarge;
    // Far more than a pipe buffers: the writer is left blocked, not read to its end.
    QTest::newRow("far past") << 1 << BoundedRead::Status::tooLarge;
}

void TestBoundedRead::stream()
{
    QFETCH(int, size);
    QFETCH(BoundedRead::Status, status);

    int fds[2];
    QCOMPARE(::pipe(fds), 0);
    // The row's name selects the endless writer, and its size of 1 then goes unused. Renaming the
    // row would turn it into a one-byte write that reads normally.
    const bool endless = QByteArray(QTest::currentDataTag()) == "far past";
    const pid_t writer = ::fork();
    QVERIFY(writer >= 0);
    // The child leaves through _exit on each path, so it neither returns into the test runner nor
    // flushes output buffers inherited from the parent.
    if (writer == 0) {
        ::close(fds[0]);
        const QByteArray chunk(endless ? 65536 : size, 'y');
        do {
            if (::write(fds[1], chunk.constData(), std::size_t(chunk.size())) < 0)
                ::_exit(0);
        } while (endless);
        ::_exit(0);
    }
    ::close(fds[1]);
    // With the parent's write end closed, the child holds the last one; its exit gives the reader
    // the end of the stream.
    const BoundedRead::Outcome outcome = BoundedRead::stream(fds[0], bound);
    ::close(fds[0]);  // an endless writer now ends on SIGPIPE
    // The child is reaped before the comparisons, because a failing QCOMPARE returns from the
    // function at once.
    int wstatus = 0;
    ::waitpid(writer, &wstatus, 0);
    QCOMPARE(outcome.status, status);
    if (status == BoundedRead::Status::read)
        QCOMPARE(outcome.bytes, QByteArray(size, 'y'));
    else
        QCOMPARE(outcome.reason, u"larger than 1000 bytes"_s);
}

void TestBoundedRead::unreadableFile()
{
    if (::geteuid() == 0)
        QSKIP("root reads a file of mode 0000");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"closed"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // Empty permissions mean mode 0000. The temporary folder can still be cleaned up, as removing
    // a file needs rights on its folder, not on the file.
    QVERIFY(QFile::setPermissions(path, {}));
    const BoundedRead::Outcome outcome = BoundedRead::file(path, bound);
    QCOMPARE(outcome.status, BoundedRead::Status::unreadable);
    QCOMPARE(outcome.reason, u"Permission denied"_s);
}

QTEST_GUILESS_MAIN(TestBoundedRead)
#include "tst_bounded_read.moc"
