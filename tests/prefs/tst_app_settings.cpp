// SPDX-License-Identifier: GPL-3.0-or-later
#include "prefs/app_settings.h"
#include "prefs/ini_file.h"

#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

// property, key, default as stored, a non-default value.
struct Field {
    // The name goes to QObject::property() and indexOfProperty() at run time, so a misspelling
    // compiles and shows up just as a failing test.
    const char *property;
    const char16_t *key;
    // Its QVariant type matters as much as its value: storedAs() chooses the getter by it. Writing
    // 62 for 62.0 would send the weight to intValue() instead of doubleValue().
    QVariant defaultValue;
    // Must differ from the default and be a value the setter accepts, or the tests that expect one
    // change signal and a new stored value fail.
    QVariant other;
};

// The tests loop over this table, so a new setting is covered once it has a row here. The order
// counts too: failedWriteKeepsStoredValue() uses the following row as the setting another process
// changes.
const QList<Field> &fields()
{
    static const QList<Field> all{
        {"defaultWeightKg", AppSettings::Keys::weight, 62.0, 70.5},
        {"defaultPaceSecondsPerKm", AppSettings::Keys::pace, 360.0, 305.0},
        {"writeHeartRate", AppSettings::Keys::writeHeartRate, true, false},
        {"writeSteps", AppSettings::Keys::writeSteps, true, false},
        {"writeRoute", AppSettings::Keys::writeRoute, true, false},
        {"units", AppSettings::Keys::units, u"metric"_s, u"imperial"_s},
        {"defaultCadence", AppSettings::Keys::cadence, 172, 180},
        {"defaultDurationMinutes", AppSettings::Keys::duration, 35.0, 42.5},
        {"defaultDistanceKm", AppSettings::Keys::distance, 6.0, 10.0},
        {"restBpm", AppSettings::Keys::restBpm, 60, 52},
        {"maxBpm", AppSettings::Keys::maxBpm, 190, 185},
        {"paceMaxSec", AppSettings::Keys::paceMaxSec, 240, 230},
    };
    return all;
}

// Turns a null-terminated UTF-16 key constant into the QString that the store's methods take.
QString key(const char16_t *k)
{
    return QString::fromUtf16(k);
}

// The store's value in the property's type, whatever type the store handed back.
QVariant storedAs(const Preferences &store, const Field &f)
{
    // An absent or unreadable value gives an invalid QVariant, which keeps a missing key from
    // passing as 0, false or empty text. A default of 172 has type Int and leads to intValue();
    // the text default of the units falls through to string().
    switch (f.defaultValue.typeId()) {
    case QMetaType::Double:
        return store.doubleValue(key(f.key)) ? QVariant(*store.doubleValue(key(f.key))) : QVariant();
    case QMetaType::Int:
        return store.intValue(key(f.key)) ? QVariant(*store.intValue(key(f.key))) : QVariant();
    case QMetaType::Bool:
        return store.boolValue(key(f.key)) ? QVariant(*store.boolValue(key(f.key))) : QVariant();
    default:
        return store.string(key(f.key)) ? QVariant(*store.string(key(f.key))) : QVariant();
    }
}

// Travels as a test data column. failedWriteKeepsStoredValue() brings each fault about on the real
// file system rather than through a fake store.
enum class Fault {
    folderIsAFile,        // neither the lock nor the file can be made
    fileTooLarge,         // locked and read, but the new file cannot be written
    fileTooLargeChanged,  // the same, after another process stored a value meanwhile
};

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Files this process writes may not grow beyond `bytes` while it lives: a settings file larger
// than that fails to be written as on a full disk, the small lock file beside it still works.
class FileSizeLimit {
public:
    // The order matters: the old limit is saved for the destructor, and the signal is ignored
    // before the lower limit takes effect.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        // SIGXFSZ ends the process by default. Once it is ignored, write() returns EFBIG, whose
        // text is the "File too large" that the data rows expect.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);  // a write beyond it fails instead of killing
        rlimit limit = m_before;
        // Lowers the soft limit alone. An unprivileged process may raise that again up to the hard
        // limit, but could not undo a lowered hard limit.
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Undoes the constructor in reverse: the limit is lifted before the old signal handler
    // returns, so at no moment can an oversized write kill the process.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    // To be checked before relying on the limit: without it the write would succeed and the
    // failure under test would not happen.
    bool isSet() const { return m_set; }

private:
    rlimit m_before {};
    void (*m_signal)(int) = nullptr;
    bool m_set = false;
};

}  // namespace

