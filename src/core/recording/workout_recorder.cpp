#include "workout_recorder.h"

#include "prefs/quota_store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QUnhandledException>
#include <QUuid>

namespace paceloom {

using namespace Qt::StringLiterals;

WorkoutRecorder::WorkoutRecorder(QuotaStore &quota, HistoryStore &history, const HealthWriter &writer, Clock clock)
    : m_quota(&quota), m_history(&history), m_writer(&writer), m_clock(std::move(clock))
{
}

QString WorkoutRecorder::dailyLimitMessage(int used)
{
    return u"今日已生成 "_s + QString::number(used) + u" 条，本地上限 "_s + QString::number(QuotaStore::dailyLimit)
        + u" 条/天（按自然日重置）。"_s;
}

QString WorkoutRecorder::joinedWarnings(const QList<QString> &warnings) { return warnings.join(u"；"_s); }

QString WorkoutRecorder::statusText(const HealthWriteReport &report)
{
    QString text = u"已写入健康：训练 1 条 · 样本 "_s + QString::number(report.sampleCount) + u" 条（心率 "_s
        + QString::number(report.heartRateSamples) + u"）"_s;
    if (report.routeSaved)
        text += u" · 路线 "_s + QString::number(report.routePointCount) + u" 点"_s;
    if (!report.warnings.isEmpty())
        text += u"\n注意："_s + joinedWarnings(report.warnings);
    return text;
}

HistoryEntry WorkoutRecorder::historyEntry(const RunResult &result, bool wroteToHealth, const QString &message,
                                           const QDateTime &createdAt)
{
    return HistoryEntry{QUuid::createUuid(),     result.startDate,        result.kind,
                        result.distanceMeters,   result.durationSeconds,  result.averageHeartRate,
                        result.maxHeartRate,     result.activeEnergyKcal, result.steps,
                        wroteToHealth,           message,                 createdAt};
}

bool WorkoutRecorder::canRecordOne() const
{
    const QDateTime now = m_clock();
    m_quota->refresh(now);
    return m_quota->canGenerate(1, now);
}

int WorkoutRecorder::used() const { return m_quota->used(); }

QFuture<WorkoutRecorder::Outcome> WorkoutRecorder::write(const RunResult &result, const HealthWriteOptions &options,
                                                         QObject *context) const
{
    const QDateTime reservedAt = m_clock();
    if (!m_quota->record(1, reservedAt)) {
        Outcome refused;
        refused.refused = true;
        const QString error = m_quota->writeError();
        refused.errorText = error.isEmpty() ? dailyLimitMessage(m_quota->used()) : u"无法记录今日生成次数："_s + error;
        return QtFuture::makeReadyFuture(refused);
    }
    // Copies, not `this`: the recorder may be gone by the time the write ends.
    QuotaStore *quota = m_quota;
    HistoryStore *history = m_history;
    Clock clock = m_clock;
    return m_writer->write(result, options)
        .then(context, [quota, history, clock, result, reservedAt](QFuture<HealthWriteReport> done) {
            Outcome outcome;
            try {
                outcome.report = done.result();
                outcome.written = true;
            } catch (const HealthWriterError &error) {
                outcome.errorText = error.errorDescription();
            } catch (const std::exception &error) {
                // Nothing else is thrown by the writer; still never lose the entry.
                outcome.errorText = QString::fromUtf8(error.what());
            }
            const QDateTime now = clock();
            if (outcome.written) {
                outcome.entry = history->add(historyEntry(result, true, joinedWarnings(outcome.report.warnings), now));
            } else {
                // Nothing was written, so nothing counts.
                quota->release(1, reservedAt);
                outcome.entry = history->add(historyEntry(result, false, outcome.errorText, now));
            }
            if (!history->writeError().isEmpty())
                outcome.recordError = u"无法保存历史记录："_s + history->writeError();
            return outcome;
        });
}

WorkoutRecorder::Outcome WorkoutRecorder::writeAndWait(const RunResult &result, const HealthWriteOptions &options) const
{
    QObject context;
    QFuture<Outcome> future = write(result, options, &context);
    QFutureWatcher<Outcome> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<Outcome>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
    return future.result();
}

}  // namespace paceloom
