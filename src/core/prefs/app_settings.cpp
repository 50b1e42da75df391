#include "app_settings.h"

#include "synthesis/format.h"

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

QString key(const char16_t *k)
{
    return QString::fromUtf16(k);
}

}  // namespace

AppSettings::AppSettings(Preferences &preferences, QObject *parent) : QObject(parent), m_preferences(preferences)
{
    load();
    connect(&m_preferences, &Preferences::changedElsewhere, this, &AppSettings::load);
    connect(&m_preferences, &Preferences::writeErrorChanged, this, &AppSettings::writeErrorChanged);
}

void AppSettings::load()
{
    const Preferences &p = m_preferences;
    bool hrChanged = false;
    const auto take = [](auto &field, auto value, auto signal, AppSettings *self) {
        if (field == value)
            return false;
        field = value;
        emit(self->*signal)();
        return true;
    };
    take(m_defaultWeightKg, p.doubleValue(key(Keys::weight)).value_or(Defaults::weightKg),
         &AppSettings::defaultWeightKgChanged, this);
    take(m_defaultPaceSecondsPerKm, p.doubleValue(key(Keys::pace)).value_or(Defaults::paceSecondsPerKm),
         &AppSettings::defaultPaceSecondsPerKmChanged, this);
    take(m_writeHeartRate, p.boolValue(key(Keys::writeHeartRate)).value_or(Defaults::writeHeartRate),
         &AppSettings::writeHeartRateChanged, this);
    take(m_writeSteps, p.boolValue(key(Keys::writeSteps)).value_or(Defaults::writeSteps),
         &AppSettings::writeStepsChanged, this);
    take(m_writeRoute, p.boolValue(key(Keys::writeRoute)).value_or(Defaults::writeRoute),
         &AppSettings::writeRouteChanged, this);
    // Only the exact text "imperial" switches; anything else is the metric default.
    take(m_units, p.string(key(Keys::units)) == rawValue(Units::imperial) ? Units::imperial : Units::metric,
         &AppSettings::unitsChanged, this);
    take(m_defaultCadence, p.intValue(key(Keys::cadence)).value_or(Defaults::cadence),
         &AppSettings::defaultCadenceChanged, this);
    take(m_defaultDurationMinutes, p.doubleValue(key(Keys::duration)).value_or(Defaults::durationMinutes),
         &AppSettings::defaultDurationMinutesChanged, this);
    take(m_defaultDistanceKm, p.doubleValue(key(Keys::distance)).value_or(Defaults::distanceKm),
         &AppSettings::defaultDistanceKmChanged, this);
    hrChanged |= take(m_restBpm, p.intValue(key(Keys::restBpm)).value_or(Defaults::restBpm),
                      &AppSettings::restBpmChanged, this);
    hrChanged |= take(m_maxBpm, p.intValue(key(Keys::maxBpm)).value_or(Defaults::maxBpm),
                      &AppSettings::maxBpmChanged, this);
    hrChanged |= take(m_paceMaxSec, p.intValue(key(Keys::paceMaxSec)).value_or(Defaults::paceMaxSec),
                      &AppSettings::paceMaxSecChanged, this);
    if (hrChanged)
        emit hrProfileChanged();
}

AppSettings &AppSettings::shared()
{
    // Never destroyed, like the store it reads.
    static AppSettings *const settings = new AppSettings(Preferences::standard());
    return *settings;
}

void AppSettings::setDefaultWeightKg(double value)
{
    const bool changed = m_defaultWeightKg != value;
    m_defaultWeightKg = value;
    if (changed)
        emit defaultWeightKgChanged();
    m_preferences.setDouble(key(Keys::weight), value);
}

void AppSettings::setDefaultPaceSecondsPerKm(double value)
{
    const bool changed = m_defaultPaceSecondsPerKm != value;
    m_defaultPaceSecondsPerKm = value;
    if (changed)
        emit defaultPaceSecondsPerKmChanged();
    m_preferences.setDouble(key(Keys::pace), value);
}

void AppSettings::setWriteHeartRate(bool value)
{
    const bool changed = m_writeHeartRate != value;
    m_writeHeartRate = value;
    if (changed)
        emit writeHeartRateChanged();
    m_preferences.setBool(key(Keys::writeHeartRate), value);
}

void AppSettings::setWriteSteps(bool value)
{
    const bool changed = m_writeSteps != value;
    m_writeSteps = value;
    if (changed)
        emit writeStepsChanged();
    m_preferences.setBool(key(Keys::writeSteps), value);
}

void AppSettings::setWriteRoute(bool value)
{
    const bool changed = m_writeRoute != value;
    m_writeRoute = value;
    if (changed)
        emit writeRouteChanged();
    m_preferences.setBool(key(Keys::writeRoute), value);
}

void AppSettings::setUnits(Units value)
{
    const bool changed = m_units != value;
    m_units = value;
    if (changed)
        emit unitsChanged();
    m_preferences.setString(key(Keys::units), rawValue(value));
}

void AppSettings::setUnitsRawValue(const QString &raw)
{
    if (const std::optional<Units> units = parseUnits(raw))
        setUnits(*units);
}

void AppSettings::setDefaultCadence(int value)
{
    const bool changed = m_defaultCadence != value;
    m_defaultCadence = value;
    if (changed)
        emit defaultCadenceChanged();
    m_preferences.setInteger(key(Keys::cadence), value);
}

void AppSettings::setDefaultDurationMinutes(double value)
{
    const bool changed = m_defaultDurationMinutes != value;
    m_defaultDurationMinutes = value;
    if (changed)
        emit defaultDurationMinutesChanged();
    m_preferences.setDouble(key(Keys::duration), value);
}

void AppSettings::setDefaultDistanceKm(double value)
{
    const bool changed = m_defaultDistanceKm != value;
    m_defaultDistanceKm = value;
    if (changed)
        emit defaultDistanceKmChanged();
    m_preferences.setDouble(key(Keys::distance), value);
}

void AppSettings::setRestBpm(int value)
{
    const bool changed = m_restBpm != value;
    m_restBpm = value;
    if (changed) {
        emit restBpmChanged();
        emit hrProfileChanged();
    }
    m_preferences.setInteger(key(Keys::restBpm), value);
}

void AppSettings::setMaxBpm(int value)
{
    const bool changed = m_maxBpm != value;
    m_maxBpm = value;
    if (changed) {
        emit maxBpmChanged();
        emit hrProfileChanged();
    }
    m_preferences.setInteger(key(Keys::maxBpm), value);
}

void AppSettings::setPaceMaxSec(int value)
{
    const bool changed = m_paceMaxSec != value;
    m_paceMaxSec = value;
    if (changed) {
        emit paceMaxSecChanged();
        emit hrProfileChanged();
    }
    m_preferences.setInteger(key(Keys::paceMaxSec), value);
}

HrProfile AppSettings::hrProfile() const
{
    return HrProfile{m_restBpm, m_maxBpm, m_paceMaxSec}.sanitized();
}

QString AppSettings::hrSummary() const
{
    return hrProfile().summary();
}

QString AppSettings::defaultPaceText() const
{
    return Format::pace(m_defaultPaceSecondsPerKm);
}

void AppSettings::resetToDefaults()
{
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