// Stands at global scope because the macro specialises a Qt template, which cannot be done from
// inside the unnamed namespace.
Q_DECLARE_METATYPE(Fault)

class TestAppSettings : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot before the others, then runs the tests in the order declared. A slot
    // ending in _data supplies the rows for its namesake and is no test itself.
    void initTestCase();
    void emptyStoreGivesDefaults();
    void loading_data();
    void loading();
    void refusedValueWarnsOnce();
    void assignmentStoresAndNotifies();
    void derivedProfileClamps();
    void resetStoresEveryDefault();
    void survivesRestart();
    void standardFile();
    void failedWriteKeepsStoredValue_data();
    void failedWriteKeepsStoredValue();

private:
    // Lives as long as the test object, so the folder behind the standard settings file outlasts
    // every test and is deleted afterwards.
    QTemporaryDir m_home;
};

void TestAppSettings::initTestCase()
{
    // Has to happen before a SettingsPreferences is made without a path: standardFile() then works
    // in the scratch folder instead of the user's own configuration.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(u"config"_s)));
}

void TestAppSettings::emptyStoreGivesDefaults()
{
    MemoryPreferences store;
    AppSettings settings(store);
    for (const Field &f : fields())
        QCOMPARE(settings.property(f.property), f.defaultValue);
    // The same setting as the "units" text in the table, read through its enum accessor.
    QCOMPARE(settings.units(), Units::metric);
    // The defaults lie within the profile's limits, so clamping leaves them as they are. In the
    // summary 240 seconds read as 4:00, and the pace text turns 360 seconds into 6'00".
    QCOMPARE(settings.hrProfile(), (HrProfile{60, 190, 240}));
    QCOMPARE(settings.hrSummary(), u"静息 60　最高 190　最快 1km 4:00"_s);
    QCOMPARE(settings.defaultPaceText(), u"6'00\""_s);
    QCOMPARE(store.size(), 0);  // loading writes nothing back
}

