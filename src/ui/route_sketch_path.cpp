#include "route_sketch_path.h"

#include <QImage>
#include <QJSValue>
#include <QMetaProperty>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGRendererInterface>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QSGVertexColorMaterial>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

// Coordinates of one list entry, whatever carries them.
std::optional<RoutePoint> pointOf(const QVariant &entry)
{
    double lat = 0, lng = 0;
    bool okLat = false, okLng = false;
    if (entry.metaType() == QMetaType::fromType<RoutePoint>()) {
        return entry.value<RoutePoint>();
    } else if (entry.metaType() == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap map = entry.toMap();
        lat = map.value(u"latitude"_s).toDouble(&okLat);
        lng = map.value(u"longitude"_s).toDouble(&okLng);
    } else if (QObject *object = entry.value<QObject *>()) {
        lat = object->property("latitude").toDouble(&okLat);
        lng = object->property("longitude").toDouble(&okLng);
    } else if (const QMetaObject *meta = entry.metaType().metaObject()) {
        const int latIndex = meta->indexOfProperty("latitude");
        const int lngIndex = meta->indexOfProperty("longitude");
        if (latIndex < 0 || lngIndex < 0)
            return std::nullopt;
        lat = meta->property(latIndex).readOnGadget(entry.constData()).toDouble(&okLat);
        lng = meta->property(lngIndex).readOnGadget(entry.constData()).toDouble(&okLng);
    }
    if (!okLat || !okLng || !std::isfinite(lat) || !std::isfinite(lng))
        return std::nullopt;
    return RoutePoint{QUuid(), lat, lng};
}

// Premultiplied, as the vertex-colour material wants.
QSGGeometry::ColoredPoint2D vertex(QPointF p, const QColor &c, double alpha)
{
    const float a = float(c.alphaF() * alpha);
    QSGGeometry::ColoredPoint2D v;
    v.set(float(p.x()), float(p.y()), uchar(std::lround(c.redF() * a * 255)), uchar(std::lround(c.greenF() * a * 255)),
          uchar(std::lround(c.blueF() * a * 255)), uchar(std::lround(a * 255)));
    return v;
}

// Triangles for a polyline: an anti-aliased band per segment, round joins and caps.
class StrokeBuilder {
public:
    StrokeBuilder(const QColor &color, double halfWidth) : m_color(color), m_half(halfWidth) {}

    void build(const QList<QPointF> &path)
    {
        const qsizetype n = path.size();
        m_vertices.clear();
        m_indices.clear();
        m_vertices.reserve(n * 8 + 64);
        m_indices.reserve(n * 18 + 192);
        QPointF previousDir;
        for (qsizetype i = 0; i + 1 < n; ++i) {
            const QPointF a = path[i], b = path[i + 1];
            const QPointF d = b - a;
            const double len = std::hypot(d.x(), d.y());
            if (len <= 0)
                continue;
            const QPointF dir = d / len;
            const QPointF normal(-dir.y(), dir.x());
            if (!previousDir.isNull())
                join(a, previousDir, dir);
            else
                cap(a, -dir);
            band(a, b, normal);
            previousDir = dir;
        }
        if (!previousDir.isNull())
            cap(path.last(), previousDir);
    }

    const QList<QSGGeometry::ColoredPoint2D> &vertices() const { return m_vertices; }
    const QList<quint32> &indices() const { return m_indices; }

private:
    void band(QPointF a, QPointF b, QPointF normal)
    {
        const double inner = std::max(m_half - 0.5, 0.0), outer = m_half + 0.5;
        const auto base = quint32(m_vertices.size());
        const double offsets[4] = {-outer, -inner, inner, outer};
        const double alphas[4] = {0, 1, 1, 0};
        for (int k = 0; k < 4; ++k)
            m_vertices.append(vertex(a + normal * offsets[k], m_color, alphas[k]));
        for (int k = 0; k < 4; ++k)
            m_vertices.append(vertex(b + normal * offsets[k], m_color, alphas[k]));
        for (quint32 k = 0; k < 3; ++k)
            m_indices.append({base + k, base + k + 1, base + 4 + k, base + k + 1, base + 5 + k, base + 4 + k});
    }

    // A fan over the outer side of a turn; a straight or nearly straight join needs none.
    void join(QPointF p, QPointF from, QPointF to)
    {
        const double turn = std::atan2(from.x() * to.y() - from.y() * to.x(), from.x() * to.x() + from.y() * to.y());
        if (std::abs(turn) < 0.05)
            return;
        const double side = turn > 0 ? -1 : 1;  // the outer side of the turn
        const double start = std::atan2(from.x() * side, -from.y() * side);
        fan(p, start, turn);
    }

