// SPDX-License-Identifier: GPL-3.0-or-later
#include "kill_delays.h"
#include "records/history_store.h"
#include "records/storage.h"
#include "test_environment.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <csignal>
#include <cmath>
#include <limits>
#include <memory>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace paceloom;
using namespace paceloom::testing;
using namespace Qt::StringLiterals;

namespace {

// The date and zone are fixed, so a moment can be compared with its text in the file on any
// machine: at(7, 30, 0) is 2024-05-01T07:30:00Z.
QDateTime at(int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(2024, 5, 1), QTime(h, mi, s, ms), Qt::UTC);
}

// Builds an entry that can be told apart by its number: 3 gives an outdoor_ride with the message
// "已写入健康 3" and wroteToHealth false. The id is random unless given, so two calls with the same
// number do not compare equal; a test that compares entries has to hold on to the one it added.
HistoryEntry makeEntry(int n, QUuid id = QUuid::createUuid())
{
    // The values are positional and follow the member order of HistoryEntry, where several
    // neighbours share a type: two of them swapped would still compile.
    return HistoryEntry{id,
                        at(7, 30, 0).addSecs(n * 60),
                        allActivityKinds[n % 4],
                        5000.5 + n,
                        1800.25,
                        150,
                        171,
                        312,
                        5200 + n,
                        n % 2 == 0,
                        u"已写入健康 %1"_s.arg(n),
                        at(8, 0, 0).addSecs(n)};
}

// Writer mode of this binary: loads the history and adds `count` entries, each numbered one
// past the newest, until killed.
int runWriter(const QString &path, int count)
{
    HistoryStore store(path);
    // The newest entry is first in the list, and first() must not be called on an empty one, hence
    // the check. With 41 as the newest message, this run starts at 42.
    int next = store.entries().isEmpty() ? 1 : store.entries().first().message.toInt() + 1;
    // Written after the load and before the first add: the parent waits for this output, so its
    // random delay runs over the adds and not over the start of the process. Standard output into
    // a pipe is buffered, so without the flush the parent would get nothing until the buffer
    // filled.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (int i = 0; i < count; ++i, ++next) {
        HistoryEntry e = makeEntry(next);
        // Replaces makeEntry's text with the bare number, because toInt() on "已写入健康 42" gives 0:
        // the next run could not go on from it and the parent could not check the sequence.
        e.message = QString::number(next);
        store.add(e);
    }
    return 0;
}

}  // namespace

// Each test works in a temporary directory of its own, so none depends on the file of another or
// on their order. Qt Test takes a slot ending in _data as the table for the slot before that
// ending and does not run it as a test. Environment, umask and file size limit belong to the whole
// process, so a test that changes one has to put it back.
class TestHistoryStore : public QObject {
    Q_OBJECT

private slots:
    void fileFormAndRestart();
    void keepsNewest500();
    void entryWithoutNumberKeepsFileReadable();
    void fileMatchesWholeDocumentEncoding();
    void longFileReadsItsNewest500_data();
    void longFileReadsItsNewest500();
    void readsOtherDateForms_data();
    void readsOtherDateForms();
    void duplicateIdsAndRemoval();
    void restoreRemoved_data();
    void restoreRemoved();
    void undecodableFileLoadsEmptyAndIsKept_data();
    void undecodableFileLoadsEmptyAndIsKept();
    void unwritableLocationKeepsMemory();
    void failedWriteLeavesOldFile();
    void unreadableFileIsMovedAside();
    void twoStoresOnOneFileLoseNothing();
    void watcherPublishesOtherWriters();
    void changesFromOtherThreadsArePublishedOnTheStoresThread();
    void failureOnAnotherThreadIsPublishedAndKept();
    void concurrentProcessesLoseNothing();
    void privateModesUnderOpenUmask();
    void plantedSymlinkIsReplacedNotFollowed();
    void qmlList();
    void storageDirectoryAndShared();
    void killedWriterNeverBreaksFile();
};

// Follows one entry from memory into the file and back: the JSON is checked first as values, then
// as raw text, and a second store on the same path stands for the restart.
void TestHistoryStore::fileFormAndRestart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
    HistoryEntry entry = makeEntry(1);
    entry.createdAt = at(7, 30, 0, 750);
    // 999 milliseconds tell cutting from rounding: cut, the file says 07:00:00; rounded, it would
    // say 07:00:01.
    entry.startDate = at(7, 0, 0, 999);
    {
        HistoryStore store(path);
        QVERIFY(store.entries().isEmpty());
        QVERIFY(!QFile::exists(path));  // nothing written on load
        QSignalSpy changed(&store, &HistoryStore::entriesChanged);
        QCOMPARE(store.add(entry), entry);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(store.entries().first(), entry);  // in memory the milliseconds stay until restart
    }

    const QByteArray bytes = readFile(path);
    const QJsonArray array = QJsonDocument::fromJson(bytes).array();
    QCOMPARE(array.size(), 1);
    const QJsonObject o = array.first().toObject();
    const QStringList keys{u"averageHeartRate"_s, u"createdAt"_s,  u"distanceMeters"_s, u"durationSeconds"_s,
                           u"energyKcal"_s,       u"id"_s,         u"kind"_s,           u"maxHeartRate"_s,
                           u"message"_s,          u"startDate"_s,  u"steps"_s,          u"wroteToHealth"_s};
    // QJsonObject returns its keys sorted whatever the text looks like, so this checks only which
    // keys there are. Their order in the file is checked by the search through the bytes further
    // down.
    QCOMPARE(o.keys(), keys);
    QCOMPARE(o.value(u"id"_s).toString(), entry.id.toString(QUuid::WithoutBraces).toUpper());
    QCOMPARE(o.value(u"createdAt"_s).toString(), u"2024-05-01T07:30:00Z"_s);
    QCOMPARE(o.value(u"startDate"_s).toString(), u"2024-05-01T07:00:00Z"_s);
    QCOMPARE(o.value(u"kind"_s).toString(), u"indoor_run"_s);
    QVERIFY(o.value(u"wroteToHealth"_s).isBool());
    QVERIFY(o.value(u"steps"_s).isDouble());
    // Pretty-printed with one member per line, keys in sorted order in the text itself.
    QVERIFY(bytes.contains("\n        \"averageHeartRate\": 150,\n        \"createdAt\""));
    // Starting at -1 makes a missing key fail as well: indexOf then returns -1, which is not
    // greater than last.
    qsizetype last = -1;
    for (const QString &k : keys) {
        // The quotes and the colon belong to the search, so a key is not found inside a longer key
        // or in a text value.
        const qsizetype pos = bytes.indexOf('"' + k.toUtf8() + "\":");
        QVERIFY2(pos > last, qPrintable(k));
        last = pos;
    }

    HistoryStore reloaded(path);
    // The only difference a restart may make is the lost fraction of a second; the other members
    // must compare equal, the id included.
    HistoryEntry expected = entry;
    expected.createdAt = at(7, 30, 0);
    expected.startDate = at(7, 0, 0);
    QCOMPARE(reloaded.entries(), QList<HistoryEntry>{expected});
    QCOMPARE(readFile(path), bytes);  // loading does not rewrite
}

