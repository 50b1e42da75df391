// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/app_settings.h"
#include "prefs/quota_store.h"

#include <QDir>
#include <numeric>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

const QString dayKey = QString::fromUtf16(QuotaStore::dayStorageKey);
const QString countKey = QString::fromUtf16(QuotaStore::countStorageKey);
const QString daysKey = QString::fromUtf16(QuotaStore::recentDaysStorageKey);

const QTimeZone shanghai("Asia/Shanghai");

// A moment given as local time in Shanghai (UTC+8, no daylight saving).
QDateTime local(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), shanghai).toUTC();
}

// A quota store in Shanghai whose clock stands at `now` unless moved.
struct Fixture {
    explicit Fixture(const QDateTime &start) : now(start) {}
    QuotaStore make() { return QuotaStore(store, shanghai, [this] { return now; }); }
    MemoryPreferences store;
    QDateTime now;
};

// Two stores on one settings file, as the app and the tool have them in two processes.
struct TwoStoresOnOneFile {
    QTemporaryDir dir;
    QString path = dir.filePath(u"prefs.ini"_s);
    QDateTime now = local(2024, 3, 7, 18, 0);
    SettingsPreferences appFile{path};
    SettingsPreferences toolFile{path};
    QuotaStore app{appFile, shanghai, [this] { return now; }};
    QuotaStore tool{toolFile, shanghai, [this] { return now; }};
};

// A store whose settings file is in a folder of its own, so a test can make every write fail.
struct BlockableFile {
    QTemporaryDir dir;
    QString folder = dir.filePath(u"config"_s);
    QString path = folder + u"/prefs.ini"_s;
    bool folderMade = QDir().mkdir(folder);
    QDateTime now = local(2024, 3, 7, 12, 0);
    SettingsPreferences file{path};
    QuotaStore quota{file, shanghai, [this] { return now; }};

    // A file where the folder was: neither the lock nor the file can be made.
    bool block() { return QDir(folder).removeRecursively() && QFile(folder).open(QIODevice::WriteOnly); }
};

}  // namespace

class TestQuotaStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dayKeys_data();
    void dayKeys();
    void lastOneOfTheDay();
    void requestCrossingTheLimitRecordsNothing();
    void newDayStartsAtZero();
    void countFromElsewhereAboveLimit();
    void resetLateInTheDay();
    void creationRefreshesAndPublishes();
    void survivesRestart();
    void standardFile();
    void storedCountOutOfShape_data();
    void storedCountOutOfShape();
    void twoProcessesShareOneCount();
    void unstorableCountRefuses();
    void countFromAnotherProcessIsPublished();
    void damagedSettingsFileKeepsTheLimit_data();
    void damagedSettingsFileKeepsTheLimit();
    void damageFoundByAnotherWriteKeepsTheLimit();
    void errorsArePublished();
    void countsFromOtherThreadsStayExact();
    void failedCountOnAnotherThreadIsPublished();
    void dayVisitedAgainKeepsItsCount_data();
    void dayVisitedAgainKeepsItsCount();
    void zonesOfOneMomentCountTheirOwnDays();
    void recentDaysOutOfShape_data();
    void recentDaysOutOfShape();
    void keepsTheLatestDays();
    void releaseAfterTheDayMovedOn();

private:
    QTemporaryDir m_home;
};

void TestQuotaStore::initTestCase()
{
    QVERIFY(shanghai.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(u"config"_s)));
}

void TestQuotaStore::dayKeys_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QTimeZone>("calendar");
    QTest::addColumn<QString>("expected");
    const QDateTime lateUtc(QDate(2024, 3, 6), QTime(23, 30), Qt::UTC);
    QTest::newRow("7 March 2024") << QDateTime(QDate(2024, 3, 7), QTime(12, 0), Qt::UTC) << QTimeZone::utc() << u"2024-03-07"_s;
    QTest::newRow("already tomorrow east") << lateUtc << shanghai << u"2024-03-07"_s;
    QTest::newRow("still today west") << lateUtc << QTimeZone("America/New_York") << u"2024-03-06"_s;
    QTest::newRow("last minute of the local day") << local(2024, 12, 31, 23, 59) << shanghai << u"2024-12-31"_s;
    QTest::newRow("first minute of the local year") << local(2025, 1, 1, 0, 0) << shanghai << u"2025-01-01"_s;
    QTest::newRow("year below 1000") << QDateTime(QDate(999, 1, 2), QTime(12, 0), Qt::UTC) << QTimeZone::utc() << u"0999-01-02"_s;
    QTest::newRow("invalid moment") << QDateTime() << shanghai << u"0000-00-00"_s;
}

