// SPDX-License-Identifier: GPL-3.0-or-later
#include "route_list_model.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

QList<RoutePoint> loop(double shift, int count = 3)
{
    QList<RoutePoint> out;
    for (int i = 0; i < count; ++i)
        out.append(RoutePoint{QUuid::createUuid(), 30.2687 + shift + 0.001 * (i % 2), 120.1551 + 0.001 * i});
    return out;
}

QStringList names(const RouteListModel &model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out.append(model.data(model.index(i), RouteListModel::NameRole).toString());
    return out;
}

QStringList names(const RouteLibrary &library)
{
    QStringList out;
    for (const SavedRoute &r : library.routes())
        out.append(r.name);
    return out;
}

}  // namespace

class TestRouteListModel : public QObject {
    Q_OBJECT

private slots:
    // Every library change arrives as row inserts, removals and changes, never a reset, and ends
    // in the library's own order; the picker's options follow.
    void followsTheLibraryRowByRow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("changed");
        QTest::newRow("save new") << u"saveNew"_s << 1 << 0 << 0;
        QTest::newRow("save under a known name") << u"replace"_s << 0 << 0 << 1;
        QTest::newRow("rename") << u"rename"_s << 0 << 0 << 1;
        QTest::newRow("remove middle") << u"removeMiddle"_s << 0 << 1 << 0;
        QTest::newRow("remove last") << u"removeLast"_s << 0 << 1 << 0;
        QTest::newRow("remove all") << u"removeAll"_s << 0 << 1 << 0;
    }
    void followsTheLibraryRowByRow()
    {
        QFETCH(QString, change);
        QFETCH(int, inserted);
        QFETCH(int, removed);
        QFETCH(int, changed);
        QTemporaryDir dir;
        RouteLibrary library(dir.filePath(u"routes.json"_s));
        library.save(u"A"_s, loop(0));
        library.save(u"B"_s, loop(0.01));
        library.save(u"C"_s, loop(0.02));
        RouteListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setLibrary(&library);
        QCOMPARE(names(model), (QStringList{u"C"_s, u"B"_s, u"A"_s}));
        // Read before the change too: options kept from this read must not outlive it.
        QCOMPARE(model.pickerOptions().size(), 3);

        QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        const QUuid b = library.routes().at(1).id;
        if (change == u"saveNew")
            library.save(u"D"_s, loop(0.03));
        else if (change == u"replace")
            library.save(u"B"_s, loop(0.05, 5));
        else if (change == u"rename")
            library.rename(b, u"B2"_s);
        else if (change == u"removeMiddle")
            library.remove(b);
        else if (change == u"removeLast")
            library.remove(library.routes().last().id);
        else if (change == u"removeAll")
            library.removeAll();

        QCOMPARE(inserts.size(), inserted);
        QCOMPARE(removals.size(), removed);
        QCOMPARE(changes.size(), changed);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(names(model), names(library));
        QCOMPARE(model.count(), library.count());
        const QVariantList options = model.pickerOptions();
        QCOMPARE(options.size(), library.count());
        for (int i = 0; i < library.count(); ++i) {
            const SavedRoute &r = library.routes().at(i);
            const QVariantMap option = options.at(i).toMap();
            QCOMPARE(option.value(u"value"_s).toString(), uuidText(r.id));
            QCOMPARE(option.value(u"title"_s).toString(), r.name + u" · "_s + QString::number(r.pointCount()) + u" 点"_s);
            QCOMPARE(model.data(model.index(i), RouteListModel::PointCountRole).toInt(), r.pointCount());
            QCOMPARE(model.data(model.index(i), RouteListModel::DistanceKmTextRole).toString(), r.distanceKmText());
            QCOMPARE(model.data(model.index(i), RouteListModel::CreatedAtRole).toDateTime(), r.createdAt);
            QCOMPARE(model.indexOf(uuidText(r.id)), i);
        }
    }

    // The route chosen by id, with its figures; it follows a save over it and goes with a delete.
    void selectedRoute()
    {
        QTemporaryDir dir;
        RouteLibrary library(dir.filePath(u"routes.json"_s));
        const SavedRoute a = *library.save(u"A"_s, loop(0));
        library.save(u"B"_s, loop(0.01));
        RouteListModel model;
        model.setLibrary(&library);
        QSignalSpy selected(&model, &RouteListModel::selectedChanged);
        QVERIFY(!model.hasSelected());
        QCOMPARE(model.indexOf(u"not an id"_s), -1);

        model.setSelectedID(uuidText(a.id));
        QCOMPARE(selected.size(), 1);
        QVERIFY(model.hasSelected());
        QCOMPARE(model.selected().value(u"name"_s).toString(), u"A"_s);
        QCOMPARE(model.selected().value(u"pointCount"_s).toInt(), 3);
        QCOMPARE(model.selected().value(u"distanceKmText"_s).toString(), a.distanceKmText());

        const SavedRoute replaced = *library.save(u"A"_s, loop(0, 9));
        QCOMPARE(selected.size(), 2);
        QCOMPARE(model.selected().value(u"pointCount"_s).toInt(), 9);
        QCOMPARE(model.selected().value(u"distanceKmText"_s).toString(), replaced.distanceKmText());

        library.remove(a.id);
        QCOMPARE(selected.size(), 3);
        QVERIFY(!model.hasSelected());
        QCOMPARE(model.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestRouteListModel)
#include "tst_route_list_model.moc"
