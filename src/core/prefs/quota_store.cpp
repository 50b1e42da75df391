#include "quota_store.h"

#include <QRegularExpression>
#include <QThread>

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

// The count's rules, over the store's own values (inside one of its updates) or over values
// taken out for a detached update: both read and set alike.

// thisDay: a whole count for today; untrusted: today's count is no whole number; damaged: no
// telling which day the count belongs to.
enum class Stored { thisDay, untrusted, otherDay, damaged };

// What the stored pair says about `today`, without changing it; `count` for thisDay.
template <typename Values>
Stored stored(const Values &values, const QString &today, int *count)
{
    const QVariant day = values.object(key(QuotaStore::dayStorageKey));
    const QVariant raw = values.object(key(QuotaStore::countStorageKey));
    if (!day.isValid())
        return raw.isValid() ? Stored::damaged : Stored::otherDay;  // a fresh store has neither
    const std::optional<QString> text = values.string(key(QuotaStore::dayStorageKey));
    if (!text || !looksLikeDayKey(*text))
        return Stored::damaged;
    if (*text != today)
        return Stored::otherDay;
    *count = 0;
    if (!raw.isValid())
        return Stored::thisDay;
    // A count that is no whole number is not to be trusted: nothing more today.
    const std::optional<qint64> n = values.int64Value(key(QuotaStore::countStorageKey));
    if (!n) {
        *count = QuotaStore::dailyLimit;
        return Stored::untrusted;
    }
    *count = static_cast<int>(std::clamp<qint64>(*n, 0, std::numeric_limits<int>::max()));
    return Stored::thisDay;
}

// Nothing more today.
template <typename Values>
void storeUntrusted(Values &values, const QString &today, const char *why)
{
    qCWarning(lcPrefs).noquote() << QStringLiteral("the daily count cannot be trusted (%1) - counting %2 as used up")
                                        .arg(QLatin1StringView(why), today);
    // No whole number, so every process counts the day as used up and nothing gives it back.
    values.setString(key(QuotaStore::dayStorageKey), today);
    values.setString(key(QuotaStore::countStorageKey), QString::fromUtf16(QuotaStore::untrustedCount));
}

