#include "route_sketch_path.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QJSEngine>
#include <QQuickWindow>
#include <QTest>

#include <cmath>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

QList<RoutePoint> points(std::initializer_list<std::pair<double, double>> latLng)
{
    QList<RoutePoint> list;
    for (const auto &[lat, lng] : latLng)
        list.append(RoutePoint{QUuid(), lat, lng});
    return list;
}

}  // namespace

class TestRouteSketch : public QObject {
    Q_OBJECT

private slots:
    void normalizedPath_data()
    {
        QTest::addColumn<QList<RoutePoint>>("route");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<QList<QPointF>>("expected");

        const QSizeF box(300, 120);
        QTest::newRow("no points") << QList<RoutePoint>{} << box << QList<QPointF>{};
        QTest::newRow("one point") << points({{30, 120}}) << box << QList<QPointF>{};
        // South-west to north-east: from the bottom-left inset corner to the top-right one.
        QTest::newRow("two points") << points({{30, 120}, {30.01, 120.02}}) << box
                                    << QList<QPointF>{{14, 106}, {286, 14}};
        // The latitude span is raised to 0.000001 and both offsets are 0: the bottom margin line.
        QTest::newRow("same latitude") << points({{30, 120}, {30, 120.5}}) << box
                                       << QList<QPointF>{{14, 106}, {286, 106}};
        QTest::newRow("same place") << points({{30, 120}, {30, 120}}) << box << QList<QPointF>{{14, 106}, {14, 106}};
        // 0.001° wide and 0.01° tall still fills the whole box: the axes scale apart.
        QTest::newRow("independent scaling") << points({{30, 120}, {30.01, 120.0005}, {30.005, 120.001}}) << box
                                             << QList<QPointF>{{14, 106}, {150, 14}, {286, 60}};
        // A box smaller than its margins keeps a 1-point drawing span.
        QTest::newRow("tiny box") << points({{0, 0}, {1, 1}}) << QSizeF(10, 10) << QList<QPointF>{{14, -4}, {15, -5}};
        QTest::newRow("across the meridian of 180") << points({{-17.8, 179.9}, {-17.7, -179.9}}) << box
                                                    << QList<QPointF>{{286, 106}, {14, 14}};
    }

    void normalizedPath()
    {
        QFETCH(QList<RoutePoint>, route);
        QFETCH(QSizeF, box);
        QFETCH(QList<QPointF>, expected);
        const QList<QPointF> path = RouteSketchPath::normalizedPath(route, box);
        QCOMPARE(path.size(), expected.size());
        for (qsizetype i = 0; i < path.size(); ++i) {
            QVERIFY2(std::abs(path[i].x() - expected[i].x()) < 1e-6 && std::abs(path[i].y() - expected[i].y()) < 1e-6,
                     qPrintable(u"point %1: (%2, %3)"_s.arg(i).arg(path[i].x()).arg(path[i].y())));
        }
    }

    // A lap driven again over the same pixels adds nothing; one that strays adds its stray part.
    void visibleRunsDrawEachPixelOnce()
    {
        QList<QPointF> lap;
        for (int i = 0; i <= 100; ++i) {
            const double a = i * 2 * 3.141592653589793 / 100;
            lap.append(QPointF(150 + 100 * std::cos(a), 60 + 40 * std::sin(a)));
        }
        const QSizeF box(300, 120);
        const auto once = RouteSketchPath::visibleRuns(lap, box, 1);
        QCOMPARE(once.size(), 1);
        QCOMPARE(once.first(), lap);

        QList<QPointF> twice = lap;
        twice.append(lap.mid(1));
        const auto again = RouteSketchPath::visibleRuns(twice, box, 1);
        QCOMPARE(again.size(), 1);
        QCOMPARE(again.first(), lap);

        // The second lap 10 points further out is drawn in full, as its own run.
        QList<QPointF> wider = lap;
        for (const QPointF &p : lap.mid(1))
            wider.append(QPointF(150 + (p.x() - 150) * 1.1, 60 + (p.y() - 60) * 1.1));
        const auto both = RouteSketchPath::visibleRuns(wider, box, 1);
        qsizetype points = 0;
        for (const auto &run : both)
            points += run.size();
        QVERIFY(points >= wider.size() - 1);

        // Outside the box nothing counts as drawn.
        const QList<QPointF> outside{{-50, -50}, {-10, -10}, {-50, -50}};
        QCOMPARE(RouteSketchPath::visibleRuns(outside, box, 1).first().size(), 3);
        QVERIFY(RouteSketchPath::visibleRuns({{1, 1}}, box, 1).isEmpty());
    }

