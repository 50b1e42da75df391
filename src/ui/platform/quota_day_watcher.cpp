// SPDX-License-Identifier: GPL-3.0-or-later
#include "quota_day_watcher.h"

#include <algorithm>

namespace paceloom {

QuotaDayWatcher::QuotaDayWatcher(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &QuotaDayWatcher::check);
}

void QuotaDayWatcher::setQuota(QObject *quota)
{
    auto *store = qobject_cast<QuotaStore *>(quota);
    if (store == m_quota)
        return;
    m_quota = store;
    emit quotaChanged();
    check();
}

qint64 QuotaDayWatcher::msUntilNextDay(const QDateTime &now, const QTimeZone &calendar)
{
    const QDate today = now.toTimeZone(calendar).date();
    // Where midnight is skipped by a clock change, Qt moves the start of the day past the gap.
    const QDateTime next = today.addDays(1).startOfDay(calendar);
    return std::max<qint64>(1, now.msecsTo(next));
}

qint64 QuotaDayWatcher::waitFrom(const QDateTime &now, const QTimeZone &calendar)
{
    // A little past midnight, so the clock reads the new day when the timer fires.
    return std::min(msUntilNextDay(now, calendar) + 200, maxWaitMs);
}

void QuotaDayWatcher::check()
{
    if (!m_quota) {
        m_timer.stop();
        return;
    }
    const QDateTime now = m_quota->now();
    if (QuotaStore::dayKey(now, m_quota->calendar()) != m_quota->currentDayKey())
        m_quota->refresh(now);
    arm();
}

void QuotaDayWatcher::arm()
{
    if (!m_quota)
        return;
    m_timer.start(int(waitFrom(m_quota->now(), m_quota->calendar())));
}

}  // namespace paceloom
