// SPDX-License-Identifier: GPL-3.0-or-later
// Writing export files: names, replacement, the temporary directory, and failures that leave an
// earlier file as it was.
#include "export/exporters.h"
#include "fixtures.h"
#include "readers.h"
#include "test_environment.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QSet>
#include <QTest>

#include <csignal>
#include <ctime>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace paceloom;
using namespace paceloom::testing;
using namespace Qt::StringLiterals;

namespace {

// Mode bits of the path, or -1 when stat fails, which no expected mode equals. The mask 07777
// keeps setuid, setgid and sticky as well, so a comparison with 0700 also fails when one of those
// is set.
int ownerBits(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Every written file goes through its real reader.
QString readerProblems(const ExportFile &file, ActivityKind)
{
    // The bytes are read back from disk instead of being encoded again, so the reader judges what
    // was really written.
    const QByteArray bytes = readFile(file.url.toLocalFile());
    switch (file.format) {
    case ExportFormat::gpx:
        return readers::xmlProblems(bytes, readers::gpxSchema(), u"gpx"_s);
    case ExportFormat::tcx:
        return readers::xmlProblems(bytes, readers::tcxSchema(), u"tcx"_s);
    case ExportFormat::fit:
        return readers::fitProblems(readers::decodeFit(bytes));
    }
    // Reached for a value outside the three cases. The text must not be empty, because callers
    // take an empty string as success.
    return u"unknown format"_s;
}

// Lowers the soft file-size limit for its lifetime, so a write fails part-way like a full disk.
}  // namespace

// Writes results through Exporters into a fresh temporary directory per test and compares what
// lies on disk with what Exporters builds in memory. The happy paths also pass the file through
// readerProblems, while the failure tests look at the exception and at what is left in the folder.
// The expected names depend on the zone set in initTestCase, which Qt Test runs before the other
// slots. Tests that change the environment, the umask or the file-size limit undo it by scope,
// since a failed check returns early.
class TestExportFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The fixtures start at 23:30 UTC on 30 April, which is 07:30 on 1 May here. The names
        // below contain that local time.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }

    void writesEveryFormat()
    {
        QTemporaryDir dir;
        // Gives a 100-sample route and five 1000 m splits of 360 s each. Nothing remains after 5
        // km, so there is no sixth split.
        const RunResult r = fixtures::withRoute(ActivityKind::outdoorRun, 1800, 5000, 100);
        // Equal ids would collapse in the set, so matching it against the three file names also
        // proves that the ids differ.
        QSet<QString> ids;
        for (ExportFormat format : allExportFormats) {
            const ExportFile file = Exporters::write(r, format, dir.path());
            ids.insert(file.id());
            const QString expectedName = u"paceloom-2024-05-01-0730-run."_s + fileExtension(format);
            QCOMPARE(file.name, expectedName);
            QCOMPARE(file.format, format);
            QCOMPARE(file.url, QUrl::fromLocalFile(QDir(dir.path()).absoluteFilePath(expectedName)));
            // Encodes the same result a second time, so the comparison holds only while encoding
            // gives the same bytes on each call.
            const QByteArray expected = Exporters::data(r, format);
            QCOMPARE(file.byteCount, expected.size());
            QCOMPARE(readFile(file.url.toLocalFile()), expected);
            const QString problems = readerProblems(file, r.kind);
            QVERIFY2(problems.isEmpty(), qPrintable(problems));
        }
        // Each file is identified by the name it has in the folder.
        const QStringList names = QDir(dir.path()).entryList(QDir::Files);
        QCOMPARE(names.size(), 3);
        QCOMPARE(ids, QSet<QString>(names.cbegin(), names.cend()));
    }