// Each row puts one value under one key and names the property to read. Where the value is
// refused, the expected result is that property's default.
void TestAppSettings::loading_data()
{
    QTest::addColumn<QString>("storeKey");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("weight as text") << key(AppSettings::Keys::weight) << QVariant(u"70.5"_s) << QByteArray("defaultWeightKg") << QVariant(70.5);
    QTest::newRow("weight as int") << key(AppSettings::Keys::weight) << QVariant(70) << QByteArray("defaultWeightKg") << QVariant(70.0);
    // QVariant itself would convert true to 1, a weight within range; the setting refuses the type
    // instead and gives 62.
    QTest::newRow("weight as Boolean") << key(AppSettings::Keys::weight) << QVariant(true) << QByteArray("defaultWeightKg") << QVariant(62.0);
    QTest::newRow("pace as word") << key(AppSettings::Keys::pace) << QVariant(u"fast"_s) << QByteArray("defaultPaceSecondsPerKm") << QVariant(360.0);
    QTest::newRow("duration with comma") << key(AppSettings::Keys::duration) << QVariant(u"35,5"_s) << QByteArray("defaultDurationMinutes") << QVariant(35.0);
    // A double serves an integer setting if it is whole and fits: 180.0 becomes 180, while 172.5
    // and 1e10, beyond the int maximum of 2147483647, give the default 172.
    QTest::newRow("cadence whole double") << key(AppSettings::Keys::cadence) << QVariant(180.0) << QByteArray("defaultCadence") << QVariant(180);
    QTest::newRow("cadence fractional") << key(AppSettings::Keys::cadence) << QVariant(172.5) << QByteArray("defaultCadence") << QVariant(172);
    QTest::newRow("cadence beyond int") << key(AppSettings::Keys::cadence) << QVariant(1e10) << QByteArray("defaultCadence") << QVariant(172);
    // The property shows the stored number even where the derived heart rate profile clamps it;
    // derivedProfileClamps() covers that side.
    QTest::newRow("rest 20 kept unclamped") << key(AppSettings::Keys::restBpm) << QVariant(20) << QByteArray("restBpm") << QVariant(20);
    QTest::newRow("max 254 kept unclamped") << key(AppSettings::Keys::maxBpm) << QVariant(u"254"_s) << QByteArray("maxBpm") << QVariant(254);
    // Outside what a plan may hold: the default, as if the key were absent.
    QTest::newRow("max 300") << key(AppSettings::Keys::maxBpm) << QVariant(u"300"_s) << QByteArray("maxBpm") << QVariant(190);
    // One more than the largest 32-bit int. The range check has to work on the double, since
    // narrowing first could overflow.
    QTest::newRow("weight 2^31") << key(AppSettings::Keys::weight) << QVariant(u"2147483648"_s) << QByteArray("defaultWeightKg") << QVariant(62.0);
    QTest::newRow("weight 1e308") << key(AppSettings::Keys::weight) << QVariant(u"1e308"_s) << QByteArray("defaultWeightKg") << QVariant(62.0);
    QTest::newRow("weight negative") << key(AppSettings::Keys::weight) << QVariant(-1.0) << QByteArray("defaultWeightKg") << QVariant(62.0);
    // The upper bound belongs to the range: 500 is accepted.
    QTest::newRow("weight 500") << key(AppSettings::Keys::weight) << QVariant(500) << QByteArray("defaultWeightKg") << QVariant(500.0);
    QTest::newRow("distance 1e20") << key(AppSettings::Keys::distance) << QVariant(u"1e20"_s) << QByteArray("defaultDistanceKm") << QVariant(6.0);
    // A day has 24 × 60 = 1440 minutes, so this is the first whole minute past it. The pace row
    // below does the same with 3600 + 1 seconds.
    QTest::newRow("duration a day and more") << key(AppSettings::Keys::duration) << QVariant(1441) << QByteArray("defaultDurationMinutes") << QVariant(35.0);
    QTest::newRow("cadence 255") << key(AppSettings::Keys::cadence) << QVariant(255) << QByteArray("defaultCadence") << QVariant(172);
    QTest::newRow("pace an hour and more") << key(AppSettings::Keys::pace) << QVariant(3601) << QByteArray("defaultPaceSecondsPerKm") << QVariant(360.0);
    QTest::newRow("rest negative") << key(AppSettings::Keys::restBpm) << QVariant(-60) << QByteArray("restBpm") << QVariant(60);
    QTest::newRow("switch off") << key(AppSettings::Keys::writeSteps) << QVariant(false) << QByteArray("writeSteps") << QVariant(false);
    QTest::newRow("switch off as text") << key(AppSettings::Keys::writeRoute) << QVariant(u"false"_s) << QByteArray("writeRoute") << QVariant(false);
    // A plain QVariant conversion would read 0 as false. Switches take a Boolean or its text, so
    // the number is refused and the default true stands.
    QTest::newRow("switch as number") << key(AppSettings::Keys::writeSteps) << QVariant(0) << QByteArray("writeSteps") << QVariant(true);
    QTest::newRow("switch as word") << key(AppSettings::Keys::writeHeartRate) << QVariant(u"no"_s) << QByteArray("writeHeartRate") << QVariant(true);
    QTest::newRow("imperial") << key(AppSettings::Keys::units) << QVariant(u"imperial"_s) << QByteArray("units") << QVariant(u"imperial"_s);
    // Unit names match exactly, including case; anything else falls back to metric.
    QTest::newRow("capitalised units") << key(AppSettings::Keys::units) << QVariant(u"Imperial"_s) << QByteArray("units") << QVariant(u"metric"_s);
    QTest::newRow("misspelt units") << key(AppSettings::Keys::units) << QVariant(u"imperal"_s) << QByteArray("units") << QVariant(u"metric"_s);
    QTest::newRow("empty units") << key(AppSettings::Keys::units) << QVariant(u""_s) << QByteArray("units") << QVariant(u"metric"_s);
    QTest::newRow("units as number") << key(AppSettings::Keys::units) << QVariant(1) << QByteArray("units") << QVariant(u"metric"_s);
}

