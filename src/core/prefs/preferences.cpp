// SPDX-License-Identifier: GPL-3.0-or-later
#include "preferences.h"

#include "files/locked_update.h"
#include "files/shared_file.h"
#include "files/user_folders.h"
#include "ini_file.h"

#include <QDir>

#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace paceloom {

// Gives typed reads of loosely typed stored values and, for the file-backed store, keeps those
// values in step with an INI file that other processes also write. Reads go through object() and
// the static converters, which PreferenceValues uses too, so a value converts alike in the store
// and in a detached update. A set runs through update() to commit(), which rereads the file under
// its lock, runs the change on m_values and writes only if something was set. The file-backed
// updateDetached() leaves m_values alone; adopt() brings them up to date on the store's thread.
Q_LOGGING_CATEGORY(lcPrefs, "paceloom.prefs")

using namespace Qt::StringLiterals;

namespace {

std::optional<qint64> exactInt64(double d)
{
    // 2^63 itself is out of range; every double below it in magnitude that is whole fits.
    constexpr double limit = 9223372036854775808.0;
    // The range test has to come before the cast, which is undefined for a double outside qint64.
    // The lower bound is inclusive because -2^63 is itself a qint64.
    if (!std::isfinite(d) || std::trunc(d) != d || d >= limit || d < -limit)
        return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<double> exactDouble(qint64 i)
{
    const double d = static_cast<double>(i);
    // Refuses an integer the double had to round: 2^53 + 1 becomes 2^53, which does not cast back
    // to the same number. The largest qint64 rounds up to 2^63, so that is tested first, before a
    // cast that would be undefined.
    if (d >= 9223372036854775808.0 || static_cast<qint64>(d) != i)
        return std::nullopt;
    return d;
}

bool isIntegerType(const QVariant &v)
{
    // Bool is not listed, so a stored true reads as no number instead of as 1.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isFloatType(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Integer types, with unsigned values beyond qint64 refused.
std::optional<qint64> integerOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
        const qulonglong u = v.toULongLong();
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(u);
    }
    return v.toLongLong();
}

}  // namespace

Preferences::~Preferences() = default;

std::optional<QString> Preferences::string(const QString &key) const
{
    return stringOf(object(key));
}