void TestQuotaStore::dayKeys()
{
    QFETCH(QDateTime, moment);
    QFETCH(QTimeZone, calendar);
    QFETCH(QString, expected);
    QCOMPARE(QuotaStore::dayKey(moment, calendar), expected);
}

void TestQuotaStore::lastOneOfTheDay()
{
    const QDateTime now = local(2024, 3, 7, 20, 0);
    Fixture f(now);
    f.store.setString(dayKey, u"2024-03-07"_s);
    f.store.setInteger(countKey, 49);
    QuotaStore quota = f.make();
    QSignalSpy used(&quota, &QuotaStore::usedChanged);

    QVERIFY(quota.canGenerate(1, now));
    QVERIFY(quota.record(1, now));
    QCOMPARE(f.store.integer(countKey), 50);
    QCOMPARE(quota.used(), 50);
    QCOMPARE(used.count(), 1);
    QVERIFY(!quota.canGenerate(1, now));
    QVERIFY(!quota.record(1, now));
    QCOMPARE(f.store.integer(countKey), 50);
    QCOMPARE(used.count(), 1);
    QCOMPARE(quota.state(now), (QuotaState{50, 50, u"2024-03-07"_s}));
    QVERIFY(quota.state(now).isExhausted());
}

void TestQuotaStore::requestCrossingTheLimitRecordsNothing()
{
    const QDateTime now = local(2024, 3, 7, 9, 0);
    Fixture f(now);
    f.store.setString(dayKey, u"2024-03-07"_s);
    f.store.setInteger(countKey, 48);
    QuotaStore quota = f.make();

    QVERIFY(!quota.record(3, now));
    QCOMPARE(quota.used(), 48);
    QCOMPARE(f.store.integer(countKey), 48);
    QVERIFY(quota.canGenerate(2, now));
    QVERIFY(!quota.canGenerate(3, now));
    QVERIFY(quota.record(2, now));
    QCOMPARE(quota.remaining(), 0);
}

void TestQuotaStore::newDayStartsAtZero()
{
    const QDateTime now = local(2024, 3, 8, 0, 5);
    Fixture f(local(2024, 3, 7, 22, 0));
    f.store.setString(dayKey, u"2024-03-07"_s);
    f.store.setInteger(countKey, 50);
    QuotaStore quota = f.make();
    QCOMPARE(quota.used(), 50);
    QSignalSpy used(&quota, &QuotaStore::usedChanged);

    const QuotaState state = quota.state(now);
    QCOMPARE(state, (QuotaState{0, 50, u"2024-03-08"_s}));
    QCOMPARE(state.remaining(), 50);
    QVERIFY(!state.isExhausted());
    QCOMPARE(f.store.string(dayKey), u"2024-03-08"_s);
    QCOMPARE(f.store.integer(countKey), 0);
    QCOMPARE(used.count(), 1);

    // Refreshing again on the same day publishes nothing.
    quota.refresh(now.addSecs(60));
    QCOMPARE(used.count(), 1);
}

void TestQuotaStore::countFromElsewhereAboveLimit()
{
    const QDateTime now = local(2024, 3, 7, 12, 0);
    Fixture f(now);
    f.store.setString(dayKey, u"2024-03-07"_s);
    f.store.put(countKey, u"60"_s);  // as an INI file gives it back
    QuotaStore quota = f.make();

    const QuotaState state = quota.state(now);
    QCOMPARE(state.used, 60);
    QCOMPARE(state.remaining(), 0);
    QVERIFY(state.isExhausted());
    QVERIFY(quota.canGenerate(0, now));
    QVERIFY(!quota.canGenerate(1, now));
    QVERIFY(!quota.record(1, now));
    QCOMPARE(quota.remaining(), 0);
}

