// SPDX-License-Identifier: GPL-3.0-or-later
// The small key-value store behind the settings, the daily count and the terms flag.
#pragma once

#include <QHash>
#include <QLoggingCategory>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace paceloom {

Q_DECLARE_LOGGING_CATEGORY(lcPrefs)

class SharedFile;

// Stored values taken out of a store, to be read and set by a change made away from the store's
// thread (Preferences::updateDetached); the reads are those of Preferences.
class PreferenceValues {
public:
    explicit PreferenceValues(QMap<QString, QVariant> values = {}) : m_values(std::move(values)) {}

    QVariant object(const QString &key) const { return m_values.value(key); }
    std::optional<QString> string(const QString &key) const;
    std::optional<qint64> int64Value(const QString &key) const;

    void setInteger(const QString &key, qint64 value) { set(key, QVariant(value)); }
    void setString(const QString &key, const QString &value) { set(key, QVariant(value)); }
    void set(const QString &key, const QVariant &value)
    {
        m_values.insert(key, value);
        m_changed = true;
    }

    // Something was set: the values are to be stored.
    bool changed() const { return m_changed; }
    const QMap<QString, QVariant> &values() const { return m_values; }

private:
    QMap<QString, QVariant> m_values;
    bool m_changed = false;
};

// Values go in typed and may come back as text (an INI file keeps no types), so the typed reads
// accept a value only when it converts exactly: 62 or "62" is the double 62, "62.5" is no int,
// 1e10 is no int, "yes" is no Boolean.
class Preferences : public QObject {
    Q_OBJECT
    // Why the last write failed: the path and the system's reason; empty after one that worked.
    Q_PROPERTY(QString writeError READ writeError NOTIFY writeErrorChanged)

public:
    ~Preferences() override;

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

    // Readable at once by every later read, and after a restart for a persistent store. False
    // when the value could not be stored (writeError() says why); it is then not set here either.
    bool setDouble(const QString &key, double value) { return store(key, QVariant(value)); }
    bool setInteger(const QString &key, qint64 value) { return store(key, QVariant(value)); }
    bool setBool(const QString &key, bool value) { return store(key, QVariant(value)); }
    bool setString(const QString &key, const QString &value) { return store(key, QVariant(value)); }

    // Runs `change` on the latest stored values, with every other process that shares the store
    // held off meanwhile, and stores all it set in one write: a read-then-set inside `change`
    // cannot lose another process's write. False, with none of it set, when the write failed.
    // Sets inside `change` join its write; an update inside `change` joins it too.
    bool update(const std::function<void()> &change);

    // How updateDetached() went.
    struct DetachedUpdate {
        bool stored = false;
        QString error;  // when not stored: the path and the system's reason
    };
    // The step of update() for a caller on another thread than the store's, and safe to call
    // from several at once: `change` runs on a copy of the latest stored values, with every
    // other process held off, and what it set is stored in one write. `lost` says the stored
    // values could not be read and are gone (the file is moved aside when the write replaces
    // it). The store's own values, writeError and signals do not change here: adopt() takes the
    // outcome in, on the store's thread.
    virtual DetachedUpdate updateDetached(const std::function<void(PreferenceValues &, bool lost)> &change) = 0;
    // On the store's thread: takes in the values a detached update stored, and its writeError.
    void adopt(const DetachedUpdate &outcome);

    // Takes in what was stored since the store last read (by another process, or a detached
    // update); sends changedElsewhere when the values changed.
    virtual void reload() {}

    // Why the last write failed: the path and the system's reason; empty after one that worked.
    const QString &writeError() const { return m_writeError; }

    // The typed reads of a value, as the reads above make them.
    static std::optional<QString> stringOf(const QVariant &value);
    static std::optional<qint64> int64Of(const QVariant &value);

signals:
    // Another process changed stored values; reads now give the new ones.
    void changedElsewhere();
    void writeErrorChanged();
    // The stored values could not be read and are gone (the file is moved aside when the write
    // replaces it). Sent inside the update that found it, before its change runs, so a listener
    // can set what must not simply restart from nothing (today's count); such sets are stored
    // with the update.
    void valuesLost();

protected:
    // Inside update(): the value as the store keeps it until the write.
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    // Runs `change` and stores what it set, all or nothing.
    virtual bool commit(const std::function<void()> &change) = 0;
    void setWriteError(const QString &error)
    {
        if (error == m_writeError)
            return;
        m_writeError = error;
        emit writeErrorChanged();
    }

private:
    bool store(const QString &key, const QVariant &value)
    {
        return update([&] { setValue(key, value); });
    }

    QString m_writeError;
    bool m_updating = false;
};

// An INI file in the form QSettings reads and writes ([General], key=value), shared by every
// Paceloom process of the user: each write is a read-modify-write of the latest file under a lock
// beside it, written whole, 0600, and never through a symbolic link. A file that cannot be read
// gives no values and is moved aside (with a timestamp) before the first write replaces it.
class SettingsPreferences final : public Preferences {
    Q_OBJECT

public:
    // The platform's per-user location for the app's settings, in a private "Paceloom" folder.
    SettingsPreferences();
    // Any INI file, e.g. in a temporary directory.
    explicit SettingsPreferences(const QString &iniPath);
    ~SettingsPreferences() override;

    QVariant object(const QString &key) const override;
    QString fileName() const;
    // `fileName` in the platform's per-user folder for the app's settings, a private "Paceloom"
    // folder made on first use.
    static QString standardFile(const QString &fileName);

    // Takes in what another process wrote since.
    void reload() override;

    DetachedUpdate updateDetached(const std::function<void(PreferenceValues &, bool lost)> &change) override;

protected:
    void setValue(const QString &key, const QVariant &value) override;
    bool commit(const std::function<void()> &change) override;

private:
    // Reads the file into the values; false when it exists and cannot be read.
    bool readLatest();

    SharedFile *m_file;
    QMap<QString, QVariant> m_values;
    QByteArray m_diskBytes;
    bool m_dirty = false;
};

// Values kept in memory, with their types; for tests. Detached updates may run on any thread.
class MemoryPreferences final : public Preferences {
    Q_OBJECT

public:
    QVariant object(const QString &key) const override
    {
        QMutexLocker lock(&m_mutex);
        return m_values.value(key);
    }
    bool contains(const QString &key) const
    {
        QMutexLocker lock(&m_mutex);
        return m_values.contains(key);
    }
    qsizetype size() const
    {
        QMutexLocker lock(&m_mutex);
        return m_values.size();
    }
    // Stores a raw value as another writer might have left it.
    void put(const QString &key, const QVariant &value)
    {
        QMutexLocker lock(&m_mutex);
        m_values.insert(key, value);
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_values.clear();
    }

    DetachedUpdate updateDetached(const std::function<void(PreferenceValues &, bool lost)> &change) override;

protected:
    void setValue(const QString &key, const QVariant &value) override { put(key, value); }
    bool commit(const std::function<void()> &change) override
    {
        change();
        return true;
    }

private:
    mutable QMutex m_mutex;
    QHash<QString, QVariant> m_values;
};

}  // namespace paceloom
