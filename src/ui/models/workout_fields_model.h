// SPDX-License-Identifier: GPL-3.0-or-later
// The workout fields both the Generate and the Batch tab edit, their start values and the
// one-time copy of the user's defaults into them. Every field takes part in the plan.
#pragma once

#include "prefs/app_settings.h"
#include "prefs/quota_store.h"
#include "synthesis/hr_profile.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace paceloom {

class WorkoutFieldsModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

    // Sliders hold floats; the plan rounds them its own way.
    Q_PROPERTY(double durationMinutes READ durationMinutes WRITE setDurationMinutes NOTIFY durationMinutesChanged)
    Q_PROPERTY(double distanceKm READ distanceKm WRITE setDistanceKm NOTIFY distanceKmChanged)
    Q_PROPERTY(double restBpm READ restBpm WRITE setRestBpm NOTIFY restBpmChanged)
    Q_PROPERTY(double maxBpm READ maxBpm WRITE setMaxBpm NOTIFY maxBpmChanged)
    Q_PROPERTY(double paceMaxSeconds READ paceMaxSeconds WRITE setPaceMaxSeconds NOTIFY paceMaxSecondsChanged)
    Q_PROPERTY(double cadence READ cadence WRITE setCadence NOTIFY cadenceChanged)
    Q_PROPERTY(double weightKg READ weightKg WRITE setWeightKg NOTIFY weightKgChanged)
    // The stores a screen works with, set like the others: the user's settings (their defaults,
    // what a write includes) and the daily count a write or a batch uses up.
    Q_PROPERTY(paceloom::AppSettings *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(paceloom::QuotaStore *quota READ quota WRITE setQuota NOTIFY quotaChanged)

public:
    explicit WorkoutFieldsModel(QObject *parent = nullptr);

    double durationMinutes() const { return m_durationMinutes; }
    void setDurationMinutes(double value);
    double distanceKm() const { return m_distanceKm; }
    void setDistanceKm(double value);
    double restBpm() const { return m_restBpm; }
    void setRestBpm(double value);
    double maxBpm() const { return m_maxBpm; }
    void setMaxBpm(double value);
    double paceMaxSeconds() const { return m_paceMaxSeconds; }
    void setPaceMaxSeconds(double value);
    double cadence() const { return m_cadence; }
    void setCadence(double value);
    double weightKg() const { return m_weightKg; }
    void setWeightKg(double value);

    AppSettings *settings() const { return m_settings.data(); }
    void setSettings(AppSettings *settings);
    QuotaStore *quota() const { return m_quota.data(); }
    void setQuota(QuotaStore *quota);

    // The profile of the three heart-rate fields, derived on every read.
    HrProfile hrProfile() const;

    // Copies the user's defaults from `settings` once; later calls (and none set) leave the fields
    // alone.
    Q_INVOKABLE void applyDefaults();

signals:
    void durationMinutesChanged();
    void distanceKmChanged();
    void restBpmChanged();
    void maxBpmChanged();
    void paceMaxSecondsChanged();
    void cadenceChanged();
    void weightKgChanged();
    void settingsChanged();
    void quotaChanged();
    // Any field the plan is built from changed.
    void planChanged();
    // The interface language changed: every text a subclass translates when read.
    void languageChanged();
    // The plan or the language changed: a text about the plan (hrSummary, paceWarning).
    void planTextsChanged();

private:
    void assignPlanField(double &field, double value, void (WorkoutFieldsModel::*changed)());

    double m_durationMinutes = AppSettings::Defaults::durationMinutes;
    double m_distanceKm = AppSettings::Defaults::distanceKm;
    double m_restBpm = AppSettings::Defaults::restBpm;
    double m_maxBpm = AppSettings::Defaults::maxBpm;
    double m_paceMaxSeconds = AppSettings::Defaults::paceMaxSec;
    double m_cadence = AppSettings::Defaults::cadence;
    double m_weightKg = AppSettings::Defaults::weightKg;
    bool m_defaultsApplied = false;
    QPointer<AppSettings> m_settings;
    QPointer<QuotaStore> m_quota;
};

}  // namespace paceloom