    void simplifiedKeepsTheShape()
    {
        // Collinear points go; corners, ends and a doubling back stay.
        const QList<QPointF> line{{0, 0}, {1, 0}, {2, 0.1}, {3, 0}, {3, 5}, {3, 2}, {3, 1}};
        QCOMPARE(RouteSketchPath::simplified(line, 0.25), (QList<QPointF>{{0, 0}, {3, 0}, {3, 5}, {3, 1}}));
        QCOMPARE(RouteSketchPath::simplified({{0, 0}, {5, 5}}, 0.25), (QList<QPointF>{{0, 0}, {5, 5}}));
    }

    // Screens hand over points as whatever they hold; entries without coordinates are left out.
    void acceptsPointLists()
    {
        QJSEngine js;
        const QJSValue array = js.evaluate(u"[{latitude: 30, longitude: 120}, {latitude: 31, longitude: 121}, {x: 1}]"_s);
        QCOMPARE(RouteSketchPath::routePoints(QVariant::fromValue(array)).size(), 2);

        const QVariantList maps{QVariantMap{{u"latitude"_s, 30.0}, {u"longitude"_s, 120.0}},
                                QVariantMap{{u"latitude"_s, u"31.5"_s}, {u"longitude"_s, 121.0}},
                                QVariantMap{{u"latitude"_s, qQNaN()}, {u"longitude"_s, 121.0}},
                                QVariantMap{{u"latitude"_s, u"north"_s}, {u"longitude"_s, 121.0}}, QVariant(5)};
        const QList<RoutePoint> read = RouteSketchPath::routePoints(maps);
        QCOMPARE(read.size(), 2);
        QCOMPARE(read[1].latitude, 31.5);

        const QList<RoutePoint> typed = points({{1, 2}, {3, 4}});
        QCOMPARE(RouteSketchPath::routePoints(QVariant::fromValue(typed)), typed);
        QVERIFY(RouteSketchPath::routePoints(QVariant(u"30,120"_s)).isEmpty());
        QVERIFY(RouteSketchPath::routePoints(QVariant()).isEmpty());
    }

    // The stroke lands on the path and nowhere else; the item paints no background of its own.
    void drawsThePath()
    {
        QQuickWindow window;
        window.resize(300, 120);
        window.setColor(Qt::black);
        RouteSketchPath sketch(window.contentItem());
        sketch.setSize(QSizeF(300, 120));
        sketch.setRoutePoints(points({{30, 120}, {30, 120.5}}));  // along the bottom margin line
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage image = window.grabWindow().convertToFormat(QImage::Format_RGB32);
        const qreal dpr = image.width() / 300.0;
        const auto at = [&](double x, double y) { return QColor(image.pixel(int(x * dpr), int(y * dpr))); };
        const QColor onLine = at(150, 106);
        QVERIFY2(onLine.green() > 150 && onLine.red() < 120, qPrintable(onLine.name()));
        QCOMPARE(at(150, 40), QColor(Qt::black));
        // Round caps reach a point past each end; nothing is drawn well beyond them.
        QVERIFY(at(13.5, 106).green() > 60);
        QCOMPARE(at(4, 106), QColor(Qt::black));

        // Fewer than two points: nothing at all.
        sketch.setRoutePoints(points({{30, 120}}));
        QVERIFY(!sketch.hasPath());
        const QImage empty = window.grabWindow().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(QColor(empty.pixel(int(150 * dpr), int(106 * dpr))), QColor(Qt::black));
    }
};

QTEST_MAIN(TestRouteSketch)
#include "tst_route_sketch.moc"