void TestQuotaStore::resetLateInTheDay()
{
    const QDateTime lateEvening = local(2024, 3, 7, 23, 59);
    Fixture f(lateEvening);
    QuotaStore quota = f.make();
    QVERIFY(quota.record(10, lateEvening));

    quota.reset(lateEvening);
    QCOMPARE(quota.used(), 0);
    QCOMPARE(f.store.string(dayKey), u"2024-03-07"_s);
    QCOMPARE(f.store.integer(countKey), 0);
    QVERIFY(quota.record(5, lateEvening));

    // Two minutes later it is another day in Shanghai (15:59 to 16:01 UTC).
    const QDateTime afterMidnight = lateEvening.addSecs(120);
    quota.refresh(afterMidnight);
    QCOMPARE(quota.used(), 0);
    QCOMPARE(f.store.string(dayKey), u"2024-03-08"_s);
}

void TestQuotaStore::creationRefreshesAndPublishes()
{
    Fixture f(local(2024, 3, 7, 8, 0));
    f.store.setString(dayKey, u"2024-03-07"_s);
    f.store.setInteger(countKey, 12);
    QuotaStore quota = f.make();
    QCOMPARE(quota.used(), 12);
    QCOMPARE(quota.property("used").toInt(), 12);
    QCOMPARE(quota.property("remaining").toInt(), 38);
    QCOMPARE(quota.property("dailyLimit").toInt(), 50);

    // The screens' calls without a moment use the injected clock.
    bool recorded = false;
    QVERIFY(QMetaObject::invokeMethod(&quota, "record", Q_RETURN_ARG(bool, recorded), Q_ARG(int, 3)));
    QVERIFY(recorded);
    QCOMPARE(quota.used(), 15);
    f.now = local(2024, 3, 9, 8, 0);
    QSignalSpy used(&quota, &QuotaStore::usedChanged);
    QVERIFY(QMetaObject::invokeMethod(&quota, "refresh"));
    QCOMPARE(quota.used(), 0);
    QCOMPARE(used.count(), 1);

    // A fresh store starts today's count.
    Fixture empty(local(2024, 3, 7, 8, 0));
    QuotaStore fresh = empty.make();
    QCOMPARE(fresh.used(), 0);
    QCOMPARE(empty.store.string(dayKey), u"2024-03-07"_s);
    QCOMPARE(empty.store.object(countKey), QVariant(qint64(0)));
}

void TestQuotaStore::survivesRestart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"prefs.ini"_s);
    const QDateTime now = local(2024, 3, 7, 18, 0);
    {
        SettingsPreferences store(path);
        QuotaStore quota(store, shanghai, [&now] { return now; });
        QVERIFY(quota.record(7, now));
    }
    SettingsPreferences store(path);
    QuotaStore quota(store, shanghai, [&now] { return now; });
    QCOMPARE(quota.used(), 7);
    QVERIFY(quota.record(43, now));
    QVERIFY(!quota.canGenerate(1, now));
}

// Over the settings file at its standard place, as the app and the tool open it.
void TestQuotaStore::standardFile()
{
    SettingsPreferences standard;
    QuotaStore shared(standard, QTimeZone::systemTimeZone());
    QCOMPARE(shared.calendar(), QTimeZone::systemTimeZone());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    shared.reset(now);
    QVERIFY(shared.record(2, now));
    SettingsPreferences onDisk(m_home.filePath(u"config/Paceloom/Paceloom.ini"_s));
    QCOMPARE(onDisk.integer(countKey), 2);
    QCOMPARE(onDisk.string(dayKey), QuotaStore::dayKey(now, QTimeZone::systemTimeZone()));
}

void TestQuotaStore::storedCountOutOfShape_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("used");
    // Below 0 is 0: it cannot buy more than a day's limit.
    QTest::newRow("-1000") << QVariant(qint64(-1000)) << 0;
    QTest::newRow("-1 as text") << QVariant(u"-1"_s) << 0;
    // Not a whole number: not to be trusted, so nothing more today.
    QTest::newRow("4.5") << QVariant(4.5) << 50;
    QTest::newRow("text") << QVariant(u"many"_s) << 50;
    QTest::newRow("empty text") << QVariant(u""_s) << 50;
    QTest::newRow("48 as text") << QVariant(u"48"_s) << 48;
}

