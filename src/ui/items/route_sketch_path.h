// SPDX-License-Identifier: GPL-3.0-or-later
// The line of a RouteSketch: route points normalised into the item's box (14-point margins, north
// up, longitude and latitude scaled independently), stroked in the accent colour over a soft glow.
// Built as scene-graph geometry on every layout, so thousands of points cost no JavaScript.
#pragma once

#include "synthesis/models.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSGGeometry>
#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QSizeF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace paceloom {

// The software renderer's picture of a sketch: what QPainter draws with round-capped wide pens (two
// hard glow strokes under an anti-aliased line, one polyline a run), rasterised directly, since
// QPainter's stroker takes milliseconds over a long track's joins. Keeps its buffers from frame to
// frame.
class RouteSketchRaster {
public:
    // The runs (in points) on a transparent image `pixels` in size at `dpr` device pixels a point.
    QImage draw(const QList<QList<QPointF>> &runs, QSize pixels, qreal dpr, const QColor &color, qreal lineWidth);

private:
    std::vector<qint32> m_owner;
    std::vector<quint8> m_layers;
    qint32 m_nextId = 0;
};

class RouteSketchPath : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    // A list of RoutePoint, or a list of anything with latitude and longitude (maps, gadgets, objects).
    Q_PROPERTY(QVariant points READ points WRITE setPoints NOTIFY pointsChanged)
    Q_PROPERTY(int pointCount READ pointCount NOTIFY pointsChanged)
    Q_PROPERTY(bool hasPath READ hasPath NOTIFY pointsChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged)
    // The opaque colour the sketch lies on; with it the drawn glow counts a pixel once however
    // often the track passes it.
    Q_PROPERTY(QColor backdrop READ backdrop WRITE setBackdrop NOTIFY backdropChanged)

public:
    static constexpr double margin = 14;
    static constexpr double minimumSpan = 0.000001;
    static constexpr double glowOpacity = 0.35;
    static constexpr double glowRadius = 4;

    explicit RouteSketchPath(QQuickItem *parent = nullptr);

    // The path's vertices in a box of `size`; empty for fewer than two points.
    static QList<QPointF> normalizedPath(const QList<RoutePoint> &points, QSizeF size);
    // The path with as few points as keep every dropped point within `tolerance` of the line drawn
    // instead; first and last always stay. Thousands of track points shrink to what the pixels can
    // show, and the shape stays whatever the density.
    static QList<QPointF> simplified(const QList<QPointF> &path, double tolerance);
    // The pieces of the path that add to the picture. A lapped track passes the same pixels again
    // and again; a segment whose centre line only crosses pixels (of size `pixel`) that earlier
    // segments already drew is left out, so the line and its glow are drawn once, as one shape.
    static QList<QList<QPointF>> visibleRuns(const QList<QPointF> &path, QSizeF size, double pixel);
    // What is drawn of the points in a box of `size` at `dpr` device pixels a point: normalised,
    // thinned and left out where drawn already.
    static QList<QList<QPointF>> sketchRuns(const QList<RoutePoint> &points, QSizeF size, qreal dpr);
    // The unit grid cells [i, i+1) x [j, j+1) that the segment ab touches, in order; the walk of
    // visibleRuns, for tests.
    static QList<QPoint> cellsCrossed(QPointF a, QPointF b);
    // The glow and the stroke of the runs as vertex-coloured triangles, on `backdrop` where it is
    // opaque.
    static void buildGeometry(const QList<QList<QPointF>> &runs, const QColor &color, qreal lineWidth,
                              const QColor &backdrop, QSGGeometry *glow, QSGGeometry *stroke);
    // Reads the points of any list the property accepts; entries without coordinates are skipped.
    static QList<RoutePoint> routePoints(const QVariant &value);

    QVariant points() const { return m_source; }
    void setPoints(const QVariant &points);
    void setRoutePoints(QList<RoutePoint> points);
    const QList<RoutePoint> &routePointList() const { return m_points; }
    int pointCount() const { return int(m_points.size()); }
    bool hasPath() const { return m_points.size() >= 2; }

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal lineWidth() const { return m_lineWidth; }
    void setLineWidth(qreal width);
    QColor backdrop() const { return m_backdrop; }
    void setBackdrop(const QColor &color);

    // The path in the current box, as points {x, y}; for tests.
    Q_INVOKABLE QVariantList pathVertices() const;

signals:
    void pointsChanged();
    void colorChanged();
    void lineWidthChanged();
    void backdropChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void replacePoints(QList<RoutePoint> points);
    QSGNode *updateGeometryNodes(QSGNode *old, const QList<QList<QPointF>> &runs);
    QSGNode *updateTextureNode(QSGNode *old, const QList<QList<QPointF>> &runs);

    QVariant m_source;
    QList<RoutePoint> m_points;
    QColor m_color = QColor::fromRgbF(0.145f, 0.827f, 0.741f);
    qreal m_lineWidth = 2;
    QColor m_backdrop;
    RouteSketchRaster m_raster;
};

}  // namespace paceloom
