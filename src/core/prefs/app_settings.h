// SPDX-License-Identifier: GPL-3.0-or-later
// The user's defaults for a new workout, the health-write switches and the display units.
// Every assignment is stored at once. Loading takes a stored number only within the range a plan
// allows for it; another value gives the default, and a warning names it once.
#pragma once

#include "preferences.h"
#include "synthesis/hr_profile.h"
#include "synthesis/models.h"
#include "synthesis/value_ranges.h"

#include <QHash>

#include <QObject>
#include <QString>

namespace paceloom {

class AppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(double defaultWeightKg READ defaultWeightKg WRITE setDefaultWeightKg NOTIFY defaultWeightKgChanged)
    Q_PROPERTY(double defaultPaceSecondsPerKm READ defaultPaceSecondsPerKm WRITE setDefaultPaceSecondsPerKm
                   NOTIFY defaultPaceSecondsPerKmChanged)
    Q_PROPERTY(bool writeHeartRate READ writeHeartRate WRITE setWriteHeartRate NOTIFY writeHeartRateChanged)
    Q_PROPERTY(bool writeSteps READ writeSteps WRITE setWriteSteps NOTIFY writeStepsChanged)
    Q_PROPERTY(bool writeRoute READ writeRoute WRITE setWriteRoute NOTIFY writeRouteChanged)
    // The raw value, "metric" or "imperial"; other texts are ignored on assignment.
    Q_PROPERTY(QString units READ unitsRawValue WRITE setUnitsRawValue NOTIFY unitsChanged)
    Q_PROPERTY(int defaultCadence READ defaultCadence WRITE setDefaultCadence NOTIFY defaultCadenceChanged)
    Q_PROPERTY(double defaultDurationMinutes READ defaultDurationMinutes WRITE setDefaultDurationMinutes
                   NOTIFY defaultDurationMinutesChanged)
    Q_PROPERTY(double defaultDistanceKm READ defaultDistanceKm WRITE setDefaultDistanceKm NOTIFY defaultDistanceKmChanged)
    Q_PROPERTY(int restBpm READ restBpm WRITE setRestBpm NOTIFY restBpmChanged)
    Q_PROPERTY(int maxBpm READ maxBpm WRITE setMaxBpm NOTIFY maxBpmChanged)
    Q_PROPERTY(int paceMaxSec READ paceMaxSec WRITE setPaceMaxSec NOTIFY paceMaxSecChanged)
    // In the interface language: read again when the profile or the language changes.
    Q_PROPERTY(QString hrSummary READ hrSummary NOTIFY hrSummaryChanged)
    Q_PROPERTY(QString defaultPaceText READ defaultPaceText NOTIFY defaultPaceSecondsPerKmChanged)
    // Why the last assignment could not be stored (the settings file or its lock, and the
    // system's reason); the property then keeps the stored value. Empty once one is stored.
    Q_PROPERTY(QString writeError READ writeError NOTIFY writeErrorChanged)

public:
    struct Keys {
        static constexpr const char16_t *weight = u"paceloom.settings.weight";
        static constexpr const char16_t *pace = u"paceloom.settings.pace";
        static constexpr const char16_t *writeHeartRate = u"paceloom.settings.writeHeartRate";
        static constexpr const char16_t *writeSteps = u"paceloom.settings.writeSteps";
        static constexpr const char16_t *writeRoute = u"paceloom.settings.writeRoute";
        static constexpr const char16_t *units = u"paceloom.settings.units";
        static constexpr const char16_t *cadence = u"paceloom.settings.cadence";
        static constexpr const char16_t *duration = u"paceloom.settings.duration";
        static constexpr const char16_t *distance = u"paceloom.settings.distance";
        static constexpr const char16_t *restBpm = u"paceloom.settings.restBpm";
        static constexpr const char16_t *maxBpm = u"paceloom.settings.maxBpm";
        static constexpr const char16_t *paceMaxSec = u"paceloom.settings.paceMaxSec";
    };

    struct Defaults {
        static constexpr double weightKg = 62.0;
        static constexpr double paceSecondsPerKm = 360.0;
        static constexpr bool writeHeartRate = true;
        static constexpr bool writeSteps = true;
        static constexpr bool writeRoute = true;
        static constexpr Units units = Units::metric;
        static constexpr int cadence = 172;
        static constexpr double durationMinutes = 35.0;
        static constexpr double distanceKm = 6.0;
        static constexpr int restBpm = HrProfile::defaultRest;
        static constexpr int maxBpm = HrProfile::defaultMax;
        static constexpr int paceMaxSec = HrProfile::defaultPaceMaxSec;
    };

