// SPDX-License-Identifier: GPL-3.0-or-later
#include "health_access.h"

#include "app_stores.h"
#include "prefs/language.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QThread>
#include <QVariantMap>
#include <QWaitCondition>

namespace paceloom {

using namespace Qt::StringLiterals;

// Shared by the prompt (on the writer's thread) and the dialog (on the main thread); it outlives
// either side.
struct HealthAccess::Channel {
    QMutex serial;  // one question at a time
    // Guards the three fields below; the condition releases it while a writer sleeps.
    QMutex mutex;
    QWaitCondition answered;
    // Set once and never cleared, so every later question ends at once without a dialog.
    bool closed = false;
    // Kept apart from `answer`, because a dismissed dialog is also an answer and leaves `answer`
    // empty.
    bool hasAnswer = false;
    std::optional<QMap<HealthObjectType, bool>> answer;
};

namespace {

QString symbolOf(HealthObjectType type)
{
    switch (type) {
    case HealthObjectType::workout: return u"figure.run"_s;
    case HealthObjectType::workoutRoute: return u"point.topleft.down.curvedto.point.bottomright.up"_s;
    case HealthObjectType::distanceWalkingRunning: return u"ruler"_s;
    case HealthObjectType::distanceCycling: return u"figure.outdoor.cycle"_s;
    case HealthObjectType::activeEnergyBurned: return u"flame"_s;
    case HealthObjectType::stepCount: return u"figure.walk"_s;
    case HealthObjectType::heartRate: return u"heart.text.square"_s;
    }
    return {};
}

}  // namespace

// m_store is declared before m_writer, so it is filled first and the writer gets the member; the
// parameter `store` has already been moved from by then.
HealthAccess::HealthAccess(std::shared_ptr<HealthStore> store, QObject *parent)
    : QObject(parent),
      m_store(std::move(store)),
      m_writer(m_store),
      m_channel(std::make_shared<Channel>())
{
    // The store keeps the prompt, so the lambda holds the channel weakly. While a question runs,
    // its locked pointer keeps the mutexes and the condition alive even if this object is
    // destroyed meanwhile.
    std::weak_ptr<Channel> weak = m_channel;
    HealthAccess *self = this;
    QThread *mainThread = thread();
    m_store->setAuthorizationPrompt([weak, self, mainThread](const QString &, const QList<HealthObjectType> &undecided)
                                        -> std::optional<QMap<HealthObjectType, bool>> {
        const std::shared_ptr<Channel> channel = weak.lock();
        // Asked on the main thread itself there is no one to show the dialog while we wait.
        if (!channel || QThread::currentThread() == mainThread)
            return std::nullopt;
        // Held through the whole question, wait included. The wait lets go of `mutex`, so without
        // this second lock another writer could get in and reset the answer the first one is
        // waiting for.
        QMutexLocker serial(&channel->serial);
        QMutexLocker lock(&channel->mutex);
        if (channel->closed)
            return std::nullopt;
        // Clears what the previous question left, or the loop below would end at once with the old
        // answer.
        channel->hasAnswer = false;
        channel->answer.reset();
        // Posted under the lock: the destructor takes it first, so `self` is alive here.
        QMetaObject::invokeMethod(self, [self, undecided] { self->showConsent(undecided); }, Qt::QueuedConnection);
        // The wait releases the mutex, which lets finish() or close() take it on the other thread.
        // The loop checks the flags again because a condition may wake without cause.
        while (!channel->hasAnswer && !channel->closed)
            channel->answered.wait(&channel->mutex);
        // Closing wins even over an answer that has already arrived.
        return channel->closed ? std::nullopt : channel->answer;
    });
    // The decisions carry titles in the interface language.
    Language::watchChanges(this, [this] { emit decisionsChanged(); });
}

HealthAccess::~HealthAccess()
{
    // The prompt is taken out of the store before the channel closes. A thread already inside it
    // is woken by the flag below and ends with no decision.
    m_store->setAuthorizationPrompt({});
    QMutexLocker lock(&m_channel->mutex);
    m_channel->closed = true;
    m_channel->answered.wakeAll();
}

void HealthAccess::close()
{
    {
        // The lock ends with this block, so the signals below run without it and their handlers
        // cannot block on the channel.
        QMutexLocker lock(&m_channel->mutex);
        m_channel->closed = true;
        m_channel->answered.wakeAll();
    }
    // finish() is not needed here: `closed` has already ended the wait, and only the dialog's own
    // list is left to empty.
    if (!m_pending.isEmpty()) {
        m_pending.clear();
        emit consentChanged();
    }
    emit closing();
}

HealthAccess *HealthAccess::create(QQmlEngine *engine, QJSEngine *)
{
    return installedStore(engine, &AppStores::health, "HealthAccess");
}

QVariantList HealthAccess::consentTypes() const
{
    QVariantList list;
    for (HealthObjectType type : m_pending)
        list.append(QVariantMap{{u"identifier"_s, identifier(type)}, {u"title"_s, title(type)}, {u"symbol"_s, symbolOf(type)}});
    return list;
}

QVariantList HealthAccess::shareDecisions() const
{
    QVariantList list;
    for (HealthObjectType type : HealthWriter::shareTypes(*m_store)) {
        QString status;
        switch (m_store->authorizationStatus(type)) {
        case AuthorizationStatus::notDetermined: status = u"notDetermined"_s; break;
        case AuthorizationStatus::sharingDenied: status = u"sharingDenied"_s; break;
        case AuthorizationStatus::sharingAuthorized: status = u"sharingAuthorized"_s; break;
        }
        list.append(QVariantMap{{u"identifier"_s, identifier(type)},
                                {u"title"_s, title(type)},
                                {u"symbol"_s, symbolOf(type)},
                                {u"status"_s, status}});
    }
    return list;
}

QString HealthAccess::setShared(const QString &typeIdentifier, bool allowed)
{
    const std::optional<HealthObjectType> type = parseHealthObjectType(typeIdentifier);
    // A name that does not parse and a type the writer does not share get the same message, and
    // the store is left untouched.
    if (!type || !HealthWriter::shareTypes(*m_store).contains(*type))
        return QCoreApplication::translate("HealthAccess", "未知的数据类型：%1").arg(typeIdentifier);
    const HealthStoreOutcome outcome = m_store->setAuthorization(
        {*type}, allowed ? AuthorizationStatus::sharingAuthorized : AuthorizationStatus::sharingDenied);
    // Sent on failure too, so a switch that has already moved on screen reads the stored decision
    // back.
    emit decisionsChanged();
    if (outcome.success)
        return {};
    return outcome.error.value_or(QCoreApplication::translate("HealthAccess", "无法保存权限设置"));
}

void HealthAccess::showConsent(const QList<HealthObjectType> &types)
{
    // Reached through the queued call, on this object's own thread, so m_pending is filled without
    // the channel's lock.
    m_pending = types;
    emit consentChanged();
}

void HealthAccess::answerConsent(bool allow)
{
    if (m_pending.isEmpty())
        return;
    QMap<HealthObjectType, bool> decisions;
    for (HealthObjectType type : std::as_const(m_pending))
        decisions.insert(type, allow);
    finish(std::move(decisions));
}

void HealthAccess::dismissConsent()
{
    // An empty answer differs from a map of false: it carries no decision for any type, while
    // answerConsent(false) denies each one.
    if (!m_pending.isEmpty())
        finish(std::nullopt);
}

void HealthAccess::finish(std::optional<QMap<HealthObjectType, bool>> answer)
{
    {
        // The answer and its flag change under one lock, so the waiting thread sees both or
        // neither. It can go on only after this block releases the mutex.
        QMutexLocker lock(&m_channel->mutex);
        m_channel->answer = std::move(answer);
        m_channel->hasAnswer = true;
        m_channel->answered.wakeAll();
    }
    m_pending.clear();
    emit consentChanged();
    // The store records the answer on the writer's thread once it wakes; read it after that.
    QMetaObject::invokeMethod(this, &HealthAccess::decisionsChanged, Qt::QueuedConnection);
}

}  // namespace paceloom
