// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_model.h"

#include "prefs/app_settings.h"
#include "prefs/quota_store.h"
#include "records/assign_field.h"
#include "records/history_store.h"
#include "recording/batch_run.h"
#include "synthesis/batch_planner.h"
#include "task_keep_alive.h"
#include "ui_texts.h"



namespace paceloom {

using namespace Qt::StringLiterals;

// Holds the settings for a batch of workouts and runs one batch at a time. The setters go through
// assign(), which reports plan changes, and plan() gathers the fields into a new BatchPlan
// whenever it is asked. run() checks its dependencies, clears the last run's counts and log, and
// hands plan() to a BatchRun as a callback. The batch's signals come back as log lines, counts,
// progress and error text until finishRun() takes it down and emits runFinished(). m_run is
// non-null only in between, and cancel() and the health access's closing signal test it before
// reaching the batch.
const TrackConfig BatchModel::fixedTrack = standardTrack;

// One batch run in progress, and the hold on the model while it lasts.
struct BatchModel::Run {
    std::unique_ptr<BatchRun> batch;
    TaskKeepAlive keepAlive;

    explicit Run(QObject *model) : keepAlive(model) {}
};

namespace {

// planChanged() follows only when assignField reports a change and the field feeds plan(). The
// run-state setters pass false, so progress ticks don't make views recompute dayCount and
// totalRuns.
template <typename T, typename Signal>
void assign(BatchModel *model, T &field, const T &value, Signal signal, bool affectsPlan = true)
{
    if (assignField(model, field, value, signal) && affectsPlan)
        emit model->planChanged();
}

}  // namespace

// Both days come from one clock reading, so a new model spans a single day. This relies on
// m_startDay being declared before m_endDay, as members initialise in declaration order.
BatchModel::BatchModel(QObject *parent)
    : WorkoutFieldsModel(parent),
      m_startDay(QDateTime::currentDateTime()),
      m_endDay(m_startDay),
      m_weights(BatchPlanner::Defaults::weights()),
      m_logModel(new BatchLogModel(this))
{
}

// Defined here because unique_ptr needs the full Run type to delete it, and the header only
// declares Run.
BatchModel::~BatchModel() = default;

// ---- fields ---------------------------------------------------------------------------------------

void BatchModel::setStartDay(const QDateTime &day) { assign(this, m_startDay, day, &BatchModel::startDayChanged); }
void BatchModel::setEndDay(const QDateTime &day) { assign(this, m_endDay, day, &BatchModel::endDayChanged); }
void BatchModel::setRunsPerDay(int value) { assign(this, m_runsPerDay, value, &BatchModel::runsPerDayChanged); }
void BatchModel::setWindowStart(int hour) { assign(this, m_windowStart, hour, &BatchModel::windowStartChanged); }
void BatchModel::setWindowEnd(int hour) { assign(this, m_windowEnd, hour, &BatchModel::windowEndChanged); }
void BatchModel::setActivityWeights(const QMap<ActivityKind, double> &weights) { assign(this, m_weights, weights, &BatchModel::weightsChanged); }
void BatchModel::setChosenRouteMode(RouteMode mode) { assign(this, m_routeMode, mode, &BatchModel::routeModeChanged); }
void BatchModel::setSeed(qint64 value) { assign(this, m_seed, value, &BatchModel::seedChanged); }
void BatchModel::setIsRunning(bool running) { assign(this, m_isRunning, running, &BatchModel::isRunningChanged, false); }
void BatchModel::setProgress(double value) { assign(this, m_progress, value, &BatchModel::progressChanged, false); }
void BatchModel::setDoneCount(int value) { assign(this, m_doneCount, value, &BatchModel::doneCountChanged, false); }
void BatchModel::setFailCount(int value) { assign(this, m_failCount, value, &BatchModel::failCountChanged, false); }
void BatchModel::setErrorText(std::optional<QString> text) { assign(this, m_errorText, text, &BatchModel::errorTextChanged, false); }

void BatchModel::setWeight(ActivityKind kind, double weight)
{
    // Edits a copy so that the setter can still compare it with the old map and signal a real
    // change.
    QMap<ActivityKind, double> weights = m_weights;
    weights.insert(kind, weight);
    setActivityWeights(weights);
}

QVariantMap BatchModel::weights() const
{
    QVariantMap map;
    for (auto it = m_weights.cbegin(); it != m_weights.cend(); ++it)
        map.insert(rawValue(it.key()), it.value());
    return map;
}

void BatchModel::setWeights(const QVariantMap &map)
{
    // Replaces the whole map: kinds missing from the input lose their weight, keys that don't
    // parse are dropped, and a value that isn't a number counts as 0.
    QMap<ActivityKind, double> weights;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (const auto kind = parseActivityKind(it.key()))
            weights.insert(*kind, it.value().toDouble());
    setActivityWeights(weights);
}

void BatchModel::setRouteMode(const QString &raw)
{
    // Text that names no mode leaves the current one in place.
    if (const auto mode = parseRouteMode(raw))
        setChosenRouteMode(*mode);
}

void BatchModel::setHealth(HealthAccess *health)
{
    if (m_health == health)
        return;
    // Drops the old access's link first; otherwise its closing would still cancel runs that use
    // the new one.
    if (m_health)
        disconnect(m_health, &HealthAccess::closing, this, nullptr);
    m_health = health;
    // A quit stops the run after the workout in progress, as the stop button does.
    if (m_health)
        connect(m_health, &HealthAccess::closing, this, [this] {
            if (m_run)
                m_run->batch->cancel();
        });
    emit healthChanged();
}

const HealthWriter *BatchModel::healthWriter() const
{
    return m_health ? &m_health->writer() : nullptr;
}

void BatchModel::setHistory(HistoryStore *store)
{
    if (m_history == store)
        return;
    m_history = store;
    emit historyChanged();
}

void BatchModel::append(const QString &line)
{
    // Both copies of the log must get the same lines: m_log backs the log property, m_logModel
    // feeds views row by row.
    m_log.append(line);
    m_logModel->append(line);
    emit logChanged();
}

// ---- derived values ----------------------------------------------------------------------------

BatchPlan BatchModel::plan() const
{
    return BatchPlan{m_startDay,
                     m_endDay,
                     m_runsPerDay,
                     m_windowStart,
                     m_windowEnd,
                     m_weights,
                     BatchPlanner::templatePlan(now(), durationMinutes(), distanceKm(), hrProfile(), cadence(),
                                                weightKg(), m_routeMode, m_seed)};
}

int BatchModel::dayCount() const { return int(plan().days(zone()).size()); }

// Widened before multiplying, so a long range with many runs per day can't overflow int. A
// negative runs-per-day counts as 0: 3 days at 2 give 6, at -1 give 0.
qint64 BatchModel::totalRuns() const { return qint64(dayCount()) * std::max(m_runsPerDay, 0); }

ActivityKind BatchModel::pickKind() const { return BatchPlanner().pickKind(plan()); }

QDateTime BatchModel::randomStart(const QDateTime &day, int sequence) const
{
    return BatchPlanner().randomStart(plan(), day, sequence, zone());
}

// ---- operations ------------------------------------------------------------------------------

void BatchModel::cancel()
{
    // With no batch to ask, the cancel line goes straight into the log.
    if (m_run)
        m_run->batch->cancel();  // logs the request through the run
    else
        append(BatchRun::cancelLine());
}

void BatchModel::run()
{
    AppSettings *settings = this->settings();
    QuotaStore *quota = this->quota();
    // These exits are silent: no error text and no runFinished(), unlike the missing-store exit
    // below.
    if (m_isRunning || !settings || !quota)
        return;
    setErrorText(std::nullopt);
    const HealthWriter *writer = healthWriter();
    if (!m_history || !writer) {
        qCritical("BatchModel: run() needs its history and health (or healthWriter) set");
        setErrorText(missingStoreText());
        emit runFinished();
        return;
    }

    setIsRunning(true);
    setDoneCount(0);
    setFailCount(0);
    setProgress(0);
    m_log.clear();
    m_logModel->clear();
    emit logChanged();

    BatchRun::Setup setup;
    // Read again before every slot, so slider changes made during the run apply to later slots.
    setup.plan = [this] { return plan(); };
    // The zone is read once here, so setTimeZone() during a run doesn't move the run's calendar,
    // although plan() is read anew.
    setup.calendar = zone();
    setup.recorder.emplace(*quota, *m_history, *writer, m_clock);
    // The write switches hold for the whole run.
    setup.healthOptions = HealthWriteOptions{settings->writeHeartRate(), settings->writeSteps(), settings->writeRoute()};

    m_run = std::make_unique<Run>(this);
    m_run->keepAlive.hold();
    m_run->batch = std::make_unique<BatchRun>(std::move(setup));
    BatchRun *batch = m_run->batch.get();
    // Connected before start(), so that lines or counts sent while it starts aren't lost.
    connect(batch, &BatchRun::lineAppended, this, &BatchModel::append);
    connect(batch, &BatchRun::countsChanged, this, [this](int done, int failed) {
        setDoneCount(done);
        setFailCount(failed);
    });
    connect(batch, &BatchRun::progressChanged, this, &BatchModel::setProgress);
    connect(batch, &BatchRun::errorTextChanged, this, [this](const QString &text) { setErrorText(text); });
    connect(batch, &BatchRun::finished, this, &BatchModel::finishRun);
    batch->start();
}

void BatchModel::finishRun()
{
    setIsRunning(false);
    // Moving the run out leaves m_run null during runFinished(), so a listener can call run()
    // again from there without its new run being overwritten.
    std::unique_ptr<Run> run = std::move(m_run);
    // The run is still inside its own signal.
    run->batch.release()->deleteLater();
    emit runFinished();
    // Let go last, after the runFinished() listeners have returned, because the hold is what
    // covers the model during the run.
    run->keepAlive.release();
}

}  // namespace paceloom
