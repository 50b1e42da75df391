#include "batch_run.h"

#include "prefs/quota_store.h"
#include "synthesis/format.h"
#include "synthesis/generator.h"

#include <QCoreApplication>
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
    return QCoreApplication::translate("BatchRun", "· 计划 %1 天 × %2 条 = %3 条").arg(decimal(days), decimal(runsPerDay), decimal(total));
}

QString BatchRun::cancelLine() { return QCoreApplication::translate("BatchRun", "· 收到中止请求，当前这条写完后停下"); }

QString BatchRun::limitLine() { return QCoreApplication::translate("BatchRun", "✗ 今日上限已满，停止"); }

QString BatchRun::limitErrorText(int used)
{
    return QCoreApplication::translate("BatchRun", "今日已生成 %1 条，达到上限 %2 条/天，批量停止。").arg(decimal(used), decimal(QuotaStore::dailyLimit));
}

QString BatchRun::closingLine(bool stopped, int done, int failed)
{
    return (stopped ? QCoreApplication::translate("BatchRun", "· 已中止：成功 %1 条 / 失败 %2 条") : QCoreApplication::translate("BatchRun", "· 完成：成功 %1 条 / 失败 %2 条"))
        .arg(decimal(done), decimal(failed));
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
    // Later adds store earlier unsaved entries too, so only the latest complaint matters.
    m_recordError = outcome.recordError;
    if (!outcome.written) {
        fail(QCoreApplication::translate("BatchRun", "✗ %1 写入失败：%2").arg(slot.heading, outcome.errorText));
        return;
    }
    QString line = QCoreApplication::translate("BatchRun", "✓ %1 %2 · 样本 %3")
                       .arg(slot.heading, kilometres(distanceMeters), decimal(outcome.report.sampleCount));
    if (outcome.report.routeSaved)
        line += QCoreApplication::translate("BatchRun", " · 路线 %1 点").arg(decimal(outcome.report.routePointCount));
    succeed(line);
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
    if (m_cancelRequested)
        append(closingLine(true, m_doneCount, m_failCount));
    else if (ending != Ending::dailyLimit)
        append(closingLine(false, m_doneCount, m_failCount));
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