void TestQuotaStore::storedCountOutOfShape()
{
    QFETCH(QVariant, stored);
    QFETCH(int, used);
    Fixture f(local(2024, 3, 7, 9, 0));
    f.store.put(dayKey, u"2024-03-07"_s);
    f.store.put(countKey, stored);
    QuotaStore quota = f.make();
    QCOMPARE(quota.used(), used);
    QCOMPARE(quota.canGenerate(50 - used, f.now), true);
    QCOMPARE(quota.canGenerate(51 - used, f.now), false);
    QCOMPARE(quota.record(51 - used, f.now), false);
    QVERIFY(quota.record(50 - used, f.now));
    QCOMPARE(quota.used(), 50);
    // The next day starts afresh.
    f.now = f.now.addDays(1);
    QCOMPARE(quota.state(f.now).used, 0);
}

// Two stores on one settings file stand for the app and the tool: the check and the count are
// one step against the latest file, so neither loses the other's counts or passes the limit.
void TestQuotaStore::twoProcessesShareOneCount()
{
    TwoStoresOnOneFile f;
    const QString &path = f.path;
    const QDateTime &now = f.now;
    QuotaStore &app = f.app;
    QuotaStore &tool = f.tool;
    for (int i = 0; i < 24; ++i) {
        QVERIFY(app.record(1, now));
        QVERIFY(tool.record(1, now));
    }
    QCOMPARE(SettingsPreferences(path).integer(countKey), 48);
    QVERIFY(app.canGenerate(2, now));
    QVERIFY(tool.canGenerate(2, now));  // both see room for two ...
    QVERIFY(app.record(2, now));
    QVERIFY(!tool.record(1, now));      // ... but only one gets it
    QCOMPARE(tool.used(), 50);
    QVERIFY(tool.release(1, now));
    QCOMPARE(app.state(now).used, 49);
    QVERIFY(tool.release(5, now));  // never below 0 ...
    QCOMPARE(app.state(now).used, 44);
    QVERIFY(app.release(1, now.addDays(-1)));  // ... and yesterday's count is not today's
    QCOMPARE(app.state(now).used, 44);
}

void TestQuotaStore::unstorableCountRefuses()
{
    QTemporaryDir dir;
    const QString blocker = dir.filePath(u"config"_s);
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QString path = blocker + u"/prefs.ini"_s;
    const QDateTime now = local(2024, 3, 7, 18, 0);
    SettingsPreferences store(path);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot lock .*prefs.ini.lock"_s));
    QuotaStore quota(store, shanghai, [&now] { return now; });
    // Not counted, so not allowed: an unwritable file never lifts the limit.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot lock .*prefs.ini.lock"_s));
    QVERIFY(!quota.record(1, now));
    QVERIFY2(quota.writeError().startsWith(path + u".lock: "_s), qPrintable(quota.writeError()));
    QCOMPARE(quota.used(), 0);
}

void TestQuotaStore::countFromAnotherProcessIsPublished()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"prefs.ini"_s);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    SettingsPreferences shownFile(path);
    QuotaStore shown(shownFile, shanghai, [&now] { return now; });
    QSignalSpy used(&shown, &QuotaStore::usedChanged);
    SettingsPreferences otherFile(path);
    QuotaStore other(otherFile, shanghai, [&now] { return now; });
    QVERIFY(other.record(3, now));
    QTRY_COMPARE(shown.used(), 3);
    QVERIFY(used.count() >= 1);
}

