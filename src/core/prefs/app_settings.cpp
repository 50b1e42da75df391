// SPDX-License-Identifier: GPL-3.0-or-later
#include "app_settings.h"

#include "language.h"
#include "synthesis/format.h"
#include "synthesis/value_ranges.h"

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

// Keeps the stored preferences in member fields and announces differences as signals. load() reads
// each key, passes the numbers through ranged(), and is the one place that assigns the fields
// after construction. A setter writes its key first and hands the outcome to settle(), which loads
// again, so the fields follow what the store returns and not what was asked for. Changes from
// another process take the same path through load(). The heart-rate profile and the display texts
// are computed from the fields on request.
QString key(const char16_t *k)
{
    return QString::fromUtf16(k);
}

// 17 significant digits are enough to tell any two doubles apart, and the 'g' form drops trailing
// zeros: 62.0 gives "62".
QString numberText(double value) { return QString::number(value, 'g', 17); }

}  // namespace

// T comes from both `stored` and `fallback`, so an int default needs an int read and a double
// default a double read.
template <typename T>
T AppSettings::ranged(const char16_t *k, std::optional<T> stored, RangedValue range, T fallback)
{
    const QString name = key(k);
    // An empty `stored` can mean a missing key or a text that is no number. The raw value tells
    // them apart: the first is normal and silent, the second is warned about.
    const QVariant raw = m_preferences.object(name);
    if (!raw.isValid()) {
        // Forgetting the old refusal lets the same bad value be reported again if it comes back
        // after the key was removed.
        m_refused.remove(name);
        return fallback;
    }
    QString problem;
    if (!stored)
        problem = u"\""_s + raw.toString() + u"\" is not a number of its kind"_s;
    else if (!ValueRanges::contains(range, double(*stored)))
        problem = ValueRanges::outOfRange(range, double(*stored));
    else {
        m_refused.remove(name);
        return *stored;
    }
    // Once for each value found, not on every reload.
    const QString found = raw.toString();
    // A stored "abc" warns at the first load and is silent at the next ones; "abd" warns anew, and
    // a valid 62 clears the entry.
    if (const auto it = m_refused.constFind(name); it == m_refused.cend() || *it != found) {
        m_refused.insert(name, found);
        qCWarning(lcPrefs).noquote() << u"setting "_s + name + u": "_s + problem + u"; the default "_s
                + numberText(double(fallback)) + u" is used"_s;
    }
    // The default is used in memory only; the refused value stays in the store.
    return fallback;
}

AppSettings::AppSettings(Preferences &preferences, QObject *parent) : QObject(parent), m_preferences(preferences)
{
    // Runs before the connections below, so differences from the defaults found here do not set
    // off hrSummaryChanged.
    load();
    connect(&m_preferences, &Preferences::changedElsewhere, this, &AppSettings::load);
    connect(&m_preferences, &Preferences::writeErrorChanged, this, &AppSettings::writeErrorChanged);
    // The summary depends on the profile and on the language, so both lead to the same signal. The
    // language watch needs the application object to exist already, on this object's thread.
    connect(this, &AppSettings::hrProfileChanged, this, &AppSettings::hrSummaryChanged);
    Language::watchChanges(this, [this] { emit hrSummaryChanged(); });
}

