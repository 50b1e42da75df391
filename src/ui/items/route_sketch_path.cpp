// SPDX-License-Identifier: GPL-3.0-or-later
// The route sketch's item: its points, and their line as scene-graph triangles or, for the
// software renderer, as the picture RouteSketchRaster draws.
#include "route_sketch_path.h"

#include "painted_texture.h"
#include "route_sketch_geometry.h"

#include <QImage>
#include <QJSValue>
#include <QMetaProperty>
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
#include <utility>
#include <vector>

namespace paceloom {

using namespace Qt::StringLiterals;
using SketchPixels::sourceOver;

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

// A colour at one opacity, premultiplied as the vertex-colour material wants; made once per build.
struct Rgba {
    uchar r, g, b, a;

    Rgba(const QColor &c, double alpha)
    {
        const double k = c.alphaF() * alpha;
        r = uchar(std::lround(c.redF() * k * 255));
        g = uchar(std::lround(c.greenF() * k * 255));
        b = uchar(std::lround(c.blueF() * k * 255));
        a = uchar(std::lround(k * 255));
    }
};

inline QSGGeometry::ColoredPoint2D vertex(QPointF p, const Rgba &c)
{
    QSGGeometry::ColoredPoint2D v;
    v.set(float(p.x()), float(p.y()), c.r, c.g, c.b, c.a);
    return v;
}

// Triangles for a polyline: an anti-aliased band per segment, round joins and caps.
class StrokeBuilder {
public:
    StrokeBuilder(const QColor &color, double halfWidth) : m_solid(color, 1), m_clear(color, 0), m_half(halfWidth) {}

    // The colour and half width of the runs added from now on, into the same triangles.
    void setPen(const QColor &color, double halfWidth)
    {
        m_solid = Rgba(color, 1);
        m_clear = Rgba(color, 0);
        m_half = halfWidth;
    }

    void reserve(qsizetype points)
    {
        m_vertices.reserve(size_t(points) * 12 + 64);
        m_indices.reserve(size_t(points) * 24 + 192);
    }

