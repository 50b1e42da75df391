// Real stores in a temporary folder for the QML tests, one set per QML engine, and the few hooks a
// test needs to act as the rest of the app would (a write asking for consent, the day's count).
#pragma once

#include "health/health_writer.h"
#include "temporary_stores.h"

#include <QFutureWatcher>
#include <QObject>
#include <QQmlEngine>

#include <memory>

namespace paceloom::fixtures {

// Published to the QML tests as `fixture`.
class QuickFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastWriteError READ lastWriteError NOTIFY writeFinished)
    Q_PROPERTY(bool writeDone READ writeDone NOTIFY writeFinished)

public:
    explicit QuickFixture(QObject *parent = nullptr) : QObject(parent) {}

    void attach(QQmlEngine &engine)
    {
        m_stores = std::make_unique<TemporaryStores>();
        installStores(engine, m_stores->stores());
    }
    TemporaryStores &stores() { return *m_stores; }

    // Stores the flag as an earlier run would have.
    Q_INVOKABLE void setTermsAccepted(bool accepted) { m_stores->preferences.setBool(QStringLiteral("terms_v1"), accepted); }
    // Reads the INI file afresh, as the next launch would.
    Q_INVOKABLE QVariant storedTermsFlag() const
    {
        // Read back as the app reads it: an INI file keeps a Boolean as text.
        const std::optional<bool> flag =
            SettingsPreferences(m_stores->dir.filePath(QStringLiteral("Paceloom.ini"))).boolValue(QStringLiteral("terms_v1"));
        return flag ? QVariant(*flag) : QVariant();
    }
    // A text value read back from the INI file, as the next launch (or paceloom-cli) reads it.
    Q_INVOKABLE QString storedString(const QString &key) const
    {
        return SettingsPreferences(m_stores->dir.filePath(QStringLiteral("Paceloom.ini"))).string(key).value_or(QString());
    }
    Q_INVOKABLE void useQuota(int used)
    {
        m_stores->quota.reset();
        m_stores->quota.record(used);
    }

    // Asks for authorization as a write does, on the writer's thread.
    Q_INVOKABLE void requestAuthorization()
    {
        m_writeDone = false;
        m_lastWriteError.clear();
        auto *watcher = new QFutureWatcher<void>(this);
        connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
            try {
                watcher->future().waitForFinished();
            } catch (const HealthWriterError &error) {
                m_lastWriteError = error.errorDescription();
            }
            m_writeDone = true;
            watcher->deleteLater();
            emit writeFinished();
        });
        watcher->setFuture(m_stores->health.writer().requestAuthorization());
    }
    // "notDetermined", "sharingDenied" or "sharingAuthorized" as the database holds it.
    Q_INVOKABLE QString authorizationStatus(const QString &identifier) const
    {
        const auto type = parseHealthObjectType(identifier);
        if (!type)
            return QStringLiteral("unknown type");
        switch (m_stores->database->authorizationStatus(*type)) {
        case AuthorizationStatus::notDetermined: return QStringLiteral("notDetermined");
        case AuthorizationStatus::sharingDenied: return QStringLiteral("sharingDenied");
        case AuthorizationStatus::sharingAuthorized: return QStringLiteral("sharingAuthorized");
        }
        return {};
    }
    // Every type granted, as after "允许" in the consent dialog.
    Q_INVOKABLE void allowAll()
    {
        m_stores->database->setAuthorization(HealthWriter::shareTypes(*m_stores->database), AuthorizationStatus::sharingAuthorized);
    }
    // Back to "not asked yet" for every type.
    Q_INVOKABLE void forgetDecisions()
    {
        m_stores->database->setAuthorization(HealthWriter::shareTypes(*m_stores->database), AuthorizationStatus::notDetermined);
    }
    Q_INVOKABLE QStringList shareTypeIdentifiers() const
    {
        QStringList ids;
        for (HealthObjectType type : HealthWriter::shareTypes(*m_stores->database))
            ids.append(identifier(type));
        return ids;
    }

    QString lastWriteError() const { return m_lastWriteError; }
    bool writeDone() const { return m_writeDone; }

signals:
    void writeFinished();

private:
    std::unique_ptr<TemporaryStores> m_stores;
    QString m_lastWriteError;
    bool m_writeDone = false;
};

}  // namespace paceloom::fixtures
