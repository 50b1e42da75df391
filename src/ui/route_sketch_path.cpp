/*
 * Draws a route as a line with a glow inside a Quick item. Points given from QML or C++ are
 * reduced to RoutePoint values, and each setter asks for an update, so the drawing work waits
 * until the scene graph calls updatePaintNode. There the points are scaled to the item's box,
 * thinned, and cut into runs that leave out stretches already drawn. The runs become two triangle
 * meshes, glow below stroke, or one painted image under the software renderer. Thinning and
 * cutting measure in item units, so they have to follow the scaling.
 */
#include "route_sketch_path.h"

#include "painted_texture.h"

#include <QImage>
#include <QJSValue>
#include <QMetaProperty>
#include <QPainter>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGRendererInterface>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QSGVertexColorMaterial>
#include <QVariantMap>

#include <algorithm>
#include <vector>
#include <cmath>
#include <numbers>
#include <utility>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

// Coordinates of one list entry, whatever carries them.
std::optional<RoutePoint> pointOf(const QVariant &entry)
{
    // The flags start false, so an entry of a type no branch knows is dropped at the end instead
    // of turning into a point at 0, 0.
    double lat = 0, lng = 0;
    bool okLat = false, okLng = false;
    if (entry.metaType() == QMetaType::fromType<RoutePoint>()) {
        // A ready RoutePoint goes back whole, with its id; the other shapes get a null id.
        return entry.value<RoutePoint>();
    } else if (entry.metaType() == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap map = entry.toMap();
        lat = map.value(u"latitude"_s).toDouble(&okLat);
        lng = map.value(u"longitude"_s).toDouble(&okLng);
    } else if (QObject *object = entry.value<QObject *>()) {
        lat = object->property("latitude").toDouble(&okLat);
        lng = object->property("longitude").toDouble(&okLng);
    } else if (const QMetaObject *meta = entry.metaType().metaObject()) {
        // A gadget is a plain value with meta-properties but no QObject, so its coordinates are
        // read by index straight from the variant's storage.
        const int latIndex = meta->indexOfProperty("latitude");
        const int lngIndex = meta->indexOfProperty("longitude");
        if (latIndex < 0 || lngIndex < 0)
            return std::nullopt;
        lat = meta->property(latIndex).readOnGadget(entry.constData()).toDouble(&okLat);
        lng = meta->property(lngIndex).readOnGadget(entry.constData()).toDouble(&okLng);
    }
    // Converting NaN or infinity succeeds as a double, so finiteness is checked apart; one such
    // value would spoil the bounds of the whole route.
    if (!okLat || !okLng || !std::isfinite(lat) || !std::isfinite(lng))
        return std::nullopt;
    return RoutePoint{QUuid(), lat, lng};
}

// A colour at one opacity, premultiplied as the vertex-colour material wants; made once per build.
struct Rgba {
    uchar r, g, b, a;