// A settings file that cannot be trusted leaves no room today, however it was damaged, and the
// next day starts afresh; the user's other settings fall back to their defaults.
void TestQuotaStore::damagedSettingsFileKeepsTheLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");  // "[folder]": a folder stands at the file's name
    QTest::addColumn<int>("used");
    QTest::addColumn<bool>("movedAside");
    QTest::addColumn<QString>("countAfter");  // the stored count once a workout was asked for
    const QString unknown = QString::fromUtf16(QuotaStore::untrustedCount);
    // 2024-03-07 is today in every row.
    QTest::newRow("cut inside a key")
        << QByteArray("[General]\npaceloom.quota.count=12\npaceloom.quota.d") << 50 << true << unknown;
    QTest::newRow("cut inside the section") << QByteArray("[Gene") << 50 << true << unknown;
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << 50 << true << unknown;
    QTest::newRow("not UTF-8") << QByteArray("[General]\npaceloom.quota.count=\xff\xfe\n") << 50 << true << unknown;
    QTest::newRow("a folder") << QByteArray("[folder]") << 50 << true << unknown;
    QTest::newRow("count without its day")
        << QByteArray("[General]\npaceloom.quota.count=12\npaceloom.settings.cadence=180\n") << 50 << false << unknown;
    QTest::newRow("day cut short")
        << QByteArray("[General]\npaceloom.quota.count=12\npaceloom.quota.day=2024-03-0\n") << 50 << false << unknown;
    QTest::newRow("day of another type") << QByteArray("[General]\npaceloom.quota.day=true\n") << 50 << false << unknown;
    // Already no whole number: left as it is, the day is used up all the same.
    QTest::newRow("count of another type")
        << QByteArray("[General]\npaceloom.quota.count=@ByteArray(12)\npaceloom.quota.day=2024-03-07\n") << 50 << false
        << u"@ByteArray(12)"_s;
    // Sound files, for contrast.
    QTest::newRow("no count yet") << QByteArray("[General]\nterms_v1=true\n") << 0 << false << u"1"_s;
    QTest::newRow("yesterday's count")
        << QByteArray("[General]\npaceloom.quota.count=50\npaceloom.quota.day=2024-03-06\n") << 0 << false << u"1"_s;
    QTest::newRow("today's count")
        << QByteArray("[General]\npaceloom.quota.count=12\npaceloom.quota.day=2024-03-07\n") << 12 << false << u"13"_s;
}

void TestQuotaStore::damagedSettingsFileKeepsTheLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, used);
    QFETCH(bool, movedAside);
    QFETCH(QString, countAfter);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"prefs.ini"_s);
    if (bytes == "[folder]") {
        QVERIFY(QDir(dir.path()).mkdir(u"prefs.ini"_s));
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    QDateTime now = local(2024, 3, 7, 23, 0);
    if (movedAside)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"could not read .*prefs.ini - kept it as .*prefs.ini.damaged-\\d{8}-\\d{6}$"_s));
    if (countAfter == QString::fromUtf16(QuotaStore::untrustedCount))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"the daily count cannot be trusted .* counting 2024-03-07 as used up"_s));

    SettingsPreferences file(path);
    QuotaStore quota(file, shanghai, [&now] { return now; });
    QCOMPARE(quota.used(), used);
    QCOMPARE(quota.canGenerate(1, now), used < 50);
    QCOMPARE(quota.record(1, now), used < 50);
    QVERIFY(quota.release(used < 50 ? 0 : 1, now));  // a used-up day gives nothing back
    // Stored as such, so every other process sees the same.
    const SettingsPreferences reread(path);
    QCOMPARE(reread.string(dayKey), u"2024-03-07"_s);
    QCOMPARE(reread.string(countKey), countAfter);
    SettingsPreferences otherFile(path);
    QCOMPARE(QuotaStore(otherFile, shanghai, [&now] { return now; }).used(), used < 50 ? used + 1 : 50);

    const QStringList aside = QDir(dir.path()).entryList({u"prefs.ini.damaged-*"_s}, QDir::AllEntries | QDir::NoDotAndDotDot);
    QCOMPARE(aside.size(), movedAside ? 1 : 0);
    if (movedAside) {
        // What could not be read is kept as it was; the settings are their defaults.
        if (bytes != "[folder]") {
            QFile kept(dir.filePath(aside.first()));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), bytes);
        }
        QCOMPARE(AppSettings(file).defaultCadence(), AppSettings::Defaults::cadence);
    }

    // The next day starts afresh.
    now = local(2024, 3, 8, 0, 1);
    QCOMPARE(quota.state(now).used, 0);
    QVERIFY(quota.record(1, now));
}

// The app is running when its settings file is damaged, and a settings change finds it first:
// the count comes back as used up along with the change.
void TestQuotaStore::damageFoundByAnotherWriteKeepsTheLimit()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"prefs.ini"_s);
    const QDateTime now = local(2024, 3, 7, 12, 0);
    SettingsPreferences file(path);
    QuotaStore quota(file, shanghai, [&now] { return now; });
    AppSettings settings(file);
    QVERIFY(quota.record(3, now));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[General]\npaceloom.quota.cou");
    f.close();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"could not read .*prefs.ini - kept it as"_s));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"counting 2024-03-07 as used up"_s));
    settings.setDefaultCadence(180);
    const SettingsPreferences reread(path);
    QCOMPARE(reread.intValue(u"paceloom.settings.cadence"_s), 180);
    QCOMPARE(reread.string(countKey), QString::fromUtf16(QuotaStore::untrustedCount));
    QCOMPARE(reread.string(dayKey), u"2024-03-07"_s);
    QVERIFY(!quota.record(1, now));
    QCOMPARE(quota.used(), 50);
    // A give-back for a write that had been counted before the damage gives nothing back.
    QVERIFY(quota.release(1, now));
    QCOMPARE(quota.state(now).used, 50);
}