// Puts two figures that JSON cannot express into one entry and checks that the entry is stored
// with zeros in their place, and that the three entries before it stay readable.
void TestHistoryStore::entryWithoutNumberKeepsFileReadable()
{
    // An energy past any double (a weight of 1e308) once made the file unreadable to its own
    // reader: the next start set it aside and the earlier entries were gone from view.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
    HistoryStore store(path);
    for (int i = 1; i <= 3; ++i)
        store.add(makeEntry(i));
    HistoryEntry odd = makeEntry(4);
    odd.energyKcal = std::numeric_limits<double>::infinity();
    odd.distanceMeters = std::nan("");
    // One expectation is used up by one message, and one that is not met fails the test. The two
    // lines therefore demand two warnings, for the energy and for the distance.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"has a figure that is not a number; it is kept as 0"_s));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"has a figure that is not a number; it is kept as 0"_s));
    store.add(odd);
    QVERIFY(store.writeError().isEmpty());
    const std::optional<QList<HistoryEntry>> read = HistoryStore::readFile(path);
    QVERIFY(read);
    QCOMPARE(read->size(), 4);
    QCOMPARE(read->first().energyKcal, 0.0);
    QCOMPARE(read->first().distanceMeters, 0.0);
    // An ordinary figure of the same entry must come through unchanged; only the two bad ones
    // become 0.
    QCOMPARE(read->first().durationSeconds, odd.durationSeconds);
    HistoryStore restarted(path);
    QCOMPARE(restarted.count(), 4);
    // A store that could not read its file would set it aside under such a name at the next
    // change, so an empty list here means the file was accepted.
    QCOMPARE(QDir(dir.path()).entryList({u"*.damaged-*"_s}, QDir::Files), QStringList());
}

// Checks the cap from both sides: entries added one by one push out the oldest, and a file that is
// already too long is cut on reading without being rewritten.
void TestHistoryStore::keepsNewest500()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
    HistoryStore store(path);
    for (int i = 1; i <= 500; ++i)
        store.add(makeEntry(i));
    QCOMPARE(store.count(), 500);
    // With 500 entries, index 0 holds number 500 and index 498 holds number 2. Adding 501 drops
    // number 1, so number 2 moves to index 499 and becomes the last.
    const HistoryEntry oldestKept = store.entries().at(498);
    const HistoryEntry newest = makeEntry(501);
    store.add(newest);

    QCOMPARE(store.count(), 500);
    QCOMPARE(store.entries().first(), newest);
    QCOMPARE(store.entries().last(), oldestKept);
    QCOMPARE(store.entries().last().message, u"已写入健康 2"_s);
    // The lists can be compared whole because makeEntry uses full seconds; a fraction would be
    // lost in the file and make them differ.
    QCOMPARE(HistoryStore(path).entries(), store.entries());

    // A longer file from elsewhere shows its newest 500 and stays as it is until a change.
    QJsonArray longer;
    // Numbers run from 1000 down to 499, newest first as the file has them. The first 500 end at
    // 501, so 500 and 499 lie past the cut.
    for (int i = 0; i < 502; ++i)
        longer.append(Coding::encode(makeEntry(1000 - i)));
    const QByteArray bytes = QJsonDocument(longer).toJson();
    writeFile(path, bytes);
    HistoryStore reloaded(path);
    QCOMPARE(reloaded.count(), 500);
    QCOMPARE(reloaded.entries().first().message, u"已写入健康 1000"_s);
    QCOMPARE(reloaded.entries().last().message, u"已写入健康 501"_s);
    QCOMPARE(readFile(path), bytes);
}

// A file far over the cap is read up to its 500th entry only; what it holds there is checked in
// full, and brackets, commas and escapes inside the texts do not move the cut.
void TestHistoryStore::longFileReadsItsNewest500_data()
{
    // The columns damagedAt and hugeAt count from 0: 499 is the 500th entry, the last one that
    // must be read, and 500 is the first one past the cut. Those two rows have to come out
    // differently although the damage is one element apart.
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("damagedAt");  // -1: none; else this element is cut off mid-object
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("hugeAt");  // -1: none; else this entry's message is 600 KB, more than a read's first piece
    QTest::newRow("5,000") << 5000 << -1 << true << -1;
    QTest::newRow("501") << 501 << -1 << true << -1;
    QTest::newRow("exactly 500") << 500 << -1 << true << -1;
    QTest::newRow("damage past the newest 500") << 2000 << 1500 << true << -1;
    QTest::newRow("damage in the 501st") << 600 << 500 << true << -1;
    QTest::newRow("damage in the 500th") << 600 << 499 << false << -1;
    QTest::newRow("damage in the first") << 600 << 0 << false << -1;
    QTest::newRow("500, damaged at the end") << 500 << 499 << false << -1;
    QTest::newRow("a huge entry among the newest") << 1000 << -1 << true << 3;
    QTest::newRow("a huge entry past them") << 1000 << 700 << true << 600;
}

