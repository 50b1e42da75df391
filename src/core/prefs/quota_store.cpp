#include "quota_store.h"

#include <algorithm>
#include <limits>

namespace paceloom {

namespace {

QString key(const char16_t *k)
{
    return QString::fromUtf16(k);
}

}  // namespace

QuotaStore::QuotaStore(Preferences &defaults, const QTimeZone &calendar, QObject *parent)
    : QuotaStore(defaults, calendar, [] { return QDateTime::currentDateTimeUtc(); }, parent)
{
}

QuotaStore::QuotaStore(Preferences &defaults, const QTimeZone &calendar, Clock clock, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_calendar(calendar), m_clock(std::move(clock))
{
    refresh(m_clock());
}

QuotaStore &QuotaStore::shared()
{
    // Never destroyed, like the store it counts in.
    static QuotaStore *const store = new QuotaStore(Preferences::standard(), QTimeZone::systemTimeZone());
    return *store;
}

QString QuotaStore::dayKey(const QDateTime &moment, const QTimeZone &calendar)
{
    const QDate date = moment.isValid() ? moment.toTimeZone(calendar).date() : QDate();
    if (!date.isValid())
        return QStringLiteral("0000-00-00");
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

void QuotaStore::setUsed(int used)
{
    if (used == m_used)
        return;
    m_used = used;
    emit usedChanged();
}

void QuotaStore::refresh(const QDateTime &now)
{
    const QString today = dayKey(now, m_calendar);
    if (m_defaults.string(key(dayStorageKey)) != today) {
        m_defaults.setString(key(dayStorageKey), today);
        m_defaults.setInteger(key(countStorageKey), 0);
    }
    const qint64 stored = m_defaults.integer(key(countStorageKey));
    setUsed(static_cast<int>(std::clamp<qint64>(stored, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
}

QuotaState QuotaStore::state(const QDateTime &now)
{
    refresh(now);
    return QuotaState{m_used, dailyLimit, dayKey(now, m_calendar)};
}

bool QuotaStore::canGenerate(int count, const QDateTime &now)
{
    refresh(now);
    const int remaining = m_used <= dailyLimit ? dailyLimit - m_used : 0;
    return remaining >= count;
}

bool QuotaStore::record(int count, const QDateTime &now)
{
    refresh(now);
    const qint64 total = qint64(m_used) + count;
    if (total > dailyLimit)
        return false;
    setUsed(static_cast<int>(total));
    m_defaults.setInteger(key(countStorageKey), m_used);
    return true;
}

void QuotaStore::reset(const QDateTime &now)
{
    m_defaults.setString(key(dayStorageKey), dayKey(now, m_calendar));
    m_defaults.setInteger(key(countStorageKey), 0);
    setUsed(0);
}

}  // namespace paceloom