// The screens show why a count or a setting was not stored, and stop showing it once one is.
void TestQuotaStore::errorsArePublished()
{
    BlockableFile f;
    QVERIFY(f.folderMade);
    const QString &folder = f.folder;
    const QString &path = f.path;
    const QDateTime &now = f.now;
    QuotaStore &quota = f.quota;
    AppSettings settings(f.file);
    QSignalSpy quotaError(&quota, &QuotaStore::writeErrorChanged);
    QSignalSpy settingsError(&settings, &AppSettings::writeErrorChanged);

    QVERIFY(f.block());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot lock .*prefs.ini.lock"_s));
    QVERIFY(!quota.record(1, now));
    QCOMPARE(quotaError.count(), 1);
    QCOMPARE(settingsError.count(), 1);
    QCOMPARE(quota.writeError(), path + u".lock: Not a directory"_s);
    QCOMPARE(quota.property("writeError").toString(), quota.writeError());
    QCOMPARE(settings.property("writeError").toString(), quota.writeError());

    QVERIFY(QFile::remove(folder));
    QVERIFY(QDir().mkdir(folder));
    settings.setDefaultCadence(180);
    QCOMPARE(settings.writeError(), QString());
    QCOMPARE(quota.writeError(), QString());
    QCOMPARE(quotaError.count(), 2);
    QCOMPARE(settingsError.count(), 2);
}

// The recorder counts from the thread pool, in this process and others at once: never more than
// the limit, nothing lost, and each store shows the count, and says it changed, on its own thread.
void TestQuotaStore::countsFromOtherThreadsStayExact()
{
    TwoStoresOnOneFile f;
    const QString &path = f.path;
    const QDateTime &now = f.now;
    QuotaStore &app = f.app;
    QuotaStore &tool = f.tool;
    AppSettings settings(f.appFile);
    settings.setDefaultCadence(180);  // the user's other settings stay
    QList<QThread *> signalledOn;
    for (QuotaStore *store : {&app, &tool})
        connect(store, &QuotaStore::usedChanged, this, [&] { signalledOn.append(QThread::currentThread()); },
                Qt::DirectConnection);

    constexpr int threads = 4, attempts = 20;
    std::vector<int> fits(threads, 0);
    std::vector<std::unique_ptr<QThread>> workers;
    for (int t = 0; t < threads; ++t) {
        QuotaStore *store = t % 2 == 0 ? &app : &tool;
        workers.emplace_back(QThread::create([store, &fits, &now, t] {
            for (int i = 0; i < attempts; ++i) {
                const QuotaStore::Counted counted = store->recordDetached(1, now);
                if (counted.stored && counted.fits)
                    ++fits[t];
            }
        }));
        workers.back()->start();
    }
    for (const auto &worker : workers)
        QVERIFY(worker->wait(60000));
    QCOMPARE(std::accumulate(fits.cbegin(), fits.cend(), 0), QuotaStore::dailyLimit);
    QCOMPARE(SettingsPreferences(path).integer(countKey), QuotaStore::dailyLimit);
    QCOMPARE(SettingsPreferences(path).intValue(u"paceloom.settings.cadence"_s), 180);
    // Not taken in yet: each store's thread was busy waiting.
    QCOMPARE(app.used(), 0);
    QVERIFY(signalledOn.isEmpty());

    QTRY_COMPARE(app.used(), QuotaStore::dailyLimit);
    QTRY_COMPARE(tool.used(), QuotaStore::dailyLimit);
    QCOMPARE(settings.defaultCadence(), 180);

    // Give-backs from other threads, too.
    workers.clear();
    for (int t = 0; t < 2; ++t) {
        QuotaStore *store = t == 0 ? &app : &tool;
        workers.emplace_back(QThread::create([store, &now] {
            for (int i = 0; i < 3; ++i)
                store->releaseDetached(1, now);
        }));
        workers.back()->start();
    }
    for (const auto &worker : workers)
        QVERIFY(worker->wait(60000));
    QCOMPARE(SettingsPreferences(path).integer(countKey), QuotaStore::dailyLimit - 6);
    QTRY_COMPARE(app.used(), QuotaStore::dailyLimit - 6);
    QTRY_COMPARE(tool.used(), QuotaStore::dailyLimit - 6);
    QVERIFY(!signalledOn.isEmpty());
    for (QThread *thread : std::as_const(signalledOn))
        QCOMPARE(thread, QThread::currentThread());
}

