// SPDX-License-Identifier: GPL-3.0-or-later
// Refreshes the daily count when the calendar day it is counted in ends, so a window left open
// over midnight shows the new day's 0 without a restart. Bindings then read the store's published
// `used` and `dayKey`, never a refreshing call, so nothing loops.
#pragma once

#include "prefs/quota_store.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace paceloom {

class QuotaDayWatcher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *quota READ quota WRITE setQuota NOTIFY quotaChanged)

public:
    // Timers do not run while the machine sleeps and the clock may be set: look at least this often.
    static constexpr qint64 maxWaitMs = 60 * 1000;

    explicit QuotaDayWatcher(QObject *parent = nullptr);

    QObject *quota() const { return m_quota; }
    void setQuota(QObject *quota);

    // Milliseconds from `now` to the start of the next day in `calendar` (at least 1).
    static qint64 msUntilNextDay(const QDateTime &now, const QTimeZone &calendar);
    // How long the watcher waits from `now` before it looks again.
    static qint64 waitFrom(const QDateTime &now, const QTimeZone &calendar);

    // Refreshes the store when its day is over; also run by the timer.
    Q_INVOKABLE void check();

signals:
    void quotaChanged();

private:
    void arm();

    QPointer<QuotaStore> m_quota;
    QTimer m_timer;
};

}  // namespace paceloom