// The value is in the store before AppSettings is constructed, so the constructor's own loading is
// what each row tests.
void TestAppSettings::loading()
{
    QFETCH(QString, storeKey);
    QFETCH(QVariant, stored);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);
    MemoryPreferences store;
    store.put(storeKey, stored);
    AppSettings settings(store);
    QCOMPARE(settings.property(property.constData()), expected);
    // Still the one planted key: loading adds no defaults for the others.
    QCOMPARE(store.size(), 1);
    QCOMPARE(store.object(storeKey), stored);  // never corrected in the store
}

void TestAppSettings::refusedValueWarnsOnce()
{
    MemoryPreferences store;
    store.put(key(AppSettings::Keys::weight), u"1e308"_s);
    // Expected messages are registered before the code that logs them, here the constructor. Qt
    // Test fails the test if a registered message does not arrive.
    QTest::ignoreMessage(QtWarningMsg,
                         "setting paceloom.settings.weight: 1e+308 is out of range (0 … 500); the default 62 is used");
    AppSettings settings(store);
    emit store.changedElsewhere();  // the same value again: no second warning
    // From here on a warning naming this key fails the test, unless an ignoreMessage() registered
    // beforehand claims it, as the one for "abc" does.
    QTest::failOnWarning(QRegularExpression(u"paceloom.settings.weight"_s));
    emit store.changedElsewhere();
    // A new refused value is named again; a good one ends it.
    store.put(key(AppSettings::Keys::weight), u"abc"_s);
    QTest::ignoreMessage(QtWarningMsg,
                         "setting paceloom.settings.weight: \"abc\" is not a number of its kind; the default 62 is used");
    emit store.changedElsewhere();
    // An int in a double setting is acceptable, so this reload logs nothing and the property reads
    // 70.0.
    store.put(key(AppSettings::Keys::weight), 70);
    emit store.changedElsewhere();
    QCOMPARE(settings.defaultWeightKg(), 70.0);
}

void TestAppSettings::assignmentStoresAndNotifies()
{
    for (const Field &f : fields()) {
        // A new store and settings object for each row, so no signal or value from the previous
        // setting can be counted here.
        MemoryPreferences store;
        AppSettings settings(store);
        // The meta-property gives both the setter and its change signal by name, so one loop
        // serves settings of different types.
        const QMetaProperty p = settings.metaObject()->property(settings.metaObject()->indexOfProperty(f.property));
        QSignalSpy spy(&settings, p.notifySignal());

        QVERIFY(p.write(&settings, f.other));
        QCOMPARE(settings.property(f.property), f.other);
        QCOMPARE(storedAs(store, f), f.other);
        QCOMPARE(spy.count(), 1);

        // The same value again is stored but announces nothing.
        store.clear();
        QVERIFY(p.write(&settings, f.other));
        QCOMPARE(storedAs(store, f), f.other);
        QVERIFY2(spy.count() == 1, f.property);
    }

    MemoryPreferences store;
    AppSettings settings(store);
    QSignalSpy units(&settings, &AppSettings::unitsChanged);
    // The text setter can receive an unknown name, unlike setUnits(), which takes the enum. The
    // property, the signal and the store must all stay untouched.
    settings.setUnitsRawValue(u"furlongs"_s);  // not a unit: ignored
    QCOMPARE(settings.units(), Units::metric);
    QCOMPARE(units.count(), 0);
    QVERIFY(!store.contains(key(AppSettings::Keys::units)));
    settings.setUnits(Units::imperial);
    QCOMPARE(store.object(key(AppSettings::Keys::units)), QVariant(u"imperial"_s));
}

void TestAppSettings::derivedProfileClamps()
{
    MemoryPreferences store;
    store.put(key(AppSettings::Keys::restBpm), 20);
    AppSettings settings(store);
    QCOMPARE(settings.restBpm(), 20);
    // The stored 20 is raised to the profile's lower limit of 35, while restBpm() above still
    // returns 20.
    QCOMPARE(settings.hrProfile().restBpm, 35);
    QVERIFY(settings.hrSummary().startsWith(u"静息 35"_s));

    QSignalSpy profile(&settings, &AppSettings::hrProfileChanged);
    // The raw 100 is stored and shown. In the profile the maximum must be at least 120 and at
    // least rest + 20 = 55, so it becomes 120.
    settings.setMaxBpm(100);
    QCOMPARE(store.object(key(AppSettings::Keys::maxBpm)).toInt(), 100);
    QCOMPARE(settings.maxBpm(), 100);
    QCOMPARE(settings.hrProfile().maxBpm, 120);
    settings.setRestBpm(105);
    QCOMPARE(settings.hrProfile().maxBpm, 125);  // at least rest + 20
    // 900 seconds are capped at 600 in the profile, which the summary prints as 10:00.
    settings.setPaceMaxSec(900);
    QCOMPARE(settings.hrProfile(), (HrProfile{105, 125, 600}));
    QCOMPARE(settings.hrSummary(), u"静息 105　最高 125　最快 1km 10:00"_s);
    // One announcement for each of the three assignments since the spy was created.
    QCOMPARE(profile.count(), 3);

    // 305 = 5 × 60 + 5; the seconds are padded to two digits.
    settings.setDefaultPaceSecondsPerKm(305);
    QCOMPARE(settings.defaultPaceText(), u"5'05\""_s);
}