    Rgba(const QColor &c, double alpha)
    {
        // The colour's own alpha counts too. Opaque red at 0.5 gives k = 0.5 and the bytes 128, 0,
        // 0, 128; at opacity 0 all four are 0, so blending between solid and clear vertices fades
        // without a colour shift.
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

    void reserve(qsizetype points)
    {
        // An estimate only: a band takes 8 vertices and 18 indices, the rest is room for joins and
        // caps. More than that merely makes the vectors grow.
        m_vertices.reserve(points * 12 + 64);
        m_indices.reserve(points * 24 + 192);
    }

    // Adds one run: its segments, round joins and a round cap at each end.
    void add(const QList<QPointF> &path)
    {
        // A null direction means nothing has been drawn yet; a real one has length 1 and cannot be
        // null.
        QPointF previousDir;
        for (qsizetype i = 0; i + 1 < path.size(); ++i) {
            const QPointF a = path[i], b = path[i + 1];
            const QPointF d = b - a;
            const double len = std::sqrt(d.x() * d.x() + d.y() * d.y());
            // Repeated points are passed over before the division by the length. previousDir
            // stays, so the next real segment still joins the last one drawn.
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
        // A run whose points all coincide has no direction and draws nothing.
        if (!previousDir.isNull())
            cap(path.last(), previousDir);
    }

    const std::vector<QSGGeometry::ColoredPoint2D> &vertices() const { return m_vertices; }
    const std::vector<quint32> &indices() const { return m_indices; }

private:
    void band(QPointF a, QPointF b, QPointF normal)
    {
        // The edge fades over one unit centred on the nominal border: a half width of 1.5 is solid
        // up to 1 and clear at 2. Below 0.5 the solid part shrinks to the centre line.
        const double inner = std::max(m_half - 0.5, 0.0), outer = m_half + 0.5;
        const auto base = quint32(m_vertices.size());
        const QPointF o = normal * outer, i = normal * inner;
        m_vertices.insert(m_vertices.end(), {vertex(a - o, m_clear), vertex(a - i, m_solid), vertex(a + i, m_solid), vertex(a + o, m_clear),
                           vertex(b - o, m_clear), vertex(b - i, m_solid), vertex(b + i, m_solid), vertex(b + o, m_clear)});
        // Four vertices across each end make three strips of two triangles: fade, solid, fade. The
        // far end's vertices start at base + 4.
        for (quint32 k = 0; k < 3; ++k)
            m_indices.insert(m_indices.end(), {base + k, base + k + 1, base + 4 + k, base + k + 1, base + 5 + k, base + 4 + k});
    }

    // A fan over the outer side of a turn; a straight or nearly straight join needs none.
    void join(QPointF p, QPointF from, QPointF to)
    {
        // The signed angle between the two unit directions, from their cross and dot products.
        // Going from (1, 0) to (0, 1) gives pi/2.
        const double turn = std::atan2(from.x() * to.y() - from.y() * to.x(), from.x() * to.x() + from.y() * to.y());
        // 0.05 radians is about 3 degrees; the wedge left open at a half width of 1.5 is under
        // 0.08 units wide.
        if (std::abs(turn) < 0.05)
            return;
        const double side = turn > 0 ? -1 : 1;  // the outer side of the turn
        // The angle of the incoming segment's outer normal. For (1, 0) turning to (0, 1), side is
        // -1 and start is -pi/2; sweeping by the turn ends at 0, the outer normal of the outgoing
        // segment.
        const double start = std::atan2(from.x() * side, -from.y() * side);
        fan(p, start, turn);
    }

    void cap(QPointF p, QPointF outward)
    {
        // Starts a quarter turn before the outward direction, so the half circle is centred on it:
        // outward (1, 0) sweeps from -pi/2 to pi/2.
        const double start = std::atan2(outward.y(), outward.x()) - std::numbers::pi / 2;
        fan(p, start, std::numbers::pi);
    }

    void fan(QPointF centre, double start, double sweep)
    {
        // Steps of at most 22.5 degrees: a half circle takes 8 and a right angle 4, while a slight
        // turn still gets 2.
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

// A wide band fading from the centre line outwards: the glow under the stroke.
void addGlow(const QList<QPointF> &path, const QColor &color, double reach, std::vector<QSGGeometry::ColoredPoint2D> &vertices,
             std::vector<quint32> &indices)
{
    // Full glow opacity on the centre line, nothing at `reach`; the blending across each triangle
    // makes the fade.
    const Rgba centre(color, RouteSketchPath::glowOpacity), edge(color, 0);
    // Fading from the point outwards over an arc: the glow's round joins and ends.
    const auto fan = [&](QPointF p, double start, double sweep) {
        const int steps = std::max(2, int(std::ceil(std::abs(sweep) / (std::numbers::pi / 8))));
        const auto base = quint32(vertices.size());
        vertices.push_back(vertex(p, centre));
        for (int k = 0; k <= steps; ++k) {
            const double angle = start + sweep * k / steps;
            vertices.push_back(vertex(p + QPointF(std::cos(angle), std::sin(angle)) * reach, edge));
        }
        for (quint32 k = 0; k < quint32(steps); ++k)
            indices.insert(indices.end(), {base, base + 1 + k, base + 2 + k});
    };
    QPointF previousDir;
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        const QPointF a = path[i], b = path[i + 1];
        const QPointF d = b - a;
        const double len = std::sqrt(d.x() * d.x() + d.y() * d.y());
        if (len <= 0)
            continue;
        const QPointF dir = d / len;
        // The same walk as StrokeBuilder::add: a cap at the first real segment, then a fan on the
        // outer side of each turn past the same 0.05 threshold.
        if (previousDir.isNull()) {
            fan(a, std::atan2(-dir.y(), -dir.x()) - std::numbers::pi / 2, std::numbers::pi);
        } else {
            const double turn = std::atan2(previousDir.x() * dir.y() - previousDir.y() * dir.x(),
                                           previousDir.x() * dir.x() + previousDir.y() * dir.y());
            if (std::abs(turn) >= 0.05) {
                const double side = turn > 0 ? -1 : 1;
                fan(a, std::atan2(previousDir.x() * side, -previousDir.y() * side), turn);
            }
        }
        const QPointF n(-dir.y() * reach, dir.x() * reach);
        // Three vertices across each end, edge, centre, edge, so a segment is two strips and four
        // triangles.
        const auto base = quint32(vertices.size());
        vertices.insert(vertices.end(), {vertex(a - n, edge), vertex(a, centre), vertex(a + n, edge), vertex(b - n, edge),
                                         vertex(b, centre), vertex(b + n, edge)});
        indices.insert(indices.end(), {base, base + 1, base + 3, base + 1, base + 4, base + 3, base + 1, base + 2, base + 4,
                                       base + 2, base + 5, base + 4});
        previousDir = dir;
    }
    if (!previousDir.isNull())
        fan(path.last(), std::atan2(previousDir.y(), previousDir.x()) - std::numbers::pi / 2, std::numbers::pi);
}

void fill(QSGGeometry *geometry, const std::vector<QSGGeometry::ColoredPoint2D> &vertices, const std::vector<quint32> &indices)
{
    // Storage is allocated anew only when a count changes; the contents are copied every time, so
    // the caller still has to mark the node dirty.
    if (geometry->vertexCount() != int(vertices.size()) || geometry->indexCount() != int(indices.size()))
        geometry->allocate(int(vertices.size()), int(indices.size()));
    std::copy(vertices.begin(), vertices.end(), geometry->vertexDataAsColoredPoint2D());
    std::copy(indices.begin(), indices.end(), geometry->indexDataAsUInt());
}

QSGGeometryNode *makeNode()
{
    auto *node = new QSGGeometryNode;
    // Indices are 32 bits wide because a long route passes what 16 bits can address: 10,000 points
    // make 9,999 bands of 8 vertices, 79,992 against 65,536.
    auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedIntType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    node->setGeometry(geometry);
    // The ownership flags make the node delete its geometry and material; without them both would
    // outlive it.
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(new QSGVertexColorMaterial);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
}

}  // namespace

RouteSketchPath::RouteSketchPath(QQuickItem *parent) : QQuickItem(parent)
{
    // Without this flag the scene graph never calls updatePaintNode.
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
    // The floor on both spans avoids a division by zero for a route that stays in one place or
    // runs straight along one axis. A route shorter than the floor does not fill the box.
    const double latSpan = std::max(maxLat - minLat, minimumSpan);
    const double lngSpan = std::max(maxLng - minLng, minimumSpan);
    const double w = size.width(), h = size.height();
    // Each axis has its own scale, so the route is stretched to the box and does not keep its true
    // proportions. The 1.0 keeps the scale positive when the box is smaller than its margins.
    const double sx = std::max(w - 2 * margin, 1.0) / lngSpan;
    const double sy = std::max(h - 2 * margin, 1.0) / latSpan;
    QList<QPointF> path;
    path.reserve(points.size());
    // Screen y grows downwards, so latitude is subtracted from the bottom: the southernmost point
    // lies at h - margin and north is up.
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
    // A point goes when it lies within `tolerance` of the line from the last kept point to the next.
    const double limit = tolerance * tolerance;
    for (qsizetype i = 1; i + 1 < path.size(); ++i) {
        const QPointF a = kept.last(), p = path[i], c = path[i + 1];
        const QPointF ac = c - a, ap = p - a;
        // The cross product over the length of `ac` is p's distance from the line; comparing
        // squares saves the root. With a (0, 0), c (10, 0) and tolerance 0.25, p (5, 0.1) gives 1
        // against 6.25 and goes, while p (5, 0.3) gives 9 and stays.
        const double length2 = ac.x() * ac.x() + ac.y() * ac.y();
        const double cross = ac.x() * ap.y() - ac.y() * ap.x();
        const double along = ac.x() * ap.x() + ac.y() * ap.y();
        // Off the line, or doubling back along it: keep.
        if (length2 <= 0 || cross * cross > limit * length2 || along < 0 || along > length2)
            kept.append(p);
    }
    kept.append(path.last());
    return kept;
}

QList<QList<QPointF>> RouteSketchPath::visibleRuns(const QList<QPointF> &path, QSizeF size, double pixel)
{
    QList<QList<QPointF>> runs;
    if (path.size() < 2 || !(pixel > 0))
        return runs;
    // One cell more than the size needs, so that a point exactly on the far edge has a cell: 100
    // wide at pixel 1 makes 101 columns, and x = 100 falls in the last.
    const qsizetype columns = qsizetype(std::ceil(std::max(size.width(), 0.0) / pixel)) + 1;
    const qsizetype rows = qsizetype(std::ceil(std::max(size.height(), 0.0) / pixel)) + 1;
    std::vector<quint8> drawn(size_t(columns * rows), 0);
    // The pixel under a point; -1 outside the box, where nothing counts as drawn.
    const auto cell = [&](QPointF p) -> qsizetype {
        const double cx = std::floor(p.x() / pixel), cy = std::floor(p.y() / pixel);
        // Compared as doubles before the casts, so a coordinate far outside never reaches an
        // integer conversion.
        if (cx < 0 || cy < 0 || cx >= double(columns) || cy >= double(rows))
            return -1;
        return qsizetype(cy) * columns + qsizetype(cx);
    };
    QList<QPointF> run;
    std::vector<qsizetype> cells;
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        const QPointF a = path[i], b = path[i + 1];
        const QPointF d = b - a;
        // Samples lie at most half a pixel apart: a segment of length 3 at pixel 1 takes 6 steps
        // and 7 samples, both ends included.
        const int steps = std::max(1, int(std::ceil(std::sqrt(d.x() * d.x() + d.y() * d.y()) / (pixel / 2))));
        cells.clear();
        bool covered = true;
        for (int k = 0; k <= steps; ++k) {
            const qsizetype c = cell(a + d * (double(k) / steps));
            // One sample outside the box or on a fresh cell is enough to keep the whole segment;
            // only a full retrace is left out.
            covered = covered && c >= 0 && drawn[size_t(c)];
            if (c >= 0)
                cells.push_back(c);
        }
        if (covered) {
            // A covered segment ends the run, and exchange leaves an empty one, so the next
            // visible segment starts afresh from its own first point.
            if (!run.isEmpty())
                runs.append(std::exchange(run, {}));
            continue;
        }
        if (run.isEmpty())
            run.append(a);
        run.append(b);
        // Marked only after the decision; marking during the sampling would let a segment's later
        // samples find cells it had just claimed itself.
        for (qsizetype c : cells)
            drawn[size_t(c)] = 1;
    }
    if (!run.isEmpty())
        runs.append(run);
    return runs;
}

void RouteSketchPath::buildGeometry(const QList<QList<QPointF>> &runs, const QColor &color, qreal lineWidth,
                                    QSGGeometry *glow, QSGGeometry *stroke)
{
    qsizetype points = 0;
    for (const QList<QPointF> &run : runs)
        points += run.size();

    std::vector<QSGGeometry::ColoredPoint2D> vertices;
    std::vector<quint32> indices;
    // Sized for the glow's bands, 6 vertices and 12 indices each; its fans may make the vectors
    // grow.
    vertices.reserve(size_t(points) * 6);
    indices.reserve(size_t(points) * 12);
    for (const QList<QPointF> &run : runs)
        addGlow(run, color, lineWidth / 2 + glowRadius, vertices, indices);
    fill(glow, vertices, indices);

    StrokeBuilder builder(color, lineWidth / 2);
    builder.reserve(points);
    for (const QList<QPointF> &run : runs)
        builder.add(run);
    fill(stroke, builder.vertices(), builder.indices());
}

QList<RoutePoint> RouteSketchPath::routePoints(const QVariant &value)
{
    QVariant v = value;
    // A JavaScript array can arrive wrapped in a QJSValue, which has to be unwrapped before the
    // list checks can recognise it.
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
        // Entries without usable coordinates are left out, so the line runs straight between their
        // neighbours.
        if (const auto p = pointOf(entry))
            points.append(*p);
    }
    return points;
}

