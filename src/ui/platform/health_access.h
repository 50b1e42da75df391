// SPDX-License-Identifier: GPL-3.0-or-later
// The app's side of the health database: its writer, and the consent dialog that stands in for the
// platform's permission sheet. The store asks from the writer's thread; the question is shown on
// the main thread and the writer's thread waits for the answer, so the event loop keeps running.
#pragma once

#include "health/health_store.h"
#include "health/health_writer.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace paceloom {

class HealthAccess : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool available READ isAvailable CONSTANT)
    Q_PROPERTY(QString databasePath READ databasePath CONSTANT)
    // A write waits for the user's decision on these types.
    Q_PROPERTY(bool consentPending READ consentPending NOTIFY consentChanged)
    // One map per type: identifier, title (Chinese name), symbol.
    Q_PROPERTY(QVariantList consentTypes READ consentTypes NOTIFY consentChanged)
    // Every type Paceloom writes with its decision in the database, for the Settings screen:
    // identifier, title, symbol, status ("notDetermined", "sharingDenied", "sharingAuthorized").
    Q_PROPERTY(QVariantList shareDecisions READ shareDecisions NOTIFY decisionsChanged)

public:
    // Installs itself as the store's authorization prompt.
    explicit HealthAccess(std::shared_ptr<HealthStore> store, QObject *parent = nullptr);
    // A write still waiting gets "dismissed", so its thread never hangs.
    ~HealthAccess() override;

    // The app is quitting: a question still open and every later one end as dismissed, so no
    // write waits for a dialog that is gone, and closing() asks the running batches to stop.
    void close();

    // Published to QML from what the composition root installed in the engine.
    static HealthAccess *create(QQmlEngine *engine, QJSEngine *);

    const HealthWriter &writer() const { return m_writer; }
    HealthStore &store() const { return *m_store; }

    bool isAvailable() const { return m_writer.isAvailable(); }
    QString databasePath() const { return m_store->databasePath(); }
    bool consentPending() const { return !m_pending.isEmpty(); }
    QVariantList consentTypes() const;
    const QList<HealthObjectType> &pendingTypes() const { return m_pending; }

    // "允许" / "不允许": every listed type gets that decision.
    Q_INVOKABLE void answerConsent(bool allow);
    // Closing the dialog: the types stay undecided.
    Q_INVOKABLE void dismissConsent();

    QVariantList shareDecisions() const;
    // The user's switch for one type: granted or denied from now on. Empty text on success,
    // otherwise the database's reason (the decision is then unchanged).
    Q_INVOKABLE QString setShared(const QString &identifier, bool allowed);
    // Re-reads the decisions, e.g. after a write asked for them.
    Q_INVOKABLE void refreshDecisions() { emit decisionsChanged(); }

signals:
    void consentChanged();
    void decisionsChanged();
    void closing();

private:
    struct Channel;
    void showConsent(const QList<HealthObjectType> &types);
    void finish(std::optional<QMap<HealthObjectType, bool>> answer);

    std::shared_ptr<HealthStore> m_store;
    HealthWriter m_writer;
    std::shared_ptr<Channel> m_channel;
    QList<HealthObjectType> m_pending;
};

}  // namespace paceloom
