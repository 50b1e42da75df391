// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/preferences.h"

#include <QFile>
#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

#include <sys/stat.h>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

// An optional as a QVariant for the tables: invalid means nothing.
template <typename T>
QVariant opt(const std::optional<T> &v)
{
    // An empty optional becomes an invalid QVariant, which compares unequal to a stored 0 or
    // false. The tables can therefore tell "nothing readable" from "reads as zero".
    return v ? QVariant::fromValue(*v) : QVariant();
}

}  // namespace

// Qt Test calls the private slots as tests in the order declared, and a slot ending in _data fills
// the table for the slot of the same name. Apart from m_home, each test makes its own temporary
// folder, so no settings pass from one to the next.
class TestPreferences : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void typedReads_data();
    void typedReads();
    void absentKeys();
    void textReads();
    void writesPersistAcrossRestart();
    void standardStore();
    void sameFileAsQSettings();
    void damagedFileIsMovedAside_data();
    void damagedFileIsMovedAside();
    void twoStoresLoseNoWrite();
    void privateAndUnfollowable();

private:
    // Lives as long as the test object, so the folder set up in initTestCase still exists when
    // standardStore writes into it.
    QTemporaryDir m_home;
};

// Qt Test runs this slot once before the others because of its name. standardStore relies on that:
// the path it expects is built from the same m_home folder.
void TestPreferences::initTestCase()
{
    // The standard store must land here, not in the real user's settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(u"config"_s)));
}

// Each stored value as the in-memory store keeps it (typed) and as an INI file brings it back
// (text), with the exact conversions the settings rely on.
void TestPreferences::typedReads_data()
{
    QTest::addColumn<bool>("ini");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("asDouble");
    QTest::addColumn<QVariant>("asInt");
    QTest::addColumn<QVariant>("asBool");
    QTest::addColumn<QVariant>("asInt64");

    // An invalid variant in an expected column means that the read must give no value at all.
    const QVariant none;
    struct Row {
        const char *name;
        QVariant stored, asDouble, asInt, asBool;
        // Left invalid, it takes the value of asInt when the row is added. A row thus cannot ask
        // for an int together with no int64.
        QVariant asInt64 = {};  // when it differs from asInt
    };
    // The large numbers sit just past a limit of one type. 1e10 exceeds the int maximum of
    // 2147483647 but fits 64 bits, so only asInt is empty. 9007199254740993 is 2^53 + 1, which no
    // double holds exactly, so asDouble is empty rather than rounded. 1e19 lies above 2^63, so
    // only the double remains.
    const QList<Row> rows{
        {"fractional double", 62.5, 62.5, none, none},
        {"whole double", 172.0, 172.0, 172, none},
        {"negative whole double", -3.0, -3.0, -3, none},
        {"int", 172, 172.0, 172, none},
        {"beyond int", 1e10, 1e10, none, none, qint64(10000000000)},
        {"beyond 2^53 as integer", qint64(9007199254740993), none, none, none, qint64(9007199254740993)},
        {"beyond 2^63", 1e19, 1e19, none, none},
        {"not a number", std::nan(""), none, none, none},
        {"infinity", std::numeric_limits<double>::infinity(), none, none, none},
        {"decimal text", u"62.5"_s, 62.5, none, none},
        {"integer text", u"185"_s, 185.0, 185, none},
        {"padded integer text", u" 185 "_s, 185.0, 185, none},
        {"exponent text", u"1e3"_s, 1000.0, 1000, none},
        {"comma decimal text", u"62,5"_s, none, none, none},
        {"word", u"abc"_s, none, none, none},
        {"empty text", u""_s, none, none, none},
        {"true", true, none, none, true},
        {"false", false, none, none, false},
        {"true as text", u"true"_s, none, none, true},
        {"yes", u"yes"_s, none, none, none},
        {"one", 1, 1.0, 1, none},
    };
    for (const Row &row : rows) {
        // Each row runs twice under its own name, for example "int/memory" and "int/ini", so a
        // failure shows which store converts differently.
        for (const bool ini : {false, true}) {
            QTest::addRow("%s/%s", row.name, ini ? "ini" : "memory")
                << ini << row.stored << row.asDouble << row.asInt << row.asBool
                << (row.asInt64.isValid() ? row.asInt64 : row.asInt);
        }
    }
}