// Puts the file together from separately encoded elements, so that one of them can be broken while
// the commas and brackets around it stay in place. It then checks the static read, a store's load
// and the first change after it.
void TestHistoryStore::longFileReadsItsNewest500()
{
    QFETCH(int, entries);
    QFETCH(int, damagedAt);
    QFETCH(bool, readable);
    QFETCH(int, hugeAt);
    QList<HistoryEntry> made;
    QList<QByteArray> elements;
    for (int i = 0; i < entries; ++i) {
        HistoryEntry e = makeEntry(i);
        // Every character the cut must see past inside a text.
        e.message = u"注意：[%1], {\"}\\\\\" ]]}},\n"_s.arg(i);
        // A quotation mark is written in JSON as a backslash and a quote, so these 614,400
        // characters take 1,228,800 bytes in the file, and each pair is an escape the search for
        // the cut has to step over.
        if (i == hugeAt)
            e.message += QString(600 * 1024, u'"');
        made.append(e);
        // QJsonDocument writes only arrays and objects at the top, so the entry is wrapped in an
        // array. Compact output is "[{…}]", and taking off the first and last byte leaves the bare
        // object.
        QByteArray element = QJsonDocument(QJsonArray{Coding::encode(e)}).toJson(QJsonDocument::Compact);
        element = element.mid(1, element.size() - 2);
        if (i == damagedAt)
            element.chop(element.size() / 2);
        elements.append(element);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
    writeFile(path, "[" + elements.join(",\n") + "]\n");
    const std::optional<QList<HistoryEntry>> read = HistoryStore::readFile(path);
    // readFile() tells an unreadable file from an empty list by returning no value; the store's
    // constructor shows an empty list in both cases, so the two are checked separately.
    QCOMPARE(read.has_value(), readable);
    if (readable)
        QCOMPARE(*read, made.mid(0, 500));
    HistoryStore store(path);
    QCOMPARE(store.entries(), readable ? made.mid(0, 500) : QList<HistoryEntry>{});
    if (!readable)
        return;
    // The first change writes the newest 499 behind the new entry, and nothing past them.
    const HistoryEntry added = store.add(makeEntry(-1));
    // The new entry and 499 old ones make 500. The number 499 also holds for the row of exactly
    // 500, where the oldest entry falls out.
    const QList<HistoryEntry> expected = QList<HistoryEntry>{added} + made.mid(0, 499);
    QCOMPARE(HistoryStore::readFile(path), std::optional(expected));
    QCOMPARE(store.entries(), expected);
}

// The store keeps entries encoded one by one; the file must still be exactly what encoding the
// whole list at once gives, after every kind of change and after a reload.
void TestHistoryStore::fileMatchesWholeDocumentEncoding()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
    // The reference is the current list encoded by one QJsonDocument in its indented form. The
    // comparison is byte for byte, so indentation, separators and the final line break count too.
    auto expected = [](const QList<HistoryEntry> &entries) {
        QJsonArray array;
        for (const HistoryEntry &e : entries)
            array.append(Coding::encode(e));
        return QJsonDocument(array).toJson(QJsonDocument::Indented);
    };

    auto store = std::make_unique<HistoryStore>(path);
    store->add(makeEntry(1));
    QCOMPARE(readFile(path), expected(store->entries()));
    const HistoryEntry middle = store->add(makeEntry(2));
    store->add(makeEntry(3));
    QCOMPARE(readFile(path), expected(store->entries()));
    // Taking out the middle one of three leaves neighbours on both sides, where a separator too
    // many or too few would show.
    store->remove(middle.id);
    QCOMPARE(readFile(path), expected(store->entries()));

    // A new store has only what it read from the file, so the next write joins entries that were
    // loaded with one that was just added. Entries 3 and 1 are left, and 4 makes three.
    store = std::make_unique<HistoryStore>(path);
    store->add(makeEntry(4));
    QCOMPARE(store->count(), 3);
    QCOMPARE(readFile(path), expected(store->entries()));
    store->removeAll();
    QCOMPARE(readFile(path), expected({}));

    // Texts that need escaping and numbers at the edges of the integer and exponent forms.
    const QStringList messages{u"引号 \" 反斜杠 \\ 斜杠 /"_s, u"line\nbreak\ttab\r\b\f"_s,
                               QString(QChar(0x01)) + QChar(0x1f) + QChar(0x7f), u"😀 emoji"_s, QString()};
    // The list has more numbers than there are messages. value() gives an empty text past the end,
    // so the later entries test their numbers with an empty message.
    const QList<double> numbers{0.1, 1e-7, -12.5, 312.0, -0.0, 1e20, 9007199254740994.0, 1234567.5,
                                4.35, 1e-300, 0.0001, 123456789012.5};
    for (qsizetype i = 0; i < std::max(messages.size(), numbers.size()); ++i) {
        HistoryEntry e = makeEntry(int(i));
        e.message = messages.value(i);
        e.distanceMeters = numbers.value(i);
        // The same figure with its sign turned, so that each number is written both as positive
        // and as negative.
        e.energyKcal = -numbers.value(i);
        // The largest qint64, 9223372036854775807, has no exact double. The first entry therefore
        // covers an integer that would change if it passed through a floating-point number; the
        // others count down from -1.
        e.steps = i == 0 ? std::numeric_limits<qint64>::max() : -qint64(i);
        store->add(e);
    }
    QCOMPARE(readFile(path), expected(store->entries()));
    QCOMPARE(HistoryStore(path).count(), store->count());
}

// An invalid QDateTime as the expected value means that the text must be refused.
void TestHistoryStore::readsOtherDateForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("whole seconds") << u"2024-05-01T07:30:00Z"_s << at(7, 30, 0);
    QTest::newRow("milliseconds") << u"2024-05-01T07:30:00.750Z"_s << at(7, 30, 0, 750);
    // 09:30 at two hours ahead of UTC is 07:30 UTC, so this must give the same moment as the first
    // row.
    QTest::newRow("offset") << u"2024-05-01T09:30:00+02:00"_s << at(7, 30, 0);
    QTest::newRow("impossible day") << u"2024-02-30T07:30:00Z"_s << QDateTime();
    QTest::newRow("minute 60") << u"2024-05-01T07:60:00Z"_s << QDateTime();
    QTest::newRow("letters") << u"2024-05-0aT07:30:00Z"_s << QDateTime();
    // The colon comes straight after 9 in ASCII, so a check of the digits with a loose upper bound
    // would let it through.
    QTest::newRow("letter in the year") << u":024-05-01T07:30:00Z"_s << QDateTime();
}

