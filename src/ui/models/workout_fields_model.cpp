// SPDX-License-Identifier: GPL-3.0-or-later
#include "workout_fields_model.h"

#include "prefs/language.h"
#include "records/assign_field.h"

namespace paceloom {

WorkoutFieldsModel::WorkoutFieldsModel(QObject *parent) : QObject(parent)
{
    connect(this, &WorkoutFieldsModel::planChanged, this, &WorkoutFieldsModel::planTextsChanged);
    connect(this, &WorkoutFieldsModel::languageChanged, this, &WorkoutFieldsModel::planTextsChanged);
    Language::watchChanges(this, [this] { emit languageChanged(); });
}

// Takes the field and its signal as arguments; planChanged follows only when assignField() returns
// true.
void WorkoutFieldsModel::assignPlanField(double &field, double value, void (WorkoutFieldsModel::*changed)())
{
    if (assignField(this, field, value, changed))
        emit planChanged();
}

void WorkoutFieldsModel::setDurationMinutes(double value) { assignPlanField(m_durationMinutes, value, &WorkoutFieldsModel::durationMinutesChanged); }
void WorkoutFieldsModel::setDistanceKm(double value) { assignPlanField(m_distanceKm, value, &WorkoutFieldsModel::distanceKmChanged); }
void WorkoutFieldsModel::setRestBpm(double value) { assignPlanField(m_restBpm, value, &WorkoutFieldsModel::restBpmChanged); }
void WorkoutFieldsModel::setMaxBpm(double value) { assignPlanField(m_maxBpm, value, &WorkoutFieldsModel::maxBpmChanged); }
void WorkoutFieldsModel::setPaceMaxSeconds(double value) { assignPlanField(m_paceMaxSeconds, value, &WorkoutFieldsModel::paceMaxSecondsChanged); }
void WorkoutFieldsModel::setCadence(double value) { assignPlanField(m_cadence, value, &WorkoutFieldsModel::cadenceChanged); }
void WorkoutFieldsModel::setWeightKg(double value) { assignPlanField(m_weightKg, value, &WorkoutFieldsModel::weightKgChanged); }

HrProfile WorkoutFieldsModel::hrProfile() const
{
    return HrProfile::fromEditedValues(m_restBpm, m_maxBpm, m_paceMaxSeconds);
}

void WorkoutFieldsModel::setSettings(AppSettings *settings)
{
    if (m_settings == settings)
        return;
    m_settings = settings;
    emit settingsChanged();
}

void WorkoutFieldsModel::setQuota(QuotaStore *quota)
{
    if (m_quota == quota)
        return;
    m_quota = quota;
    emit quotaChanged();
}

void WorkoutFieldsModel::applyDefaults()
{
    AppSettings *settings = m_settings.data();
    if (m_defaultsApplied || !settings)
        return;
    m_defaultsApplied = true;
    setWeightKg(settings->defaultWeightKg());
    setCadence(settings->defaultCadence());
    setDurationMinutes(settings->defaultDurationMinutes());
    setDistanceKm(settings->defaultDistanceKm());
    setRestBpm(settings->restBpm());
    setMaxBpm(settings->maxBpm());
    setPaceMaxSeconds(settings->paceMaxSec());
}

}  // namespace paceloom