void TestPreferences::typedReads()
{
    QFETCH(bool, ini);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, asDouble);
    QFETCH(QVariant, asInt);
    QFETCH(QVariant, asBool);
    QFETCH(QVariant, asInt64);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"prefs.ini"_s);
    MemoryPreferences memory;
    std::unique_ptr<SettingsPreferences> file;
    // The checks below go through the base class, so both stores must pass the very same ones.
    Preferences *store = &memory;
    if (ini) {
        {
            // The inner scope matters: QSettings writes its pending changes when destroyed, so the
            // file is complete before the store under test opens it.
            QSettings writer(path, QSettings::IniFormat);
            writer.setValue(u"k"_s, stored);
        }
        file = std::make_unique<SettingsPreferences>(path);
        store = file.get();
    } else {
        memory.put(u"k"_s, stored);
    }

    QCOMPARE(opt(store->doubleValue(u"k"_s)), asDouble);
    QCOMPARE(opt(store->intValue(u"k"_s)), asInt);
    QCOMPARE(opt(store->boolValue(u"k"_s)), asBool);
    // The expected value may be a plain int taken over from asInt, so it is widened to 64 bits,
    // the type int64Value is compared in.
    QCOMPARE(opt(store->int64Value(u"k"_s)), asInt64.isValid() ? QVariant(asInt64.toLongLong()) : QVariant());
    // integer() has no way to say "nothing" and gives 0 instead: the text "62,5" reads as 0 here,
    // while int64Value gives an empty optional.
    QCOMPARE(store->integer(u"k"_s), asInt64.isValid() ? asInt64.toLongLong() : 0);
    // With true as the fallback, the "false" rows show that a stored false wins over it, and the
    // "yes" rows that unreadable text falls back.
    QCOMPARE(store->boolean(u"k"_s, true), asBool.isValid() ? asBool.toBool() : true);
}

void TestPreferences::absentKeys()
{
    QTemporaryDir dir;
    MemoryPreferences memory;
    SettingsPreferences file(dir.filePath(u"prefs.ini"_s));
    // The list type is spelled out because the two addresses have different pointer types, from
    // which no common element type could be deduced.
    for (Preferences *store : std::initializer_list<Preferences *>{&memory, &file}) {
        QVERIFY(!store->object(u"terms_v1"_s).isValid());
        QVERIFY(!store->string(u"paceloom.quota.day"_s));
        QCOMPARE(store->integer(u"paceloom.quota.count"_s), 0);
        // The same absent key is asked with both fallbacks, so a fixed answer could not pass.
        QCOMPARE(store->boolean(u"terms_v1"_s, false), false);
        QCOMPARE(store->boolean(u"terms_v1"_s, true), true);
        QVERIFY(!store->doubleValue(u"paceloom.settings.weight"_s));
    }
    QVERIFY(!QFile::exists(dir.filePath(u"prefs.ini"_s)));  // reading creates nothing
}

void TestPreferences::textReads()
{
    MemoryPreferences memory;
    memory.setString(u"paceloom.settings.units"_s, u"imperial"_s);
    memory.setDouble(u"paceloom.settings.weight"_s, 62);
    QCOMPARE(memory.string(u"paceloom.settings.units"_s), u"imperial"_s);
    // A stored number is not turned into text: the double 62 set above reads as no string, not as
    // "62".
    QVERIFY(!memory.string(u"paceloom.settings.weight"_s));

    // Text that looks like another type or carries INI syntax comes back unchanged.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"prefs.ini"_s);
    // Each text could be misread in an INI file: separators and comment signs, the leading @ that
    // QSettings uses to mark typed values, a section header, and characters outside ASCII. In the
    // last one, control characters stand before 7 and a, which are hex digits too, so a hex escape
    // must not run on into them.
    const QStringList texts{u"2024-03-07"_s, u"a, b; c = d"_s, u"@Variant(x)"_s, u"静息 60　最高 190"_s, u"[General]"_s,
                            u"\u0011" "72 beef\u0001a"_s};
    {
        SettingsPreferences file(path);
        for (qsizetype i = 0; i < texts.size(); ++i)
            file.setString(u"text.%1"_s.arg(i), texts[i]);
    }
    SettingsPreferences reopened(path);
    for (qsizetype i = 0; i < texts.size(); ++i)
        QCOMPARE(reopened.string(u"text.%1"_s.arg(i)), texts[i]);
}

