// SPDX-License-Identifier: GPL-3.0-or-later
// One batch run: the slots of every day of a BatchPlan, one workout after another, each generated
// off the calling thread, optionally written as export files, and recorded through the app's own
// flow (daily limit, health write, history). The Batch tab and `paceloom-cli batch` both drive it.
//
// Every signal happens on the thread the run was created on, where the quota and history stores
// show their changes; generation, file export, the health write and the stores' file writes run
// on the thread pool.
#pragma once

#include "export/exporters.h"
#include "health/health_writer.h"
#include "recording/workout_recorder.h"
#include "synthesis/batch_planner.h"
#include "synthesis/models.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <list>
#include <memory>
#include <optional>

namespace paceloom {

class BatchRun : public QObject {
    Q_OBJECT

public:
    // Read when the run starts and again before every slot, so a change made during a run (the
    // tab's sliders) applies to the slots after it; a day's slot count is read when that day begins.
    using PlanSource = std::function<BatchPlan()>;

    // Where each workout's export files go; no formats, no files.
    struct Export {
        QString directory;
        QList<ExportFormat> formats;
    };

    struct Setup {
        PlanSource plan;
        QTimeZone calendar = QTimeZone::systemTimeZone();
        // Absent: nothing goes to the health store, and the daily limit does not apply.
        std::optional<WorkoutRecorder> recorder;
        HealthWriteOptions healthOptions;
        Export exports;
        BatchPlanner planner;
        // The text after "写入失败：" for a failed write, and its history entry's message; the
        // writer's error text when unset. The command-line tool names its own command that
        // changes a refusal.
        std::function<QString(const WorkoutRecorder::Outcome &)> describeFailure;
        // How many later workouts may be generated and their files written aside while the files
        // of the one in progress go to disk, so the waits for the disk overlap the work. They are
        // announced only in their turn; a stop discards them. Used without a recorder only; 0 (the
        // tab) does one workout at a time and reads the plan just before each.
        int lookahead = 0;
    };

    // How a run ended.
    enum class Ending { finished, stopped, dailyLimit, storeLocked };
    Q_ENUM(Ending)

    explicit BatchRun(Setup setup, QObject *parent = nullptr);
    ~BatchRun() override;

    // Starts the run and returns; the plan line is logged at once. A second call does nothing.
    void start();
    // Stops after the workout in progress; logs the request line. Does nothing once finished.
    void cancel();

    bool isRunning() const { return m_started && !m_ending; }
    bool cancelRequested() const { return m_cancelRequested; }
    int doneCount() const { return m_doneCount; }
    int failCount() const { return m_failCount; }
    qint64 totalRuns() const { return m_denominator; }
    double progress() const { return m_progress; }
    const QStringList &log() const { return m_log; }
    std::optional<Ending> ending() const { return m_ending; }
    // Set only when the daily limit stopped the run.
    const std::optional<QString> &errorText() const { return m_errorText; }
    // A history entry could not be stored (the workout itself may have been written).
    const QString &recordError() const { return m_recordError; }
    // Workouts written to the health store whose history entry is not stored (yet: a later
    // entry that is stored takes the earlier ones with it).
    int unrecordedCount() const { return m_unrecordedCount; }

    // The log's fixed texts.
    static QString planLine(qsizetype days, int runsPerDay, qint64 total);
    static QString cancelLine();
    static QString limitLine();
    static QString limitErrorText(int used);
    static QString storeLockedLine();
    static QString storeLockedErrorText(const QString &reason);
    // A line's mark for a workout whose history entry could not be stored.
    static QString unrecordedSuffix();
    // `unrecorded`: how many of the `done` are written without their history entry.
    static QString closingLine(bool stopped, int done, int failed, int unrecorded = 0);

signals:
    // In this order for every slot: slotStarted, then countsChanged and lineAppended for its
    // outcome, then progressChanged.
    void slotStarted(qint64 index, qint64 total, const QString &heading);
    void lineAppended(const QString &line);
    void countsChanged(int done, int failed);
    void progressChanged(double progress);
    void errorTextChanged(const QString &text);
    void finished(paceloom::BatchRun::Ending ending);

private:
    struct Slot;
    struct Prepared;
    struct Launched;

    void nextSlot();
    // Moves to the next slot of the plan, into the next day where one is used up; false when
    // the plan is done.
    bool seekSlot(const BatchPlan &plan);
    // Draws the slot there, takes its file names and moves past it.
    Slot drawSlot(const BatchPlan &plan);
    void launch(Slot slot);
    void discardAhead();
    void prepared(const Slot &slot, const Prepared &outcome);
    void recorded(const Slot &slot, double distanceMeters, const WorkoutRecorder::Outcome &outcome);
    void succeed(const QString &line);
    void fail(const QString &line);
    void advance();
    // Stores the outcome the recorder holds, then concludes.
    void finish(Ending ending);
    void conclude(Ending ending);
    void append(const QString &line);

    Setup m_setup;
    bool m_started = false;
    bool m_cancelRequested = false;
    bool m_finishing = false;  // storing the last outcome before the closing line
    bool m_lastWritten = false;  // the last recorded workout reached the health store
    std::optional<Ending> m_ending;
    QList<QDateTime> m_days;
    qsizetype m_dayIndex = 0;
    int m_slot = 0;  // the next slot of the day to draw
    int m_slotsToday = -1;  // the day's slot count as it was when the day began; -1 before that
    qint64 m_denominator = 1;
    int m_doneCount = 0;
    int m_failCount = 0;
    int m_unrecordedCount = 0;
    // The health store was found locked by another program: the run stops before the next slot.
    std::optional<QString> m_storeLocked;
    double m_progress = 0;
    QStringList m_log;
    std::optional<QString> m_errorText;
    QString m_recordError;
    // Export names taken in this run, so two workouts starting in the same minute keep both.
    QSet<QString> m_usedNames;
    qint64 m_drawn = 0;                  // slots drawn so far: the next one's attempt number
    std::list<Launched> m_ahead;         // drawn and under way, not yet announced
    std::unique_ptr<Launched> m_current; // announced, its outcome not yet logged
};

}  // namespace paceloom