void AppSettings::load()
{
    const Preferences &p = m_preferences;
    bool hrChanged = false;
    // The field is assigned before its signal goes out, so a slot that reads the property gets the
    // new value. Fields taken further down still hold their earlier values at that moment.
    const auto take = [](auto &field, auto value, auto signal, AppSettings *self) {
        if (field == value)
            return false;
        field = value;
        emit(self->*signal)();
        return true;
    };
    take(m_defaultWeightKg, ranged(Keys::weight, p.doubleValue(key(Keys::weight)), RangedValue::weightKg, Defaults::weightKg),
         &AppSettings::defaultWeightKgChanged, this);
    take(m_defaultPaceSecondsPerKm, ranged(Keys::pace, p.doubleValue(key(Keys::pace)), RangedValue::paceMaxSec, Defaults::paceSecondsPerKm),
         &AppSettings::defaultPaceSecondsPerKmChanged, this);
    // Switches do not pass through ranged(): an empty result gives the default without a warning.
    take(m_writeHeartRate, p.boolValue(key(Keys::writeHeartRate)).value_or(Defaults::writeHeartRate),
         &AppSettings::writeHeartRateChanged, this);
    take(m_writeSteps, p.boolValue(key(Keys::writeSteps)).value_or(Defaults::writeSteps),
         &AppSettings::writeStepsChanged, this);
    take(m_writeRoute, p.boolValue(key(Keys::writeRoute)).value_or(Defaults::writeRoute),
         &AppSettings::writeRouteChanged, this);
    // Only the exact text "imperial" switches; anything else is the metric default.
    take(m_units, p.string(key(Keys::units)) == rawValue(Units::imperial) ? Units::imperial : Units::metric,
         &AppSettings::unitsChanged, this);
    take(m_defaultCadence, ranged(Keys::cadence, p.intValue(key(Keys::cadence)), RangedValue::cadence, Defaults::cadence),
         &AppSettings::defaultCadenceChanged, this);
    take(m_defaultDurationMinutes, ranged(Keys::duration, p.doubleValue(key(Keys::duration)), RangedValue::durationMinutes, Defaults::durationMinutes),
         &AppSettings::defaultDurationMinutesChanged, this);
    take(m_defaultDistanceKm, ranged(Keys::distance, p.doubleValue(key(Keys::distance)), RangedValue::distanceKm, Defaults::distanceKm),
         &AppSettings::defaultDistanceKmChanged, this);
    // The |= runs take() each time. A short-circuiting || would skip the remaining heart-rate
    // fields once one had changed.
    hrChanged |= take(m_restBpm, ranged(Keys::restBpm, p.intValue(key(Keys::restBpm)), RangedValue::restBpm, Defaults::restBpm),
                      &AppSettings::restBpmChanged, this);
    hrChanged |= take(m_maxBpm, ranged(Keys::maxBpm, p.intValue(key(Keys::maxBpm)), RangedValue::maxBpm, Defaults::maxBpm),
                      &AppSettings::maxBpmChanged, this);
    hrChanged |= take(m_paceMaxSec, ranged(Keys::paceMaxSec, p.intValue(key(Keys::paceMaxSec)), RangedValue::paceMaxSec, Defaults::paceMaxSec),
                      &AppSettings::paceMaxSecChanged, this);
    // Sent after the three fields are in place, so a listener reads a complete profile and one
    // load gives one signal.
    if (hrChanged)
        emit hrProfileChanged();
}

// `field` is a reference to the member, so the comparison at the end sees what load() has just put
// there. Passed by value, it would still be the number from before the write.
template <typename T>
void AppSettings::settle(const char16_t *k, bool stored, const T &value, const T &field,
                         void (AppSettings::*changed)())
{
    // The store holds the new value, or after a failed write the latest the file had.
    load();
    if (!stored)
        qCWarning(lcPrefs).noquote() << "setting" << key(k) << "was not stored and keeps its stored value -"
                                     << writeError();
    // If storing 80 fails while the store holds 62, load() finds no change and stays silent; 62
    // differs from 80, so the signal is sent here. A stored value that ranged() refuses ends the
    // same way. After a successful change the two are equal and load() has already announced it.
    if (field != value)
        emit(this->*changed)();
}

void AppSettings::setDefaultWeightKg(double value)
{
    // The write happens while the arguments are evaluated, so settle() starts with the store
    // already up to date. The other setters depend on this too.
    settle(Keys::weight, m_preferences.setDouble(key(Keys::weight), value),
            value, m_defaultWeightKg, &AppSettings::defaultWeightKgChanged);
}

void AppSettings::setDefaultPaceSecondsPerKm(double value)
{
    settle(Keys::pace, m_preferences.setDouble(key(Keys::pace), value),
            value, m_defaultPaceSecondsPerKm, &AppSettings::defaultPaceSecondsPerKmChanged);
}

