// SPDX-License-Identifier: GPL-3.0-or-later
// The Batch log as views read it: rows arrive one at a time and a tail keeps the newest lines.
#include "batch_log_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace paceloom;

// Appends lines to a BatchLogModel one at a time and reads them back through its roles, checking
// that the tail limits the visible rows while lines() keeps the whole log. Where a
// QAbstractItemModelTester is attached, an inconsistent row signal fails the test as well.
class TestBatchLogModel : public QObject {
    Q_OBJECT

private:
    static QStringList shown(const BatchLogModel &model)
    {
        QStringList lines;
        for (int row = 0; row < model.rowCount(); ++row)
            lines.append(model.data(model.index(row), BatchLogModel::TextRole).toString());
        return lines;
    }

private slots:
    void tailShowsTheNewestLines_data()
    {
        QTest::addColumn<int>("tail");
        QTest::addColumn<int>("appended");
        QTest::addColumn<int>("firstShown");  // 1-based line number
        QTest::newRow("12 lines, tail 8") << 8 << 12 << 5;
        QTest::newRow("8 lines, tail 8") << 8 << 8 << 1;
        QTest::newRow("3 lines, tail 8") << 8 << 3 << 1;
        QTest::newRow("12 lines, no tail") << 0 << 12 << 1;
    }
    void tailShowsTheNewestLines()
    {
        QFETCH(int, tail);
        QFETCH(int, appended);
        QFETCH(int, firstShown);
        BatchLogModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setTailLength(tail);
        // The spies start after setTailLength(), so they count only what the appends emit.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        for (int i = 1; i <= appended; ++i)
            model.append(QStringLiteral("line %1").arg(i));
        // A full tail must not turn an append into a reset, which would make views reload
        // everything. Twelve appends still give twelve insertions, although only 8 rows remain.
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserted.count(), appended);
        QStringList expected;
        for (int i = firstShown; i <= appended; ++i)
            expected.append(QStringLiteral("line %1").arg(i));
        QCOMPARE(shown(model), expected);
        // The role gives the position in the whole log, not the row: row 0 reports 5 in the first
        // case.
        QCOMPARE(model.data(model.index(0), BatchLogModel::LineNumberRole).toInt(), firstShown);
        QCOMPARE(model.lines().size(), appended);
    }

    void failureLinesAreMarked()
    {
        BatchLogModel model;
        model.append(QStringLiteral("✓ 12-19 13:31 室内跑步 6.0km · 样本 166"));
        model.append(QStringLiteral("✗ 今日上限已满，停止"));
        model.append(QStringLiteral("· 完成：成功 1 条 / 失败 1 条 ✗"));
        QCOMPARE(model.data(model.index(0), BatchLogModel::IsFailureRole).toBool(), false);
        QCOMPARE(model.data(model.index(1), BatchLogModel::IsFailureRole).toBool(), true);
        // A cross at the end does not count; the line that is marked begins with one.
        QCOMPARE(model.data(model.index(2), BatchLogModel::IsFailureRole).toBool(), false);
    }

    void shorterTailAndClear()
    {
        BatchLogModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int i = 1; i <= 5; ++i)
            model.append(QString::number(i));
        model.setTailLength(2);
        QCOMPARE(shown(model), (QStringList{u"4"_qs, u"5"_qs}));
        model.setTailLength(0);
        QCOMPARE(model.rowCount(), 5);
        model.clear();
        QCOMPARE(model.rowCount(), 0);
        model.append(u"again"_qs);
        QCOMPARE(shown(model), QStringList{u"again"_qs});
    }
};

QTEST_GUILESS_MAIN(TestBatchLogModel)
#include "tst_batch_log_model.moc"