    void cap(QPointF p, QPointF outward)
    {
        const double start = std::atan2(outward.y(), outward.x()) - std::numbers::pi / 2;
        fan(p, start, std::numbers::pi);
    }

    void fan(QPointF centre, double start, double sweep)
    {
        const int steps = std::max(2, int(std::ceil(std::abs(sweep) / (std::numbers::pi / 8))));
        const auto base = quint32(m_vertices.size());
        m_vertices.append(vertex(centre, m_color, 1));
        for (int k = 0; k <= steps; ++k) {
            const double angle = start + sweep * k / steps;
            m_vertices.append(vertex(centre + QPointF(std::cos(angle), std::sin(angle)) * m_half, m_color, 1));
        }
        for (quint32 k = 0; k < quint32(steps); ++k)
            m_indices.append({base, base + 1 + k, base + 2 + k});
    }

    QColor m_color;
    double m_half;
    QList<QSGGeometry::ColoredPoint2D> m_vertices;
    QList<quint32> m_indices;
};

// A wide band fading from the centre line outwards: the glow under the stroke.
void buildGlow(const QList<QPointF> &path, const QColor &color, double reach, QList<QSGGeometry::ColoredPoint2D> &vertices,
               QList<quint32> &indices)
{
    vertices.clear();
    indices.clear();
    vertices.reserve(path.size() * 6);
    indices.reserve(path.size() * 12);
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        const QPointF a = path[i], b = path[i + 1];
        const QPointF d = b - a;
        const double len = std::hypot(d.x(), d.y());
        if (len <= 0)
            continue;
        const QPointF normal(-d.y() / len, d.x() / len);
        const auto base = quint32(vertices.size());
        for (const QPointF &p : {a, b}) {
            vertices.append(vertex(p - normal * reach, color, 0));
            vertices.append(vertex(p, color, RouteSketchPath::glowOpacity));
            vertices.append(vertex(p + normal * reach, color, 0));
        }
        indices.append({base, base + 1, base + 3, base + 1, base + 4, base + 3, base + 1, base + 2, base + 4, base + 2,
                        base + 5, base + 4});
    }
}

void fill(QSGGeometry *geometry, const QList<QSGGeometry::ColoredPoint2D> &vertices, const QList<quint32> &indices)
{
    geometry->allocate(int(vertices.size()), int(indices.size()));
    std::copy(vertices.begin(), vertices.end(), geometry->vertexDataAsColoredPoint2D());
    std::copy(indices.begin(), indices.end(), geometry->indexDataAsUInt());
}

QSGGeometryNode *makeNode()
{
    auto *node = new QSGGeometryNode;
    auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedIntType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(new QSGVertexColorMaterial);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
}

}  // namespace

