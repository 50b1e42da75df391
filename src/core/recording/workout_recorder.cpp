// SPDX-License-Identifier: GPL-3.0-or-later
#include "workout_recorder.h"

#include "pending_mark.h"
#include "prefs/quota_store.h"
#include "records/storage.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QMutex>
#include <QPromise>
#include <QThreadPool>
#include <QSet>
#include <QUnhandledException>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <csignal>
#include <memory>
#include <vector>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

// Ends the process as kill -9 would at the named step, to test what a crash there leaves.
void crashPoint(const char *step)  // for unit testing
{
    static const QByteArray at = qgetenv("PACELOOM_CRASH_AT");
    if (!at.isEmpty() && at == step)
        std::raise(SIGKILL);
}

// Runs the caller's event loop until `future` is done.
template <typename T>
T waitFor(QFuture<T> future)
{
    QFutureWatcher<T> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
    return future.result();
}

}  // namespace

// The mark of the batch's last written workout, whose outcome is held for the next write.
struct WorkoutRecorder::Held {
    QMutex mutex;
    std::unique_ptr<PendingMark> mark;
};

WorkoutRecorder::WorkoutRecorder(QuotaStore &quota, HistoryStore &history, const HealthWriter &writer, Clock clock)
    : m_quota(&quota), m_history(&history), m_writer(&writer), m_clock(std::move(clock))
{
}

QString WorkoutRecorder::dailyLimitMessage(int used)
{
    return QCoreApplication::translate("WorkoutRecorder", "今日已生成 %1 条，本地上限 %2 条/天（按自然日重置）。").arg(used).arg(QuotaStore::dailyLimit);
}

QString WorkoutRecorder::joinedWarnings(const QList<QString> &warnings) { return warnings.join(QCoreApplication::translate("WorkoutRecorder", "；")); }

