// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_run.h"

#include "prefs/quota_store.h"
#include "synthesis/format.h"
#include "synthesis/generator.h"

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

QString decimal(qint64 n) { return QString::number(n); }

// "6.0km": one decimal, the unit right after it.
QString kilometres(double meters) { return Format::fixed(meters / 1000.0, 1) + u"km"_s; }

}  // namespace

// One slot as planned on the run's thread.
struct BatchRun::Slot {
    RunPlan plan;
    QString heading;  // "05-01 07:32 户外跑步"
    qint64 attempt = 0;
    QString stem;     // the export files' shared name without extension
};

// What the thread pool made of a slot: its result and files, or why not.
struct BatchRun::Prepared {
    RunResult result;
    QString generationError;
    QString exportError;
    std::shared_ptr<ExportSet> staged;  // written aside, not yet in place
    QList<ExportFile> files;            // in place
};

struct BatchRun::Launched {
    Slot slot;
    QFuture<Prepared> work;
};

namespace {

// The waits for the disk, apart from the generation's pool: they take no processor time, and a
// sync queued behind generations would not overlap them.
QThreadPool &syncPool()
{
    static QThreadPool pool;
    pool.setMaxThreadCount(8);
    return pool;
}

}  // namespace

BatchRun::BatchRun(Setup setup, QObject *parent) : QObject(parent), m_setup(std::move(setup))
{
    // One history write a workout rather than two: each outcome goes with the next pending entry.
    if (m_setup.recorder)
        m_setup.recorder->holdOutcomes();
    // The history keeps the line shown for a failed write, not the writer's own wording.
    if (m_setup.recorder && m_setup.describeFailure)
        m_setup.recorder->describeFailuresWith(m_setup.describeFailure);
}

BatchRun::~BatchRun()
{
    // Gone before its end (the window closed): the last outcome is not left to a later change.
    if (m_setup.recorder && m_setup.recorder->holdsOutcome())
        m_setup.recorder->storeHeldOutcomeNow();
}

QString BatchRun::planLine(qsizetype days, int runsPerDay, qint64 total)
{
    return QCoreApplication::translate("BatchRun", "· 计划 %1 天 × %2 条 = %3 条").arg(decimal(days), decimal(runsPerDay), decimal(total));
}

QString BatchRun::cancelLine() { return QCoreApplication::translate("BatchRun", "· 收到中止请求，当前这条写完后停下"); }

QString BatchRun::limitLine() { return QCoreApplication::translate("BatchRun", "✗ 今日上限已满，停止"); }

QString BatchRun::limitErrorText(int used)
{
    return QCoreApplication::translate("BatchRun", "今日已生成 %1 条，达到上限 %2 条/天，批量停止。").arg(decimal(used), decimal(QuotaStore::dailyLimit));
}

QString BatchRun::storeLockedLine() { return QCoreApplication::translate("BatchRun", "✗ 健康数据库被另一个程序锁住，停止"); }

QString BatchRun::storeLockedErrorText(const QString &reason)
{
    return QCoreApplication::translate("BatchRun", "健康数据库被另一个程序锁住，批量停止：关掉占用它的程序后再试。（%1）").arg(reason);
}

QString BatchRun::unrecordedSuffix() { return QCoreApplication::translate("BatchRun", " · 未记入历史"); }

QString BatchRun::closingLine(bool stopped, int done, int failed, int unrecorded)
{
    QString line = (stopped ? QCoreApplication::translate("BatchRun", "· 已中止：成功 %1 条 / 失败 %2 条") : QCoreApplication::translate("BatchRun", "· 完成：成功 %1 条 / 失败 %2 条"))
                       .arg(decimal(done), decimal(failed));
    if (unrecorded > 0)
        line += QCoreApplication::translate("BatchRun", "，其中 %1 条未记入历史").arg(decimal(unrecorded));
    return line;
}

void BatchRun::append(const QString &line)
{
    m_log.append(line);
    emit lineAppended(line);
}

