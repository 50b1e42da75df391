#include "batch_run.h"

#include "prefs/quota_store.h"
#include "synthesis/format.h"
#include "synthesis/generator.h"

#include <QFuture>
#include <QMetaObject>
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
};

// What the thread pool made of a slot: its result and files, or why not.
struct BatchRun::Prepared {
    RunResult result;
    QString generationError;
    QString exportError;
    QString stem;  // the export files' shared name without extension
    QList<ExportFile> files;
};

BatchRun::BatchRun(Setup setup, QObject *parent) : QObject(parent), m_setup(std::move(setup)) {}

BatchRun::~BatchRun() = default;

QString BatchRun::planLine(qsizetype days, int runsPerDay, qint64 total)
{
    return u"· 计划 "_s + decimal(days) + u" 天 × "_s + decimal(runsPerDay) + u" 条 = "_s + decimal(total) + u" 条"_s;
}

QString BatchRun::cancelLine() { return u"· 收到中止请求，当前这条写完后停下"_s; }

QString BatchRun::limitLine() { return u"✗ 今日上限已满，停止"_s; }

QString BatchRun::limitErrorText(int used)
{
    return u"今日已生成 "_s + decimal(used) + u" 条，达到上限 "_s + decimal(QuotaStore::dailyLimit) + u" 条/天，批量停止。"_s;
}

QString BatchRun::storeLockedLine() { return u"✗ 健康数据库被另一个程序锁住，停止"_s; }

QString BatchRun::storeLockedErrorText(const QString &reason)
{
    return u"健康数据库被另一个程序锁住，批量停止：关掉占用它的程序后再试。（"_s + reason + u"）"_s;
}

QString BatchRun::unrecordedSuffix() { return u" · 未记入历史"_s; }

QString BatchRun::closingLine(bool stopped, int done, int failed, int unrecorded)
{
    QString line = (stopped ? u"· 已中止：成功 "_s : u"· 完成：成功 "_s) + decimal(done) + u" 条 / 失败 "_s
        + decimal(failed) + u" 条"_s;
    if (unrecorded > 0)
        line += u"，其中 "_s + decimal(unrecorded) + u" 条未记入历史"_s;
    return line;
}

void BatchRun::append(const QString &line)
{
    m_log.append(line);
    emit lineAppended(line);
}

void BatchRun::cancel()
{
    if (m_ending)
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

void BatchRun::nextSlot()
{
    if (m_ending)
        return;
    const BatchPlan plan = m_setup.plan();
    for (;;) {
        if (m_dayIndex >= m_days.size()) {
            finish(Ending::finished);
            return;
        }
        if (m_slotsToday < 0)
            m_slotsToday = plan.runsPerDay;
        if (m_slot < m_slotsToday)
            break;
        ++m_dayIndex;
        m_slot = 0;
        m_slotsToday = -1;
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

    const ActivityKind kind = m_setup.planner.pickKind(plan);
    const QDateTime start = m_setup.planner.randomStart(plan, m_days.at(m_dayIndex), m_slot, m_setup.calendar);
    const qint64 attempt = qint64(m_doneCount) + m_failCount;
    const Slot slot{BatchPlanner::slotPlan(plan, kind, start, attempt), Format::dateTime(start) + u' ' + title(kind)};
    emit slotStarted(attempt, m_denominator, slot.heading);

    // The heavy part runs on the pool; the screen's thread only hands over and takes back.
    QFuture<Prepared> work = QtConcurrent::run([plan = slot.plan, exports = m_setup.exports, used = m_usedNames] {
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
        // A later workout of the same minute and kind gets "-2", "-3" … rather than replacing one
        // this run already wrote.
        const QString first = Exporters::fileName(out.result, exports.formats.first());
        const QString base = first.left(first.lastIndexOf(u'.'));
        out.stem = base;
        for (int n = 2;; ++n) {
            bool taken = false;
            for (ExportFormat format : exports.formats)
                taken = taken || used.contains(out.stem + u'.' + fileExtension(format));
            if (!taken)
                break;
            out.stem = base + u'-' + decimal(n);
        }
        // The formats are written side by side, so one file's wait for the disk overlaps the
        // others' work; the first in this thread, which also takes over any not yet started.
        const auto writeOne = [&out, &exports](ExportFormat format) -> std::pair<ExportFile, QString> {
            try {
                return {Exporters::writeAs(out.result, format, exports.directory,
                                           out.stem + u'.' + fileExtension(format)),
                        QString()};
            } catch (const ExportWriteError &error) {
                return {ExportFile{}, error.errorDescription()};
            } catch (const std::exception &error) {
                return {ExportFile{}, QString::fromUtf8(error.what())};
            }
        };
        QList<QFuture<std::pair<ExportFile, QString>>> others;
        for (qsizetype i = 1; i < exports.formats.size(); ++i)
            others.append(QtConcurrent::run(writeOne, exports.formats.at(i)));
        QList<std::pair<ExportFile, QString>> written{writeOne(exports.formats.first())};
        for (QFuture<std::pair<ExportFile, QString>> &other : others)
            written.append(other.result());
        for (const auto &[file, error] : written) {
            if (!error.isEmpty() && out.exportError.isEmpty())
                out.exportError = error;
            else if (error.isEmpty())
                out.files.append(file);
        }
        return out;
    });
    work.then(this, [this, slot](const Prepared &outcome) { prepared(slot, outcome); });
}

void BatchRun::prepared(const Slot &slot, const Prepared &outcome)
{
    for (const ExportFile &file : outcome.files)
        m_usedNames.insert(file.name);
    if (!outcome.generationError.isEmpty()) {
        fail(u"✗ "_s + slot.heading + u' ' + outcome.generationError);
        return;
    }
    if (!outcome.exportError.isEmpty()) {
        fail(u"✗ "_s + slot.heading + u" 写导出文件失败："_s + outcome.exportError);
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
        line += u" · 文件 "_s + outcome.files.first().name;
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
        append(u"· 先前未记入历史的 "_s + decimal(m_unrecordedCount) + u" 条已补记"_s);
        m_unrecordedCount = 0;
    }
    const QString unrecorded = outcome.recordError.isEmpty() ? QString() : unrecordedSuffix();
    if (!outcome.written) {
        if (outcome.storeBusy)
            m_storeLocked = outcome.errorText;
        const QString why = m_setup.describeFailure ? m_setup.describeFailure(outcome) : outcome.errorText;
        fail(u"✗ "_s + slot.heading + u" 写入失败："_s + why + unrecorded);
        return;
    }
    QString line = u"✓ "_s + slot.heading + u' ' + kilometres(distanceMeters) + u" · 样本 "_s
        + decimal(outcome.report.sampleCount);
    if (outcome.report.routeSaved)
        line += u" · 路线 "_s + decimal(outcome.report.routePointCount) + u" 点"_s;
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
    ++m_slot;
    // From the event loop: a cancel pressed meanwhile is seen before the next slot.
    QMetaObject::invokeMethod(this, &BatchRun::nextSlot, Qt::QueuedConnection);
}

void BatchRun::finish(Ending ending)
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