void TestPreferences::writesPersistAcrossRestart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"prefs.ini"_s);
    // Held by pointer so that the store can be closed at a chosen point below, which stands for
    // the app ending.
    auto first = std::make_unique<SettingsPreferences>(path);
    first->setDouble(u"paceloom.settings.weight"_s, 70.25);
    first->setInteger(u"paceloom.quota.count"_s, 49);
    first->setBool(u"terms_v1"_s, true);
    first->setBool(u"paceloom.settings.writeSteps"_s, false);
    first->setString(u"paceloom.quota.day"_s, u"2024-03-07"_s);

    // Readable at once by the writer...
    QCOMPARE(first->doubleValue(u"paceloom.settings.weight"_s), 70.25);
    // ...and already on disk while it is still open, as after a crash.
    {
        // A second store shares no memory with the first, so the 49 can only come from the file.
        SettingsPreferences other(path);
        QCOMPARE(other.integer(u"paceloom.quota.count"_s), 49);
    }
    first.reset();

    SettingsPreferences restarted(path);
    QCOMPARE(restarted.doubleValue(u"paceloom.settings.weight"_s), 70.25);
    QCOMPARE(restarted.intValue(u"paceloom.quota.count"_s), 49);
    QCOMPARE(restarted.boolean(u"terms_v1"_s, false), true);
    // The fallback is the opposite of the stored value, so a lost false would show up as true.
    QCOMPARE(restarted.boolean(u"paceloom.settings.writeSteps"_s, true), false);
    QCOMPARE(restarted.string(u"paceloom.quota.day"_s), u"2024-03-07"_s);

    // Overwriting under another type replaces the value.
    restarted.setString(u"paceloom.quota.count"_s, u"x"_s);
    // The earlier 49 must be gone: "x" is no whole number, so the read gives 0.
    QCOMPARE(restarted.integer(u"paceloom.quota.count"_s), 0);
}

void TestPreferences::standardStore()
{
    SettingsPreferences standard;
    const SettingsPreferences *settings = &standard;
    QCOMPARE(settings->fileName(), m_home.filePath(u"config/Paceloom/Paceloom.ini"_s));
    standard.setBool(u"terms_v1"_s, true);
    // Opening the reported path as an explicit file shows that fileName() names the file really
    // written, not just the expected one.
    QCOMPARE(SettingsPreferences(settings->fileName()).boolean(u"terms_v1"_s, false), true);
}

// QSettings, as an independent reader and writer, agrees with our file in both directions (the
// settings of earlier versions were written by it).
void TestPreferences::sameFileAsQSettings()
{
    QTemporaryDir dir;
    const QString ours = dir.filePath(u"ours.ini"_s);
    {
        SettingsPreferences file(ours);
        file.setDouble(u"paceloom.settings.weight"_s, 70.25);
        file.setInteger(u"paceloom.quota.count"_s, -3);
        file.setBool(u"terms_v1"_s, true);
        file.setString(u"paceloom.settings.units"_s, u"a, b; \"c\" = @d"_s);
        file.setString(u"control"_s, u"\u0011" "72\u0001a"_s);
    }
    QSettings reader(ours, QSettings::IniFormat);
    QCOMPARE(reader.status(), QSettings::NoError);
    QCOMPARE(reader.value(u"paceloom.settings.weight"_s).toDouble(), 70.25);
    QCOMPARE(reader.value(u"paceloom.quota.count"_s).toInt(), -3);
    QCOMPARE(reader.value(u"terms_v1"_s).toBool(), true);
    QCOMPARE(reader.value(u"paceloom.settings.units"_s).toString(), u"a, b; \"c\" = @d"_s);
    QCOMPARE(reader.value(u"control"_s).toString(), u"\u0011" "72\u0001a"_s);

    const QString theirs = dir.filePath(u"theirs.ini"_s);
    {
        // Destroying the writer at the end of this scope puts its values on disk before our store
        // reads them.
        QSettings writer(theirs, QSettings::IniFormat);
        writer.setValue(u"paceloom.settings.cadence"_s, 180);
        writer.setValue(u"paceloom.settings.distance"_s, 6.5);
        writer.setValue(u"paceloom.settings.writeRoute"_s, false);
        writer.setValue(u"paceloom.quota.day"_s, u"2024-03-07"_s);
        // QSettings doubles a leading @ when it writes a string, so the reader has to undo that to
        // get the same text back.
        writer.setValue(u"paceloom.settings.units"_s, u"@imperial, x"_s);
    }
    SettingsPreferences file(theirs);
    QCOMPARE(file.intValue(u"paceloom.settings.cadence"_s), 180);
    QCOMPARE(file.doubleValue(u"paceloom.settings.distance"_s), 6.5);
    // The result is an optional, so a missing value would not equal false and the check would
    // fail.
    QCOMPARE(file.boolValue(u"paceloom.settings.writeRoute"_s), false);
    QCOMPARE(file.string(u"paceloom.quota.day"_s), u"2024-03-07"_s);
    QCOMPARE(file.string(u"paceloom.settings.units"_s), u"@imperial, x"_s);
}