void BatchRun::cancel()
{
    if (m_ending || m_finishing)
        return;
    m_cancelRequested = true;
    append(cancelLine());
}

void BatchRun::start()
{
    if (m_started)
        return;
    m_started = true;
    const BatchPlan plan = m_setup.plan();
    m_days = plan.days(m_setup.calendar);
    const qint64 total = qint64(m_days.size()) * plan.runsPerDay;
    m_denominator = total > 1 ? total : 1;
    if (m_setup.recorder)
        m_setup.recorder->canRecordOne();  // brings today's count up to date
    append(planLine(m_days.size(), plan.runsPerDay, m_denominator));
    nextSlot();
}

bool BatchRun::seekSlot(const BatchPlan &plan)
{
    for (;;) {
        if (m_dayIndex >= m_days.size())
            return false;
        if (m_slotsToday < 0)
            m_slotsToday = plan.runsPerDay;
        if (m_slot < m_slotsToday)
            return true;
        ++m_dayIndex;
        m_slot = 0;
        m_slotsToday = -1;
    }
}

BatchRun::Slot BatchRun::drawSlot(const BatchPlan &plan)
{
    const ActivityKind kind = m_setup.planner.pickKind(plan);
    const QDateTime start = m_setup.planner.randomStart(plan, m_days.at(m_dayIndex), m_slot, m_setup.calendar);
    ++m_slot;
    Slot slot{BatchPlanner::slotPlan(plan, kind, start, m_drawn), Format::dateTime(start) + u' ' + title(kind),
              m_drawn, QString()};
    ++m_drawn;
    if (!m_setup.exports.formats.isEmpty()) {
        // A later workout of the same minute and kind gets "-2", "-3" … rather than replacing one
        // this run already wrote. Taken now, in slot order, as the files may be written out of it.
        const QString base = Exporters::fileStem(start, kind);
        const auto taken = [this](const QString &stem) {
            for (ExportFormat format : m_setup.exports.formats)
                if (m_usedNames.contains(stem + u'.' + fileExtension(format)))
                    return true;
            return false;
        };
        slot.stem = base;
        for (int n = 2; taken(slot.stem); ++n)
            slot.stem = base + u'-' + decimal(n);
        for (ExportFormat format : m_setup.exports.formats)
            m_usedNames.insert(slot.stem + u'.' + fileExtension(format));
    }
    return slot;
}

void BatchRun::launch(Slot slot)
{
    // The heavy part runs on the pool; the screen's thread only hands over and takes back. One at
    // a time (no lookahead), a slot's files are put in place by the same task. Run ahead, a slot
    // stops with its files synced to disk but aside: only its turn puts them in place, and a stop
    // before that discards them. Their syncs wait side by side on the sync pool, so one flush of
    // the disk's journal serves many.
    const bool ahead = m_setup.lookahead > 0 && !m_setup.recorder;
    QFuture<Prepared> work = QtConcurrent::run([plan = slot.plan, stem = slot.stem, exports = m_setup.exports, ahead] {
        Prepared out;
        try {
            out.result = Generator::generate(plan);
        } catch (const GenerationError &error) {
            out.generationError = error.errorDescription();
            return out;
        } catch (const std::exception &error) {
            out.generationError = QString::fromUtf8(error.what());
            return out;
        }
        if (exports.formats.isEmpty())
            return out;
        try {
            // The pool is busy with the slots ahead: their formats one after another.
            auto staged = std::make_shared<ExportSet>(out.result, exports.formats, exports.directory, stem,
                                                      ahead ? ExportSet::Threads::caller : ExportSet::Threads::pool);
            // A format that cannot hold the workout (FIT before 1989) fails it: all files or none.
            if (!staged->refusals().isEmpty()) {
                out.exportError = staged->refusals().constFirst().errorDescription();
                return out;
            }
            out.staged = std::move(staged);
            if (!ahead) {
                out.files = out.staged->commit();
                out.staged.reset();
            }
        } catch (const ExportWriteError &error) {
            out.exportError = error.errorDescription();
            out.staged.reset();
        }
        return out;
    });
    if (ahead) {
        work = work.then(&syncPool(), [](Prepared out) {
            if (out.staged) {
                try {
                    out.staged->sync();
                } catch (const ExportWriteError &error) {
                    out.exportError = error.errorDescription();
                    out.staged.reset();
                }
            }
            return out;
        });
    }
    m_ahead.push_back(Launched{std::move(slot), std::move(work)});
}