// A count that cannot be stored from another thread: refused there with the reason, and the
// store's writeError says so once its own thread takes it in.
void TestQuotaStore::failedCountOnAnotherThreadIsPublished()
{
    BlockableFile f;
    QVERIFY(f.folderMade);
    const QString &path = f.path;
    const QDateTime &now = f.now;
    QuotaStore &quota = f.quota;
    QVERIFY(quota.record(2, now));
    QSignalSpy errorChanged(&quota, &QuotaStore::writeErrorChanged);

    QVERIFY(f.block());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot lock .*prefs.ini.lock"_s));
    QuotaStore::Counted counted;
    std::unique_ptr<QThread> worker(QThread::create([&] { counted = quota.recordDetached(1, now); }));
    worker->start();
    QVERIFY(worker->wait(60000));
    QVERIFY(!counted.stored);
    QVERIFY(!counted.fits);
    QCOMPARE(counted.update.error, path + u".lock: Not a directory"_s);
    QCOMPARE(quota.writeError(), QString());

    QTRY_COMPARE(quota.writeError(), counted.update.error);
    QCOMPARE(errorChanged.count(), 1);
    QCOMPARE(quota.used(), 2);  // what was last stored
}


// A clock set back or forward by hand: every day keeps its own count, so going back to a day
// that was counted finds its count rather than a fresh 50. Each visit records all it may.
void TestQuotaStore::dayVisitedAgainKeepsItsCount_data()
{
    QTest::addColumn<QList<int>>("visits");  // days after 7 March 2024, in the order visited
    QTest::addColumn<QList<int>>("recorded");  // how many each visit could record
    QTest::newRow("back a day and forward again") << QList<int>{0, -1, 0} << QList<int>{50, 50, 0};
    QTest::newRow("forward a day and back") << QList<int>{0, 1, 0, 1} << QList<int>{50, 50, 0, 0};
    QTest::newRow("back a year, then home") << QList<int>{0, -365, 0} << QList<int>{50, 50, 0};
    QTest::newRow("three days in turn") << QList<int>{0, 1, 2, 0, 1, 2} << QList<int>{50, 50, 50, 0, 0, 0};
}

void TestQuotaStore::dayVisitedAgainKeepsItsCount()
{
    QFETCH(QList<int>, visits);
    QFETCH(QList<int>, recorded);
    Fixture f(local(2024, 3, 7, 12, 0));
    QuotaStore quota = f.make();
    for (qsizetype i = 0; i < visits.size(); ++i) {
        f.now = local(2024, 3, 7, 12, 0).addDays(visits[i]);
        int n = 0;
        while (n <= QuotaStore::dailyLimit && quota.record(1, f.now))
            ++n;
        QCOMPARE(n, recorded[i]);
        QCOMPARE(quota.state(f.now).used, 50);
        // The pair keeps the day last counted in, as the Settings screen reads it.
        QCOMPARE(f.store.string(dayKey), QuotaStore::dayKey(f.now, shanghai));
        QCOMPARE(f.store.integer(countKey), 50);
    }
}

// The same moment is another day in Kiritimati (UTC+14) than in Pago Pago (UTC-11): moving the
// zone back and forth gives each day its limit once, not a fresh one on every move.
void TestQuotaStore::zonesOfOneMomentCountTheirOwnDays()
{
    const QTimeZone kiritimati("Pacific/Kiritimati");
    const QTimeZone pagoPago("Pacific/Pago_Pago");
    if (!kiritimati.isValid() || !pagoPago.isValid())
        QSKIP("no time zone data for the Pacific");
    MemoryPreferences store;
    const QDateTime now(QDate(2026, 12, 15), QTime(20, 0), Qt::UTC);
    int written = 0;
    for (const QTimeZone &zone : {kiritimati, pagoPago, kiritimati, pagoPago}) {
        QuotaStore quota(store, zone, [now] { return now; });
        while (written <= 200 && quota.record(1, now))
            ++written;
    }
    QCOMPARE(written, 100);
    QCOMPARE(store.string(dayKey), u"2026-12-15"_s);  // Pago Pago's day, counted last
    QCOMPARE(store.integer(countKey), 50);
    QCOMPARE(store.string(daysKey), u"2026-12-16:50"_s);
}

