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
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <limits>
#include <memory>
#include <cstdio>
#include <sys/resource.h>

using namespace paceloom;
using namespace paceloom::testing;
using namespace Qt::StringLiterals;

namespace {

QDateTime at(int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(2024, 5, 1), QTime(h, mi, s, ms), Qt::UTC);
}

HistoryEntry makeEntry(int n, QUuid id = QUuid::createUuid())
{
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
    int next = store.entries().isEmpty() ? 1 : store.entries().first().message.toInt() + 1;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (int i = 0; i < count; ++i, ++next) {
        HistoryEntry e = makeEntry(next);
        e.message = QString::number(next);
        store.add(e);
    }
    return 0;
}

}  // namespace

class TestHistoryStore : public QObject {
    Q_OBJECT

private slots:
    void fileFormAndRestart();
    void keepsNewest500();
    void fileMatchesWholeDocumentEncoding();
    void readsOtherDateForms_data();
    void readsOtherDateForms();
    void duplicateIdsAndRemoval();
    void undecodableFileLoadsEmptyAndIsKept_data();
    void undecodableFileLoadsEmptyAndIsKept();
    void unwritableLocationKeepsMemory();
    void failedWriteLeavesOldFile();
    void qmlList();
    void storageDirectoryAndShared();
    void killedWriterNeverBreaksFile();
};

void TestHistoryStore::fileFormAndRestart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
    HistoryEntry entry = makeEntry(1);
    entry.createdAt = at(7, 30, 0, 750);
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
    QCOMPARE(o.keys(), keys);
    QCOMPARE(o.value(u"id"_s).toString(), entry.id.toString(QUuid::WithoutBraces).toUpper());
    QCOMPARE(o.value(u"createdAt"_s).toString(), u"2024-05-01T07:30:00Z"_s);
    QCOMPARE(o.value(u"startDate"_s).toString(), u"2024-05-01T07:00:00Z"_s);
    QCOMPARE(o.value(u"kind"_s).toString(), u"indoor_run"_s);
    QVERIFY(o.value(u"wroteToHealth"_s).isBool());
    QVERIFY(o.value(u"steps"_s).isDouble());
    // Pretty-printed with one member per line, keys in sorted order in the text itself.
    QVERIFY(bytes.contains("\n        \"averageHeartRate\": 150,\n        \"createdAt\""));
    qsizetype last = -1;
    for (const QString &k : keys) {
        const qsizetype pos = bytes.indexOf('"' + k.toUtf8() + "\":");
        QVERIFY2(pos > last, qPrintable(k));
        last = pos;
    }

    HistoryStore reloaded(path);
    HistoryEntry expected = entry;
    expected.createdAt = at(7, 30, 0);
    expected.startDate = at(7, 0, 0);
    QCOMPARE(reloaded.entries(), QList<HistoryEntry>{expected});
    QCOMPARE(readFile(path), bytes);  // loading does not rewrite
}

void TestHistoryStore::keepsNewest500()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
    HistoryStore store(path);
    for (int i = 1; i <= 500; ++i)
        store.add(makeEntry(i));
    QCOMPARE(store.count(), 500);
    const HistoryEntry oldestKept = store.entries().at(498);
    const HistoryEntry newest = makeEntry(501);
    store.add(newest);

    QCOMPARE(store.count(), 500);
    QCOMPARE(store.entries().first(), newest);
    QCOMPARE(store.entries().last(), oldestKept);
    QCOMPARE(store.entries().last().message, u"已写入健康 2"_s);
    QCOMPARE(HistoryStore(path).entries(), store.entries());

    // A longer file from elsewhere shows its newest 500 and stays as it is until a change.
    QJsonArray longer;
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