void TestHistoryStore::readsOtherDateForms()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
    // Only startDate is replaced in an otherwise valid entry, so a refusal can come from nothing
    // else.
    QJsonObject o = Coding::encode(makeEntry(1));
    o.insert(u"startDate"_s, text);
    writeFile(path, QJsonDocument(QJsonArray{o}).toJson());

    const HistoryStore store(path);
    if (!expected.isValid()) {
        // One bad date refuses the whole file, so the store loads no entries at all.
        QCOMPARE(store.count(), 0);
        return;
    }
    QCOMPARE(store.count(), 1);
    QCOMPARE(store.entries().first().startDate, expected);
    // QDateTime compares moments, so a date that kept its +02:00 offset would pass the comparison
    // above. This line makes sure that it was turned into UTC.
    QCOMPARE(store.entries().first().startDate.timeSpec(), Qt::UTC);
}

// An id need not be unique in the list: remove() takes out every entry that has it, and says so
// with one signal.
void TestHistoryStore::duplicateIdsAndRemoval()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
    HistoryStore store(path);
    const QUuid twin = QUuid::createUuid();
    store.add(makeEntry(1, twin));
    const HistoryEntry other = store.add(makeEntry(2));
    store.add(makeEntry(3, twin));
    QCOMPARE(store.count(), 3);

    QSignalSpy changed(&store, &HistoryStore::entriesChanged);
    store.remove(twin);
    QCOMPARE(store.entries(), QList<HistoryEntry>{other});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(HistoryStore(path).count(), 1);

    // An unknown id changes nothing but the file is written again.
    const QByteArray before = compactJson(path);
    // The list stays the same, so entriesChanged must not fire again and its count stays at 1.
    // That the file was written is seen only in its bytes, which must now differ from `before`.
    store.remove(QUuid::createUuid());
    QCOMPARE(store.count(), 1);
    QCOMPARE(changed.count(), 1);
    QVERIFY(readFile(path) != before);
    QCOMPARE(HistoryStore(path).entries().size(), 1);

    store.removeAll();
    QVERIFY(store.entries().isEmpty());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(QJsonDocument::fromJson(readFile(path)).array().size(), 0);
    // array() on a document that is no array also returns an empty one, so the size check alone
    // would pass for an empty or broken file.
    QVERIFY(QJsonDocument::fromJson(readFile(path)).isArray());
}

// The four entries 1…4 (4 newest); `steps` is run on them, then restoreRemoved(); the list then
// reads `expected` (numbers, newest first; 5 is an entry added after the removal).
void TestHistoryStore::restoreRemoved_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("restored");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("one from the middle") << QStringList{u"remove 3"_s} << 1 << QList<int>{4, 3, 2, 1};
    QTest::newRow("the newest") << QStringList{u"remove 4"_s} << 1 << QList<int>{4, 3, 2, 1};
    QTest::newRow("all") << QStringList{u"removeAll"_s} << 4 << QList<int>{4, 3, 2, 1};
    QTest::newRow("all, then one added") << QStringList{u"removeAll"_s, u"add 5"_s} << 4 << QList<int>{5, 4, 3, 2, 1};
    QTest::newRow("one added, then one removed") << QStringList{u"add 5"_s, u"remove 2"_s} << 1 << QList<int>{5, 4, 3, 2, 1};
    // Only one removal is remembered: removing 2 replaces the memory of 3, so 2 comes back and 3
    // stays gone.
    QTest::newRow("only the last removal") << QStringList{u"remove 3"_s, u"remove 2"_s} << 1 << QList<int>{4, 2, 1};
    // No entry has the id for 9, yet that call still counts as the last removal. It leaves nothing
    // to restore, and 3 is lost to the undo.
    QTest::newRow("unknown id: nothing to bring back") << QStringList{u"remove 3"_s, u"remove 9"_s} << 0 << QList<int>{4, 2, 1};
    // Adding 3 again puts it at the head, which gives 3, 4, 2, 1. The undo finds its id in the
    // list and must neither add a second one nor move it back to its old place.
    QTest::newRow("already back: not twice") << QStringList{u"remove 3"_s, u"re-add 3"_s} << 0 << QList<int>{3, 4, 2, 1};
}