void TestPreferences::damagedFileIsMovedAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The terms_v1 line here is whole, yet the test expects no value for it: one broken line makes
    // the entire file count as unreadable.
    QTest::newRow("line without =") << QByteArray("[General]\nterms_v1=true\npaceloom.quota.co");
    QTest::newRow("section cut short") << QByteArray("[Gener");
    // The layout is sound and only the value is bad, since the bytes ff and fe never occur in
    // UTF-8.
    QTest::newRow("not UTF-8") << QByteArray("[General]\nterms_v1=\xff\xfe\n");
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n", 8);
}

void TestPreferences::damagedFileIsMovedAside()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"prefs.ini"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    SettingsPreferences file(path);
    QVERIFY(!file.object(u"terms_v1"_s).isValid());
    QVERIFY(file.update([] {}));  // reading alone changes nothing on disk
    // The original is still the only file, so neither the read nor the empty update has moved it
    // aside.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"prefs.ini"_s});

    // Has to come before the write that triggers the warning. The test also fails if the message
    // never appears, so the warning is itself checked.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"could not read .*prefs.ini - kept it as .*prefs.ini.damaged-\\d{8}-\\d{6}"_s));
    QVERIFY(file.setBool(u"terms_v1"_s, true));
    QCOMPARE(SettingsPreferences(path).boolean(u"terms_v1"_s, false), true);
    const QStringList aside = QDir(dir.path()).entryList({u"prefs.ini.damaged-*"_s}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QFile kept(dir.filePath(aside.first()));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), bytes);
}

// The app and the tool each hold the file: a value one of them sets survives the other's writes.
void TestPreferences::twoStoresLoseNoWrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"prefs.ini"_s);
    SettingsPreferences app(path);
    SettingsPreferences tool(path);
    // Attached before the first write, so no notice about the tool's changes can be missed.
    QSignalSpy told(&app, &Preferences::changedElsewhere);
    app.setInteger(u"paceloom.settings.cadence"_s, 180);
    tool.setInteger(u"paceloom.quota.count"_s, 7);
    // The app writes after the tool has stored its count. Were the app to write back only what it
    // knew itself, the 7 would be lost.
    app.setBool(u"terms_v1"_s, true);
    // Reading and writing inside one update makes the increment a single step on the latest file:
    // 7 is read and 8 stored.
    QVERIFY(tool.update([&tool] { tool.setInteger(u"paceloom.quota.count"_s, tool.integer(u"paceloom.quota.count"_s) + 1); }));
    const SettingsPreferences reread(path);
    QCOMPARE(reread.intValue(u"paceloom.settings.cadence"_s), 180);
    QCOMPARE(reread.intValue(u"paceloom.quota.count"_s), 8);
    QCOMPARE(reread.boolean(u"terms_v1"_s, false), true);
    // Waits while running the event loop, since the app takes in the tool's change only through
    // events.
    QTRY_COMPARE(app.integer(u"paceloom.quota.count"_s), 8);
    QVERIFY(told.count() >= 1);
}

void TestPreferences::privateAndUnfollowable()
{
    QTemporaryDir dir;
    // With no permission bits masked out, the 0600 checked at the end must come from the store and
    // not from the user's umask.
    const mode_t saved = ::umask(0);
    // The umask belongs to the whole process, and a failing QVERIFY returns early, so the guard
    // restores it on every way out.
    auto restore = qScopeGuard([saved] { ::umask(saved); });
    const QString victim = dir.filePath(u"victim"_s);
    QFile v(victim);
    QVERIFY(v.open(QIODevice::WriteOnly));
    v.write("keep me");
    v.close();
    const QString path = dir.filePath(u"prefs.ini"_s);
    // Makes prefs.ini a symbolic link to the other file, so a write that followed it would
    // overwrite "keep me".
    QVERIFY(QFile::link(victim, path));

    SettingsPreferences file(path);
    // What the link shows is no settings file: the link itself is put aside, not its target.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"kept it as"_s));
    QVERIFY(file.setBool(u"terms_v1"_s, true));
    QVERIFY(!QFileInfo(path).isSymLink());
    QVERIFY(v.open(QIODevice::ReadOnly));
    QCOMPARE(v.readAll(), QByteArray("keep me"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits and keeps the permission bits, leaving read and write for
    // the owner alone.
    QCOMPARE(int(st.st_mode & 07777), 0600);
}

// Creates a core application without a GUI, so the tests need no display but still have the event
// loop that QTRY_COMPARE runs.
QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