std::optional<QString> Preferences::stringOf(const QVariant &v)
{
    // Tests the type instead of converting, since QVariant would gladly turn the number 5 into the
    // text "5".
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

qint64 Preferences::integer(const QString &key) const
{
    return int64Value(key).value_or(0);
}

bool Preferences::boolean(const QString &key, bool fallback) const
{
    return boolValue(key).value_or(fallback);
}

std::optional<double> Preferences::doubleValue(const QString &key) const
{
    const QVariant v = object(key);
    if (isFloatType(v)) {
        const double d = v.toDouble();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (isIntegerType(v)) {
        const std::optional<qint64> i = integerOf(v);
        return i ? exactDouble(*i) : std::nullopt;
    }
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString().trimmed();
        bool ok = false;
        // An integer text beyond 2^53 would lose digits as a double.
        const qint64 i = text.toLongLong(&ok);
        if (ok)
            return exactDouble(i);
        const double d = text.toDouble(&ok);  // C locale: "." only
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

std::optional<qint64> Preferences::int64Value(const QString &key) const
{
    return int64Of(object(key));
}

std::optional<qint64> Preferences::int64Of(const QVariant &v)
{
    if (isIntegerType(v))
        return integerOf(v);
    if (isFloatType(v))
        return exactInt64(v.toDouble());
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString().trimmed();
        bool ok = false;
        const qint64 i = text.toLongLong(&ok);
        if (ok)
            return i;
        // Takes whole numbers written as decimals: "1e3" gives 1000, "62.5" nothing. Plain digits
        // were tried first because a double would round long ones.
        const double d = text.toDouble(&ok);
        if (ok)
            return exactInt64(d);
    }
    return std::nullopt;
}

std::optional<int> Preferences::intValue(const QString &key) const
{
    const std::optional<qint64> i = int64Value(key);
    // Compared as qint64 before narrowing, so 2147483648 gives nothing instead of wrapping to a
    // negative int.
    if (!i || *i < std::numeric_limits<int>::min() || *i > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*i);
}

std::optional<bool> Preferences::boolValue(const QString &key) const
{
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        // How an INI file brings a Boolean back.
        const QString text = v.toString().trimmed();
        if (text == u"true"_s)
            return true;
        if (text == u"false"_s)
            return false;
    }
    return std::nullopt;
}

bool Preferences::update(const std::function<void()> &change)
{
    // A nested call already runs under the outer call's commit, so it only adds its sets. Its true
    // means they joined; whether they were stored is known from the outermost call.
    if (m_updating) {
        change();
        return true;
    }
    m_updating = true;
    const bool stored = commit(change);
    m_updating = false;
    return stored;
}

void Preferences::adopt(const DetachedUpdate &outcome)
{
    // A stored outcome clears an earlier error. The reload follows a failure as well, since
    // another process may have written meanwhile.
    setWriteError(outcome.stored ? QString() : outcome.error);
    reload();
}

std::optional<QString> PreferenceValues::string(const QString &key) const
{
    return Preferences::stringOf(object(key));
}

std::optional<qint64> PreferenceValues::int64Value(const QString &key) const
{
    return Preferences::int64Of(object(key));
}

Preferences::DetachedUpdate MemoryPreferences::updateDetached(
    const std::function<void(PreferenceValues &, bool lost)> &change)
{
    // Held while `change` runs, so `change` must use only the values it is given: reading this
    // store from inside would wait on the same mutex forever.
    QMutexLocker lock(&m_mutex);
    QMap<QString, QVariant> copy;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        copy.insert(it.key(), it.value());
    PreferenceValues values(std::move(copy));
    change(values, false);
    if (values.changed()) {
        m_values.clear();
        for (auto it = values.values().cbegin(); it != values.values().cend(); ++it)
            m_values.insert(it.key(), it.value());
    }
    return {true, {}};
}

QString SettingsPreferences::standardFile(const QString &fileName)
{
    QString why;
    QString base = UserFolders::location(UserFolders::Kind::config, &why);
    if (base.isEmpty()) {
        qCWarning(lcPrefs).noquote() << why << "- using the temporary folder";
        base = QDir::tempPath();
    }
    const QString folder = base + u"/Paceloom"_s;
    // A failure here is only logged, and the caller still gets a path.
    if (const auto failure = PrivateFile::makePrivateDirectory(folder))
        qCWarning(lcPrefs).noquote() << "cannot prepare" << failure->path << "-" << failure->reason;
    return folder + u'/' + fileName;
}

SettingsPreferences::SettingsPreferences() : SettingsPreferences(standardFile(u"Paceloom.ini"_s)) {}

SettingsPreferences::SettingsPreferences(const QString &iniPath)
    : m_file(new SharedFile(iniPath, lcPrefs(), this))
{
    readLatest();
    connect(m_file, &SharedFile::changedOnDisk, this, &SettingsPreferences::reload);
}

SettingsPreferences::~SettingsPreferences() = default;

QVariant SettingsPreferences::object(const QString &key) const { return m_values.value(key); }

QString SettingsPreferences::fileName() const { return m_file->path(); }

bool SettingsPreferences::readLatest()
{
    const SharedFile::Content content = m_file->read();
    if (content.state == SharedFile::Content::State::missing) {
        m_values.clear();
        m_diskBytes = QByteArray("");
        return true;
    }
    if (content.state == SharedFile::Content::State::read) {
        // The same bytes as last time mean m_values already match them, so parsing is skipped.
        // This relies on m_diskBytes being updated together with m_values.
        if (content.bytes == m_diskBytes)
            return true;
        if (auto parsed = IniFile::parse(content.bytes)) {
            m_values = std::move(*parsed);
            m_diskBytes = content.bytes;
            return true;
        }
    }
    // Reached for an unreadable file and for one that does not parse. The remembered bytes must go
    // along with the values: if the old content came back, the comparison above would otherwise
    // report success with an empty map.
    m_values.clear();
    m_diskBytes = QByteArray();
    return false;
}

void SettingsPreferences::reload()
{
    const QMap<QString, QVariant> before = m_values;
    // Compares values, not bytes, so a rewrite that leaves every value the same sends nothing.
    if (readLatest() && m_values != before)
        emit changedElsewhere();
}

void SettingsPreferences::setValue(const QString &key, const QVariant &value)
{
    // Changes memory only; commit() does the writing. Setting an equal value still marks the store
    // dirty and causes a write.
    m_values.insert(key, value);
    m_dirty = true;
}

Preferences::DetachedUpdate SettingsPreferences::updateDetached(
    const std::function<void(PreferenceValues &, bool lost)> &change)
{
    // Only the file and its lock are touched here: m_values and m_diskBytes belong to the
    // store's thread, which takes the result in with reload().
    using Values = QMap<QString, QVariant>;
    const LockedOutcome<Values> outcome = lockedUpdate<Values>(
        *m_file,
        {&IniFile::parse,
         [&](Values &latest, bool lost) {
             PreferenceValues values(latest);
             change(values, lost);
             latest = values.values();
             return values.changed();
         },
         &IniFile::serialize,
         {}},
        nullptr);
    return {outcome.stored, outcome.error};
}

bool SettingsPreferences::commit(const std::function<void()> &change)
{
    QString error;
    const QMap<QString, QVariant> before = m_values;
    // Starts as the old values, so if the step under the lock never runs, the rollback below
    // changes nothing and no signal is sent.
    QMap<QString, QVariant> latest = before;
    const bool stored = m_file->withLock(
        [&] {
            const bool readable = readLatest();
            // Cleared before valuesLost goes out, so that what a listener sets counts as a change
            // and is written even when `change` sets nothing.
            m_dirty = false;
            if (!readable)
                emit valuesLost();
            // What a listener put back stays, also when this write fails.
            latest = m_values;
            change();
            if (!m_dirty)
                return true;
            // Unreadable: keep what it holds for the user, then start afresh.
            if (!readable && !m_file->moveAside(&error))
                return false;
            // The whole map is written, not just the changed keys; other processes' values survive
            // because they were reread under this same lock.
            const QByteArray bytes = IniFile::serialize(m_values);
            if (!m_file->write(bytes, &error))
                return false;
            // Lets a reload after this write see its own bytes and stop there. Parsing them would
            // bring typed values back as text, which could look like a change made elsewhere.
            m_diskBytes = bytes;
            return true;
        },
        &error);
    m_dirty = false;
    if (!stored) {
        // Drops what `change` set but keeps what the reread brought in.
        m_values = latest;
        setWriteError(error);
    } else {
        setWriteError({});
    }
    // Told from the event loop: the caller may be in the middle of an update of its own.
    if (latest != before)
        QMetaObject::invokeMethod(this, &Preferences::changedElsewhere, Qt::QueuedConnection);
    return stored;
}

}  // namespace paceloom
