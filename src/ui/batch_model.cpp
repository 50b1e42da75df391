/*
 * Fills a span of days with generated workouts, one slot at a time. run() checks its stores, sets
 * up the Run state and calls nextSlot(), which draws an activity and a start, generates a result
 * and hands it to the recorder. A generation failure or the end of the write raises a counter and
 * queues nextSlot() again, until finishRun() closes the batch. The two counters also drive the
 * progress and each slot's seed, so they must be reset before the first slot and raised before the
 * next one.
 */
#include "batch_model.h"

#include "prefs/app_settings.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"
#include "recording/workout_recorder.h"
#include "synthesis/format.h"
#include "synthesis/generator.h"
#include "assign_field.h"
#include "task_keep_alive.h"
#include "ui_texts.h"

#include <QMetaObject>
#include <QRandomGenerator>

#include <cmath>
#include <limits>

namespace paceloom {

using namespace Qt::StringLiterals;

const TrackConfig BatchModel::fixedTrack = standardTrack;

// One batch run in progress.
struct BatchModel::Run {
    QList<QDateTime> days;
    qsizetype dayIndex = 0;
    int slot = 0;
    int slotsToday = -1;  // runsPerDay as it was when the day began; -1 before that
    // Never below 1, so the progress division is defined even for a batch without slots. It keeps
    // the count from the start of the run when runsPerDay changes later.
    qint64 denominator = 1;
    HealthWriteOptions options;
    // Turns null if the store is destroyed during the batch, which nextSlot() treats like a
    // reached limit.
    QPointer<QuotaStore> quota;
    std::unique_ptr<WorkoutRecorder> recorder;
    TaskKeepAlive keepAlive;