// The recent days as another writer may have left them: what cannot be read is not trusted.
void TestQuotaStore::recentDaysOutOfShape_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("usedOn6March");
    QTest::addColumn<int>("usedOn5March");
    QTest::newRow("absent, as earlier versions wrote") << QVariant() << 0 << 0;
    QTest::newRow("both days") << QVariant(u"2024-03-05:12,2024-03-06:50"_s) << 50 << 12;
    QTest::newRow("spaces around") << QVariant(u" 2024-03-05 : 12 , 2024-03-06:3 "_s) << 3 << 12;
    QTest::newRow("one count lost") << QVariant(u"2024-03-05:unknown,2024-03-06:7"_s) << 7 << 50;
    QTest::newRow("one count not a number") << QVariant(u"2024-03-05:4.5,2024-03-06:7"_s) << 7 << 50;
    QTest::newRow("no list at all") << QVariant(u"garbage"_s) << 50 << 0;
    QTest::newRow("a number instead of a list") << QVariant(qint64(5)) << 50 << 0;
}

void TestQuotaStore::recentDaysOutOfShape()
{
    QFETCH(QVariant, stored);
    QFETCH(int, usedOn6March);
    QFETCH(int, usedOn5March);
    Fixture f(local(2024, 3, 7, 9, 0));
    f.store.put(dayKey, u"2024-03-07"_s);
    f.store.put(countKey, qint64(20));
    if (stored.isValid())
        f.store.put(daysKey, stored);
    QuotaStore quota = f.make();
    QCOMPARE(quota.used(), 20);
    // Moving to a day whose count cannot be read counts it as used up; the switch also rewrites
    // the list, so a later move reads it again.
    QCOMPARE(quota.state(local(2024, 3, 6, 9, 0)).used, usedOn6March);
    QCOMPARE(quota.state(local(2024, 3, 5, 9, 0)).used, usedOn5March);
    QCOMPARE(quota.state(local(2024, 3, 7, 9, 0)).used, 20);
}

void TestQuotaStore::keepsTheLatestDays()
{
    Fixture f(local(2024, 3, 1, 9, 0));
    QuotaStore quota = f.make();
    constexpr int visited = 40;
    for (int d = 0; d < visited; ++d)
        QVERIFY(quota.record(1 + d % 3, local(2024, 3, 1, 9, 0).addDays(d)));
    const QStringList days = f.store.string(daysKey).value_or(QString()).split(u',');
    QCOMPARE(days.size(), QuotaStore::recentDaysKept);
    // The last day is the pair; the 31 days before it are kept, the oldest gone.
    QCOMPARE(days.first(), u"2024-03-09:3"_s);  // day 8 of the visits: 1 + 8 % 3
    QCOMPARE(days.last(), u"2024-04-08:3"_s);
    QCOMPARE(quota.state(local(2024, 3, 9, 9, 0)).used, 3);
    QCOMPARE(quota.state(local(2024, 3, 8, 9, 0)).used, 0);  // forgotten: too far back
}

// A write that fails gives its count back to the day it was counted on, also when another
// process moved the stored day on meanwhile.
void TestQuotaStore::releaseAfterTheDayMovedOn()
{
    Fixture f(local(2024, 3, 7, 23, 59));
    QuotaStore quota = f.make();
    const QDateTime reserved = f.now;
    QVERIFY(quota.record(2, reserved));
    QuotaStore elsewhere(f.store, shanghai, [] { return local(2024, 3, 8, 0, 1); });
    QCOMPARE(f.store.string(dayKey), u"2024-03-08"_s);
    QVERIFY(quota.release(1, reserved));
    QCOMPARE(f.store.string(daysKey), u"2024-03-07:1"_s);
    QCOMPARE(f.store.integer(countKey), 0);
    QCOMPARE(quota.state(reserved).used, 1);
}

QTEST_GUILESS_MAIN(TestQuotaStore)
#include "tst_quota_store.moc"