void TestAppSettings::resetStoresEveryDefault()
{
    MemoryPreferences store;
    AppSettings settings(store);
    for (const Field &f : fields())
        settings.setProperty(f.property, f.other);
    // The spies are created after the non-default values are set, so they count the reset's
    // signals alone.
    QSignalSpy weight(&settings, &AppSettings::defaultWeightKgChanged);
    QSignalSpy profile(&settings, &AppSettings::hrProfileChanged);

    settings.resetToDefaults();
    for (const Field &f : fields()) {
        QCOMPARE(settings.property(f.property), f.defaultValue);
        QCOMPARE(storedAs(store, f), f.defaultValue);
    }
    QCOMPARE(store.object(key(AppSettings::Keys::units)), QVariant(u"metric"_s));
    QCOMPARE(weight.count(), 1);
    // Resting rate, maximum rate and fastest pace each feed the profile, and the reset announces
    // it once per changed input rather than once overall.
    QCOMPARE(profile.count(), 3);

    // On an untouched store the reset still writes all twelve keys.
    MemoryPreferences fresh;
    AppSettings(fresh).resetToDefaults();
    // Counts the rows of fields(), so it has to grow with the table.
    QCOMPARE(fresh.size(), 12);
}

void TestAppSettings::survivesRestart()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"prefs.ini"_s);
    {
        // The inner scope ends the first store and settings before the file is reopened, as
        // leaving the program would. The store is declared first because the settings refer to it
        // and must be destroyed before it.
        SettingsPreferences store(path);
        AppSettings settings(store);
        for (const Field &f : fields())
            settings.setProperty(f.property, f.other);
    }
    SettingsPreferences store(path);
    AppSettings settings(store);
    for (const Field &f : fields())
        QCOMPARE(settings.property(f.property), f.other);
    QCOMPARE(settings.units(), Units::imperial);
}

// Over the settings file at its standard place, as the app and the tool open it.
void TestAppSettings::standardFile()
{
    SettingsPreferences standard;
    AppSettings shared(standard);
    QCOMPARE(&shared.preferences(), &standard);
    // 181 is neither the default 172 nor the 180 in the table, so it can only come from this
    // assignment.
    shared.setDefaultCadence(181);
    // A second store opened by explicit path, while the first is still alive, shows both where the
    // file lies and that the setter has already written it.
    SettingsPreferences onDisk(m_home.filePath(u"config/Paceloom/Paceloom.ini"_s));
    QCOMPARE(onDisk.intValue(key(AppSettings::Keys::cadence)), 181);
}

void TestAppSettings::failedWriteKeepsStoredValue_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("reason");  // after the path in writeError
    // The reason follows the path directly, so this one reads "prefs.ini.lock: Not a directory":
    // the failure is met at the lock, before the settings file itself.
    QTest::newRow("folder is a file") << Fault::folderIsAFile << u".lock: Not a directory"_s;
    QTest::newRow("file too large") << Fault::fileTooLarge << u": File too large"_s;
    QTest::newRow("file too large, changed meanwhile") << Fault::fileTooLargeChanged << u": File too large"_s;
}