void BatchRun::nextSlot()
{
    if (m_ending)
        return;
    const BatchPlan plan = m_setup.plan();
    if (m_ahead.empty()) {
        // The same checks as before every slot: the plan's end, a stop, the daily limit.
        if (!seekSlot(plan)) {
            finish(Ending::finished);
            return;
        }
        if (m_cancelRequested) {
            finish(Ending::stopped);
            return;
        }
        if (m_storeLocked) {
            // Every further slot would wait out the lock only to fail the same way.
            m_errorText = storeLockedErrorText(*m_storeLocked);
            emit errorTextChanged(*m_errorText);
            append(storeLockedLine());
            finish(Ending::storeLocked);
            return;
        }
        if (m_setup.recorder && !m_setup.recorder->canRecordOne()) {
            m_errorText = limitErrorText(m_setup.recorder->used());
            emit errorTextChanged(*m_errorText);
            append(limitLine());
            finish(Ending::dailyLimit);
            return;
        }
        launch(drawSlot(plan));
    } else if (m_cancelRequested) {
        finish(Ending::stopped);
        return;
    }
    m_current = std::make_unique<Launched>(std::move(m_ahead.front()));
    m_ahead.pop_front();

    emit slotStarted(m_current->slot.attempt, m_denominator, m_current->slot.heading);

    // Later slots start while this one's files go to disk.
    const int lookahead = m_setup.recorder ? 0 : m_setup.lookahead;
    while (qsizetype(m_ahead.size()) < lookahead && seekSlot(plan))
        launch(drawSlot(plan));

    QFuture<Prepared> work = m_current->work;
    if (m_setup.lookahead > 0 && !m_setup.recorder) {
        // Its turn: the files synced ahead go in place.
        work = work.then(&syncPool(), [](Prepared out) {
            if (out.staged) {
                try {
                    out.files = out.staged->publish();
                } catch (const ExportWriteError &error) {
                    out.exportError = error.errorDescription();
                }
                out.staged.reset();
            }
            return out;
        });
    }
    work.then(this, [this](const Prepared &outcome) {
        const Slot slot = m_current->slot;
        prepared(slot, outcome);
    });
}

void BatchRun::discardAhead()
{
    // Their files were only written aside; waiting here leaves none of them behind at the end.
    for (Launched &launched : m_ahead)
        launched.work.waitForFinished();
    m_ahead.clear();
}

void BatchRun::prepared(const Slot &slot, const Prepared &outcome)
{
    if (!outcome.exportError.isEmpty() || !outcome.generationError.isEmpty()) {
        // Names this slot took but did not write are free again.
        for (ExportFormat format : m_setup.exports.formats)
            m_usedNames.remove(slot.stem + u'.' + fileExtension(format));
    }
    if (!outcome.generationError.isEmpty()) {
        fail(u"✗ "_s + slot.heading + u' ' + outcome.generationError);
        return;
    }
    if (!outcome.exportError.isEmpty()) {
        fail(QCoreApplication::translate("BatchRun", "✗ %1 写导出文件失败：%2").arg(slot.heading, outcome.exportError));
        return;
    }
    if (m_setup.recorder) {
        m_setup.recorder->write(outcome.result, m_setup.healthOptions, this)
            .then(this, [this, slot, distance = outcome.result.distanceMeters](const WorkoutRecorder::Outcome &written) {
                recorded(slot, distance, written);
            });
        return;
    }
    QString line = u"✓ "_s + slot.heading + u' ' + kilometres(outcome.result.distanceMeters);
    if (!outcome.files.isEmpty()) {
        line += QCoreApplication::translate("BatchRun", " · 文件 %1").arg(outcome.files.first().name);
        for (qsizetype i = 1; i < outcome.files.size(); ++i)
            line += u" ."_s + fileExtension(outcome.files.at(i).format);
    }
    succeed(line);
}

