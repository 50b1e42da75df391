// SPDX-License-Identifier: GPL-3.0-or-later
#include "route_sketch_geometry.h"
#include "route_sketch_path.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QJSEngine>
#include <QPainter>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <set>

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

using Runs = QList<QList<QPointF>>;

// Many laps of a 400 m track with a little drift: most of each lap lands on pixels drawn before.
QList<RoutePoint> lappedTrack(int count)
{
    QList<RoutePoint> list;
    for (int i = 0; i < count; ++i) {
        const double a = i * 2 * std::numbers::pi / 200;
        const double drift = 0.00002 * std::sin(i * 0.013);
        list.append(RoutePoint{QUuid(), 30.2687 + 0.00045 * std::sin(a) + drift,
                               120.1551 + 0.0009 * std::cos(a) + 0.0003 * std::cos(3 * a) + drift});
    }
    return list;
}

// A wandering walk that leaves the box now and then.
QList<QPointF> randomWalk(int count, QSizeF box, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<QPointF> path{QPointF(box.width() / 2, box.height() / 2)};
    for (int i = 1; i < count; ++i) {
        const QPointF step(random.bounded(12.0) - 6, random.bounded(8.0) - 4);
        path.append(QPointF(std::clamp(path.last().x() + step.x(), -20.0, box.width() + 20),
                            std::clamp(path.last().y() + step.y(), -20.0, box.height() + 20)));
    }
    return path;
}

// Whether segment ab meets the cell [i, i+1) x [j, j+1): the parameters t in [0, 1] inside the cell
// along each axis, as intervals with open or closed ends, must overlap. Slow and plain: the oracle
// of the grid walk.
bool touches(QPointF a, QPointF b, qint64 i, qint64 j)
{
    struct Span {
        double low, high;
        bool lowOpen, highOpen;
    };
    const auto along = [](double from, double delta, qint64 cell) -> std::optional<Span> {
        if (delta == 0) {
            if (from >= double(cell) && from < double(cell + 1))
                return Span{0, 1, false, false};
            return std::nullopt;
        }
        const double enter = (double(cell) - from) / delta, leave = (double(cell + 1) - from) / delta;
        return delta > 0 ? Span{enter, leave, false, true} : Span{leave, enter, true, false};
    };
    Span span{0, 1, false, false};
    for (const auto &axis : {along(a.x(), b.x() - a.x(), i), along(a.y(), b.y() - a.y(), j)}) {
        if (!axis)
            return false;
        if (axis->low > span.low || (axis->low == span.low && axis->lowOpen))
            span.low = axis->low, span.lowOpen = axis->lowOpen;
        if (axis->high < span.high || (axis->high == span.high && axis->highOpen))
            span.high = axis->high, span.highOpen = axis->highOpen;
    }
    return span.low < span.high || (span.low == span.high && !span.lowOpen && !span.highOpen);
}

std::set<std::pair<qint64, qint64>> touchedCells(QPointF a, QPointF b)
{
    std::set<std::pair<qint64, qint64>> cells;
    for (qint64 i = qint64(std::floor(std::min(a.x(), b.x()))); i <= qint64(std::floor(std::max(a.x(), b.x()))); ++i) {
        for (qint64 j = qint64(std::floor(std::min(a.y(), b.y()))); j <= qint64(std::floor(std::max(a.y(), b.y()))); ++j) {
            if (touches(a, b, i, j))
                cells.insert({i, j});
        }
    }
    return cells;
}

// visibleRuns as its comment says it, over the cells each segment touches.
Runs referenceRuns(const QList<QPointF> &path, QSizeF size, double pixel)
{
    const qint64 columns = qint64(std::ceil(size.width() / pixel)) + 1, rows = qint64(std::ceil(size.height() / pixel)) + 1;
    std::set<std::pair<qint64, qint64>> drawn;
    Runs runs;
    QList<QPointF> run;
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        const auto cells = touchedCells(path[i] / pixel, path[i + 1] / pixel);
        const bool covered = std::all_of(cells.begin(), cells.end(), [&](const auto &cell) {
            return cell.first >= 0 && cell.second >= 0 && cell.first < columns && cell.second < rows && drawn.count(cell);
        });
        if (covered) {
            if (!run.isEmpty())
                runs.append(std::exchange(run, {}));
            continue;
        }
        if (run.isEmpty())
            run.append(path[i]);
        run.append(path[i + 1]);
        drawn.insert(cells.begin(), cells.end());
    }
    if (!run.isEmpty())
        runs.append(run);
    return runs;
}