// The count for `today`, starting the day when it changed.
template <typename Values>
int currentCount(Values &values, const QString &today)
{
    int count = 0;
    switch (stored(values, today, &count)) {
    case Stored::thisDay:
    case Stored::untrusted:
        return count;
    case Stored::otherDay:
        values.setString(key(QuotaStore::dayStorageKey), today);
        values.setInteger(key(QuotaStore::countStorageKey), 0);
        return 0;
    case Stored::damaged:
        storeUntrusted(values, today, "a count without a valid day");
        return QuotaStore::dailyLimit;
    }
    return QuotaStore::dailyLimit;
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
    // (The store's own updates are told by their `lost` flag instead.)
    connect(&m_defaults, &Preferences::valuesLost, this,
            [this] { storeUntrusted(m_defaults, dayKey(m_clock(), m_calendar), "the settings file could not be read"); },
            Qt::DirectConnection);
    connect(&m_defaults, &Preferences::writeErrorChanged, this, &QuotaStore::writeErrorChanged);
    refresh(m_clock());
    // Another process (the command-line tool, a second window) counted: show it. Not while
    // this store takes in values itself, with its own day.
    connect(&m_defaults, &Preferences::changedElsewhere, this, [this] {
        if (!m_refreshing)
            refresh(m_clock());
    });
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

QuotaStore::Counted QuotaStore::update(const QString &today,
                                       const std::function<void(PreferenceValues &, Counted &)> &change)
{
    Counted counted;
    counted.update = m_defaults.updateDetached([&](PreferenceValues &values, bool lost) {
        if (lost)
            storeUntrusted(values, today, "the settings file could not be read");
        change(values, counted);
    });
    counted.stored = counted.update.stored;
    return counted;
}

void QuotaStore::adopt(const Counted &counted, bool showDay)
{
    m_refreshing = true;
    m_defaults.adopt(counted.update);
    m_refreshing = false;
    if (showDay && !counted.day.isEmpty())
        setDayKey(counted.day);
    if (!counted.used)
        return;
    // Another thread or process may have changed the count since this step: show the latest.
    int latest = 0;
    switch (stored(m_defaults, counted.day, &latest)) {
    case Stored::thisDay:
    case Stored::untrusted:
        setUsed(latest);
        break;
    case Stored::otherDay:
    case Stored::damaged:
        setUsed(*counted.used);
        break;
    }
}

void QuotaStore::handOver(const Counted &counted, bool showDay)
{
    if (QThread::currentThread() == thread())
        adopt(counted, showDay);
    else
        QMetaObject::invokeMethod(this, [this, counted, showDay] { adopt(counted, showDay); }, Qt::QueuedConnection);
}

void QuotaStore::refresh(const QDateTime &now)
{
    const QString today = dayKey(now, m_calendar);
    // The latest stored count needs no lock to read (writers replace the file whole); only a
    // count to change (a new day, one to mark as untrusted) goes through an update.
    m_refreshing = true;
    m_defaults.reload();
    m_refreshing = false;
    int count = 0;
    const Stored found = stored(m_defaults, today, &count);
    if (found == Stored::otherDay || found == Stored::damaged) {
        Counted counted = update(today, [&](PreferenceValues &values, Counted &out) {
            out.used = currentCount(values, today);
        });
        // Not stored: judge what is there (a new day that could not be stored starts at 0).
        if (!counted.stored || !counted.used)
            counted.used = found == Stored::otherDay ? 0 : dailyLimit;
        counted.day = today;
        adopt(counted, true);
        return;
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

QuotaStore::Counted QuotaStore::recordDetached(int count, const QDateTime &now)
{
    const QString today = dayKey(now, m_calendar);
    Counted counted = update(today, [&](PreferenceValues &values, Counted &out) {
        int used = currentCount(values, today);
        int whole = 0;
        const bool trusted = stored(values, today, &whole) == Stored::thisDay;
        const qint64 total = qint64(used) + count;
        out.fits = total <= dailyLimit;
        if (out.fits && trusted) {
            used = static_cast<int>(total);
            values.setInteger(key(countStorageKey), used);
        }
        out.used = used;
    });
    counted.day = today;
    if (!counted.stored) {
        counted.fits = false;
        counted.used.reset();
    }
    handOver(counted, counted.stored);
    return counted;
}

QuotaStore::Counted QuotaStore::releaseDetached(int count, const QDateTime &now)
{
    const QString day = dayKey(now, m_calendar);
    Counted counted = update(day, [&](PreferenceValues &values, Counted &out) {
        // Yesterday's count is gone already; today's never drops below 0; one that cannot be
        // trusted gives nothing back.
        int whole = 0;
        if (stored(values, day, &whole) != Stored::thisDay)
            return;
        out.used = std::max(whole - count, 0);
        values.setInteger(key(countStorageKey), *out.used);
    });
    counted.day = day;
    if (!counted.stored)
        counted.used.reset();
    handOver(counted, false);
    return counted;
}

bool QuotaStore::record(int count, const QDateTime &now)
{
    const Counted counted = recordDetached(count, now);
    return counted.stored && counted.fits;
}

bool QuotaStore::release(int count, const QDateTime &now)
{
    return releaseDetached(count, now).stored;
}

void QuotaStore::reset(const QDateTime &now)
{
    const QString today = dayKey(now, m_calendar);
    adopt(update(today,
                 [&](PreferenceValues &values, Counted &) {
                     values.setString(key(dayStorageKey), today);
                     values.setInteger(key(countStorageKey), 0);
                 }),
          false);
    refresh(now);
}

}  // namespace paceloom
