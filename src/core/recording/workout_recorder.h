// SPDX-License-Identifier: GPL-3.0-or-later
// The steps every recorded workout goes through, shared by the app's screens and the command-line
// tool: check today's limit, write the result to the health store, count it, keep a history entry.
#pragma once

#include "health/health_writer.h"
#include "records/history_store.h"
#include "synthesis/models.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace paceloom {

class QuotaStore;

class WorkoutRecorder {
public:
    // How a write ended. Unless the limit refused it, a history entry has been added either way.
    struct Outcome {
        bool written = false;
        bool refused = false;      // today's limit (or a count that could not be stored) stopped it
        HealthWriteReport report;  // when written
        QString errorText;         // when not: the writer's error text, or why it was refused
        std::optional<HealthWriterError::Case> errorCase;  // when the writer failed: how
        bool storeBusy = false;    // another program holds the health store locked
        HistoryEntry entry;
        QString recordError;       // the history could not be stored: why
    };

    using Clock = std::function<QDateTime()>;
    // The history message for a write that failed, in place of the writer's error text.
    using FailureDescriber = std::function<QString(const Outcome &)>;

    WorkoutRecorder(QuotaStore &quota, HistoryStore &history, const HealthWriter &writer,
                    Clock clock = &QDateTime::currentDateTime);

    // "今日已生成 50 条，本地上限 50 条/天（按自然日重置）。"
    static QString dailyLimitMessage(int used);
    // "已写入健康：训练 1 条 · 样本 4 条（心率 211） · 路线 1203 点", and the warnings on a second line.
    static QString statusText(const HealthWriteReport &report);
    // Warnings as one line, joined with the full-width semicolon.
    static QString joinedWarnings(const QList<QString> &warnings);
    static HistoryEntry historyEntry(const RunResult &result, bool wroteToHealth, const QString &message,
                                     const QDateTime &createdAt);

    // Refreshes today's count; false when the daily limit leaves no room for one more.
    bool canRecordOne() const;
    int used() const;

    // Counts the workout against today's limit (refused when there is no room), adds its history
    // entry marked pending, writes it under the entry's id, then completes the entry either way
    // and gives the count back when the write failed. All of it runs on the thread pool, the
    // stores' file writes included; the stores take each change in on their own thread. The
    // returned future finishes on `context`'s thread after all that. `context` and the stores
    // must outlive the write.
    //
    // A crash between the steps leaves, until settleInterrupted() runs: after counting, a count
    // with no workout and no entry; after the entry, the count and a pending entry with no
    // workout; after the health store's commit, the count, the workout and a pending entry.
    // Never a workout that is not counted, or one whose entry cannot be completed.
    QFuture<Outcome> write(const RunResult &result, const HealthWriteOptions &options, QObject *context) const;

    // Completes the pending entries of writes whose process has ended (crashed or killed): as
    // written when the health store holds a workout with the entry's id, as not written when it
    // does not. Entries whose write is still running, in this process or another, are left
    // alone; the count is left as it is (counted, not written keeps the limit safe). The future
    // gives how many were completed, on `context`'s thread.
    QFuture<int> settleInterrupted(QObject *context) const;
    int settleInterruptedAndWait() const;
    // The messages of entries completed that way.
    static QString interruptedMessage();
    static QString interruptedAfterWriteMessage();

    // Blocks until write() is done, running the caller's event loop meanwhile; for tools
    // without a user interface.
    Outcome writeAndWait(const RunResult &result, const HealthWriteOptions &options) const;

    QDateTime now() const { return m_clock(); }

    // From now on a failed write's history entry carries `describe(outcome)` rather than the
    // writer's error text (a tool's own wording of a refusal). Called on the thread pool, before
    // the entry is completed; empty text keeps the writer's.
    void describeFailuresWith(FailureDescriber describe) { m_describeFailure = std::move(describe); }

    // For a batch, whose workouts are written one after another: from now on a written workout's
    // outcome is shown but held, with its mark, and goes to the history file with the next
    // workout's pending entry, one write for both; storeHeldOutcome() stores the last one. A
    // crash before that leaves the entry pending with its workout written, which the next start
    // completes as it does after a crash at the health store's commit. Copies share what is held.
    void holdOutcomes();
    bool holdsOutcome() const;
    // Stores the outcome held from the last write, if any, and lets go of its mark; the future
    // gives why it could not be stored (the text of Outcome::recordError), or empty. On the
    // thread pool; finishes on `context`'s thread.
    QFuture<QString> storeHeldOutcome(QObject *context) const;
    // The same on the calling thread.
    QString storeHeldOutcomeNow() const;

private:
    struct Held;

    // The steps of write(), on the calling thread. `held`: null unless holdOutcomes() was called.
    static Outcome record(QuotaStore &quota, HistoryStore &history, const HealthWriter &writer,
                          const RunResult &result, const HealthWriteOptions &options, const HistoryEntry &pending,
                          const QDateTime &reservedAt, Held *held, const FailureDescriber &describeFailure);
    static QString storeHeld(Held &held, HistoryStore &history);

    QuotaStore *m_quota;
    HistoryStore *m_history;
    const HealthWriter *m_writer;
    Clock m_clock;
    std::shared_ptr<Held> m_held;
    FailureDescriber m_describeFailure;
};

}  // namespace paceloom
