// SPDX-License-Identifier: GPL-3.0-or-later
// The local limit of 50 generated workouts per calendar day, counted in the preferences store.
#pragma once

#include "preferences.h"

#include <QDateTime>
#include <QObject>
#include <QHashFunctions>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>

namespace paceloom {

struct QuotaState {
    int used = 0;
    int limit = 0;
    QString dayKey;

    int remaining() const { return std::max(limit - used, 0); }
    bool isExhausted() const { return limit - used <= 0; }

    bool operator==(const QuotaState &) const = default;
};

class QuotaStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int used READ used NOTIFY usedChanged)
    Q_PROPERTY(int remaining READ remaining NOTIFY usedChanged)
    Q_PROPERTY(int dailyLimit READ limit CONSTANT)
    // Why the last change of the stored count failed (the settings file or its lock, and the
    // system's reason); empty once one is stored again.
    Q_PROPERTY(QString writeError READ writeError NOTIFY writeErrorChanged)
    // The day the count belongs to, as of the last refresh: what the screens show beside `used`.
    Q_PROPERTY(QString dayKey READ currentDayKey NOTIFY dayKeyChanged)

public:
    static constexpr int dailyLimit = 50;
    static constexpr const char16_t *dayStorageKey = u"paceloom.quota.day";
    static constexpr const char16_t *countStorageKey = u"paceloom.quota.count";
    // The counts of the other days seen lately ("2024-03-06:50,2024-03-08:3"), so a clock or a
    // time zone moved back to a counted day finds its count again. The pair above stays the
    // count of the day last counted in, as earlier versions and the Settings screen read it.
    static constexpr const char16_t *recentDaysStorageKey = u"paceloom.quota.days";
    // How many other days are kept: the latest by date. A month covers any time zone and any
    // clock set back by hand within reason; a day further back than that counts from 0.
    static constexpr int recentDaysKept = 31;
    // Stored as the count when it was lost: no whole number, so the day counts as used up.
    static constexpr const char16_t *untrustedCount = u"unknown";

    using Clock = std::function<QDateTime()>;

    // Days are counted in `calendar` (the system time zone for the app's and the tool's); `defaults`
    // must outlive this object. Refreshes once with the clock's time.
    QuotaStore(Preferences &defaults, const QTimeZone &calendar, QObject *parent = nullptr);
    QuotaStore(Preferences &defaults, const QTimeZone &calendar, Clock clock,
               QObject *parent = nullptr);  // for unit testing

    // "2024-03-07": the calendar day of `moment` in `calendar`; "0000-00-00" for an invalid moment.
    static QString dayKey(const QDateTime &moment, const QTimeZone &calendar);

    int used() const { return m_used; }
    int limit() const { return dailyLimit; }
    int remaining() const { return std::max(dailyLimit - m_used, 0); }
    const QTimeZone &calendar() const { return m_calendar; }
    const QString &currentDayKey() const { return m_dayKey; }
    // The store's clock, so a view can tell when the day it counts in ends.
    QDateTime now() const { return m_clock(); }

    // Switches the stored count to the day of `now` when it differs from the stored one: the
    // count of that day when it was counted lately, else 0; the stored day's count is kept.
    // A stored count below 0 counts as 0; one that is not a whole number as the limit reached.
    // A count that cannot be trusted to belong to a day (a count without its day, a day that is
    // no day, a settings file that could not be read) is stored as untrustedCount for today.
    void refresh(const QDateTime &now);
    QuotaState state(const QDateTime &now);
    bool canGenerate(int count, const QDateTime &now);
    // All or nothing, and checked and counted in one step against the latest stored count, so
    // processes recording at once never pass the limit together. False when the count would
    // cross the limit or could not be stored (writeError() then says why).
    bool record(int count, const QDateTime &now);
    // Gives back `count` recorded on the day of `now` that did not lead to a workout after all.
    bool release(int count, const QDateTime &now);
    void reset(const QDateTime &now);

    // How a count changed by recordDetached() or releaseDetached().
    struct Counted {
        bool stored = false;      // the count was stored (or had nothing to change)
        bool fits = false;        // record: there was room, and the count is in
        std::optional<int> used;  // the day's count as stored; nothing when it could not be read
        QString day;              // the day counted in
        Preferences::DetachedUpdate update;  // writeError() follows its error
    };
    // record() and release() for a caller on another thread (the recorder's write): the same
    // step on the stored count, safe from several threads at once. This store takes the
    // outcome in on its own thread (at once when called there, else by a queued call): its
    // count, day, writeError and signals change there.
    Counted recordDetached(int count, const QDateTime &now);
    Counted releaseDetached(int count, const QDateTime &now);

    // Why the last change of the stored count failed; empty after one that worked.
    QString writeError() const { return m_defaults.writeError(); }

    // The same with the current time, for the screens.
    Q_INVOKABLE void refresh() { refresh(m_clock()); }
    Q_INVOKABLE bool canGenerate(int count) { return canGenerate(count, m_clock()); }
    Q_INVOKABLE bool record(int count) { return record(count, m_clock()); }
    Q_INVOKABLE void reset() { reset(m_clock()); }

signals:
    void usedChanged();
    void dayKeyChanged();
    void writeErrorChanged();

private:
    // Runs `change` as one detached preferences update for the day `today`, values found lost
    // counting the day as used up first.
    Counted update(const QString &today, const std::function<void(PreferenceValues &, Counted &)> &change);
    // Takes in a detached update's outcome on this store's thread; `showDay`: its day becomes
    // the one shown.
    void adopt(const Counted &counted, bool showDay);
    // adopt() at once on this store's thread, else by a queued call.
    void handOver(const Counted &counted, bool showDay);
    void setUsed(int used);
    void setDayKey(const QString &day);

    Preferences &m_defaults;
    QTimeZone m_calendar;
    Clock m_clock;
    int m_used = 0;
    QString m_dayKey;
    bool m_refreshing = false;
};

inline size_t qHash(const QuotaState &s, size_t seed = 0)
{
    return qHashMulti(seed, s.used, s.limit, s.dayKey);
}

}  // namespace paceloom