    explicit Run(QObject *model) : keepAlive(model) {}
};

namespace {

// planChanged is for inputs of plan(); run state such as progress and counters passes false, so a
// running batch does not signal a new plan at each step.
template <typename T, typename Signal>
void assign(BatchModel *model, T &field, const T &value, Signal signal, bool affectsPlan = true)
{
    if (assignField(model, field, value, signal) && affectsPlan)
        emit model->planChanged();
}

// Truncation toward zero, saturating where a double leaves the int range.
int truncatedInt(double value)
{
    // NaN passes through std::clamp unchanged, and converting it to int is undefined.
    if (std::isnan(value))
        return 0;
    // Clamping has to come before the cast: 172.9 gives 172, -3.7 gives -3 and 1e12 gives
    // 2147483647.
    return static_cast<int>(std::clamp(std::trunc(value), double(std::numeric_limits<int>::min()),
                                       double(std::numeric_limits<int>::max())));
}

QString decimal(qint64 n) { return QString::number(n); }

}  // namespace

// Both ends begin at the same instant, and the weights add up to 1. m_endDay copies m_startDay, so
// m_startDay must stay declared before it in the class.
BatchModel::BatchModel(QObject *parent)
    : WorkoutFieldsModel(parent),
      m_startDay(QDateTime::currentDateTime()),
      m_endDay(m_startDay),
      m_weights{{ActivityKind::outdoorRun, 0.4},
                {ActivityKind::indoorRun, 0.25},
                {ActivityKind::outdoorWalk, 0.2},
                {ActivityKind::outdoorRide, 0.15}}
{
}

// Defined here, where Run is complete, because the unique_ptr needs the full type to delete it.
BatchModel::~BatchModel() = default;

// ---- fields ---------------------------------------------------------------------------------------

void BatchModel::setStartDay(const QDateTime &day) { assign(this, m_startDay, day, &BatchModel::startDayChanged); }
void BatchModel::setEndDay(const QDateTime &day) { assign(this, m_endDay, day, &BatchModel::endDayChanged); }
void BatchModel::setRunsPerDay(int value) { assign(this, m_runsPerDay, value, &BatchModel::runsPerDayChanged); }
void BatchModel::setWindowStart(int hour) { assign(this, m_windowStart, hour, &BatchModel::windowStartChanged); }
void BatchModel::setWindowEnd(int hour) { assign(this, m_windowEnd, hour, &BatchModel::windowEndChanged); }
void BatchModel::setWeights(const QMap<ActivityKind, double> &weights) { assign(this, m_weights, weights, &BatchModel::weightsChanged); }
void BatchModel::setRouteMode(RouteMode mode) { assign(this, m_routeMode, mode, &BatchModel::routeModeChanged); }
void BatchModel::setSeed(qint64 value) { assign(this, m_seed, value, &BatchModel::seedChanged); }
void BatchModel::setIsRunning(bool running) { assign(this, m_isRunning, running, &BatchModel::isRunningChanged, false); }
void BatchModel::setProgress(double value) { assign(this, m_progress, value, &BatchModel::progressChanged, false); }
void BatchModel::setDoneCount(int value) { assign(this, m_doneCount, value, &BatchModel::doneCountChanged, false); }
void BatchModel::setFailCount(int value) { assign(this, m_failCount, value, &BatchModel::failCountChanged, false); }
void BatchModel::setErrorText(std::optional<QString> text) { assign(this, m_errorText, text, &BatchModel::errorTextChanged, false); }

void BatchModel::setWeight(ActivityKind kind, double weight)
{
    // Edits a copy, so that setWeights() still has the old map to compare with and sends its
    // signals as usual.
    QMap<ActivityKind, double> weights = m_weights;
    weights.insert(kind, weight);
    setWeights(weights);
}

QVariantMap BatchModel::weightMap() const
{
    QVariantMap map;
    for (auto it = m_weights.cbegin(); it != m_weights.cend(); ++it)
        map.insert(rawValue(it.key()), it.value());
    return map;
}

void BatchModel::setWeightMap(const QVariantMap &map)
{
    // Starts from an empty map: a kind missing from the input loses its weight, an unknown key is
    // skipped, and a value that does not convert to a number counts as 0.
    QMap<ActivityKind, double> weights;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (const auto kind = parseActivityKind(it.key()))
            weights.insert(*kind, it.value().toDouble());
    setWeights(weights);
}

void BatchModel::setRouteModeRaw(const QString &raw)
{
    // An unknown name leaves the current mode as it is.
    if (const auto mode = parseRouteMode(raw))
        setRouteMode(*mode);
}

void BatchModel::setHealth(HealthAccess *health)
{
    if (m_health == health)
        return;
    m_health = health;
    emit healthChanged();
}

const HealthWriter *BatchModel::healthWriter() const
{
    // m_writer takes precedence over the writer of m_health. With neither set the result is null,
    // which run() refuses.
    if (m_writer)
        return m_writer;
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
    m_log.append(line);
    emit logChanged();
}

// ---- derived values ----------------------------------------------------------------------------

BatchPlan BatchModel::plan() const
{
    // The batch takes only the days and the weights from this plan; slotPlan() builds each
    // workout's own plan with its drawn kind, start and seed.
    const RunPlan templatePlan{ActivityKind::outdoorRun, now(),    durationMinutes(), distanceKm(),
                               hrProfile(),              truncatedInt(cadence()),     weightKg(),
                               m_routeMode,              fixedTrack, QString(),       {},
                               m_seed};
    return BatchPlan{m_startDay, m_endDay, m_runsPerDay, m_windowStart, m_windowEnd, m_weights, templatePlan};
}

int BatchModel::dayCount() const { return int(plan().days(zone()).size()); }

// Widened to 64 bits before multiplying, so large counts do not overflow; a negative runsPerDay
// counts as 0.
qint64 BatchModel::totalRuns() const { return qint64(dayCount()) * std::max(m_runsPerDay, 0); }

// Walks the running sum of the shares until it passes a random number from 0 up to but excluding
// 1. With shares 0.5, 0.3 and 0.2, a draw of 0.6 passes 0.5 but not 0.8 and picks the second kind.
ActivityKind BatchModel::pickKind() const
{
    const QList<std::pair<ActivityKind, double>> shares = plan().normalizedWeights();
    const double r = QRandomGenerator::system()->generateDouble();
    double sum = 0;
    for (const auto &[kind, share] : shares) {
        sum += share;
        if (r < sum)
            return kind;
    }
    // Rounding can leave the sum slightly below 1 with the draw above it; the last kind then takes
    // it. Without any shares the pick is an outdoor run.
    return shares.isEmpty() ? ActivityKind::outdoorRun : shares.last().first;
}

QDateTime BatchModel::randomStart(const QDateTime &day, int sequence) const
{
    const QTimeZone tz = zone();
    // The date is taken in the model's zone, since the same instant can fall on another day
    // elsewhere. startOfDay() also copes with days whose midnight is skipped by a clock change.
    const QDateTime base = day.toTimeZone(tz).date().startOfDay(tz);
    // Keeps at least one hour to draw from, as bounded() needs a range above zero. A window of 6
    // to 22 gives hours 6 to 21; a reversed one of 20 to 8 gives lo 7 and hi 8, so hour 7.
    const int lo = std::min(m_windowStart, m_windowEnd - 1);
    const int hi = std::max(m_windowEnd, lo + 1);
    auto *random = QRandomGenerator::system();
    const qint64 hour = lo + qint64(random->bounded(quint32(hi - lo)));
    const qint64 minute = random->bounded(60);
    QDateTime t = base.addSecs((hour * 60 + minute) * 60);
    if (!t.isValid())
        t = base;
    // Each slot adds its offset to its own fresh draw: slot 3 starts 21 minutes after the drawn
    // time, which may lie past the window's end.
    return t.addSecs(qint64(sequence) * 7 * 60);
}

RunPlan BatchModel::slotPlan(ActivityKind kind, const QDateTime &start) const
{
    // Wrapping 64-bit arithmetic, as the seed sequence is defined.
    const qint64 attempt = qint64(m_doneCount) + m_failCount;
    // Failed attempts count too, so the slot after a failure does not repeat its seed. With m_seed
    // 100, two done and one failed, the seed is 100 + 13 × 3 = 139.
    const qint64 seed = qint64(quint64(m_seed) + 13u * quint64(attempt));
    // An indoor run gets no route whatever m_routeMode says.
    return RunPlan{kind,
                   start,
                   durationMinutes(),
                   distanceKm(),
                   hrProfile(),
                   truncatedInt(cadence()),
                   weightKg(),
                   kind == ActivityKind::indoorRun ? RouteMode::none : m_routeMode,
                   fixedTrack,
                   QString(),
                   {},
                   seed};
}

// ---- operations ------------------------------------------------------------------------------

void BatchModel::cancel()
{
    // Only raises a flag that nextSlot() reads before it starts a slot, so a write in progress
    // still completes and is counted. The next run() clears it.
    m_cancelRequested = true;
    append(u"· 收到中止请求，当前这条写完后停下"_s);
}

void BatchModel::run(AppSettings *settings, QuotaStore *quota)
{
    if (m_isRunning || !settings || !quota)
        return;
    m_cancelRequested = false;
    setErrorText(std::nullopt);
    const HealthWriter *writer = healthWriter();
    // This refusal emits runFinished, unlike the silent return above, so a caller waiting for the
    // end gets one.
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
    emit logChanged();

    m_run = std::make_unique<Run>(this);
    m_run->keepAlive.hold();
    // The days are fixed here, while the window, weights and workout fields are read again for
    // each slot, so edits to those during a batch affect its remaining slots.
    m_run->days = plan().days(zone());
    const qint64 total = qint64(m_run->days.size()) * m_runsPerDay;
    m_run->denominator = total > 1 ? total : 1;
    m_run->options = HealthWriteOptions{settings->writeHeartRate(), settings->writeSteps(), settings->writeRoute()};
    m_run->quota = quota;
    m_run->recorder = std::make_unique<WorkoutRecorder>(*quota, *m_history, *writer, m_clock);
    quota->refresh(now());

    append(u"· 计划 "_s + decimal(m_run->days.size()) + u" 天 × "_s + decimal(m_runsPerDay) + u" 条 = "_s
           + decimal(m_run->denominator) + u" 条"_s);
    // The first slot is handled within this call, so a batch without slots emits runFinished
    // before run() returns.
    nextSlot();
}

void BatchModel::nextSlot()
{
    // Valid only until finishRun(), which destroys the Run; every path that calls it returns at
    // once.
    Run &run = *m_run;
    // Find the next slot; a day's slot count is read when that day begins.
    for (;;) {
        if (run.dayIndex >= run.days.size()) {
            finishRun(false);
            return;
        }
        if (run.slotsToday < 0)
            run.slotsToday = m_runsPerDay;
        if (run.slot < run.slotsToday)
            break;
        // With 2 runs a day, slots 0 and 1 are used and slot 2 leads here. A day whose count is
        // zero or negative is passed over in the same loop.
        ++run.dayIndex;
        run.slot = 0;
        run.slotsToday = -1;
    }

    if (m_cancelRequested) {
        finishRun(false);
        return;
    }
    // The quota is tested first, so the recorder built on it is not asked once the store is gone.
    if (!run.quota || !run.recorder->canRecordOne()) {
        const int used = run.quota ? run.quota->used() : QuotaStore::dailyLimit;
        setErrorText(u"今日已生成 "_s + decimal(used) + u" 条，达到上限 "_s + decimal(QuotaStore::dailyLimit)
                     + u" 条/天，批量停止。"_s);
        append(u"✗ 今日上限已满，停止"_s);
        finishRun(true);
        return;
    }

    // The plan must be built before this slot raises a counter, since its seed depends on both.
    const ActivityKind kind = pickKind();
    const QDateTime start = randomStart(run.days.at(run.dayIndex), run.slot);
    const RunPlan slot = slotPlan(kind, start);
    const QString head = Format::dateTime(start) + u' ' + title(kind);

    // Moves on to the next slot from the event loop, so a long run of failures cannot recurse.
    auto advance = [this] {
        // Call only after raising a counter. The cap matters when runsPerDay grows during the
        // batch and the attempts exceed the denominator.
        setProgress(std::min(1.0, double(qint64(m_doneCount) + m_failCount) / double(m_run->denominator)));
        ++m_run->slot;
        QMetaObject::invokeMethod(this, &BatchModel::nextSlot, Qt::QueuedConnection);
    };

    RunResult result;
    try {
        result = Generator::generate(slot);
    } catch (const GenerationError &error) {
        // The slot is not retried: it counts as failed and the batch goes on.
        setFailCount(m_failCount + 1);
        append(u"✗ "_s + head + u' ' + error.errorDescription());
        advance();
        return;
    }

    // The continuation runs in this object's thread and is dropped if the model is destroyed
    // first. It captures copies, because the locals are gone by then.
    run.recorder->write(result, run.options, this)
        .then(this, [this, head, result, advance](const WorkoutRecorder::Outcome &outcome) {
            if (outcome.written) {
                setDoneCount(m_doneCount + 1);
                QString line = u"✓ "_s + head + u' ' + Format::fixed(result.distanceMeters / 1000.0, 1)
                    + u"km · 样本 "_s + decimal(outcome.report.sampleCount);
                if (outcome.report.routeSaved)
                    line += u" · 路线 "_s + decimal(outcome.report.routePointCount) + u" 点"_s;
                append(line);
            } else {
                setFailCount(m_failCount + 1);
                append(u"✗ "_s + head + u" 写入失败："_s + outcome.errorText);
            }
            advance();
        });
}

void BatchModel::finishRun(bool limitStop)
{
    // A limit stop has already logged its own line in nextSlot(), so no summary follows it.
    if (m_cancelRequested)
        append(u"· 已中止：成功 "_s + decimal(m_doneCount) + u" 条 / 失败 "_s + decimal(m_failCount) + u" 条"_s);
    else if (!limitStop)
        append(u"· 完成：成功 "_s + decimal(m_doneCount) + u" 条 / 失败 "_s + decimal(m_failCount) + u" 条"_s);
    // A batch stopped early keeps its partial progress; one without days stays at 0, since 0
    // attempts are below the denominator of 1.
    if (qint64(m_doneCount) + m_failCount >= m_run->denominator)
        setProgress(1);
    setIsRunning(false);
    // Taken out of m_run before the signal, so a runFinished handler can start a new batch with
    // its own Run while the old keep-alive is held until the handlers return.
    std::unique_ptr<Run> run = std::move(m_run);
    emit runFinished();
    run->keepAlive.release();
}

}  // namespace paceloom