void RouteSketchPath::setPoints(const QVariant &points)
{
    // m_source keeps the value as it was given, m_points what could be read from it. Nothing is
    // compared, so every assignment signals and redraws.
    m_source = points;
    m_points = routePoints(points);
    emit pointsChanged();
    update();
}

void RouteSketchPath::setRoutePoints(QList<RoutePoint> points)
{
    // The copy has to come before the move below, which may leave `points` empty.
    m_source = QVariant::fromValue(points);
    m_points = std::move(points);
    emit pointsChanged();
    update();
}

void RouteSketchPath::setColor(const QColor &color)
{
    // An unchanged colour neither signals nor redraws.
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
    // The scaled path before thinning and cutting: one vertex for each point, where the drawing
    // may use fewer.
    for (const QPointF &p : normalizedPath(m_points, size()))
        list.append(QVariant::fromValue(p));
    return list;
}

void RouteSketchPath::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The path depends on the size alone; a mere move keeps the mesh.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *RouteSketchPath::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1;
    // Both measures follow the physical pixel: at a ratio of 2 the tolerance is 0.125 units and a
    // cell is half a unit wide.
    const QList<QList<QPointF>> runs = visibleRuns(simplified(normalizedPath(m_points, size()), 0.25 / dpr), size(), 1 / dpr);
    if (runs.isEmpty() || width() <= 0 || height() <= 0) {
        // Once null is returned the old node is no longer the scene graph's to free, so it is
        // deleted here.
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
    // The old node can also come from the image branch, whose shape differs, so it is reused only
    // when it has the two geometry children the casts below count on.
    if (!root || root->childCount() != 2 || root->firstChild()->type() != QSGNode::GeometryNodeType) {
        delete old;
        root = new QSGNode;
        // Children draw in order: the glow first, the stroke over it.
        root->appendChildNode(makeNode());
        root->appendChildNode(makeNode());
    }
    auto *glow = static_cast<QSGGeometryNode *>(root->firstChild());
    auto *stroke = static_cast<QSGGeometryNode *>(root->lastChild());

    buildGeometry(runs, m_color, m_lineWidth, glow->geometry(), stroke->geometry());
    // The geometry was changed in place, and the renderer uploads it again only when told.
    glow->markDirty(QSGNode::DirtyGeometry);
    stroke->markDirty(QSGNode::DirtyGeometry);
    return root;
}

QSGNode *RouteSketchPath::updateTextureNode(QSGNode *old, const QList<QList<QPointF>> &runs)
{
    return paintedTextureNode(*this, old, [&](QPainter &painter) {
        // The glow as two wider, fainter strokes under the line; soft anyway, so without smoothing.
        painter.setRenderHint(QPainter::Antialiasing, false);
        // Each stroke has half the glow's opacity, so they add up near the line: a line width of 3
        // gets strokes of 11 and 7.
        for (const int reach : {4, 2}) {
            QColor c = m_color;
            c.setAlphaF(float(glowOpacity / 2));
            painter.setPen(QPen(c, m_lineWidth + 2 * reach, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            for (const QList<QPointF> &run : runs)
                painter.drawPolyline(run.constData(), int(run.size()));
        }
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPen pen(m_color, m_lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        for (const QList<QPointF> &run : runs)
            painter.drawPolyline(run.constData(), int(run.size()));
    });
}

}  // namespace paceloom
