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
    connect(&m_defaults, &Preferences::writeErrorChanged, this, &QuotaStore::writeErrorChanged);
    refresh(m_clock());
    // Another process (the command-line tool, a second window) counted: show it.
    connect(&m_defaults, &Preferences::changedElsewhere, this, [this] { refresh(m_clock()); });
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

void QuotaStore::setDayKey(const QString &day)
{
    if (day == m_dayKey)
        return;
    m_dayKey = day;
    emit dayKeyChanged();
}

int QuotaStore::currentCount(const QString &today)
{
    if (m_defaults.string(key(dayStorageKey)) != today) {
        m_defaults.setString(key(dayStorageKey), today);
        m_defaults.setInteger(key(countStorageKey), 0);
        return 0;
    }
    const QVariant raw = m_defaults.object(key(countStorageKey));
    if (!raw.isValid())
        return 0;
    // A count that is no whole number is not to be trusted: nothing more today.
    const std::optional<qint64> stored = m_defaults.int64Value(key(countStorageKey));
    if (!stored)
        return dailyLimit;
    return static_cast<int>(std::clamp<qint64>(*stored, 0, std::numeric_limits<int>::max()));
}

void QuotaStore::refresh(const QDateTime &now)
{
    const QString today = dayKey(now, m_calendar);
    int count = 0;
    if (!m_defaults.update([&] { count = currentCount(today); })) {
        // The new day could not be stored; count what is there.
        count = m_defaults.string(key(dayStorageKey)) == today
            ? static_cast<int>(std::clamp<qint64>(m_defaults.integer(key(countStorageKey)), 0, dailyLimit))
            : 0;
    }
    setDayKey(today);
    setUsed(count);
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
    const QString today = dayKey(now, m_calendar);
    bool fits = false;
    int used = m_used;
    const bool stored = m_defaults.update([&] {
        used = currentCount(today);
        const qint64 total = qint64(used) + count;
        fits = total <= dailyLimit;
        if (fits) {
            used = static_cast<int>(total);
            m_defaults.setInteger(key(countStorageKey), used);
        }
    });
    if (!stored)
        return false;
    setDayKey(today);
    setUsed(used);
    return fits;
}

bool QuotaStore::release(int count, const QDateTime &now)
{
    const QString day = dayKey(now, m_calendar);
    std::optional<int> left;
    const bool stored = m_defaults.update([&] {
        // Yesterday's count is gone already; today's never drops below 0.
        if (m_defaults.string(key(dayStorageKey)) != day)
            return;
        left = std::max(currentCount(day) - count, 0);
        m_defaults.setInteger(key(countStorageKey), *left);
    });
    if (stored && left)
        setUsed(*left);
    return stored;
}

void QuotaStore::reset(const QDateTime &now)
{
    const QString today = dayKey(now, m_calendar);
    m_defaults.update([&] {
        m_defaults.setString(key(dayStorageKey), today);
        m_defaults.setInteger(key(countStorageKey), 0);
    });
    refresh(now);
}

}  // namespace paceloom