// The picture as QPainter draws it: two hard glow strokes 8 and 4 points wider than the line at
// half the glow's opacity, then the anti-aliased line; round caps and joins, one polyline a run.
QImage painterPicture(const Runs &runs, QSize pixels, qreal dpr, const QColor &color, qreal lineWidth)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Each glow layer is every run drawn opaque into a mask of its own, then filled with the glow.
    QColor glow = color;
    glow.setAlphaF(float(RouteSketchPath::glowOpacity / 2));
    for (const double wider : {8.0, 4.0}) {
        QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(dpr);
        layer.fill(Qt::transparent);
        QPainter layerPainter(&layer);
        layerPainter.setPen(QPen(Qt::black, lineWidth + wider, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const QList<QPointF> &run : runs)
            layerPainter.drawPolyline(run.constData(), int(run.size()));
        layerPainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        layerPainter.fillRect(QRectF(QPointF(0, 0), QSizeF(pixels) / dpr), glow);
        layerPainter.end();
        painter.drawImage(QPointF(0, 0), layer);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const QList<QPointF> &run : runs)
        painter.drawPolyline(run.constData(), int(run.size()));
    return image;
}

// Dense curves as a route gives them: closed ones (an ellipse, a figure eight) and an open GPS
// trace that wanders, with a few metres of noise on every fix.
enum class Curve { ellipse, figureEight, gpsTrace };

QList<RoutePoint> curvePoints(Curve curve, int count)
{
    QList<RoutePoint> list;
    list.reserve(count);
    QRandomGenerator noise(42);
    for (int i = 0; i < count; ++i) {
        // A quarter turn in, so that two points are two places on every curve.
        const double t = 2 * std::numbers::pi * (i + 0.25) / count;
        double lat = 0, lng = 0;
        switch (curve) {
        case Curve::ellipse:
            lat = 30.25 + 0.01 * std::sin(t);
            lng = 120.15 + 0.015 * std::cos(t);
            break;
        case Curve::figureEight:
            lat = 30.25 + 0.01 * std::sin(t) * std::cos(t);
            lng = 120.15 + 0.015 * std::sin(t);
            break;
        case Curve::gpsTrace: {
            const double s = double(i) / std::max(count - 1, 1);
            lat = 30.25 + 0.02 * s + 0.004 * std::sin(7 * s) + 0.002 * std::sin(23 * s)
                + 0.00003 * (noise.generateDouble() - 0.5);
            lng = 120.15 + 0.01 * std::sin(3 * s) + 0.003 * std::cos(11 * s) + 0.00003 * (noise.generateDouble() - 0.5);
            break;
        }
        }
        list.append(RoutePoint{QUuid(), lat, lng});
    }
    return list;
}

// The device pixels the line itself covers, over more than half: the glow under it stays below.
std::vector<quint8> lineMask(const QImage &image)
{
    std::vector<quint8> mask(size_t(image.width()) * size_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            mask[size_t(y) * size_t(image.width()) + size_t(x)] = qAlpha(image.pixel(x, y)) >= 160;
    }
    return mask;
}

// How many pixels of `a` lie farther than `reach` device pixels from every pixel of `b`.
qsizetype strayPixels(const std::vector<quint8> &a, const std::vector<quint8> &b, QSize size, int reach)
{
    qsizetype stray = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if (!a[size_t(y) * size_t(size.width()) + size_t(x)])
                continue;
            bool near = false;
            for (int dy = -reach; dy <= reach && !near; ++dy) {
                for (int dx = -reach; dx <= reach && !near; ++dx) {
                    const int u = x + dx, v = y + dy;
                    near = dx * dx + dy * dy <= reach * reach && u >= 0 && v >= 0 && u < size.width() && v < size.height()
                        && b[size_t(v) * size_t(size.width()) + size_t(u)];
                }
            }
            stray += !near;
        }
    }
    return stray;
}