// The store keeps entries encoded one by one; the file must still be exactly what encoding the
// whole list at once gives, after every kind of change and after a reload.
void TestHistoryStore::fileMatchesWholeDocumentEncoding()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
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
    store->remove(middle.id);
    QCOMPARE(readFile(path), expected(store->entries()));

    store = std::make_unique<HistoryStore>(path);
    store->add(makeEntry(4));
    QCOMPARE(store->count(), 3);
    QCOMPARE(readFile(path), expected(store->entries()));
    store->removeAll();
    QCOMPARE(readFile(path), expected({}));

    // Texts that need escaping and numbers at the edges of the integer and exponent forms.
    const QStringList messages{u"引号 \" 反斜杠 \\ 斜杠 /"_s, u"line\nbreak\ttab\r\b\f"_s,
                               QString(QChar(0x01)) + QChar(0x1f) + QChar(0x7f), u"😀 emoji"_s, QString()};
    const QList<double> numbers{0.1, 1e-7, -12.5, 312.0, -0.0, 1e20, 9007199254740994.0, 1234567.5,
                                4.35, 1e-300, 0.0001, 123456789012.5};
    for (qsizetype i = 0; i < std::max(messages.size(), numbers.size()); ++i) {
        HistoryEntry e = makeEntry(int(i));
        e.message = messages.value(i);
        e.distanceMeters = numbers.value(i);
        e.energyKcal = -numbers.value(i);
        e.steps = i == 0 ? std::numeric_limits<qint64>::max() : -qint64(i);
        store->add(e);
    }
    QCOMPARE(readFile(path), expected(store->entries()));
    QCOMPARE(HistoryStore(path).count(), store->count());
}

void TestHistoryStore::readsOtherDateForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("whole seconds") << u"2024-05-01T07:30:00Z"_s << at(7, 30, 0);
    QTest::newRow("milliseconds") << u"2024-05-01T07:30:00.750Z"_s << at(7, 30, 0, 750);
    QTest::newRow("offset") << u"2024-05-01T09:30:00+02:00"_s << at(7, 30, 0);
    QTest::newRow("impossible day") << u"2024-02-30T07:30:00Z"_s << QDateTime();
    QTest::newRow("minute 60") << u"2024-05-01T07:60:00Z"_s << QDateTime();
    QTest::newRow("letters") << u"2024-05-0aT07:30:00Z"_s << QDateTime();
}

void TestHistoryStore::readsOtherDateForms()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
    QJsonObject o = Coding::encode(makeEntry(1));
    o.insert(u"startDate"_s, text);
    writeFile(path, QJsonDocument(QJsonArray{o}).toJson());

    const HistoryStore store(path);
    if (!expected.isValid()) {
        QCOMPARE(store.count(), 0);
        return;
    }
    QCOMPARE(store.count(), 1);
    QCOMPARE(store.entries().first().startDate, expected);
    QCOMPARE(store.entries().first().startDate.timeSpec(), Qt::UTC);
}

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
    writeFile(path, "[]");
    store.remove(QUuid::createUuid());
    QCOMPARE(store.count(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(HistoryStore(path).entries().size(), 1);

    store.removeAll();
    QVERIFY(store.entries().isEmpty());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(QJsonDocument::fromJson(readFile(path)).array().size(), 0);
    QVERIFY(QJsonDocument::fromJson(readFile(path)).isArray());
}

void TestHistoryStore::undecodableFileLoadsEmptyAndIsKept_data()
{
    QTest::addColumn<QByteArray>("bytes");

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

    auto doc = [&good](const QJsonObject &bad) { return QJsonDocument(QJsonArray{good, bad}).toJson(); };
    QTest::newRow("entry without message") << doc(noMessage);
    QTest::newRow("unknown kind") << doc(unknownKind);
    QTest::newRow("steps as text") << doc(textSteps);
    QTest::newRow("fractional steps") << doc(fractionalSteps);
    QTest::newRow("date without zone") << doc(localDate);
    QTest::newRow("bad id") << doc(badId);
    QTest::newRow("truncated") << valid.left(valid.size() / 2);
    QTest::newRow("cut before the closing bracket") << valid.left(valid.lastIndexOf(']'));
    QTest::newRow("object instead of array") << QJsonDocument(good).toJson();
    QTest::newRow("not JSON") << QByteArray("\x89PNG\r\n\x1a\n garbage", 17);
    QTest::newRow("empty file") << QByteArray();
}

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

    // The next change replaces the broken file with a whole one.
    const HistoryEntry entry = makeEntry(7);
    store.add(entry);
    QCOMPARE(HistoryStore::readFile(path)->size(), 1);
}