// A value the file did not take is not shown either: the property keeps the stored value and is
// announced, so a switch the user flipped goes back; writeError and the log say why.
void TestAppSettings::failedWriteKeepsStoredValue()
{
    QFETCH(Fault, fault);
    QFETCH(QString, reason);
    for (qsizetype i = 0; i < fields().size(); ++i) {
        const Field &f = fields()[i];
        // The modulo wraps round the table: with twelve rows the last, index 11, takes (11 + 1) %
        // 12 = 0, the weight, as its neighbour.
        const Field &neighbour = fields()[(i + 1) % fields().size()];
        QTemporaryDir dir;
        // A subfolder of its own, so that it can be renamed away and replaced by a file while the
        // temporary folder stays in place.
        const QString folder = dir.filePath(u"config"_s);
        const QString path = folder + u"/prefs.ini"_s;
        QVERIFY(QDir().mkdir(folder));
        // Every default stored, and a note that makes the file larger than the size limit below.
        QMap<QString, QVariant> initial{{u"note"_s, QString(2048, u'n')}};
        for (const Field &g : fields())
            initial.insert(key(g.key), g.defaultValue);
        {
            // The block closes the file, and so flushes it, before the store opens it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(IniFile::serialize(initial)) > 0);
        }
        SettingsPreferences store(path);
        AppSettings settings(store);
        const QMetaProperty p = settings.metaObject()->property(settings.metaObject()->indexOfProperty(f.property));
        QSignalSpy announced(&settings, p.notifySignal());
        QSignalSpy errorChanged(&settings, &AppSettings::writeErrorChanged);

        if (fault == Fault::fileTooLargeChanged) {
            // Stands for another process: it changes the file behind the back of the settings,
            // which still hold the neighbour's default.
            SettingsPreferences other(path);
            QVERIFY(other.setString(key(neighbour.key), neighbour.other.toString()));
        }
        QString keptAt = path;
        // Taken after the other store's change, since that change must survive the failed write
        // too.
        const QByteArray before = contents(path);
        // Two warnings are expected per failure, one about the file and one about the setting.
        // Each registration is used up by one message, so both are renewed in every pass of the
        // loop.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^cannot (lock|write) "_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^setting "_s + QRegularExpression::escape(key(f.key)) +
                                                              u" was not stored and keeps its stored value - "_s +
                                                              QRegularExpression::escape(path + reason) + u'$'));
        if (fault == Fault::folderIsAFile) {
            // With an empty plain file under the folder's old name, a path below it fails with
            // "Not a directory". The original settings file stays intact in the ".away" folder,
            // where keptAt then points.
            QVERIFY(QDir().rename(folder, folder + u".away"_s));
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            keptAt = folder + u".away/prefs.ini"_s;
            // True says that the setter was called, not that the value was stored.
            QVERIFY(p.write(&settings, f.other));
        } else {
            // 1024 bytes are less than the 2048-character note alone, so any rewrite of the
            // settings file exceeds the limit. The limit ends with this block, before the retry
            // below.
            const FileSizeLimit limit(1024);
            QVERIFY(limit.isSet());
            QVERIFY(p.write(&settings, f.other));
        }

        QVERIFY2(settings.property(f.property) == f.defaultValue, f.property);
        // Announced although the value ends as it began; without the signal a bound control would
        // go on showing the refused value.
        QCOMPARE(announced.count(), 1);
        QCOMPARE(settings.writeError(), path + reason);
        QCOMPARE(errorChanged.count(), 1);
        // Byte for byte the same: the failed write leaves neither a truncated nor a half-written
        // file.
        QCOMPARE(contents(keptAt), before);
        QCOMPARE(storedAs(store, f), f.defaultValue);
        // What the failed write found in the file is shown, all the same.
        if (fault == Fault::fileTooLargeChanged && neighbour.key != f.key)
            QCOMPARE(settings.property(neighbour.property).toString(), neighbour.other.toString());

        // Once the file can be written again, so is the value.
        if (fault == Fault::folderIsAFile) {
            // The blocking file has to go first, because QDir::rename() does not replace an
            // existing target.
            QVERIFY(QFile::remove(folder));
            QVERIFY(QDir().rename(folder + u".away"_s, folder));
        }
        QVERIFY(p.write(&settings, f.other));
        QCOMPARE(settings.property(f.property), f.other);
        // A successful write clears the earlier error.
        QCOMPARE(settings.writeError(), QString());
        // A newly opened store has to read the file, so this checks the disk and not what the
        // first store remembers.
        QCOMPARE(storedAs(SettingsPreferences(path), f), f.other);
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_app_settings.moc"