// The plain way: every pair of neighbours joined by an anti-aliased round-capped line of the
// sketch's width, nothing left out. Line by line, since one stroke of a polyline that doubles back
// on itself leaves holes where its outline winds both ways.
QImage plainLine(const QList<RoutePoint> &route, QSizeF box, qreal dpr, qreal lineWidth)
{
    QImage image((box * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QList<QPointF> path = SketchGeometry::normalizedPath(route, box);
    QList<QLineF> lines;
    for (qsizetype i = 0; i + 1 < path.size(); ++i)
        lines.append(QLineF(path[i], path[i + 1]));
    painter.drawLines(lines.constData(), int(lines.size()));
    return image;
}

// The triangles as the vertex-colour material draws them on `image` (premultiplied, device
// pixels): colours interpolated across each triangle and sampled at pixel centres, laid on with
// premultiplied source-over, in index order.
void drawTriangles(QImage &image, const QSGGeometry &geometry, qreal dpr)
{
    const QSGGeometry::ColoredPoint2D *v = geometry.vertexDataAsColoredPoint2D();
    const quint32 *index = geometry.indexDataAsUInt();
    for (int t = 0; t + 2 < geometry.indexCount(); t += 3) {
        const QSGGeometry::ColoredPoint2D *p[3] = {&v[index[t]], &v[index[t + 1]], &v[index[t + 2]]};
        double x[3], y[3];
        for (int k = 0; k < 3; ++k)
            x[k] = p[k]->x * dpr, y[k] = p[k]->y * dpr;
        const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
        if (area == 0)
            continue;
        const int left = std::max(0, int(std::floor(std::min({x[0], x[1], x[2]}))));
        const int right = std::min(image.width() - 1, int(std::ceil(std::max({x[0], x[1], x[2]}))));
        const int top = std::max(0, int(std::floor(std::min({y[0], y[1], y[2]}))));
        const int bottom = std::min(image.height() - 1, int(std::ceil(std::max({y[0], y[1], y[2]}))));
        for (int row = top; row <= bottom; ++row) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(row));
            for (int column = left; column <= right; ++column) {
                const double cx = column + 0.5, cy = row + 0.5;
                double w[3];
                for (int k = 0; k < 3; ++k) {
                    const int i = (k + 1) % 3, j = (k + 2) % 3;
                    w[k] = ((x[j] - x[i]) * (cy - y[i]) - (cx - x[i]) * (y[j] - y[i])) / area;
                }
                if (w[0] < 0 || w[1] < 0 || w[2] < 0)
                    continue;
                const auto mix = [&](auto channel) { return w[0] * channel(*p[0]) + w[1] * channel(*p[1]) + w[2] * channel(*p[2]); };
                const double r = mix([](const auto &q) { return q.r; }), g = mix([](const auto &q) { return q.g; });
                const double b = mix([](const auto &q) { return q.b; }), a = mix([](const auto &q) { return q.a; });
                const QRgb d = line[column];
                const double keep = 1 - a / 255;
                line[column] = qRgba(qRound(r + qRed(d) * keep), qRound(g + qGreen(d) * keep), qRound(b + qBlue(d) * keep),
                                     qRound(a + qAlpha(d) * keep));
            }
        }
    }
}

}  // namespace

Q_DECLARE_METATYPE(Curve)

