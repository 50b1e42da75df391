// SPDX-License-Identifier: GPL-3.0-or-later
// The Batch tab's state over the core's batch run: many workouts over a range of days, written
// one after another into the health store, with a progress count and a log. All fields change on
// the main thread; the workouts are generated and written off it.
#pragma once

#include "batch_log_model.h"
#include "health/health_writer.h"
#include "health_access.h"
#include "prefs/app_settings.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"
#include "synthesis/batch_planner.h"
#include "synthesis/format.h"
#include "synthesis/models.h"
#include "workout_fields_model.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimeZone>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace paceloom {

class TaskKeepAlive;

class BatchModel : public WorkoutFieldsModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QDateTime startDay READ startDay WRITE setStartDay NOTIFY startDayChanged)
    Q_PROPERTY(QDateTime endDay READ endDay WRITE setEndDay NOTIFY endDayChanged)
    Q_PROPERTY(int runsPerDay READ runsPerDay WRITE setRunsPerDay NOTIFY runsPerDayChanged)
    Q_PROPERTY(int windowStart READ windowStart WRITE setWindowStart NOTIFY windowStartChanged)
    Q_PROPERTY(int windowEnd READ windowEnd WRITE setWindowEnd NOTIFY windowEndChanged)
    // Raw kind value → relative weight, e.g. {"outdoor_run": 0.4, ...}.
    Q_PROPERTY(QVariantMap weights READ weights WRITE setWeights NOTIFY weightsChanged)
    Q_PROPERTY(QString routeMode READ routeMode WRITE setRouteMode NOTIFY routeModeChanged)
    Q_PROPERTY(qint64 seed READ seed WRITE setSeed NOTIFY seedChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(int doneCount READ doneCount NOTIFY doneCountChanged)
    Q_PROPERTY(int failCount READ failCount NOTIFY failCountChanged)
    Q_PROPERTY(QStringList log READ log NOTIFY logChanged)
    // The same log for views: rows are appended, never re-sent whole.
    Q_PROPERTY(paceloom::BatchLogModel *logModel READ logModel CONSTANT)
    // Empty unless the daily limit stopped the last run.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(qint64 totalRuns READ totalRuns NOTIFY planChanged)
    Q_PROPERTY(int dayCount READ dayCount NOTIFY planChanged)
    Q_PROPERTY(QString hrSummary READ hrSummary NOTIFY planTextsChanged)

    // Dependencies, set by whoever creates the model; there is no fallback to shared instances.
    Q_PROPERTY(paceloom::HistoryStore *history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(paceloom::HealthAccess *health READ health WRITE setHealth NOTIFY healthChanged)

public:
    // The one track every batch workout runs on.
    static const TrackConfig fixedTrack;

    explicit BatchModel(QObject *parent = nullptr);
    ~BatchModel() override;

    QDateTime startDay() const { return m_startDay; }
    void setStartDay(const QDateTime &day);
    QDateTime endDay() const { return m_endDay; }
    void setEndDay(const QDateTime &day);
    int runsPerDay() const { return m_runsPerDay; }
    void setRunsPerDay(int value);
    int windowStart() const { return m_windowStart; }
    void setWindowStart(int hour);
    int windowEnd() const { return m_windowEnd; }
    void setWindowEnd(int hour);
    const QMap<ActivityKind, double> &activityWeights() const { return m_weights; }
    void setActivityWeights(const QMap<ActivityKind, double> &weights);
    void setWeight(ActivityKind kind, double weight);
    QVariantMap weights() const;
    void setWeights(const QVariantMap &map);
    RouteMode chosenRouteMode() const { return m_routeMode; }
    void setChosenRouteMode(RouteMode mode);
    QString routeMode() const { return rawValue(m_routeMode); }
    void setRouteMode(const QString &raw);
    qint64 seed() const { return m_seed; }
    void setSeed(qint64 value);

    bool isRunning() const { return m_isRunning; }
    double progress() const { return m_progress; }
    int doneCount() const { return m_doneCount; }
    int failCount() const { return m_failCount; }
    const QStringList &log() const { return m_log; }
    BatchLogModel *logModel() const { return m_logModel; }
    QString errorText() const { return m_errorText.value_or(QString()); }

    // Derived on every read.
    BatchPlan plan() const;
    qint64 totalRuns() const;
    int dayCount() const;
    QString hrSummary() const { return Format::hrSummary(hrProfile()); }

    HistoryStore *history() const { return m_history.data(); }
    void setHistory(HistoryStore *store);
    HealthAccess *health() const { return m_health.data(); }
    void setHealth(HealthAccess *health);
    // The health access's writer; null when none is set.
    const HealthWriter *healthWriter() const;
    // for unit testing: the clock and the calendar's zone.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    void setTimeZone(const QTimeZone &zone) { m_zone = zone; }

    // Starts a whole run and returns at once; runFinished() is emitted when it has ended.
    Q_INVOKABLE void run();
    // Asks a running batch to stop once the workout in progress is written.
    Q_INVOKABLE void cancel();

    ActivityKind pickKind() const;
    QDateTime randomStart(const QDateTime &day, int sequence) const;

signals:
    void startDayChanged();
    void endDayChanged();
    void runsPerDayChanged();
    void windowStartChanged();
    void windowEndChanged();
    void weightsChanged();
    void routeModeChanged();
    void seedChanged();
    void isRunningChanged();
    void progressChanged();
    void doneCountChanged();
    void failCountChanged();
    void logChanged();
    void errorTextChanged();
    void historyChanged();
    void healthChanged();
    void runFinished();

private:
    struct Run;

    void finishRun();
    void append(const QString &line);
    void setIsRunning(bool running);
    void setProgress(double value);
    void setDoneCount(int value);
    void setFailCount(int value);
    void setErrorText(std::optional<QString> text);
    QDateTime now() const { return m_clock(); }
    QTimeZone zone() const { return m_zone.isValid() ? m_zone : QTimeZone::systemTimeZone(); }

    QDateTime m_startDay;
    QDateTime m_endDay;
    int m_runsPerDay = BatchPlanner::Defaults::runsPerDay;
    int m_windowStart = BatchPlanner::Defaults::windowStartHour;
    int m_windowEnd = BatchPlanner::Defaults::windowEndHour;
    QMap<ActivityKind, double> m_weights;
    RouteMode m_routeMode = RouteMode::track;
    qint64 m_seed = BatchPlanner::Defaults::seed;
    bool m_isRunning = false;
    double m_progress = 0;
    int m_doneCount = 0;
    int m_failCount = 0;
    QStringList m_log;
    BatchLogModel *m_logModel = nullptr;
    std::optional<QString> m_errorText;

    std::unique_ptr<Run> m_run;
    QPointer<HistoryStore> m_history;
    QPointer<HealthAccess> m_health;
    std::function<QDateTime()> m_clock = &QDateTime::currentDateTime;
    QTimeZone m_zone;
};

}  // namespace paceloom
