// SPDX-License-Identifier: GPL-3.0-or-later
#include "history_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

// Apart from the arguments, only the random id differs between entries, so tests tell rows apart
// by id and not by start time.
HistoryEntry entry(bool written, double meters = 5000, QString message = {})
{
    const QDateTime start(QDate(2026, 3, 14), QTime(7, 30));
    return {QUuid::createUuid(), start, ActivityKind::outdoorRun, meters, 1800, 150, 178, 402.5, 5200, written, message, start};
}

// The rows as ids, read through the model's own data().
QStringList ids(const HistoryListModel &model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out.append(model.data(model.index(i), HistoryListModel::IdRole).toString());
    return out;
}

// Upper case without braces is the form IdRole is expected to give; another format would fail the
// comparison even with the rows in order.
QStringList ids(const HistoryStore &store)
{
    QStringList out;
    for (const HistoryEntry &e : store.entries())
        out.append(e.id.toString(QUuid::WithoutBraces).toUpper());
    return out;
}

}  // namespace

class TestHistoryListModel : public QObject {
    Q_OBJECT

private slots:
    // Every store change arrives as row inserts, removals and changes, never a reset, and ends in
    // the store's own order; a completed entry keeps its row.
    void followsTheStoreRowByRow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("changed");
        QTest::newRow("add") << u"add"_s << 1 << 0 << 0;
        QTest::newRow("complete") << u"complete"_s << 0 << 0 << 1;
        QTest::newRow("remove middle") << u"removeMiddle"_s << 0 << 1 << 0;
        QTest::newRow("remove first") << u"removeFirst"_s << 0 << 1 << 0;
        QTest::newRow("remove last") << u"removeLast"_s << 0 << 1 << 0;
        QTest::newRow("remove all") << u"removeAll"_s << 0 << 1 << 0;
        QTest::newRow("add beyond the cap") << u"addBeyondCap"_s << 1 << 1 << 0;
    }
    void followsTheStoreRowByRow()
    {
        QFETCH(QString, change);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        QFETCH(int, changed);
        QTemporaryDir dir;
        HistoryStore store(dir.filePath(u"history.json"_s));
        const int initial = change == u"addBeyondCap" ? int(HistoryStore::maxEntries) : 3;
        for (int i = 0; i < initial; ++i)
            store.add(i == 1 && change == u"complete" ? entry(false, 5000, HistoryEntry::pendingMessage.toString())
                                                      : entry(i % 2 == 0));
        HistoryListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setHistory(&store);
        QCOMPARE(model.rowCount(), initial);

        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        const QList<HistoryEntry> before = store.entries();
        if (change == u"add" || change == u"addBeyondCap")
            store.add(entry(false, 0, u"失败"_s));
        else if (change == u"complete")
            store.complete(before.at(1).id, true, u"已写入"_s);
        else if (change == u"removeMiddle")
            store.remove(before.at(1).id);
        else if (change == u"removeFirst")
            store.remove(before.first().id);
        else if (change == u"removeLast")
            store.remove(before.last().id);
        else
            store.removeAll();

        QCOMPARE(inserts.count(), inserted);
        QCOMPARE(removes.count(), removed);
        QCOMPARE(changes.count(), changed);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(ids(model), ids(store));
        for (int i = 0; i < store.count(); ++i)
            QCOMPARE(model.data(model.index(i), HistoryListModel::MessageRole).toString(),
                     store.entries().at(i).message);
        QCOMPARE(model.writtenCount() + model.failedCount(), store.count());
    }

    void countsAndLines()
    {
        QTemporaryDir dir;
        HistoryStore store(dir.filePath(u"history.json"_s));
        HistoryListModel model;
        model.setHistory(&store);
        QSignalSpy counts(&model, &HistoryListModel::countsChanged);
        store.add(entry(true, 10000));
        store.add(entry(false, 0, u"保存失败"_s));
        QCOMPARE(counts.count(), 2);
        QCOMPARE(model.count(), 2);
        QCOMPARE(model.writtenCount(), 1);
        QCOMPARE(model.failedCount(), 1);
        // The newest entry comes first, so row 0 is the failed one added last.
        const QModelIndex failed = model.index(0);
        // 1800 seconds show as 30:00; with zero distance there is no pace, so dashes stand in.
        QCOMPARE(model.data(failed, HistoryListModel::FiguresRole).toString(), u"03-14 07:30 · 0.00 km · 30:00 · --'--\""_s);
        // The entry's 402.5 kcal is expected as 402, not 403.
        QCOMPARE(model.data(failed, HistoryListModel::HeartLineRole).toString(), u"心率 150/178 bpm · 402 kcal · 5200 步"_s);
        QCOMPARE(model.data(failed, HistoryListModel::MessageRole).toString(), u"保存失败"_s);
        QCOMPARE(model.data(failed, HistoryListModel::SymbolRole).toString(), u"figure.run"_s);
        // 1800 s over 10 km is 180 s per km, shown as 3'00".
        QCOMPARE(model.data(model.index(1), HistoryListModel::FiguresRole).toString(), u"03-14 07:30 · 10.00 km · 30:00 · 3'00\""_s);
    }
};

QTEST_MAIN(TestHistoryListModel)

#include "tst_history_list_model.moc"
