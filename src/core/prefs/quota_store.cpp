#include "quota_store.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace paceloom {

namespace {

QString key(const char16_t *k)
{
    return QString::fromUtf16(k);
}

bool looksLikeDayKey(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return form.match(text).hasMatch();
}

}  // namespace

QuotaStore::QuotaStore(Preferences &defaults, const QTimeZone &calendar, QObject *parent)
    : QuotaStore(defaults, calendar, [] { return QDateTime::currentDateTimeUtc(); }, parent)
{
}

QuotaStore::QuotaStore(Preferences &defaults, const QTimeZone &calendar, Clock clock, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_calendar(calendar), m_clock(std::move(clock))
{
    // Direct: the count has to be back in the store before the update that lost it goes on.
    connect(&m_defaults, &Preferences::valuesLost, this,
            [this] {
                storeUntrusted(m_updateDay.isEmpty() ? dayKey(m_clock(), m_calendar) : m_updateDay,
                               "the settings file could not be read");
            },
            Qt::DirectConnection);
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

QuotaStore::Stored QuotaStore::stored(const QString &today, int *count) const
{
    const QVariant day = m_defaults.object(key(dayStorageKey));
    const QVariant raw = m_defaults.object(key(countStorageKey));
    if (!day.isValid())
        return raw.isValid() ? Stored::damaged : Stored::otherDay;  // a fresh store has neither
    const std::optional<QString> text = m_defaults.string(key(dayStorageKey));
    if (!text || !looksLikeDayKey(*text))
        return Stored::damaged;
    if (*text != today)
        return Stored::otherDay;
    *count = 0;
    if (!raw.isValid())
        return Stored::thisDay;
    // A count that is no whole number is not to be trusted: nothing more today.
    const std::optional<qint64> n = m_defaults.int64Value(key(countStorageKey));
    if (!n) {
        *count = dailyLimit;
        return Stored::untrusted;
    }
    *count = static_cast<int>(std::clamp<qint64>(*n, 0, std::numeric_limits<int>::max()));
    return Stored::thisDay;
}

void QuotaStore::storeUntrusted(const QString &today, const char *why)
{
    qCWarning(lcPrefs).noquote() << QStringLiteral("the daily count cannot be trusted (%1) - counting %2 as used up")
                                        .arg(QLatin1StringView(why), today);
    // No whole number, so every process counts the day as used up and nothing gives it back.
    m_defaults.setString(key(dayStorageKey), today);
    m_defaults.setString(key(countStorageKey), QString::fromUtf16(untrustedCount));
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
    int count = 0;
    switch (stored(today, &count)) {
    case Stored::thisDay:
    case Stored::untrusted:
        return count;
    case Stored::otherDay:
        m_defaults.setString(key(dayStorageKey), today);
        m_defaults.setInteger(key(countStorageKey), 0);
        return 0;
    case Stored::damaged:
        storeUntrusted(today, "a count without a valid day");
        return dailyLimit;
    }
    return dailyLimit;
}

bool QuotaStore::update(const QString &today, const std::function<void()> &change)
{
    m_updateDay = today;
    const bool done = m_defaults.update(change);
    m_updateDay.clear();
    return done;
}

void QuotaStore::refresh(const QDateTime &now)
{
    const QString today = dayKey(now, m_calendar);
    int count = 0;
    if (!update(today, [&] { count = currentCount(today); })) {
        // Not stored: judge what is there (a new day that could not be stored starts at 0).
        switch (stored(today, &count)) {
        case Stored::thisDay:
        case Stored::untrusted:
            break;
        case Stored::otherDay:
            count = 0;
            break;
        case Stored::damaged:
            count = dailyLimit;
            break;
        }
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
    const bool done = update(today, [&] {
        used = currentCount(today);
        int whole = 0;
        const bool trusted = stored(today, &whole) == Stored::thisDay;
        const qint64 total = qint64(used) + count;
        fits = total <= dailyLimit;
        if (fits && trusted) {
            used = static_cast<int>(total);
            m_defaults.setInteger(key(countStorageKey), used);
        }
    });
    if (!done)
        return false;
    setDayKey(today);
    setUsed(used);
    return fits;
}

bool QuotaStore::release(int count, const QDateTime &now)
{
    const QString day = dayKey(now, m_calendar);
    std::optional<int> left;
    const bool done = update(day, [&] {
        // Yesterday's count is gone already; today's never drops below 0; one that cannot be
        // trusted gives nothing back.
        int whole = 0;
        if (stored(day, &whole) != Stored::thisDay)
            return;
        left = std::max(whole - count, 0);
        m_defaults.setInteger(key(countStorageKey), *left);
    });
    if (done && left)
        setUsed(*left);
    return done;
}

void QuotaStore::reset(const QDateTime &now)
{
    const QString today = dayKey(now, m_calendar);
    update(today, [&] {
        m_defaults.setString(key(dayStorageKey), today);
        m_defaults.setInteger(key(countStorageKey), 0);
    });
    refresh(now);
}

}  // namespace paceloom