// Counts the drawings the scene graph asks for.
class CountingSketch : public RouteSketchPath {
public:
    using RouteSketchPath::RouteSketchPath;
    int drawings = 0;

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override
    {
        ++drawings;
        return RouteSketchPath::updatePaintNode(old, data);
    }
};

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
        const QList<QPointF> path = SketchGeometry::normalizedPath(route, box);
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
        const auto once = SketchGeometry::visibleRuns(lap, box, 1);
        QCOMPARE(once.size(), 1);
        QCOMPARE(once.first(), lap);

        QList<QPointF> twice = lap;
        twice.append(lap.mid(1));
        const auto again = SketchGeometry::visibleRuns(twice, box, 1);
        QCOMPARE(again.size(), 1);
        QCOMPARE(again.first(), lap);

        // The second lap 10 points further out is drawn in full, as its own run.
        QList<QPointF> wider = lap;
        for (const QPointF &p : lap.mid(1))
            wider.append(QPointF(150 + (p.x() - 150) * 1.1, 60 + (p.y() - 60) * 1.1));
        const auto both = SketchGeometry::visibleRuns(wider, box, 1);
        qsizetype points = 0;
        for (const auto &run : both)
            points += run.size();
        QVERIFY(points >= wider.size() - 1);

        // Outside the box nothing counts as drawn.
        const QList<QPointF> outside{{-50, -50}, {-10, -10}, {-50, -50}};
        QCOMPARE(SketchGeometry::visibleRuns(outside, box, 1).first().size(), 3);
        QVERIFY(SketchGeometry::visibleRuns({{1, 1}}, box, 1).isEmpty());
    }

    // The walk's cells for segments that end inside cells, run along and across grid lines and
    // pass exactly through corners, in every direction. A boundary belongs to the larger cell.
    void cellsCrossed_data()
    {
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<QList<QPoint>>("expected");

        QTest::newRow("inside one cell") << QPointF(0.2, 0.3) << QPointF(0.8, 0.9) << QList<QPoint>{{0, 0}};
        QTest::newRow("a point") << QPointF(3.5, 1.5) << QPointF(3.5, 1.5) << QList<QPoint>{{3, 1}};
        QTest::newRow("along a row") << QPointF(0.5, 2.5) << QPointF(3.5, 2.5)
                                     << QList<QPoint>{{0, 2}, {1, 2}, {2, 2}, {3, 2}};
        QTest::newRow("along a row backwards") << QPointF(3.5, 2.5) << QPointF(0.5, 2.5)
                                               << QList<QPoint>{{3, 2}, {2, 2}, {1, 2}, {0, 2}};
        QTest::newRow("on a row boundary") << QPointF(0.5, 2) << QPointF(2.5, 2) << QList<QPoint>{{0, 2}, {1, 2}, {2, 2}};
        QTest::newRow("up a column boundary") << QPointF(1, 3.5) << QPointF(1, 0.5)
                                              << QList<QPoint>{{1, 3}, {1, 2}, {1, 1}, {1, 0}};
        QTest::newRow("from a boundary leftwards") << QPointF(2, 0.5) << QPointF(0.5, 0.5) << QList<QPoint>{{2, 0}, {1, 0}, {0, 0}};
        QTest::newRow("corners down-right") << QPointF(0.5, 0.5) << QPointF(2.5, 2.5) << QList<QPoint>{{0, 0}, {1, 1}, {2, 2}};
        QTest::newRow("corners up-left") << QPointF(2.5, 2.5) << QPointF(0.5, 0.5) << QList<QPoint>{{2, 2}, {1, 1}, {0, 0}};
        QTest::newRow("corners up-right") << QPointF(0.5, 2.5) << QPointF(2.5, 0.5)
                                          << QList<QPoint>{{0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};
        QTest::newRow("corners down-left") << QPointF(2.5, 0.5) << QPointF(0.5, 2.5)
                                           << QList<QPoint>{{2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
        QTest::newRow("shallow") << QPointF(0.2, 0.1) << QPointF(3.9, 1.3)
                                 << QList<QPoint>{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}};
        QTest::newRow("below zero") << QPointF(-1.5, -0.5) << QPointF(0.5, -0.5) << QList<QPoint>{{-2, -1}, {-1, -1}, {0, -1}};
    }

    void cellsCrossed()
    {
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(QList<QPoint>, expected);
        QCOMPARE(SketchGeometry::cellsCrossed(from, to), expected);
    }

    // Random segments: the walk visits exactly the cells the segment touches, each once, each next to
    // the one before.
    void cellsCrossedMatchesTheCellsTouched()
    {
        QRandomGenerator random(13);
        for (int n = 0; n < 3000; ++n) {
            const QPointF a(random.bounded(14.0) - 2, random.bounded(14.0) - 2);
            // A third of them along a line or a diagonal, where ties happen.
            QPointF b(random.bounded(14.0) - 2, random.bounded(14.0) - 2);
            if (n % 3 == 1)
                b.setY(a.y());
            else if (n % 3 == 2)
                b = a + QPointF(1, n % 2 ? 1 : -1) * (random.bounded(8.0) - 4);
            const QList<QPoint> walk = SketchGeometry::cellsCrossed(a, b);
            std::set<std::pair<qint64, qint64>> visited;
            for (qsizetype k = 0; k < walk.size(); ++k) {
                visited.insert({walk[k].x(), walk[k].y()});
                if (k > 0)
                    QVERIFY(std::abs(walk[k].x() - walk[k - 1].x()) <= 1 && std::abs(walk[k].y() - walk[k - 1].y()) <= 1);
            }
            QVERIFY2(visited.size() == size_t(walk.size()) && visited == touchedCells(a, b),
                     qPrintable(u"(%1, %2) to (%3, %4)"_s.arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y())));
        }
    }

    // The fast runs are the ones the plain definition gives, cell for cell.
    void visibleRunsMatchTheDefinition_data()
    {
        QTest::addColumn<QList<QPointF>>("path");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<double>("pixel");

        const QSizeF box(398, 160);
        const QList<QPointF> track =
            SketchGeometry::simplified(SketchGeometry::normalizedPath(lappedTrack(16000), box), 0.25);
        QTest::newRow("lapped track") << track << box << 1.0;
        QTest::newRow("lapped track, half pixels")
            << SketchGeometry::simplified(SketchGeometry::normalizedPath(lappedTrack(16000), box), 0.125) << box << 0.5;
        QTest::newRow("random walk") << randomWalk(4000, QSizeF(200, 100), 7) << QSizeF(200, 100) << 1.0;
        QTest::newRow("random walk, coarse") << randomWalk(4000, QSizeF(200, 100), 8) << QSizeF(200, 100) << 4.0;
    }

    void visibleRunsMatchTheDefinition()
    {
        QFETCH(QList<QPointF>, path);
        QFETCH(QSizeF, box);
        QFETCH(double, pixel);
        const Runs runs = SketchGeometry::visibleRuns(path, box, pixel);
        QVERIFY(runs.size() > 1);  // laps left out and taken up again
        QCOMPARE(runs, referenceRuns(path, box, pixel));
    }

    // The software picture is QPainter's drawing of the same runs, up to single pixels along edges:
    // the glow's width, opacity, the line's width and the adding up of runs all show in these numbers.
    void rasterMatchesPainter_data()
    {
        QTest::addColumn<Runs>("runs");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<qreal>("lineWidth");

        const QColor accent = QColor::fromRgbF(0.145f, 0.827f, 0.741f);
        const QSizeF box(398, 160);
        for (const qreal dpr : {1.0, 2.0}) {
            const Runs track = SketchGeometry::visibleRuns(
                SketchGeometry::simplified(SketchGeometry::normalizedPath(lappedTrack(16000), box), 0.25 / dpr), box,
                1 / dpr);
            QTest::addRow("lapped track at %g", dpr) << track << box << dpr << accent << qreal(2);
        }
        // Sharp turns, crossings, a run across another and a piece shorter than a pixel.
        const Runs zigzag{{{10, 10}, {40, 50}, {70, 12}, {72, 60}, {20, 55}}, {{30, 30}, {100, 31}}, {{50, 70}, {50.2, 70.1}}};
        QTest::newRow("zigzag") << zigzag << QSizeF(120, 80) << qreal(1) << accent << qreal(2);
        QTest::newRow("zigzag, wide line at 1.5") << zigzag << QSizeF(120, 80) << qreal(1.5) << accent << qreal(3.3);
        QTest::newRow("zigzag, translucent") << zigzag << QSizeF(120, 80) << qreal(2) << QColor(255, 120, 40, 160) << qreal(1);
        // Pieces of no length draw nothing, not even a dot.
        QTest::newRow("pieces of no length") << Runs{{{14, 16}, {14, 16}}, {{30, 20}, {30, 20}, {30, 20}}, {{50, 20}, {50, 20}, {60, 30}}}
                                             << QSizeF(80, 40) << qreal(1) << accent << qreal(2);
        QTest::newRow("on a pixel boundary") << Runs{{{14, 106}, {286, 106}}} << QSizeF(300, 120) << qreal(1) << accent << qreal(2);
        QTest::newRow("off the image") << Runs{{{-30, -5}, {50, 20}, {200, 90}}} << QSizeF(120, 60) << qreal(1) << accent << qreal(2);
    }

    void rasterMatchesPainter()
    {
        QFETCH(Runs, runs);
        QFETCH(QSizeF, box);
        QFETCH(qreal, dpr);
        QFETCH(QColor, color);
        QFETCH(qreal, lineWidth);
        const QSize pixels(int(std::ceil(box.width() * dpr)), int(std::ceil(box.height() * dpr)));
        const QImage expected = painterPicture(runs, pixels, dpr, color, lineWidth);
        RouteSketchRaster raster;
        QImage actual = raster.draw(runs, pixels, dpr, color, lineWidth);
        QCOMPARE(actual.size(), pixels);
        QCOMPARE(actual.devicePixelRatio(), dpr);
        // Drawn twice with the same buffers: the second picture owes nothing to the first.
        actual = raster.draw(runs, pixels, dpr, color, lineWidth);

        qsizetype painted = 0, offBy8 = 0, offBy24 = 0;
        double total = 0;
        for (int y = 0; y < pixels.height(); ++y) {
            for (int x = 0; x < pixels.width(); ++x) {
                const QRgb e = expected.pixel(x, y), a = actual.pixel(x, y);
                const int off = std::max({std::abs(qAlpha(e) - qAlpha(a)), std::abs(qRed(e) - qRed(a)),
                                          std::abs(qGreen(e) - qGreen(a)), std::abs(qBlue(e) - qBlue(a))});
                if (qAlpha(e) || qAlpha(a))
                    ++painted, total += off;
                offBy8 += off > 8;
                offBy24 += off > 24;
            }
        }
        QVERIFY(painted > 0);
        const QString figures = u"%1 painted, %2 off by more than 8, %3 by more than 24, %4 on average"_s.arg(painted).arg(offBy8).arg(offBy24).arg(total / painted);
        QVERIFY2(offBy8 <= painted * 2 / 100 && offBy24 <= painted / 100 && total / painted <= 1.0, qPrintable(figures));
    }

    // The drawing the GPU renderers get, on the sketch's tile, is the software picture's: its glow
    // counts a pixel once however many laps pass it, as the picture's does.
    void geometryMatchesPainter_data() { rasterMatchesPainter_data(); }

    void geometryMatchesPainter()
    {
        QFETCH(Runs, runs);
        QFETCH(QSizeF, box);
        QFETCH(qreal, dpr);
        QFETCH(QColor, color);
        QFETCH(qreal, lineWidth);
        const QColor tile = QColor::fromRgbF(0.082f, 0.165f, 0.157f);
        const QSize pixels(int(std::ceil(box.width() * dpr)), int(std::ceil(box.height() * dpr)));
        QImage expected(pixels, QImage::Format_ARGB32_Premultiplied);
        expected.fill(tile);
        {
            QImage picture = painterPicture(runs, pixels, dpr, color, lineWidth);
            picture.setDevicePixelRatio(1);
            QPainter painter(&expected);
            painter.drawImage(QPointF(0, 0), picture);
        }
        QSGGeometry glow(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedIntType);
        QSGGeometry stroke(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedIntType);
        RouteSketchPath::buildGeometry(runs, color, lineWidth, tile, &glow, &stroke);
        QImage actual(pixels, QImage::Format_ARGB32_Premultiplied);
        actual.fill(tile);
        drawTriangles(actual, glow, dpr);
        drawTriangles(actual, stroke, dpr);

        qsizetype painted = 0, offBy24 = 0;
        double total = 0;
        const QRgb plain = tile.rgba();
        for (int y = 0; y < pixels.height(); ++y) {
            for (int x = 0; x < pixels.width(); ++x) {
                const QRgb e = expected.pixel(x, y), a = actual.pixel(x, y);
                const int off = std::max({std::abs(qRed(e) - qRed(a)), std::abs(qGreen(e) - qGreen(a)), std::abs(qBlue(e) - qBlue(a))});
                if (e != plain || a != plain)
                    ++painted, total += off;
                offBy24 += off > 24;
            }
        }
        const QString figures = u"%1 painted, %2 off by more than 24, %3 on average"_s.arg(painted).arg(offBy24).arg(total / painted);
        QVERIFY(painted > 0);
        // Edges differ: anti-aliased here, hard in the picture's glow. Glows that add up where laps
        // meet are off by 30 to 40 on average over the whole track.
        QVERIFY2(offBy24 <= painted * 5 / 100 && total / painted <= 8, qPrintable(figures));
    }

    // However dense the route, the sketch's line lies where the plain drawing of every point lies,
    // within two device pixels (a point), and the other way round: thinning and leaving out what
    // was drawn already change nothing the eye can see.
    void sketchKeepsTheShape_data()
    {
        QTest::addColumn<Curve>("curve");
        QTest::addColumn<int>("count");
        QTest::addColumn<QSizeF>("box");

        const std::pair<Curve, const char *> curves[] = {
            {Curve::ellipse, "ellipse"}, {Curve::figureEight, "figure eight"}, {Curve::gpsTrace, "GPS trace"}};
        for (const auto &[curve, name] : curves) {
            for (const int count : {2, 500, 50000, 100000})
                QTest::addRow("%s, %d points, list", name, count) << curve << count << QSizeF(200, 130);
            QTest::addRow("%s, 50000 points, preview", name) << curve << 50000 << QSizeF(398, 140);
        }
    }

    void sketchKeepsTheShape()
    {
        QFETCH(Curve, curve);
        QFETCH(int, count);
        QFETCH(QSizeF, box);
        const qreal dpr = 2;
        const QList<RoutePoint> route = curvePoints(curve, count);
        const QSize pixels = (box * dpr).toSize();
        RouteSketchRaster raster;
        const QImage sketch = raster.draw(SketchGeometry::sketchRuns(route, box, dpr), pixels, dpr, Qt::white, 2);
        const auto drawn = lineMask(sketch), plain = lineMask(plainLine(route, box, dpr, 2));
        const qsizetype lit = std::count(plain.begin(), plain.end(), 1);
        QVERIFY(lit > 0);
        const qsizetype extra = strayPixels(drawn, plain, pixels, 2), missing = strayPixels(plain, drawn, pixels, 2);
        QVERIFY2(extra == 0 && missing == 0,
                 qPrintable(u"%1 pixels drawn off the line, %2 of its %3 pixels not drawn"_s.arg(extra).arg(missing).arg(lit)));
    }

    // Every dropped point lies within the tolerance of the segment drawn in its place, for a smooth
    // curve whose neighbours are always close to the line between them.
    void simplifiedBoundsTheError_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("500 points, quarter") << 500 << 0.25;
        QTest::newRow("50000 points, eighth") << 50000 << 0.125;
        QTest::newRow("100000 points, 2") << 100000 << 2.0;
    }

    void simplifiedBoundsTheError()
    {
        QFETCH(int, count);
        QFETCH(double, tolerance);
        const QList<QPointF> path =
            SketchGeometry::normalizedPath(curvePoints(Curve::ellipse, count), QSizeF(398, 140));
        const QList<QPointF> kept = SketchGeometry::simplified(path, tolerance);
        QVERIFY(kept.size() < path.size() / 4);
        QCOMPARE(kept.first(), path.first());
        QCOMPARE(kept.last(), path.last());
        // Walk the original alongside the kept points, which are a subsequence of it.
        qsizetype k = 0;
        double worst = 0;
        for (const QPointF &p : path) {
            if (k + 1 < kept.size() && p == kept[k + 1])
                ++k;
            const QPointF a = kept[k], b = kept[std::min(k + 1, kept.size() - 1)], d = b - a;
            const double length2 = QPointF::dotProduct(d, d);
            const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0) : 0;
            const QPointF off = p - (a + d * t);
            worst = std::max(worst, std::sqrt(QPointF::dotProduct(off, off)));
        }
        QCOMPARE(k, kept.size() - 1);
        QVERIFY2(worst <= tolerance, qPrintable(QString::number(worst)));
    }

    void simplifiedKeepsTheShape()
    {
        // Collinear points go; corners, ends and a doubling back stay.
        const QList<QPointF> line{{0, 0}, {1, 0}, {2, 0.1}, {3, 0}, {3, 5}, {3, 2}, {3, 1}};
        QCOMPARE(SketchGeometry::simplified(line, 0.25), (QList<QPointF>{{0, 0}, {3, 0}, {3, 5}, {3, 1}}));
        QCOMPARE(SketchGeometry::simplified({{0, 0}, {5, 5}}, 0.25), (QList<QPointF>{{0, 0}, {5, 5}}));
    }

    // The same places handed over again, as a list of any kind, are not drawn again; a moved point is.
    void samePointsAreNotDrawnAgain()
    {
        QQuickWindow window;
        window.resize(300, 120);
        CountingSketch sketch(window.contentItem());
        sketch.setSize(QSizeF(300, 120));
        const QList<RoutePoint> route = points({{30, 120}, {30.01, 120.02}, {30.02, 120}});
        sketch.setRoutePoints(route);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.grabWindow();
        const int drawn = sketch.drawings;
        QVERIFY(drawn >= 1);

        QSignalSpy changes(&sketch, &RouteSketchPath::pointsChanged);
        sketch.setRoutePoints(points({{30, 120}, {30.01, 120.02}, {30.02, 120}}));
        QVariantList maps;
        for (const RoutePoint &p : route)
            maps.append(QVariantMap{{u"latitude"_s, p.latitude}, {u"longitude"_s, p.longitude}});
        sketch.setPoints(maps);
        window.grabWindow();
        QCOMPARE(sketch.drawings, drawn);
        QCOMPARE(changes.size(), 2);
        QCOMPARE(sketch.points(), QVariant(maps));

        const QImage before = window.grabWindow();
        sketch.setRoutePoints(points({{30, 120}, {30.01, 120.02}, {30.03, 120}}));
        const QImage after = window.grabWindow();
        QCOMPARE(sketch.drawings, drawn + 1);
        QVERIFY(before != after);
        sketch.setRoutePoints(points({{30, 120}, {30.01, 120.02}}));  // fewer points
        window.grabWindow();
        QCOMPARE(sketch.drawings, drawn + 2);
        QCOMPARE(sketch.pointCount(), 2);
    }

    // Points that cannot be placed end a run and draw nothing; a point far outside the box costs no
    // walk across the space between. Nothing hangs or crashes.
    void unplaceablePoints()
    {
        const QSizeF box(100, 60);
        const double nan = qQNaN(), inf = qInf();
        const QList<QPointF> gap{{10, 10}, {30, 10}, {nan, 5}, {50, 40}, {70, inf}, {80, 40}, {90, 50}};
        const Runs parts{{{10, 10}, {30, 10}}, {{80, 40}, {90, 50}}};
        QCOMPARE(SketchGeometry::visibleRuns(gap, box, 1), parts);
        const QList<QPointF> far{{10, 10}, {1e12, 5e11}, {20, 20}, {-1e15, 30}};
        QCOMPARE(SketchGeometry::visibleRuns(far, box, 1), Runs{far});

        RouteSketchRaster raster;
        const QImage split = raster.draw(parts, QSize(100, 60), 1, Qt::cyan, 2);
        QCOMPARE(raster.draw(Runs{gap}, QSize(100, 60), 1, Qt::cyan, 2), split);
        QVERIFY(raster.draw(Runs{far}, QSize(100, 60), 1, Qt::cyan, 2).pixel(15, 15) != 0);

        QQuickWindow window;
        window.resize(100, 60);
        RouteSketchPath sketch(window.contentItem());
        sketch.setSize(box);
        sketch.setRoutePoints(points({{30, 120}, {nan, 120.01}, {30.01, inf}, {30.02, 120.02}}));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.grabWindow().isNull());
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