QString WorkoutRecorder::statusText(const HealthWriteReport &report)
{
    QString text = QCoreApplication::translate("WorkoutRecorder", "已写入健康：训练 1 条 · 样本 %1 条（心率 %2）")
                       .arg(report.sampleCount)
                       .arg(report.heartRateSamples);
    if (report.routeSaved)
        text += QCoreApplication::translate("WorkoutRecorder", " · 路线 %1 点").arg(report.routePointCount);
    if (!report.warnings.isEmpty())
        text += u'\n' + QCoreApplication::translate("WorkoutRecorder", "注意：%1").arg(joinedWarnings(report.warnings));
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
    const HistoryEntry pending =
        historyEntry(result, false, HistoryEntry::pendingMessage.toString(), reservedAt);
    // Every step, the stores' file writes included, runs in one task on the thread pool, in the
    // order below; the stores take each result in on their own thread as it comes. The
    // continuation is in place before the task starts, so it is always called from the task's
    // thread after the stores' take-ins were sent: the future finishes on `context`'s thread
    // once a store there shows the outcome. Copies, not `this`: the recorder may be gone by the
    // time the write ends.
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> done = promise->future().then(context, [](const Outcome &outcome) { return outcome; });
    promise->start();
    QThreadPool::globalInstance()->start([promise, quota = m_quota, history = m_history,
                                          writer = HealthWriter(m_writer->store()), result, options, pending,
                                          reservedAt, held = m_held, describe = m_describeFailure] {
        try {
            promise->addResult(
                record(*quota, *history, writer, result, options, pending, reservedAt, held.get(), describe));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return done;
}

WorkoutRecorder::Outcome WorkoutRecorder::record(QuotaStore &quota, HistoryStore &history, const HealthWriter &writer,
                                                 const RunResult &result, const HealthWriteOptions &options,
                                                 const HistoryEntry &pending, const QDateTime &reservedAt,
                                                 Held *held, const FailureDescriber &describeFailure)
{
    Outcome outcome;
    // The user's answer to the consent dialog comes first: a workout is counted against today's
    // limit only once it may be written, so the header's count does not rise while the dialog
    // waits and fall back on a refusal.
    std::optional<HealthWriterError> refused;
    try {
        writer.authorizeNow();
    } catch (const HealthWriterError &error) {
        refused = error;
    }
    // The count is stored on its own, once a workout, even in a batch: it must be on disk under
    // the quota's lock before the commit, so that two processes cannot both take the day's last
    // place and a crash never leaves a workout uncounted; counting a batch's next workout ahead
    // would hold a place another process may need, and a crash would keep it counted.
    const QuotaStore::Counted counted = refused ? QuotaStore::Counted{.stored = true, .fits = true}
                                                : quota.recordDetached(1, reservedAt);
    if (!counted.stored || !counted.fits) {
        outcome.refused = true;
        outcome.errorText = counted.stored ? dailyLimitMessage(counted.used.value_or(QuotaStore::dailyLimit))
                                           : QCoreApplication::translate("WorkoutRecorder", "无法记录今日生成次数：%1").arg(counted.update.error);
        return outcome;
    }
    crashPoint("counted");

    // The entry is in the history, marked pending, before the health store sees the workout, and
    // the workout carries the entry's id: a crash at any later step leaves an entry that the next
    // start completes by looking the workout up (settleInterrupted).
    // The outcome a batch held from its previous workout is stored with this workout's first
    // history write (replayed with the changes not yet stored, or kept for a later write when
    // that fails, as any change is): its mark has done its work then.
    const auto letGoOfHeld = [held] {
        if (held) {
            QMutexLocker lock(&held->mutex);
            held->mark.reset();
        }
    };
    auto mark = std::make_unique<PendingMark>();
    QString why;
    bool tracked = mark->begin(PendingMark::path(history.filePath(), pending.id), &why);
    if (tracked) {
        // Not kept when it cannot be stored, for a later write to store either.
        why = history.addDetached(pending, false);
        letGoOfHeld();
        if (!why.isEmpty()) {
            mark->end();
            tracked = false;
        }
    }
    // A history that cannot take the pending entry does not stop the workout: it is written,
    // the entry is added afterwards like any other, and a failure to store it is reported with
    // the outcome. Only the guard against a crash in between is lost.
    if (!tracked)
        qCWarning(lcRecords).noquote() << "writing without a pending history entry:" << why;
    crashPoint("pending");

    try {
        if (refused)
            throw *refused;
        outcome.report = writer.writeNow(result, options, pending.id);
        outcome.written = true;
    } catch (const HealthWriterError &error) {
        outcome.errorText = error.errorDescription();
        outcome.errorCase = error.kind();
        outcome.storeBusy = error.storeBusy();
    } catch (const std::exception &error) {
        // Nothing else is thrown by the writer; still never lose the entry.
        outcome.errorText = QString::fromUtf8(error.what());
    }
    crashPoint("committed");
    outcome.entry = pending;
    outcome.entry.wroteToHealth = outcome.written;
    outcome.entry.message = outcome.written ? joinedWarnings(outcome.report.warnings) : outcome.errorText;
    if (!outcome.written && describeFailure) {
        if (QString described = describeFailure(outcome); !described.isEmpty())
            outcome.entry.message = std::move(described);
    }
    if (!outcome.written && !refused)
        quota.releaseDetached(1, reservedAt);  // nothing was written, so nothing counts
    // A second write of the history for this workout, and it stays for a workout written on its
    // own: the single write after the health store's commit would leave nothing to find for a
    // workout that a crash cut off between the two, and the entry written first is what shows
    // the write under way to the other processes and screens. In a batch the outcome is held
    // and stored with the next workout's pending entry, so a batch of n writes the history
    // n + 1 times: the entry still precedes its workout, and the held mark keeps other
    // processes from completing it meanwhile. Only an untracked write (no pending entry) writes
    // once either way.
    if (tracked && held) {
        history.completeLaterDetached(pending.id, outcome.entry.wroteToHealth, outcome.entry.message);
        QMutexLocker lock(&held->mutex);
        held->mark = std::move(mark);
        return outcome;
    }
    const QString unsaved = tracked ? history.completeDetached(pending.id, outcome.entry.wroteToHealth,
                                                               outcome.entry.message)
                                    : history.addDetached(outcome.entry, true);
    letGoOfHeld();
    if (!unsaved.isEmpty())
        outcome.recordError = QCoreApplication::translate("WorkoutRecorder", "无法保存历史记录：%1").arg(unsaved);
    crashPoint("completed");
    // Not stored: the entry stays pending on disk, and once the mark is gone any start
    // completes it from the health store.
    mark->end();
    return outcome;
}

void WorkoutRecorder::holdOutcomes()
{
    if (!m_held)
        m_held = std::make_shared<Held>();
}

bool WorkoutRecorder::holdsOutcome() const
{
    if (!m_held)
        return false;
    QMutexLocker lock(&m_held->mutex);
    return m_held->mark != nullptr;
}

QString WorkoutRecorder::storeHeld(Held &held, HistoryStore &history)
{
    QMutexLocker lock(&held.mutex);
    if (!held.mark)
        return {};
    const QString unsaved = history.storeUnsavedDetached();
    crashPoint("completed");
    // Not stored: as for a completion that could not be stored, the entry stays pending.
    held.mark.reset();
    return unsaved.isEmpty() ? QString()
                             : QCoreApplication::translate("WorkoutRecorder", "无法保存历史记录：%1").arg(unsaved);
}

QString WorkoutRecorder::storeHeldOutcomeNow() const { return m_held ? storeHeld(*m_held, *m_history) : QString(); }

QFuture<QString> WorkoutRecorder::storeHeldOutcome(QObject *context) const
{
    if (!m_held)
        return QtFuture::makeReadyFuture(QString());
    // Like write(): the store's take-in is sent before the future finishes on `context`'s thread.
    return QtConcurrent::run([held = m_held, history = m_history] { return storeHeld(*held, *history); })
        .then(context, [](const QString &error) { return error; });
}

QFuture<int> WorkoutRecorder::settleInterrupted(QObject *context) const
{
    // Marks of writes whose process has gone, held from here until the entries are completed.
    auto held = std::make_shared<std::vector<std::unique_ptr<PendingMark>>>();
    QList<QUuid> ids;
    QSet<QUuid> pending;
    for (const HistoryEntry &e : m_history->entries()) {
        if (!e.isPending() || pending.contains(e.id))
            continue;
        pending.insert(e.id);
        auto mark = std::make_unique<PendingMark>();
        if (!mark->takeOver(PendingMark::path(m_history->filePath(), e.id)))
            continue;  // its write is still running
        ids.append(e.id);
        held->push_back(std::move(mark));
    }
    // Marks left by a process that died after its entry was complete, or before it existed.
    for (const QUuid &id : PendingMark::marksBeside(m_history->filePath())) {
        PendingMark stray;
        if (!pending.contains(id) && stray.takeOver(PendingMark::path(m_history->filePath(), id)))
            stray.end();
    }
    if (ids.isEmpty())
        return QtFuture::makeReadyFuture(0);

    // The lookups read the health database, off this thread like every call into the store.
    HistoryStore *history = m_history;
    return QtConcurrent::run([store = m_writer->store(), ids] {
               QList<std::optional<bool>> found;
               for (const QUuid &id : ids)
                   found.append(store->hasWorkout(uuidText(id)));
               return found;
           })
        .then(context, [history, ids, held](const QList<std::optional<bool>> &found) {
            int settled = 0;
            for (qsizetype i = 0; i < ids.size(); ++i) {
                if (!found[i])
                    continue;  // the store cannot tell now: left pending for the next start
                qCWarning(lcRecords).noquote() << "completing the history entry" << uuidText(ids[i])
                                               << "of a write that was cut short:"
                                               << (*found[i] ? "the workout was written" : "nothing was written");
                history->complete(ids[i], *found[i], *found[i] ? interruptedAfterWriteMessage() : interruptedMessage());
                if (history->writeError().isEmpty())
                    ++settled;
            }
            return settled;
        });
}

int WorkoutRecorder::settleInterruptedAndWait() const
{
    QObject context;
    return waitFor(settleInterrupted(&context));
}

QString WorkoutRecorder::interruptedMessage() { return QCoreApplication::translate("WorkoutRecorder", "写入中断，未写入「健康」"); }

QString WorkoutRecorder::interruptedAfterWriteMessage() { return QCoreApplication::translate("WorkoutRecorder", "已写入「健康」，程序随后中断"); }

WorkoutRecorder::Outcome WorkoutRecorder::writeAndWait(const RunResult &result, const HealthWriteOptions &options) const
{
    QObject context;
    return waitFor(write(result, options, &context));
}

}  // namespace paceloom