void AppSettings::setWriteHeartRate(bool value)
{
    settle(Keys::writeHeartRate, m_preferences.setBool(key(Keys::writeHeartRate), value),
            value, m_writeHeartRate, &AppSettings::writeHeartRateChanged);
}

void AppSettings::setWriteSteps(bool value)
{
    settle(Keys::writeSteps, m_preferences.setBool(key(Keys::writeSteps), value),
            value, m_writeSteps, &AppSettings::writeStepsChanged);
}

void AppSettings::setWriteRoute(bool value)
{
    settle(Keys::writeRoute, m_preferences.setBool(key(Keys::writeRoute), value),
            value, m_writeRoute, &AppSettings::writeRouteChanged);
}

void AppSettings::setUnits(Units value)
{
    settle(Keys::units, m_preferences.setString(key(Keys::units), rawValue(value)),
            value, m_units, &AppSettings::unitsChanged);
}

void AppSettings::setUnitsRawValue(const QString &raw)
{
    // A text that parseUnits() does not know ends here, with no write and no signal.
    if (const std::optional<Units> units = parseUnits(raw))
        setUnits(*units);
}

void AppSettings::setDefaultCadence(int value)
{
    settle(Keys::cadence, m_preferences.setInteger(key(Keys::cadence), value),
            value, m_defaultCadence, &AppSettings::defaultCadenceChanged);
}

void AppSettings::setDefaultDurationMinutes(double value)
{
    settle(Keys::duration, m_preferences.setDouble(key(Keys::duration), value),
            value, m_defaultDurationMinutes, &AppSettings::defaultDurationMinutesChanged);
}

void AppSettings::setDefaultDistanceKm(double value)
{
    settle(Keys::distance, m_preferences.setDouble(key(Keys::distance), value),
            value, m_defaultDistanceKm, &AppSettings::defaultDistanceKmChanged);
}

void AppSettings::setRestBpm(int value)
{
    settle(Keys::restBpm, m_preferences.setInteger(key(Keys::restBpm), value),
            value, m_restBpm, &AppSettings::restBpmChanged);
}

void AppSettings::setMaxBpm(int value)
{
    settle(Keys::maxBpm, m_preferences.setInteger(key(Keys::maxBpm), value),
            value, m_maxBpm, &AppSettings::maxBpmChanged);
}

void AppSettings::setPaceMaxSec(int value)
{
    settle(Keys::paceMaxSec, m_preferences.setInteger(key(Keys::paceMaxSec), value),
            value, m_paceMaxSec, &AppSettings::paceMaxSecChanged);
}

HrProfile AppSettings::hrProfile() const
{
    // The clamping works on a copy. restBpm(), maxBpm() and paceMaxSec() go on returning the
    // fields as loaded, so they can differ from this profile.
    return HrProfile{m_restBpm, m_maxBpm, m_paceMaxSec}.sanitized();
}

QString AppSettings::hrSummary() const
{
    return Format::hrSummary(hrProfile());
}

QString AppSettings::defaultPaceText() const
{
    return Format::pace(m_defaultPaceSecondsPerKm);
}

void AppSettings::resetToDefaults()
{
    // Each call writes and reloads by itself, so one failed write does not stop the rest.
    // Listeners can see states in between, and hrProfileChanged may come up to three times.
    setDefaultWeightKg(Defaults::weightKg);
    setDefaultPaceSecondsPerKm(Defaults::paceSecondsPerKm);
    setWriteHeartRate(Defaults::writeHeartRate);
    setWriteSteps(Defaults::writeSteps);
    setWriteRoute(Defaults::writeRoute);
    setUnits(Defaults::units);
    setDefaultCadence(Defaults::cadence);
    setDefaultDurationMinutes(Defaults::durationMinutes);
    setDefaultDistanceKm(Defaults::distanceKm);
    setRestBpm(Defaults::restBpm);
    setMaxBpm(Defaults::maxBpm);
    setPaceMaxSec(Defaults::paceMaxSec);
}

}  // namespace paceloom