RouteSketchPath::RouteSketchPath(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

QList<QPointF> RouteSketchPath::normalizedPath(const QList<RoutePoint> &points, QSizeF size)
{
    if (points.size() < 2)
        return {};
    double minLat = points.first().latitude, maxLat = minLat;
    double minLng = points.first().longitude, maxLng = minLng;
    for (const RoutePoint &p : points) {
        minLat = std::min(minLat, p.latitude);
        maxLat = std::max(maxLat, p.latitude);
    }
    for (const RoutePoint &p : points) {
        minLng = std::min(minLng, p.longitude);
        maxLng = std::max(maxLng, p.longitude);
    }
    const double latSpan = std::max(maxLat - minLat, minimumSpan);
    const double lngSpan = std::max(maxLng - minLng, minimumSpan);
    const double w = size.width(), h = size.height();
    const double sx = std::max(w - 2 * margin, 1.0) / lngSpan;
    const double sy = std::max(h - 2 * margin, 1.0) / latSpan;
    QList<QPointF> path;
    path.reserve(points.size());
    for (const RoutePoint &p : points)
        path.append(QPointF(margin + sx * (p.longitude - minLng), h - margin - sy * (p.latitude - minLat)));
    return path;
}

QList<QPointF> RouteSketchPath::simplified(const QList<QPointF> &path, double tolerance)
{
    if (path.size() <= 2)
        return path;
    QList<QPointF> kept;
    kept.reserve(path.size());
    kept.append(path.first());
    const double limit = tolerance * tolerance;
    for (qsizetype i = 1; i + 1 < path.size(); ++i) {
        const QPointF d = path[i] - kept.last();
        if (d.x() * d.x() + d.y() * d.y() >= limit)
            kept.append(path[i]);
    }
    kept.append(path.last());
    return kept;
}

void RouteSketchPath::buildGeometry(const QList<QPointF> &path, const QColor &color, qreal lineWidth, QSGGeometry *glow,
                                    QSGGeometry *stroke)
{
    QList<QSGGeometry::ColoredPoint2D> vertices;
    QList<quint32> indices;
    buildGlow(path, color, lineWidth / 2 + glowRadius, vertices, indices);
    fill(glow, vertices, indices);

    StrokeBuilder builder(color, lineWidth / 2);
    builder.build(path);
    fill(stroke, builder.vertices(), builder.indices());
}

QList<RoutePoint> RouteSketchPath::routePoints(const QVariant &value)
{
    QVariant v = value;
    if (v.metaType() == QMetaType::fromType<QJSValue>())
        v = v.value<QJSValue>().toVariant();
    if (v.metaType() == QMetaType::fromType<QList<RoutePoint>>())
        return v.value<QList<RoutePoint>>();
    QList<RoutePoint> points;
    if (!v.canConvert<QVariantList>())
        return points;
    const QVariantList list = v.toList();
    points.reserve(list.size());
    for (const QVariant &entry : list) {
        if (const auto p = pointOf(entry))
            points.append(*p);
    }
    return points;
}

void RouteSketchPath::setPoints(const QVariant &points)
{
    m_source = points;
    m_points = routePoints(points);
    emit pointsChanged();
    update();
}

void RouteSketchPath::setRoutePoints(QList<RoutePoint> points)
{
    m_source = QVariant::fromValue(points);
    m_points = std::move(points);
    emit pointsChanged();
    update();
}

void RouteSketchPath::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void RouteSketchPath::setLineWidth(qreal width)
{
    if (qFuzzyCompare(m_lineWidth, width))
        return;
    m_lineWidth = width;
    emit lineWidthChanged();
    update();
}

QVariantList RouteSketchPath::pathVertices() const
{
    QVariantList list;
    for (const QPointF &p : normalizedPath(m_points, size()))
        list.append(QVariant::fromValue(p));
    return list;
}

void RouteSketchPath::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *RouteSketchPath::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1;
    const QList<QPointF> path = simplified(normalizedPath(m_points, size()), 0.5 / dpr);
    if (path.isEmpty() || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    // The software renderer draws no custom geometry: it gets the same drawing as an image.
    if (window() && window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
        return updateTextureNode(old, path);
    return updateGeometryNodes(old, path);
}

QSGNode *RouteSketchPath::updateGeometryNodes(QSGNode *old, const QList<QPointF> &path)
{
    QSGNode *root = old;
    if (!root || root->childCount() != 2 || root->firstChild()->type() != QSGNode::GeometryNodeType) {
        delete old;
        root = new QSGNode;
        root->appendChildNode(makeNode());
        root->appendChildNode(makeNode());
    }
    auto *glow = static_cast<QSGGeometryNode *>(root->firstChild());
    auto *stroke = static_cast<QSGGeometryNode *>(root->lastChild());

    buildGeometry(path, m_color, m_lineWidth, glow->geometry(), stroke->geometry());
    glow->markDirty(QSGNode::DirtyGeometry);
    stroke->markDirty(QSGNode::DirtyGeometry);
    return root;
}

QSGNode *RouteSketchPath::updateTextureNode(QSGNode *old, const QList<QPointF> &path)
{
    auto *node = old && old->type() == QSGNode::GeometryNodeType && old->childCount() == 0
                         ? static_cast<QSGSimpleTextureNode *>(old)
                         : nullptr;
    if (!node) {
        delete old;
        node = new QSGSimpleTextureNode;
        node->setOwnsTexture(true);
    }
    const qreal dpr = window()->effectiveDevicePixelRatio();
    QImage image(QSize(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr))), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath line(path.first());
        for (qsizetype i = 1; i < path.size(); ++i)
            line.lineTo(path[i]);
        // The glow as a few widening, fading strokes.
        for (int k = 4; k >= 1; --k) {
            QColor c = m_color;
            c.setAlphaF(float(glowOpacity / 4));
            painter.strokePath(line, QPen(c, m_lineWidth + 2 * k, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        }
        QPen pen(m_color, m_lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        painter.strokePath(line, pen);
    }
    node->setTexture(window()->createTextureFromImage(image));
    node->setRect(boundingRect());
    return node;
}

}  // namespace paceloom
