// SPDX-License-Identifier: GPL-3.0-or-later
// The preview plot's geometry, checked against the values it was given.
#include "preview_plot.h"

#include <QGuiApplication>
#include <QTest>

using namespace paceloom;

class TestPreviewPlot : public QObject {
    Q_OBJECT

private slots:
    void barsAndPointer()
    {
        PreviewPlot plot;
        plot.setSize({200, 100});
        plot.setStyle(PreviewPlot::Bars);
        plot.setValues({300, 330, 360, 330});
        plot.setLower(270);
        plot.setUpper(360);
        const QList<QPointF> t = plot.triangles();
        // Each bar is a rectangle of two triangles, hence six vertices a bar.
        QCOMPARE(t.size(), 4 * 6);
        // Bar 2 (360) reaches the top, bar 0 (300) a third of the way up.
        QCOMPARE(t.at(2 * 6).y(), 0.0);
        QCOMPARE(t.at(0).y(), 100.0 - 100.0 / 3);
        QCOMPARE(plot.indexAt(0), 0);
        // Four bars share 200 points of width, 50 each, so 49.9 still belongs to bar 0. Positions
        // past the right edge clamp to the last bar.
        QCOMPARE(plot.indexAt(49.9), 0);
        QCOMPARE(plot.indexAt(50), 1);
        QCOMPARE(plot.indexAt(500), 3);
        // A bar's point is the middle of its top: x = 1.5 * 50 = 75, with a height of (330 - 270)
        // / 90 of the plot.
        QCOMPARE(plot.pointAt(1), QPointF(75, 100.0 - 100.0 * 60 / 90));
        QCOMPARE(plot.pointAt(9), QPointF());
    }

    void lineWithFill()
    {
        PreviewPlot plot;
        plot.setSize({100, 50});
        plot.setValues({100, 150, 200});
        plot.setLower(100);
        plot.setUpper(200);
        QCOMPARE(plot.triangles().size(), 2 * 6);  // the line only
        plot.setFillColor(QColor(255, 0, 0, 40));
        // The fill adds another six vertices for each of the two segments.
        QCOMPARE(plot.triangles().size(), 4 * 6);
        // The line's points sit at 0, 50 and 100, so the nearest one changes at 25.
        QCOMPARE(plot.indexAt(24), 0);
        QCOMPARE(plot.indexAt(26), 1);
        QCOMPARE(plot.pointAt(2), QPointF(100, 0));
        plot.setValues({});
        QVERIFY(plot.triangles().isEmpty());
        QCOMPARE(plot.indexAt(10), -1);
    }
};

QTEST_MAIN(TestPreviewPlot)

#include "tst_preview_plot.moc"