void TestHistoryStore::restoreRemoved()
{
    QFETCH(QStringList, steps);
    QFETCH(int, restored);
    QFETCH(QList<int>, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
    HistoryStore store(path);
    QHash<int, HistoryEntry> made;
    // All five are made in advance because each call draws a new id; the steps and the final
    // comparison have to use the same objects.
    for (int n = 1; n <= 5; ++n)
        made.insert(n, makeEntry(n));
    for (int n = 1; n <= 4; ++n)
        store.add(made[n]);
    // Turns a list back into numbers by looking up each whole entry, not just its id. An entry
    // that was altered or is unknown shows up as 0 and fails the comparison.
    const auto numbers = [&made](const QList<HistoryEntry> &entries) {
        QList<int> out;
        for (const HistoryEntry &e : entries)
            out.append(made.key(e, 0));
        return out;
    };

    QSignalSpy removedChanged(&store, &HistoryStore::removedChanged);
    for (const QString &step : std::as_const(steps)) {
        const QStringList words = step.split(u' ');
        // A step is a verb and, except for removeAll, a number. For a number that was not made,
        // such as 9, the fallback is a new entry whose random id no stored entry has. Any other
        // verb, so both add and re-add, adds the entry.
        if (words[0] == u"removeAll")
            store.removeAll();
        else if (words[0] == u"remove")
            store.remove(made.value(words[1].toInt(), makeEntry(9)).id);
        else
            store.add(made[words[1].toInt()]);
    }
    QVERIFY(removedChanged.count() >= 1);
    // At least, not exactly: after a re-add the store may still remember the removed entry,
    // although the undo then brings back none.
    QVERIFY(store.removedCount() >= restored);

    QCOMPARE(store.restoreRemoved(), restored);
    QCOMPARE(numbers(store.entries()), expected);
    QCOMPARE(store.removedCount(), 0);
    QCOMPARE(numbers(HistoryStore(path).entries()), expected);  // stored, not only shown
    QCOMPARE(store.restoreRemoved(), 0);  // a second undo brings nothing
    QCOMPARE(numbers(store.entries()), expected);
}

void TestHistoryStore::undecodableFileLoadsEmptyAndIsKept_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Each variant below starts from this valid entry and breaks one member, so that a row fails
    // for one reason only.
    QJsonObject good = Coding::encode(makeEntry(1));
    const QByteArray valid = QJsonDocument(QJsonArray{good, Coding::encode(makeEntry(2))}).toJson();

    QJsonObject noMessage = good;
    noMessage.remove(u"message"_s);
    QJsonObject unknownKind = good;
    unknownKind.insert(u"kind"_s, u"treadmill"_s);
    QJsonObject textSteps = good;
    textSteps.insert(u"steps"_s, u"5200"_s);
    QJsonObject fractionalSteps = good;
    fractionalSteps.insert(u"steps"_s, 5200.5);
    QJsonObject localDate = good;
    localDate.insert(u"createdAt"_s, u"2024-05-01T07:30:00"_s);
    QJsonObject badId = good;
    badId.insert(u"id"_s, u"not-a-uuid"_s);

    // The broken entry comes second, behind a good one: reading must refuse the file as a whole
    // and not return the part that decodes.
    auto doc = [&good](const QJsonObject &bad) { return QJsonDocument(QJsonArray{good, bad}).toJson(); };
    QTest::newRow("entry without message") << doc(noMessage);
    QTest::newRow("unknown kind") << doc(unknownKind);
    QTest::newRow("steps as text") << doc(textSteps);
    QTest::newRow("fractional steps") << doc(fractionalSteps);
    QTest::newRow("date without zone") << doc(localDate);
    QTest::newRow("bad id") << doc(badId);
    QTest::newRow("truncated") << valid.left(valid.size() / 2);
    // Both entries are complete here and only the end of the array is missing, so a reader that
    // stops after the last whole entry would wrongly accept it.
    QTest::newRow("cut before the closing bracket") << valid.left(valid.lastIndexOf(']'));
    QTest::newRow("object instead of array") << QJsonDocument(good).toJson();
    QTest::newRow("not JSON") << QByteArray("\x89PNG\r\n\x1a\n garbage", 17);
    QTest::newRow("empty file") << QByteArray();
}

// Loading a broken file shows an empty list and must leave the file alone; only the first change
// afterwards moves it aside.
void TestHistoryStore::undecodableFileLoadsEmptyAndIsKept()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
    writeFile(path, bytes);

    HistoryStore store(path);
    QVERIFY(store.entries().isEmpty());
    QVERIFY(!HistoryStore::readFile(path).has_value());
    QCOMPARE(readFile(path), bytes);

    // The next change keeps the broken file for the user, aside, and writes a whole one.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"could not read .*history.json - kept it as .*damaged-"_s));
    const HistoryEntry entry = makeEntry(7);
    store.add(entry);
    QCOMPARE(HistoryStore::readFile(path)->size(), 1);
    QVERIFY(store.writeError().isEmpty());
    const QStringList aside = QDir(dir.path()).entryList({u"history.json.damaged-*"_s}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    // The name ends in a stamp of eight digits, a hyphen and six digits. The pattern is anchored
    // at both ends, so nothing may follow it.
    QVERIFY(QRegularExpression(u"^history\\.json\\.damaged-\\d{8}-\\d{6}$"_s).match(aside.first()).hasMatch());
    QCOMPARE(readFile(dir.filePath(aside.first())), bytes);
}

// A file the user cannot read (mode 000) is no reason to lose it either.
void TestHistoryStore::unreadableFileIsMovedAside()
{
    // The mode bits do not stop root from reading, so the file would load and the case under test
    // would not arise.
    if (::geteuid() == 0)
        QSKIP("root reads every file");
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
    HistoryStore(path).add(makeEntry(1));
    const QByteArray bytes = readFile(path);
    // Without permissions the file cannot be opened even by its owner, but it can still be
    // renamed, since that depends on the rights to the directory.
    QVERIFY(QFile::setPermissions(path, QFile::Permissions()));

    HistoryStore store(path);
    QVERIFY(store.entries().isEmpty());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"kept it as"_s));
    store.add(makeEntry(2));
    QCOMPARE(HistoryStore::readFile(path)->size(), 1);
    const QStringList aside = QDir(dir.path()).entryList({u"history.json.damaged-*"_s}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    // The file was moved with its mode of 000, so the owner needs the read right back before the
    // bytes can be compared.
    QVERIFY(QFile::setPermissions(dir.filePath(aside.first()), QFile::ReadOwner));
    QCOMPARE(readFile(dir.filePath(aside.first())), bytes);
}

// When nothing can be written, the list in memory must still follow each change and the signal
// must still come; only writeError() tells that the file was not stored.
void TestHistoryStore::unwritableLocationKeepsMemory()
{
    QTemporaryDir dir;
    // A regular file where the directory should be: nothing can be created below it.
    const QString blocker = dir.filePath(u"Paceloom"_s);
    writeFile(blocker, "not a directory");
    const QString path = blocker + u"/history.json"_s;

    HistoryStore store(path);
    QSignalSpy changed(&store, &HistoryStore::entriesChanged);
    // Every failed write says so, with the file and the reason.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot lock .*Paceloom/history.json.lock"_s));
    // Together with the line above these make three expected warnings, one for each change below:
    // two adds and one remove.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot lock"_s));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot lock"_s));
    const HistoryEntry a = store.add(makeEntry(1));
    QVERIFY2(store.writeError().contains(path + u".lock"_s), qPrintable(store.writeError()));
    const HistoryEntry b = store.add(makeEntry(2));
    QCOMPARE(store.entries(), (QList<HistoryEntry>{b, a}));
    QCOMPARE(changed.count(), 2);
    store.remove(a.id);
    QCOMPARE(store.entries(), QList<HistoryEntry>{b});
    QCOMPARE(readFile(blocker), QByteArray("not a directory"));
    // A new store on the same path finds nothing, which shows that the entries above lived in
    // memory only.
    QVERIFY(HistoryStore(path).entries().isEmpty());
}

