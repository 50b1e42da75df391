// The small key-value store behind the settings, the daily count and the terms flag.
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

namespace paceloom {

// Values go in typed and may come back as text (an INI file keeps no types), so the typed reads
// accept a value only when it converts exactly: 62 or "62" is the double 62, "62.5" is no int,
// 1e10 is no int, "yes" is no Boolean.
class Preferences {
public:
    virtual ~Preferences();

    // The stored value; invalid when the key is absent.
    virtual QVariant object(const QString &key) const = 0;

    // Nothing when absent or not text.
    std::optional<QString> string(const QString &key) const;
    // 0 when absent or not an exact integer.
    qint64 integer(const QString &key) const;
    // `fallback` when absent or not a Boolean.
    bool boolean(const QString &key, bool fallback) const;

    // Exact conversions; nothing when absent or not representable in the type.
    std::optional<double> doubleValue(const QString &key) const;
    std::optional<int> intValue(const QString &key) const;
    std::optional<qint64> int64Value(const QString &key) const;
    std::optional<bool> boolValue(const QString &key) const;

    // Readable at once by every later read, and after a restart for a persistent store.
    void setDouble(const QString &key, double value) { setValue(key, QVariant(value)); }
    void setInteger(const QString &key, qint64 value) { setValue(key, QVariant(value)); }
    void setBool(const QString &key, bool value) { setValue(key, QVariant(value)); }
    void setString(const QString &key, const QString &value) { setValue(key, QVariant(value)); }

    // The app's own store, created on first use: an INI file where the platform keeps such files.
    static Preferences &standard();

protected:
    virtual void setValue(const QString &key, const QVariant &value) = 0;
};

// A QSettings INI file; every write is flushed so a crash loses nothing already set.
class SettingsPreferences final : public Preferences {
public:
    // The platform's per-user location for the app's settings.
    SettingsPreferences();
    // Any INI file, e.g. in a temporary directory.
    explicit SettingsPreferences(const QString &iniPath);
    ~SettingsPreferences() override;

    QVariant object(const QString &key) const override;
    QString fileName() const;

protected:
    void setValue(const QString &key, const QVariant &value) override;

private:
    std::unique_ptr<QSettings> m_settings;
};

// Values kept in memory, with their types; for tests.
class MemoryPreferences final : public Preferences {
public:
    QVariant object(const QString &key) const override { return m_values.value(key); }
    bool contains(const QString &key) const { return m_values.contains(key); }
    qsizetype size() const { return m_values.size(); }
    // Stores a raw value as another writer might have left it.
    void put(const QString &key, const QVariant &value) { m_values.insert(key, value); }

protected:
    void setValue(const QString &key, const QVariant &value) override { m_values.insert(key, value); }

private:
    QHash<QString, QVariant> m_values;
};

}  // namespace paceloom