void BatchRun::recorded(const Slot &slot, double distanceMeters, const WorkoutRecorder::Outcome &outcome)
{
    // Later adds store earlier unsaved entries too, so only the latest complaint matters, and
    // entries an earlier line called unrecorded are in the history once one is stored.
    m_recordError = outcome.recordError;
    if (outcome.recordError.isEmpty() && m_unrecordedCount > 0) {
        append(QCoreApplication::translate("BatchRun", "· 先前未记入历史的 %1 条已补记").arg(decimal(m_unrecordedCount)));
        m_unrecordedCount = 0;
    }
    const QString unrecorded = outcome.recordError.isEmpty() ? QString() : unrecordedSuffix();
    m_lastWritten = outcome.written;
    if (!outcome.written) {
        if (outcome.storeBusy)
            m_storeLocked = outcome.errorText;
        const QString why = m_setup.describeFailure ? m_setup.describeFailure(outcome) : outcome.errorText;
        fail(QCoreApplication::translate("BatchRun", "✗ %1 写入失败：%2").arg(slot.heading, why) + unrecorded);
        return;
    }
    QString line = QCoreApplication::translate("BatchRun", "✓ %1 %2 · 样本 %3")
                       .arg(slot.heading, kilometres(distanceMeters), decimal(outcome.report.sampleCount));
    if (outcome.report.routeSaved)
        line += QCoreApplication::translate("BatchRun", " · 路线 %1 点").arg(decimal(outcome.report.routePointCount));
    if (!unrecorded.isEmpty())
        ++m_unrecordedCount;
    succeed(line + unrecorded);
}

void BatchRun::succeed(const QString &line)
{
    ++m_doneCount;
    emit countsChanged(m_doneCount, m_failCount);
    append(line);
    advance();
}

void BatchRun::fail(const QString &line)
{
    ++m_failCount;
    emit countsChanged(m_doneCount, m_failCount);
    append(line);
    advance();
}

void BatchRun::advance()
{
    m_progress = std::min(1.0, double(qint64(m_doneCount) + m_failCount) / double(m_denominator));
    emit progressChanged(m_progress);
    m_current.reset();
    // From the event loop: a cancel pressed meanwhile is seen before the next slot.
    QMetaObject::invokeMethod(this, &BatchRun::nextSlot, Qt::QueuedConnection);
}

void BatchRun::finish(Ending ending)
{
    discardAhead();
    if (m_setup.recorder && m_setup.recorder->holdsOutcome()) {
        // The last workout's outcome, held for a next pending entry that does not come, on its own.
        m_finishing = true;
        m_setup.recorder->storeHeldOutcome(this).then(this, [this, ending](const QString &error) {
            if (!error.isEmpty()) {
                m_recordError = error;
                if (m_lastWritten)
                    ++m_unrecordedCount;
            }
            conclude(ending);
        });
        return;
    }
    conclude(ending);
}

void BatchRun::conclude(Ending ending)
{
    if (m_cancelRequested || ending == Ending::storeLocked)
        append(closingLine(true, m_doneCount, m_failCount, m_unrecordedCount));
    else if (ending != Ending::dailyLimit)
        append(closingLine(false, m_doneCount, m_failCount, m_unrecordedCount));
    if (m_cancelRequested && ending == Ending::finished)
        ending = Ending::stopped;
    if (qint64(m_doneCount) + m_failCount >= m_denominator && m_progress != 1) {
        m_progress = 1;
        emit progressChanged(m_progress);
    }
    m_ending = ending;
    emit finished(ending);
}

}  // namespace paceloom