void TestHistoryStore::failedWriteLeavesOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
    HistoryStore store(path);
    store.add(makeEntry(1));
    const QByteArray before = readFile(path);
    // Makes sure the limit below does its work: when one entry takes more than 300 bytes, a second
    // cannot fit into the 100 bytes left over, so each of the five adds fails.
    QVERIFY(before.size() > 300);

    {
        // Room for the current file but not for one with more entries.
        FileSizeLimit limit(static_cast<rlim_t>(before.size() + 100));
        for (int i = 2; i <= 6; ++i)
            store.add(makeEntry(i));
    }
    QCOMPARE(store.count(), 6);
    QVERIFY(store.writeError().startsWith(path + u": "_s));
    QCOMPARE(readFile(path), before);
    QCOMPARE(HistoryStore::readFile(path)->size(), 1);
    // Hidden files are listed too, so a half-written temporary file or a lock left behind by the
    // failed writes would show here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"history.json"_s});

    // The next write that succeeds stores the whole list.
    store.add(makeEntry(7));
    QCOMPARE(HistoryStore(path).entries(), store.entries());
    QCOMPARE(store.count(), 7);
    QVERIFY(store.writeError().isEmpty());
}

// Reads the list through the property system, as QML does, and so checks the names, units and
// derived values a screen gets rather than the C++ entries.
void TestHistoryStore::qmlList()
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(u"history.json"_s));
    HistoryEntry e = makeEntry(3);
    // 5000 metres in 1500 seconds make 5 km at 1500 / 5 = 300 seconds per kilometre, both exact as
    // doubles.
    e.distanceMeters = 5000;
    e.durationSeconds = 1500;
    store.add(e);

    const QVariantList list = store.property("entries").toList();
    QCOMPARE(list.size(), 1);
    const QVariantMap row = list.first().toMap();
    QCOMPARE(row.value(u"id"_s).toString(), e.id.toString(QUuid::WithoutBraces).toUpper());
    QCOMPARE(row.value(u"kind"_s).toString(), u"outdoor_ride"_s);
    QCOMPARE(row.value(u"kindTitle"_s).toString(), u"户外骑行"_s);
    QCOMPARE(row.value(u"distanceKm"_s).toDouble(), 5.0);
    QCOMPARE(row.value(u"paceSecondsPerKm"_s).toDouble(), 300.0);
    QCOMPARE(row.value(u"startDate"_s).toDateTime(), e.startDate);
    QCOMPARE(row.value(u"wroteToHealth"_s).toBool(), false);
    QCOMPARE(store.property("count").toInt(), 1);

    // The id text from the list is what the screen hands back to delete a row.
    QVERIFY(QMetaObject::invokeMethod(&store, "remove", Q_ARG(QString, row.value(u"id"_s).toString())));
    // An empty list shows that the upper-case id text without braces was read back as the same
    // QUuid.
    QCOMPARE(store.count(), 0);
}

void TestHistoryStore::storageDirectoryAndShared()
{
    QTemporaryDir home;
    // Neither fresh nor share exists yet, so directory() has to create the whole chain of folders
    // and not just the last one.
    const auto restore = testing::overrideEnvironment("XDG_DATA_HOME", QFile::encodeName(home.filePath(u"fresh/share"_s)));

    const QString expected = home.filePath(u"fresh/share/Paceloom"_s);
    QVERIFY(!QFileInfo::exists(expected));
    QCOMPARE(Storage::directory(), expected);
    QVERIFY(QFileInfo(expected).isDir());
    QCOMPARE(Storage::filePath(u"history.json"_s), expected + u"/history.json"_s);

    HistoryStore shared;  // over the default file, as the app and the tool open it
    QCOMPARE(shared.filePath(), expected + u"/history.json"_s);
    shared.add(makeEntry(1));
    QCOMPARE(HistoryStore::readFile(expected + u"/history.json"_s)->size(), 1);
}

// Kills a writing process at random moments, twenty times on the same file, and reads the file
// after each kill. Each writer goes on from what the one before it left, so the numbers have to
// run on across the rounds.
void TestHistoryStore::killedWriterNeverBreaksFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
    int killed = 0;
    int newestSeen = 0;
    QRandomGenerator delays = testing::killDelays();

    for (int round = 0; round < 20; ++round) {
        QProcess writer;
        // Starts this test binary again; main() sees the option and runs the writer instead of the
        // tests.
        writer.start(QCoreApplication::applicationFilePath(),
                     {u"--history-writer"_s, path, u"1000"_s});
        QVERIFY(writer.waitForStarted());
        QVERIFY(writer.waitForReadyRead(10000));
        QTest::qWait(delays.bounded(5, 300));  // the moment of the kill, not a wait for a state
        // A writer that is through with its 1000 entries has ended by itself and does not count as
        // killed.
        if (writer.state() == QProcess::Running) {
            writer.kill();  // SIGKILL: no cleanup, no flush
            ++killed;
        }
        QVERIFY(writer.waitForFinished(10000));

        const std::optional<QList<HistoryEntry>> onDisk = HistoryStore::readFile(path);
        if (!onDisk) {
            // Only possible when the first writer died before its first write.
            QVERIFY2(!QFile::exists(path), "history file exists but does not decode");
            continue;
        }
        // Whole lists only: consecutive numbers from the newest down, never more than 500.
        QVERIFY(onDisk->size() <= HistoryStore::maxEntries);
        const int newest = onDisk->first().message.toInt();
        // With 730 as the newest, the list must read 730, 729, 728 and so on; a lost or doubled
        // entry would break the row.
        for (qsizetype i = 0; i < onDisk->size(); ++i)
            QCOMPARE(onDisk->at(i).message.toInt(), newest - int(i));
        // What an earlier round found on disk must still be there: a newest number that went down
        // would mean an older list had replaced a newer one.
        QVERIFY(newest >= newestSeen);
        newestSeen = newest;
        QCOMPARE(HistoryStore(path).count(), onDisk->size());
    }
    // Without a single kill the rounds above would have proved nothing, so that counts as a
    // failure.
    QVERIFY(killed > 0);
    QVERIFY(newestSeen > 0);
}

