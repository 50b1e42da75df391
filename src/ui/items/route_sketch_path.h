// SPDX-License-Identifier: GPL-3.0-or-later
// The line of a RouteSketch: route points laid into the item's box (SketchGeometry), stroked in the
// accent colour over a soft glow. Built as scene-graph geometry on every layout, so thousands of
// points cost no JavaScript; the software renderer gets RouteSketchRaster's picture instead.
#pragma once

#include "route_sketch_raster.h"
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
    static constexpr double glowOpacity = RouteSketchRaster::glowOpacity;
    static constexpr double glowRadius = RouteSketchRaster::glowRadius;

    explicit RouteSketchPath(QQuickItem *parent = nullptr);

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