    // Reads every preference from `preferences`, which must outlive this object. Writes nothing.
    // Values another process stores later are taken in and announced.
    explicit AppSettings(Preferences &preferences, QObject *parent = nullptr);

    Preferences &preferences() const { return m_preferences; }
    QString writeError() const { return m_preferences.writeError(); }

    double defaultWeightKg() const { return m_defaultWeightKg; }
    double defaultPaceSecondsPerKm() const { return m_defaultPaceSecondsPerKm; }
    bool writeHeartRate() const { return m_writeHeartRate; }
    bool writeSteps() const { return m_writeSteps; }
    bool writeRoute() const { return m_writeRoute; }
    Units units() const { return m_units; }
    QString unitsRawValue() const { return rawValue(m_units); }
    int defaultCadence() const { return m_defaultCadence; }
    double defaultDurationMinutes() const { return m_defaultDurationMinutes; }
    double defaultDistanceKm() const { return m_defaultDistanceKm; }
    int restBpm() const { return m_restBpm; }
    int maxBpm() const { return m_maxBpm; }
    int paceMaxSec() const { return m_paceMaxSec; }

    // Assignments always store (so a reset leaves every key written) but announce only changes.
    // A value that cannot be stored is not taken: the property keeps the stored value and is
    // announced all the same, so a control that already shows the new value goes back.
    void setDefaultWeightKg(double value);
    void setDefaultPaceSecondsPerKm(double value);
    void setWriteHeartRate(bool value);
    void setWriteSteps(bool value);
    void setWriteRoute(bool value);
    void setUnits(Units value);
    void setUnitsRawValue(const QString &raw);
    void setDefaultCadence(int value);
    void setDefaultDurationMinutes(double value);
    void setDefaultDistanceKm(double value);
    void setRestBpm(int value);
    void setMaxBpm(int value);
    void setPaceMaxSec(int value);

    // The stored heart-rate fields, clamped into their ranges.
    HrProfile hrProfile() const;
    // "静息 60　最高 190　最快 1km 4:00" of the clamped profile.
    QString hrSummary() const;
    // "6'00\"" for the default 360.
    QString defaultPaceText() const;

    Q_INVOKABLE void resetToDefaults();

signals:
    void defaultWeightKgChanged();
    void defaultPaceSecondsPerKmChanged();
    void writeHeartRateChanged();
    void writeStepsChanged();
    void writeRouteChanged();
    void unitsChanged();
    void defaultCadenceChanged();
    void defaultDurationMinutesChanged();
    void defaultDistanceKmChanged();
    void restBpmChanged();
    void maxBpmChanged();
    void paceMaxSecChanged();
    // Any of restBpm, maxBpm, paceMaxSec changed, so hrProfile and hrSummary did.
    void hrProfileChanged();
    void hrSummaryChanged();
    void writeErrorChanged();

private:
    // Every property from the store, announcing those that changed.
    void load();
    // After storing `value` under `k`: the properties show what the store holds, and `field`
    // is announced when that is not `value`.
    // `stored` when it is within `range`, else `fallback`, warning once per value found.
    template <typename T>
    T ranged(const char16_t *k, std::optional<T> stored, RangedValue range, T fallback);
    template <typename T>
    void settle(const char16_t *k, bool stored, const T &value, const T &field, void (AppSettings::*changed)());

    Preferences &m_preferences;
    // The refused value of each key, as found, so each is warned about once.
    QHash<QString, QString> m_refused;
    double m_defaultWeightKg = Defaults::weightKg;
    double m_defaultPaceSecondsPerKm = Defaults::paceSecondsPerKm;
    bool m_writeHeartRate = Defaults::writeHeartRate;
    bool m_writeSteps = Defaults::writeSteps;
    bool m_writeRoute = Defaults::writeRoute;
    Units m_units = Defaults::units;
    int m_defaultCadence = Defaults::cadence;
    double m_defaultDurationMinutes = Defaults::durationMinutes;
    double m_defaultDistanceKm = Defaults::distanceKm;
    int m_restBpm = Defaults::restBpm;
    int m_maxBpm = Defaults::maxBpm;
    int m_paceMaxSec = Defaults::paceMaxSec;
};

}  // namespace paceloom