    // The app's exports go to a folder of the user's own under the temporary directory, never
    // into the shared one where another user could plant names.
    void defaultsToAPrivateFolderInTheTemporaryDirectory()
    {
        QTemporaryDir dir;
        const QByteArray saved = qgetenv("TMPDIR");
        // With a mask of 0 the system strips nothing from new modes, so the 0700 and 0600 expected
        // below must come from the export code itself.
        const mode_t savedMask = ::umask(0);
        auto restore = qScopeGuard([&] {
            qputenv("TMPDIR", saved);
            ::umask(savedMask);
        });
        qputenv("TMPDIR", dir.path().toLocal8Bit());
        const QString folder = dir.filePath(u"paceloom-"_s + QString::number(::getuid()));
        const ExportFile file = Exporters::write(fixtures::plain(ActivityKind::indoorRun, 600, 2000), ExportFormat::fit);
        QCOMPARE(Exporters::directory(), folder);
        QCOMPARE(QFileInfo(file.url.toLocalFile()).absolutePath(), folder);
        QCOMPARE(ownerBits(folder), 0700);
        QCOMPARE(ownerBits(file.url.toLocalFile()), 0600);
        const QString problems = readerProblems(file, ActivityKind::indoorRun);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));

        // A folder left open is closed again before anything is written into it.
        QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7777)));
        // 0x7777 grants read, write and execute to owner, user, group and other in Qt's flags, so
        // the folder is open to everyone at this point. This write has to narrow it to 0700 again.
        Exporters::write(fixtures::plain(ActivityKind::indoorRun, 600, 2000), ExportFormat::gpx);
        QCOMPARE(ownerBits(folder), 0700);
    }

    // Someone else's folder (or link) under our name is refused, not written into.
    void foreignExportFolderIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to make a folder of another user");
        QTemporaryDir dir;
        const QByteArray saved = qgetenv("TMPDIR");
        auto restore = qScopeGuard([&] { qputenv("TMPDIR", saved); });
        qputenv("TMPDIR", dir.path().toLocal8Bit());
        const QString victim = dir.filePath(u"victim"_s);
        QVERIFY(QDir().mkdir(victim));
        const QString folder = dir.filePath(u"paceloom-"_s + QString::number(::getuid()));
        QVERIFY(QFile::link(victim, folder));
        // lchown changes the link itself, and victim keeps its owner. A check that followed the
        // link would therefore see a folder of our own and accept it.
        QCOMPARE(::lchown(QFile::encodeName(folder).constData(), 4242, 4242), 0);
        // Must be registered before the write. Qt Test also fails the test if the warning never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot prepare .* belongs to another user"_s));
        QVERIFY_THROWS_EXCEPTION(ExportWriteError,
                                 Exporters::write(fixtures::plain(ActivityKind::indoorRun, 600, 2000), ExportFormat::fit));
        QVERIFY(QDir(victim).isEmpty());
    }

    // A link planted at the file's name is replaced by the file; what it pointed to is untouched.
    void plantedSymlinkIsReplacedNotFollowed()
    {
        QTemporaryDir dir;
        const RunResult r = fixtures::plain(ActivityKind::outdoorRun, 600, 2000);
        const QString victim = dir.filePath(u"victim.txt"_s);
        writeFile(victim, "keep me");
        const QString path = dir.filePath(Exporters::fileName(r, ExportFormat::gpx));
        QVERIFY(QFile::link(victim, path));
        Exporters::write(r, ExportFormat::gpx, dir.path());
        // Opening the path for writing would have followed the link and truncated victim.txt.
        QCOMPARE(readFile(victim), QByteArray("keep me"));
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(readFile(path), Exporters::gpxData(r));
    }

    void sameMinuteAndKindReplaces()
    {
        QTemporaryDir dir;
        RunResult first = fixtures::plain(ActivityKind::outdoorWalk, 1800, 3000);
        RunResult second = fixtures::plain(ActivityKind::outdoorWalk, 2400, 4000);
        // 23:30:42 UTC still falls in minute 07:30, so both walks are named
        // paceloom-2024-05-01-0730-walk.tcx.
        second.startDate = addSeconds(first.startDate, 42);  // same minute
        const ExportFile a = Exporters::write(first, ExportFormat::tcx, dir.path());
        // Repeating an export must give an equal ExportFile, with no counter added to the name.
        const ExportFile again = Exporters::write(first, ExportFormat::tcx, dir.path());
        QCOMPARE(again, a);
        const ExportFile b = Exporters::write(second, ExportFormat::tcx, dir.path());
        QCOMPARE(b.name, a.name);
        QCOMPARE(b.url, a.url);
        QCOMPARE(readFile(b.url.toLocalFile()), Exporters::tcxData(second));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{a.name});
        const QString problems = readerProblems(b, ActivityKind::outdoorWalk);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    void missingDirectoryPassesTheSystemError()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(u"not-there"_s);
        try {
            Exporters::write(fixtures::plain(ActivityKind::outdoorRun, 600, 2000), ExportFormat::gpx, missing);
            QFAIL("write into a missing directory succeeded");
        } catch (const ExportWriteError &e) {
            // The error names the final path the caller asked for.
            QCOMPARE(e.path(), missing + u"/paceloom-2024-05-01-0730-run.gpx"_s);
            QVERIFY2(e.reason().contains(u"No such file or directory"_s), qPrintable(e.reason()));
            QVERIFY(e.errorDescription().startsWith(e.path()));
            QCOMPARE(QString::fromUtf8(e.what()), e.errorDescription());
        }
        // A directory passed by the caller is not created, unlike the default folder under TMPDIR.
        QVERIFY(!QFileInfo::exists(missing));
    }

    void failedWriteKeepsTheEarlierFile()
    {
        QTemporaryDir dir;
        const RunResult r = fixtures::withRoute(ActivityKind::outdoorRun, 1800, 5000, 400);
        const QString path = dir.filePath(Exporters::fileName(r, ExportFormat::tcx));
        {
            // The inner block closes the file, so its buffered bytes are on disk before the export
            // starts.
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier export");
        }
        // The outcome is carried out of the block, so the checks run after the limit is lifted.
        bool threw = false;
        QString reason;
        {
            FileSizeLimit limit(4096);  // the TCX is far larger
            QVERIFY(limit.active());
            try {
                Exporters::write(r, ExportFormat::tcx, dir.path());
            } catch (const ExportWriteError &e) {
                threw = true;
                reason = e.reason();
            }
        }
        QVERIFY(threw);
        QVERIFY2(reason.contains(u"File too large"_s), qPrintable(reason));
        // These bytes survive only if the export leaves the target alone until its new content is
        // completely written.
        QCOMPARE(readFile(path), QByteArray("earlier export"));
        // No side file is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
    }
};

QTEST_GUILESS_MAIN(TestExportFiles)
#include "tst_export_files.moc"