    // Adds one run: its segments, round joins and a round cap at each end.
    void add(const QList<QPointF> &path)
    {
        QPointF previousDir;
        for (qsizetype i = 0; i + 1 < path.size(); ++i) {
            const QPointF a = path[i], b = path[i + 1];
            const QPointF d = b - a;
            const double len = std::sqrt(d.x() * d.x() + d.y() * d.y());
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

    const std::vector<QSGGeometry::ColoredPoint2D> &vertices() const { return m_vertices; }
    const std::vector<quint32> &indices() const { return m_indices; }

private:
    void band(QPointF a, QPointF b, QPointF normal)
    {
        const double inner = std::max(m_half - 0.5, 0.0), outer = m_half + 0.5;
        const auto base = quint32(m_vertices.size());
        const QPointF o = normal * outer, i = normal * inner;
        m_vertices.insert(m_vertices.end(), {vertex(a - o, m_clear), vertex(a - i, m_solid), vertex(a + i, m_solid), vertex(a + o, m_clear),
                           vertex(b - o, m_clear), vertex(b - i, m_solid), vertex(b + i, m_solid), vertex(b + o, m_clear)});
        for (quint32 k = 0; k < 3; ++k)
            m_indices.insert(m_indices.end(), {base + k, base + k + 1, base + 4 + k, base + k + 1, base + 5 + k, base + 4 + k});
    }

    // A fan over the outer side of a turn. A nearly straight join needs none: the wedge it leaves
    // open, the half width times the turn, stays under a twentieth of a point (a wide glow band
    // showed notches with a fixed angle).
    void join(QPointF p, QPointF from, QPointF to)
    {
        const double turn = std::atan2(from.x() * to.y() - from.y() * to.x(), from.x() * to.x() + from.y() * to.y());
        if (std::abs(turn) * m_half < 0.05)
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
        m_vertices.push_back(vertex(centre, m_solid));
        for (int k = 0; k <= steps; ++k) {
            const double angle = start + sweep * k / steps;
            m_vertices.push_back(vertex(centre + QPointF(std::cos(angle), std::sin(angle)) * m_half, m_solid));
        }
        for (quint32 k = 0; k < quint32(steps); ++k)
            m_indices.insert(m_indices.end(), {base, base + 1 + k, base + 2 + k});
    }

    Rgba m_solid, m_clear;
    double m_half;
    std::vector<QSGGeometry::ColoredPoint2D> m_vertices;
    std::vector<quint32> m_indices;
};

void fill(QSGGeometry *geometry, const std::vector<QSGGeometry::ColoredPoint2D> &vertices, const std::vector<quint32> &indices)
{
    if (geometry->vertexCount() != int(vertices.size()) || geometry->indexCount() != int(indices.size()))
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

void RouteSketchPath::buildGeometry(const QList<QList<QPointF>> &runs, const QColor &color, qreal lineWidth,
                                    const QColor &backdrop, QSGGeometry *glow, QSGGeometry *stroke)
{
    qsizetype points = 0;
    for (const QList<QPointF> &run : runs)
        points += run.size();

    // The glow as the software picture draws it: two hard bands, `glowRadius` and half of it wider
    // than the line, each at half the glow's opacity, the narrower over the wider. Blending adds up
    // wherever triangles overlap, and a lapped track overlaps itself on every lap; on an opaque
    // backdrop each band is drawn in its colour already laid over it, so a pixel covered twice is
    // the same as one covered once, and the glow is one shape as in the software picture.
    QColor layer = color;
    layer.setAlphaF(float(glowOpacity / 2));
    const bool opaqueBackdrop = backdrop.isValid() && backdrop.alpha() == 255;
    // Laid over with the raster picture's own arithmetic; the results are opaque.
    const uint layerArgb = qPremultiply(layer.rgba64()).toArgb32();
    const uint wideArgb = sourceOver(backdrop.rgba(), layerArgb);
    const QColor wide = opaqueBackdrop ? QColor::fromRgba(wideArgb) : layer;
    const QColor narrow = opaqueBackdrop ? QColor::fromRgba(sourceOver(wideArgb, layerArgb)) : layer;
    StrokeBuilder bands(wide, lineWidth / 2 + glowRadius);
    bands.reserve(points * 2);
    for (const QList<QPointF> &run : runs)
        bands.add(run);
    bands.setPen(narrow, lineWidth / 2 + glowRadius / 2);
    for (const QList<QPointF> &run : runs)
        bands.add(run);
    fill(glow, bands.vertices(), bands.indices());

    StrokeBuilder builder(color, lineWidth / 2);
    builder.reserve(points);
    for (const QList<QPointF> &run : runs)
        builder.add(run);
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
    replacePoints(routePoints(points));
}

void RouteSketchPath::setRoutePoints(QList<RoutePoint> points)
{
    m_source = QVariant::fromValue(points);
    replacePoints(std::move(points));
}

void RouteSketchPath::replacePoints(QList<RoutePoint> points)
{
    // A binding that hands over the same track again costs a comparison, not a new drawing.
    const bool samePlaces = std::equal(points.cbegin(), points.cend(), m_points.cbegin(), m_points.cend(),
                                       [](const RoutePoint &a, const RoutePoint &b) {
                                           return a.latitude == b.latitude && a.longitude == b.longitude;
                                       });
    m_points = std::move(points);
    emit pointsChanged();
    if (!samePlaces)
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

void RouteSketchPath::setBackdrop(const QColor &color)
{
    if (m_backdrop == color)
        return;
    m_backdrop = color;
    emit backdropChanged();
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
    for (const QPointF &p : SketchGeometry::normalizedPath(m_points, size()))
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
    const QList<QList<QPointF>> runs = SketchGeometry::sketchRuns(m_points, size(), dpr);
    if (runs.isEmpty() || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    // The software renderer draws no custom geometry: it gets the same drawing as an image.
    if (window() && window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
        return updateTextureNode(old, runs);
    return updateGeometryNodes(old, runs);
}

QSGNode *RouteSketchPath::updateGeometryNodes(QSGNode *old, const QList<QList<QPointF>> &runs)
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

    buildGeometry(runs, m_color, m_lineWidth, m_backdrop, glow->geometry(), stroke->geometry());
    glow->markDirty(QSGNode::DirtyGeometry);
    stroke->markDirty(QSGNode::DirtyGeometry);
    return root;
}

QSGNode *RouteSketchPath::updateTextureNode(QSGNode *old, const QList<QList<QPointF>> &runs)
{
    const qreal dpr = window()->effectiveDevicePixelRatio();
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    return imageTextureNode(*this, old, m_raster.draw(runs, pixels, dpr, m_color, m_lineWidth));
}

}  // namespace paceloom