// Two stores on one file stand for the app and the tool: each change applies to what the other
// stored, whatever each had loaded.
void TestHistoryStore::twoStoresOnOneFileLoseNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
    HistoryStore app(path);
    HistoryStore tool(path);
    const HistoryEntry a = app.add(makeEntry(1));
    // The tool loaded an empty list before the app added a. If it wrote only what it had in
    // memory, a would be gone from the file here.
    const HistoryEntry b = tool.add(makeEntry(2));
    const HistoryEntry c = app.add(makeEntry(3));
    QCOMPARE(app.entries(), (QList<HistoryEntry>{c, b, a}));
    tool.remove(a.id);
    QCOMPARE(HistoryStore::readFile(path), (QList<HistoryEntry>{c, b}));
    // The app still shows a, which the tool has removed from the file. The result must be 4, c, b:
    // three entries with c at index 1, and a not brought back from the app's memory.
    app.add(makeEntry(4));
    QCOMPARE(HistoryStore::readFile(path)->size(), 3);
    QCOMPARE(HistoryStore::readFile(path)->at(1), c);
}

void TestHistoryStore::watcherPublishesOtherWriters()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
    HistoryStore shown(path);
    QSignalSpy changed(&shown, &HistoryStore::entriesChanged);
    HistoryStore(path).add(makeEntry(1));
    // The news arrives through the event loop, which this macro keeps running while it waits; a
    // plain comparison would come too early.
    QTRY_COMPARE(shown.count(), 1);
    QCOMPARE(changed.count(), 1);
    // A broken file written by someone else does not wipe what is shown.
    writeFile(path, "[{");
    // That something does not happen cannot be waited for, so the store gets a fixed time in which
    // it could have reacted to the broken file.
    QTest::qWait(200);
    QCOMPARE(shown.count(), 1);
}

// The recorder stores its changes from the thread pool: threads at once lose nothing, and the
// store shows the result, and says it changed, only on its own thread.
void TestHistoryStore::changesFromOtherThreadsArePublishedOnTheStoresThread()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
    HistoryStore store(path);
    QList<QThread *> signalledOn;
    // A direct connection runs the lambda on the thread that emits, so the list records where the
    // signal really came from. A queued one would run it on the receiver's thread and hide a wrong
    // emission.
    connect(&store, &HistoryStore::entriesChanged, this, [&] { signalledOn.append(QThread::currentThread()); },
            Qt::DirectConnection);

    constexpr int threads = 4, perThread = 10;
    QList<HistoryEntry> added;
    // The entries are made before the threads start; after that the workers only read the list, so
    // it needs no lock.
    for (int i = 0; i < threads * perThread; ++i) {
        HistoryEntry pending = makeEntry(i);
        pending.wroteToHealth = false;
        pending.message = HistoryEntry::pendingMessage.toString();
        added.append(pending);
    }
    std::vector<std::unique_ptr<QThread>> workers;
    // One list of errors for each thread, so no two threads write to the same one. The vector has
    // its full size from the start and does not move while they run.
    std::vector<QStringList> errors(threads);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back(QThread::create([&store, &added, &errors, t] {
            // Each thread takes its own ten numbers: thread 2 has 20 to 29.
            for (int i = t * perThread; i < (t + 1) * perThread; ++i) {
                // The operands of << are evaluated from left to right, so the entry is added
                // before it is completed. Each turn appends two results, which makes the 20 empty
                // texts per thread that are expected below.
                errors[t] << store.addDetached(added.at(i), false)
                          << store.completeDetached(added.at(i).id, true, u"完成 %1"_s.arg(i));
            }
        }));
        workers.back()->start();
    }
    for (const auto &worker : workers)
        QVERIFY(worker->wait(60000));
    for (const QStringList &said : errors)
        QCOMPARE(said, QStringList(perThread * 2, QString()));

    // Everything is on disk, every entry completed, none twice ...
    const std::optional<QList<HistoryEntry>> onDisk = HistoryStore::readFile(path);
    QVERIFY(onDisk);
    QCOMPARE(onDisk->size(), threads * perThread);
    QSet<QUuid> ids;
    for (const HistoryEntry &e : *onDisk) {
        ids.insert(e.id);
        QVERIFY(!e.isPending());
        QVERIFY(e.wroteToHealth);
    }
    QCOMPARE(ids.size(), threads * perThread);
    // ... while the store has not taken it in: its thread was busy waiting.
    QCOMPARE(store.count(), 0);
    QVERIFY(signalledOn.isEmpty());

    // Now the event loop runs, and the store takes in what the workers stored; the order must be
    // that of the file too.
    QTRY_COMPARE(store.entries(), *onDisk);
    QVERIFY(!signalledOn.isEmpty());
    for (QThread *thread : std::as_const(signalledOn))
        QCOMPARE(thread, QThread::currentThread());
    QCOMPARE(store.writeError(), QString());
}

