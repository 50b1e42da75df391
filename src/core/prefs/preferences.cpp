#include "preferences.h"

#include <QSettings>

#include <cmath>
#include <limits>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

std::optional<qint64> exactInt64(double d)
{
    // 2^63 itself is out of range; every double below it in magnitude that is whole fits.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(d) || std::trunc(d) != d || d >= limit || d < -limit)
        return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<double> exactDouble(qint64 i)
{
    const double d = static_cast<double>(i);
    if (d >= 9223372036854775808.0 || static_cast<qint64>(d) != i)
        return std::nullopt;
    return d;
}

bool isIntegerType(const QVariant &v)
{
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
    const QVariant v = object(key);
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
    const QVariant v = object(key);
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
        const double d = text.toDouble(&ok);
        if (ok)
            return exactInt64(d);
    }
    return std::nullopt;
}

std::optional<int> Preferences::intValue(const QString &key) const
{
    const std::optional<qint64> i = int64Value(key);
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

Preferences &Preferences::standard()
{
    // Never destroyed: the shared settings and quota keep a reference until the process ends.
    static Preferences *const store = new SettingsPreferences;
    return *store;
}

SettingsPreferences::SettingsPreferences()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, u"Paceloom"_s,
                                             u"Paceloom"_s))
{
}

SettingsPreferences::SettingsPreferences(const QString &iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

SettingsPreferences::~SettingsPreferences() = default;

QVariant SettingsPreferences::object(const QString &key) const
{
    return m_settings->value(key);
}

QString SettingsPreferences::fileName() const
{
    return m_settings->fileName();
}

void SettingsPreferences::setValue(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
    // Written through now: the app may be closed or killed before QSettings would flush.
    m_settings->sync();
}

}  // namespace paceloom
