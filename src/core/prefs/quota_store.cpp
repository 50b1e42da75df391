// SPDX-License-Identifier: GPL-3.0-or-later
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

// The other days' counts: a whole count, or nothing for one that cannot be trusted.
using RecentDays = QMap<QString, std::optional<qint64>>;

// Nothing when the stored text is not such a list (the days in it cannot be told then).
template <typename Values>
std::optional<RecentDays> recentDays(const Values &values)
{
    const QVariant raw = values.object(key(QuotaStore::recentDaysStorageKey));
    if (!raw.isValid())
        return RecentDays{};
    const std::optional<QString> text = Preferences::stringOf(raw);
    if (!text)
        return std::nullopt;
    RecentDays days;
    for (const QString &item : text->split(u',', Qt::SkipEmptyParts)) {
        const qsizetype colon = item.indexOf(u':');
        const QString day = item.left(colon).trimmed();
        if (colon < 0 || !looksLikeDayKey(day))
            return std::nullopt;
        days.insert(day, Preferences::int64Of(QVariant(item.mid(colon + 1).trimmed())));
    }
    return days;
}

template <typename Values>
void storeRecentDays(Values &values, RecentDays days)
{
    // The latest days by date; the key text sorts as the date does.
    while (days.size() > QuotaStore::recentDaysKept)
        days.erase(days.begin());
    QStringList items;
    for (auto it = days.cbegin(); it != days.cend(); ++it)
        items << it.key() + u':' + (it.value() ? QString::number(*it.value()) : QString::fromUtf16(QuotaStore::untrustedCount));
    values.setString(key(QuotaStore::recentDaysStorageKey), items.join(u','));
}

// What is known about `day` from the other days kept: its count, nothing for a day not counted
// lately, or `untrusted` when it cannot be told.
template <typename Values>
std::optional<qint64> recalledCount(const Values &values, const QString &day, bool *untrusted)
{
    *untrusted = false;
    const std::optional<RecentDays> days = recentDays(values);
    if (!days) {
        *untrusted = true;
        return std::nullopt;
    }
    const auto found = days->constFind(day);
    if (found == days->cend())
        return std::nullopt;
    if (!*found)
        *untrusted = true;
    return *found;
}

// Keeps the stored day's count among the recent days and makes `today` the stored day, with
// the count it had when it was counted before (0 for a day not seen lately). The count for today,
// the limit when it cannot be trusted.
template <typename Values>
int switchDay(Values &values, const QString &today)
{
    std::optional<RecentDays> days = recentDays(values);
    const bool daysReadable = days.has_value();
    if (!days)
        days.emplace();
    const std::optional<QString> previous = values.string(key(QuotaStore::dayStorageKey));
    if (previous && looksLikeDayKey(*previous) && *previous != today) {
        const QVariant raw = values.object(key(QuotaStore::countStorageKey));
        days->insert(*previous, raw.isValid() ? Preferences::int64Of(raw) : std::optional<qint64>(0));
    }
    const auto found = days->constFind(today);
    const bool seen = found != days->cend();
    const std::optional<qint64> before = seen ? *found : std::optional<qint64>(0);
    days->remove(today);
    storeRecentDays(values, *days);
    if (!daysReadable || !before) {
        storeUntrusted(values, today, daysReadable ? "the day's count was lost before" : "the recent days are not readable");
        return QuotaStore::dailyLimit;
    }
    values.setString(key(QuotaStore::dayStorageKey), today);
    values.setInteger(key(QuotaStore::countStorageKey), *before);
    return static_cast<int>(std::clamp<qint64>(*before, 0, std::numeric_limits<int>::max()));
}

// The count for `today`, switching the stored day when it changed.
template <typename Values>
int currentCount(Values &values, const QString &today)
{
    int count = 0;
    switch (stored(values, today, &count)) {
    case Stored::thisDay:
    case Stored::untrusted:
        return count;
    case Stored::otherDay:
        return switchDay(values, today);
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
        // Not stored: judge what is there (a day not counted lately starts at 0).
        if (!counted.stored || !counted.used) {
            bool untrusted = false;
            const std::optional<qint64> recalled = recalledCount(m_defaults, today, &untrusted);
            counted.used = found == Stored::otherDay && !untrusted
                ? static_cast<int>(std::clamp<qint64>(recalled.value_or(0), 0, std::numeric_limits<int>::max()))
                : dailyLimit;
        }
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
        // A count never drops below 0; one that cannot be trusted gives nothing back. The day
        // may have been switched meanwhile (a clock or zone moved): its count is then a recent one.
        int whole = 0;
        const Stored found = stored(values, day, &whole);
        if (found == Stored::otherDay) {
            std::optional<RecentDays> days = recentDays(values);
            if (!days || !days->contains(day) || !days->value(day))
                return;
            const qint64 left = std::max<qint64>(*days->value(day) - count, 0);
            days->insert(day, left);
            storeRecentDays(values, *days);
            return;
        }
        if (found != Stored::thisDay)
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