// A change that cannot be stored from another thread: the caller is told why, the store says so
// on its own thread and keeps the change for the next write that succeeds; a change that is not
// to be kept is dropped.
void TestHistoryStore::failureOnAnotherThreadIsPublishedAndKept()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"data"_s);
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + u"/history.json"_s;
    HistoryStore store(path);
    const HistoryEntry stored = store.add(makeEntry(1));
    QSignalSpy errorChanged(&store, &HistoryStore::writeErrorChanged);

    // A file where the folder was: neither the lock nor the file can be made.
    QVERIFY(QDir().rename(folder, dir.filePath(u"away"_s)));
    writeFile(folder, "not a directory");
    const HistoryEntry kept = makeEntry(2);
    const HistoryEntry dropped = makeEntry(3);
    QString keptError, droppedError;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot lock .*data/history.json.lock"_s));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot lock .*data/history.json.lock"_s));
    std::unique_ptr<QThread> worker(QThread::create([&] {
        // The second argument decides what happens to an entry that could not be stored: true
        // keeps it in the list for a later write, false drops it. The error text comes back in
        // both cases.
        keptError = store.addDetached(kept, true);
        droppedError = store.addDetached(dropped, false);
    }));
    worker->start();
    QVERIFY(worker->wait(60000));
    QCOMPARE(keptError, path + u".lock: Not a directory"_s);
    QCOMPARE(droppedError, keptError);
    QCOMPARE(store.writeError(), QString());  // not yet taken in

    QTRY_COMPARE(store.writeError(), keptError);
    // Both adds failed with the same text, so the error changed once and one signal is enough.
    QCOMPARE(errorChanged.count(), 1);
    QCOMPARE(store.entries(), (QList<HistoryEntry>{kept, stored}));

    // The folder is back: the next change stores the kept one with it.
    QVERIFY(QFile::remove(folder));
    QVERIFY(QDir().rename(dir.filePath(u"away"_s), folder));
    const HistoryEntry next = store.add(makeEntry(4));
    QCOMPARE(store.writeError(), QString());
    QCOMPARE(HistoryStore::readFile(path), (QList<HistoryEntry>{next, kept, stored}));
    QCOMPARE(store.entries(), *HistoryStore::readFile(path));
}

// Four processes of this binary add 15 entries each at the same time. The 60 entries stay well
// below the cap of 500, so none may be missing because of its age.
void TestHistoryStore::concurrentProcessesLoseNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
    constexpr int writers = 4;
    constexpr int each = 15;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int w = 0; w < writers; ++w) {
        auto p = std::make_unique<QProcess>();
        p->start(QCoreApplication::applicationFilePath(),
                 {u"--history-adder"_s, path, QString::number(each), u"w"_s + QString::number(w)});
        processes.push_back(std::move(p));
    }
    for (auto &p : processes) {
        QVERIFY(p->waitForFinished(30000));
        // The adder ends with 1 as soon as a write fails, so 0 means that each of its entries was
        // reported as stored.
        QCOMPARE(p->exitCode(), 0);
    }
    const std::optional<QList<HistoryEntry>> onDisk = HistoryStore::readFile(path);
    QVERIFY(onDisk);
    QSet<QString> messages;
    for (const HistoryEntry &e : *onDisk)
        messages.insert(e.message);
    QCOMPARE(onDisk->size(), writers * each);
    // The texts run from w0-0 to w3-14 and are all different. The size of the list alone would not
    // notice one entry stored twice in place of another.
    QCOMPARE(messages.size(), writers * each);
}

void TestHistoryStore::privateModesUnderOpenUmask()
{
    QTemporaryDir home;
    // With a umask of 0 the system takes no bits away, so the modes found below are exactly those
    // the code asked for.
    const mode_t saved = ::umask(0);
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    // A failed comparison returns from the test at once. The guard still runs then, so the open
    // umask and the changed directory do not reach the tests that follow.
    auto restore = qScopeGuard([&] {
        ::umask(saved);
        qputenv("XDG_DATA_HOME", savedData);
    });
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(u"a/b"_s)));
    const QString dir = Storage::directory();
    HistoryStore store(dir + u"/history.json"_s);
    store.add(makeEntry(1));
    constexpr auto folder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    constexpr auto file = QFile::ReadOwner | QFile::WriteOwner;
    // QFileInfo reports the rights of the current user in flags of their own, beside those of
    // owner, group and others. They are masked out, since the constants above hold only the
    // owner's.
    const auto mode = [](const QString &p) {
        return QFileInfo(p).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    };
    QCOMPARE(mode(dir), folder);
    QCOMPARE(mode(home.filePath(u"a"_s)), folder);  // parents it created too
    QCOMPARE(mode(dir + u"/history.json"_s), file);

    // A folder left open by an earlier version is closed again.
    QVERIFY(QFile::setPermissions(dir, folder | QFile::ReadOther | QFile::ExeOther | QFile::WriteGroup));
    // Called for its effect only: asking for the directory again must also tighten the mode of one
    // that already exists.
    Storage::directory();
    QCOMPARE(mode(dir), folder);
}

void TestHistoryStore::plantedSymlinkIsReplacedNotFollowed()
{
    QTemporaryDir dir;
    const QString victim = dir.filePath(u"victim.txt"_s);
    writeFile(victim, "keep me");
    const QString path = dir.filePath(u"history.json"_s);
    QVERIFY(QFile::link(victim, path));

    HistoryStore store(path);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"kept it as"_s));  // the link did not decode
    store.add(makeEntry(1));
    // The link was moved aside or replaced as a name in the directory; writing through it would
    // have overwritten the file it points to.
    QCOMPARE(readFile(victim), QByteArray("keep me"));
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(HistoryStore::readFile(path)->size(), 1);
}

// Runs either the tests or, for the two process tests, one of two writer modes. The options are
// looked at first because QTest::qExec would not know them.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], "--history-writer") == 0)
        return runWriter(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    // Needs the path, the number of entries and a label, which makes five arguments with the
    // program name and the option.
    if (argc >= 5 && qstrcmp(argv[1], "--history-adder") == 0) {
        HistoryStore store(QString::fromLocal8Bit(argv[2]));
        for (int i = 0; i < QByteArray(argv[3]).toInt(); ++i) {
            HistoryEntry e = makeEntry(i);
            e.message = QString::fromLocal8Bit(argv[4]) + u'-' + QString::number(i);
            store.add(e);
            // Checked after each add, because a later write that succeeds clears the error and the
            // parent would not learn of it.
            if (!store.writeError().isEmpty())
                return 1;
        }
        return 0;
    }
    TestHistoryStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history_store.moc"