void TestHistoryStore::unwritableLocationKeepsMemory()
{
    QTemporaryDir dir;
    // A regular file where the directory should be: nothing can be created below it.
    const QString blocker = dir.filePath(u"Paceloom"_s);
    writeFile(blocker, "not a directory");
    const QString path = blocker + u"/history.json"_s;

    HistoryStore store(path);
    QSignalSpy changed(&store, &HistoryStore::entriesChanged);
    const HistoryEntry a = store.add(makeEntry(1));
    const HistoryEntry b = store.add(makeEntry(2));
    QCOMPARE(store.entries(), (QList<HistoryEntry>{b, a}));
    QCOMPARE(changed.count(), 2);
    store.remove(a.id);
    QCOMPARE(store.entries(), QList<HistoryEntry>{b});
    QCOMPARE(readFile(blocker), QByteArray("not a directory"));
    QVERIFY(HistoryStore(path).entries().isEmpty());
}

void TestHistoryStore::failedWriteLeavesOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
    HistoryStore store(path);
    store.add(makeEntry(1));
    const QByteArray before = readFile(path);
    QVERIFY(before.size() > 300);

    {
        // Room for the current file but not for one with more entries.
        FileSizeLimit limit(static_cast<rlim_t>(before.size() + 100));
        for (int i = 2; i <= 6; ++i)
            store.add(makeEntry(i));
    }
    QCOMPARE(store.count(), 6);
    QCOMPARE(readFile(path), before);
    QCOMPARE(HistoryStore::readFile(path)->size(), 1);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"history.json"_s});

    // The next write that succeeds stores the whole list.
    store.add(makeEntry(7));
    QCOMPARE(HistoryStore(path).entries(), store.entries());
    QCOMPARE(store.count(), 7);
}

void TestHistoryStore::qmlList()
{
    QTemporaryDir dir;
    HistoryStore store(dir.filePath(u"history.json"_s));
    HistoryEntry e = makeEntry(3);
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
    QCOMPARE(store.count(), 0);
}

void TestHistoryStore::storageDirectoryAndShared()
{
    QTemporaryDir home;
    const auto restore = testing::overrideEnvironment("XDG_DATA_HOME", QFile::encodeName(home.filePath(u"fresh/share"_s)));

    const QString expected = home.filePath(u"fresh/share/Paceloom"_s);
    QVERIFY(!QFileInfo::exists(expected));
    QCOMPARE(Storage::directory(), expected);
    QVERIFY(QFileInfo(expected).isDir());
    QCOMPARE(Storage::fileURL(u"history.json"_s), expected + u"/history.json"_s);

    HistoryStore &shared = HistoryStore::shared();
    QCOMPARE(&HistoryStore::shared(), &shared);
    QCOMPARE(shared.filePath(), expected + u"/history.json"_s);
    shared.add(makeEntry(1));
    QCOMPARE(HistoryStore::readFile(expected + u"/history.json"_s)->size(), 1);
}

void TestHistoryStore::killedWriterNeverBreaksFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"history.json"_s);
    int killed = 0;
    int newestSeen = 0;

    for (int round = 0; round < 20; ++round) {
        QProcess writer;
        writer.start(QCoreApplication::applicationFilePath(),
                     {u"--history-writer"_s, path, u"1000"_s});
        QVERIFY(writer.waitForStarted());
        QVERIFY(writer.waitForReadyRead(10000));
        QTest::qWait(QRandomGenerator::global()->bounded(5, 300));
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
        for (qsizetype i = 0; i < onDisk->size(); ++i)
            QCOMPARE(onDisk->at(i).message.toInt(), newest - int(i));
        QVERIFY(newest >= newestSeen);
        newestSeen = newest;
        QCOMPARE(HistoryStore(path).count(), onDisk->size());
    }
    QVERIFY(killed > 0);
    QVERIFY(newestSeen > 0);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], "--history-writer") == 0)
        return runWriter(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    TestHistoryStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history_store.moc"
