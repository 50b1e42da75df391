// SPDX-License-Identifier: GPL-3.0-or-later
// The route sketch's line: normalised, thinned with a bounded error, and drawn once per pixel, as
// scene-graph triangles or, for the software renderer, as a picture rasterised here. The hand-made
// rasteriser pays: for 16,000 lapped track points at scale 2 (bench_ui, BM_SketchPicture*, CPU time
// on 2 shared cores at load ~25) it takes 3.6 ms in a 200 x 120 box and 8.0 ms in 400 x 140, where
// QPainter stroking the same runs takes 13.8 and 17.8 ms.
#include "route_sketch_path.h"

#include "painted_texture.h"

#include <QImage>
#include <QRgba64>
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
#include <array>
#include <limits>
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

// Premultiplied ARGB arithmetic as the raster paint engine does it, so the picture matches QPainter's.
inline uint byteMul(uint x, uint a)
{
    uint t = (x & 0xff00ff) * a;
    t = ((t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = (x + ((x >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return x | t;
}

inline uint sourceOver(uint dst, uint src)
{
    return src + byteMul(dst, 255 - qAlpha(src));
}

// A double as an int for a loop bound, saturated to [low, high] so far-off points cannot overflow.
inline int clampedInt(double value, int low, int high)
{
    return !(value >= low) ? low : value > high ? high : int(value);  // NaN too goes to `low`
}

// Calls visit(column, row) for each unit cell [i, i+1) x [j, j+1) that the segment ab touches, in
// order and each once: a grid walk, stepping to whichever cell boundary the segment meets first.
template <typename Visit>
void forEachCell(QPointF a, QPointF b, Visit &&visit)
{
    qint64 column = qint64(std::floor(a.x())), row = qint64(std::floor(a.y()));
    const qint64 lastColumn = qint64(std::floor(b.x())), lastRow = qint64(std::floor(b.y()));
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const int sx = lastColumn > column ? 1 : -1, sy = lastRow > row ? 1 : -1;
    qint64 columnsLeft = std::abs(lastColumn - column), rowsLeft = std::abs(lastRow - row);
    visit(column, row);
    while (columnsLeft + rowsLeft > 0) {
        bool stepColumn = columnsLeft > 0, stepRow = rowsLeft > 0;
        if (stepColumn && stepRow) {
            // Where the segment leaves this column and this row. A boundary belongs to the cell on its
            // larger side, so leaving downwards happens only past it.
            const double tx = (double(column + (sx > 0)) - a.x()) / dx;
            const double ty = (double(row + (sy > 0)) - a.y()) / dy;
            if (tx < ty) {
                stepRow = false;
            } else if (ty < tx) {
                stepColumn = false;
            } else if (sx != sy) {
                // Through a corner across the two directions: the corner belongs to the increasing
                // side's next cell, which is visited on the way.
                (sx > 0 ? stepRow : stepColumn) = false;
            }
        }
        if (stepColumn) {
            column += sx;
            --columnsLeft;
        }
        if (stepRow) {
            row += sy;
            --rowsLeft;
        }
        visit(column, row);
    }
}

// Cuts segment ab to its part in [0, width] x [0, height]; false when no part is in it.
bool clipToBox(QPointF &a, QPointF &b, double width, double height)
{
    double enter = 0, leave = 1;
    const QPointF d = b - a;
    // Each side: the points with slope * t <= room are on its inner side.
    const auto side = [&](double slope, double room) {
        if (slope == 0)
            return room >= 0;
        const double t = room / slope;
        if (slope < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        return enter <= leave;
    };
    if (!side(-d.x(), a.x()) || !side(d.x(), width - a.x()) || !side(-d.y(), a.y()) || !side(d.y(), height - a.y()))
        return false;
    b = a + d * leave;
    a = a + d * enter;
    return true;
}

// Calls visit(row, first, last) for each row of a width x height pixel grid with the pixels whose
// centres lie within `radius` of the segment ab (a capsule: convex, so one span a row).
template <typename Visit>
void capsuleSpans(QPointF a, QPointF b, double radius, int width, int height, Visit &&visit)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double length2 = dx * dx + dy * dy, length = std::sqrt(length2), r2 = radius * radius;
    const double inverseDx = dx != 0 ? 1 / dx : 0, inverseDy = dy != 0 ? 1 / dy : 0;
    const int firstRow = clampedInt(std::ceil(std::min(a.y(), b.y()) - radius - 0.5), 0, height);
    const int lastRow = clampedInt(std::floor(std::max(a.y(), b.y()) + radius - 0.5), -1, height - 1);
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (int row = firstRow; row <= lastRow; ++row) {
        const double y = row + 0.5;
        double low = inf, high = -inf;
        for (const QPointF c : {a, b}) {
            const double h = y - c.y();
            if (h * h <= r2) {
                const double w = std::sqrt(r2 - h * h);
                low = std::min(low, c.x() - w);
                high = std::max(high, c.x() + w);
            }
        }
        if (length2 > 0) {
            // The band between the end circles: min <= slope * (x - a.x) + offset <= max, twice.
            double bandLow = -inf, bandHigh = inf;
            const auto limit = [&](double slope, double inverse, double offset, double min, double max) {
                if (slope == 0) {
                    if (offset < min || offset > max)
                        bandLow = inf;
                    return;
                }
                double from = (min - offset) * inverse, to = (max - offset) * inverse;
                if (slope < 0)
                    std::swap(from, to);
                bandLow = std::max(bandLow, from);
                bandHigh = std::min(bandHigh, to);
            };
            limit(dx, inverseDx, (y - a.y()) * dy, 0, length2);                         // along the segment
            limit(-dy, -inverseDy, (y - a.y()) * dx, -radius * length, radius * length);  // across it
            if (bandLow <= bandHigh) {
                low = std::min(low, a.x() + bandLow);
                high = std::max(high, a.x() + bandHigh);
            }
        }
        if (low > high)
            continue;
        const int first = clampedInt(std::ceil(low - 0.5), 0, width);
        const int last = clampedInt(std::floor(high - 0.5), -1, width - 1);
        if (first <= last)
            visit(row, first, last);
    }
}

// The share of a unit pixel on the inner side of an edge with unit normal n that passes `inside`
// from the pixel's centre: the pixel's area, not a sample, as anti-aliasing wants. The area grows
// as the square across the corners and linearly between.
class EdgeCoverage {
public:
    explicit EdgeCoverage(QPointF n)
    {
        const double u = std::abs(n.x()), v = std::abs(n.y());
        const double a = std::min(u, v), b = std::max(u, v);
        m_flat = (b - a) / 2;
        m_reach = (a + b) / 2;
        m_corner = a > 1e-9 ? 1 / (2 * a * b) : 0;
        m_slope = 1 / b;
        m_base = a / (2 * b);
    }

    double operator()(double inside) const
    {
        if (inside <= -m_reach)
            return 0;
        if (inside >= m_reach)
            return 1;
        if (inside < -m_flat)
            return (inside + m_reach) * (inside + m_reach) * m_corner;
        if (inside <= m_flat)
            return m_base + (inside + m_flat) * m_slope;
        return 1 - (m_reach - inside) * (m_reach - inside) * m_corner;
    }

private:
    double m_flat, m_reach, m_corner, m_slope, m_base;
};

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
    QList<QPointF> path(points.size());
    QPointF *out = path.data();
    for (const RoutePoint &p : points)
        *out++ = QPointF(margin + sx * (p.longitude - minLng), h - margin - sy * (p.latitude - minLat));
    return path;
}

QList<QPointF> RouteSketchPath::simplified(const QList<QPointF> &path, double tolerance)
{
    const qsizetype count = path.size();
    if (count <= 2)
        return path;
    // Douglas-Peucker: a stretch keeps the point farthest from the segment joining its ends until
    // every point lies within `tolerance` of it, so the error is bounded against the whole line,
    // not against the neighbours. Stretches of at most `piece` points bound the worst case (each
    // split taking off one point) to count x piece steps.
    constexpr qsizetype piece = 256;
    const double limit = tolerance * tolerance;
    const QPointF *p = path.constData();
    std::vector<quint8> keep(size_t(count), 0);
    std::vector<std::pair<qsizetype, qsizetype>> stretches;
    keep[0] = 1;
    for (qsizetype from = 0; from + 1 < count; from += piece) {
        const qsizetype to = std::min(from + piece, count - 1);
        keep[size_t(to)] = 1;
        stretches.push_back({from, to});
        while (!stretches.empty()) {
            const auto [a, b] = stretches.back();
            stretches.pop_back();
            if (b - a < 2)
                continue;
            const QPointF start = p[a], d = p[b] - start;
            const double length2 = QPointF::dotProduct(d, d);
            double worst = -1;
            qsizetype farthest = a;
            for (qsizetype i = a + 1; i < b; ++i) {
                const QPointF v = p[i] - start;
                const double along = QPointF::dotProduct(v, d);
                double distance2;
                if (along <= 0 || length2 <= 0) {
                    distance2 = QPointF::dotProduct(v, v);
                } else if (along >= length2) {
                    const QPointF w = p[i] - p[b];
                    distance2 = QPointF::dotProduct(w, w);
                } else {
                    const double cross = d.x() * v.y() - d.y() * v.x();
                    distance2 = cross * cross / length2;
                }
                // A point that cannot be placed is never thinned away silently.
                if (!(distance2 <= worst)) {
                    worst = std::isnan(distance2) ? std::numeric_limits<double>::infinity() : distance2;
                    farthest = i;
                }
            }
            if (!(worst <= limit)) {
                keep[size_t(farthest)] = 1;
                stretches.push_back({a, farthest});
                stretches.push_back({farthest, b});
            }
        }
    }
    QList<QPointF> kept;
    kept.reserve(count / 8 + 2);
    for (qsizetype i = 0; i < count; ++i) {
        if (keep[size_t(i)])
            kept.append(p[i]);
    }
    return kept;
}

QList<QList<QPointF>> RouteSketchPath::sketchRuns(const QList<RoutePoint> &points, QSizeF size, qreal dpr)
{
    // A quarter of a device pixel off the full line cannot be seen; a device pixel is the grid of
    // what is drawn already.
    return visibleRuns(simplified(normalizedPath(points, size), 0.25 / dpr), size, 1 / dpr);
}

QList<QList<QPointF>> RouteSketchPath::visibleRuns(const QList<QPointF> &path, QSizeF size, double pixel)
{
    QList<QList<QPointF>> runs;
    if (path.size() < 2 || !(pixel > 0))
        return runs;
    const qint64 columns = qint64(std::ceil(std::max(size.width(), 0.0) / pixel)) + 1;
    const qint64 rows = qint64(std::ceil(std::max(size.height(), 0.0) / pixel)) + 1;
    std::vector<quint8> drawn(size_t(columns * rows), 0);
    QList<QPointF> run;
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        const QPointF a = path[i], b = path[i + 1];
        QPointF from = a / pixel, to = b / pixel;
        const auto inside = [&](QPointF p) { return p.x() >= 0 && p.y() >= 0 && p.x() < double(columns) && p.y() < double(rows); };
        // A piece that cannot be placed draws nothing: it ends a run like a covered one.
        bool covered = !std::isfinite(from.x()) || !std::isfinite(from.y()) || !std::isfinite(to.x()) || !std::isfinite(to.y());
        if (!covered && ((inside(from) && inside(to)) || clipToBox(from, to, double(columns), double(rows)))) {
            // Outside the box nothing counts as drawn, and the walk keeps to the box.
            covered = inside(a / pixel) && inside(b / pixel);
            // A segment's cells are distinct, so marking while walking cannot hide one of its own: the
            // cells before the first undrawn one were drawn already, the rest get drawn now.
            forEachCell(from, to, [&](qint64 column, qint64 row) {
                if (column < 0 || row < 0 || column >= columns || row >= rows) {
                    covered = false;
                    return;
                }
                quint8 &cell = drawn[size_t(row * columns + column)];
                covered = covered && cell;
                cell = 1;
            });
        }
        if (covered) {
            if (!run.isEmpty())
                runs.append(std::exchange(run, {}));
            continue;
        }
        if (run.isEmpty())
            run.append(a);
        run.append(b);
    }
    if (!run.isEmpty())
        runs.append(run);
    return runs;
}

QList<QPoint> RouteSketchPath::cellsCrossed(QPointF a, QPointF b)
{
    QList<QPoint> cells;
    forEachCell(a, b, [&](qint64 column, qint64 row) { cells.append(QPoint(int(column), int(row))); });
    return cells;
}

QImage RouteSketchRaster::draw(const QList<QList<QPointF>> &runs, QSize pixels, qreal dpr, const QColor &color,
                               qreal lineWidth)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(dpr);
    const int width = image.width(), height = image.height();
    auto *pixel = reinterpret_cast<uint *>(image.bits());  // 32-bit rows have no padding

    // Each glow layer covers a pixel once; the line is one QPainter polyline per run: within a run its
    // pieces cover a pixel once, across runs they add up. `owner` holds the last run (numbered per layer, and on from frame to
    // frame so that the buffer needs no clearing) that covered a pixel.
    const qint32 runCount = qint32(runs.size());
    const size_t pixelCount = size_t(width) * size_t(height);
    if (m_owner.size() != pixelCount || qint64(m_nextId) + 3 * qint64(runCount) >= std::numeric_limits<qint32>::max()) {
        m_owner.assign(pixelCount, -1);
        m_nextId = 0;
    }
    const qint32 firstId = m_nextId;
    m_nextId += 3 * runCount;
    std::vector<qint32> &owner = m_owner;
    std::vector<quint8> &glowLayers = m_layers;
    glowLayers.assign(pixelCount, 0);
    const double width0 = std::max(lineWidth, 0.0);
    const auto forEachSegment = [&](const auto &visit) {
        for (qint32 k = 0; k < runCount; ++k) {
            const QList<QPointF> &run = runs[k];
            // QPainter draws nothing for a piece of no length, not even its caps; nor for one it
            // cannot place.
            for (qsizetype i = 0; i + 1 < run.size(); ++i) {
                const QPointF a = run[i] * dpr, b = run[i + 1] * dpr;
                if (a != b && std::isfinite(a.x() + a.y() + b.x() + b.y()))
                    visit(k, a, b);
            }
        }
    };

    // The glow: two hard-edged strokes, `glowRadius` and half of it wider than the line, each at
    // half the glow's opacity. Each layer is the union of all runs: a dense, noisy track breaks into
    // many short runs, and glows adding up where they meet would thicken the line into a blur.
    const double glowWidths[] = {width0 + 2 * RouteSketchPath::glowRadius, width0 + RouteSketchPath::glowRadius};
    for (int layer = 0; layer < 2; ++layer) {
        const double radius = glowWidths[layer] / 2 * dpr;
        forEachSegment([&](qint32, QPointF a, QPointF b) {
            const qint32 id = firstId + layer * runCount;
            capsuleSpans(a, b, radius, width, height, [&](int row, int first, int last) {
                const size_t base = size_t(row) * size_t(width);
                for (size_t i = base + size_t(first), end = base + size_t(last); i <= end; ++i) {
                    if (owner[i] != id) {
                        owner[i] = id;
                        glowLayers[i] += glowLayers[i] < 255;
                    }
                }
            });
        });
    }
    QColor glowColor = color;
    glowColor.setAlphaF(float(RouteSketchPath::glowOpacity / 2));
    const uint glowSource = qPremultiply(glowColor.rgba64()).toArgb32();
    std::array<uint, 256> glowed{};
    for (size_t n = 1; n < glowed.size(); ++n)
        glowed[n] = sourceOver(glowed[n - 1], glowSource);
    for (size_t i = 0; i < pixelCount; ++i)
        pixel[i] = glowed[glowLayers[i]];

    // The line, anti-aliased: a pixel's coverage by its nearest segment of a run; the coverage of a
    // run is blended when the next run (or the end) comes, so each run covers a pixel once.
    const uint lineSource = qPremultiply(color.rgba64()).toArgb32();
    const double radius = (width0 > 0 ? width0 * dpr : 1) / 2;  // a 0 width is one device pixel, as QPen's
    std::vector<quint8> &pending = glowLayers;  // reused: the run's coverage not yet blended
    const qint32 lineIds = firstId + 2 * runCount;
    const auto blend = [&](size_t i) { pixel[i] = sourceOver(pixel[i], byteMul(lineSource, pending[i])); };
    forEachSegment([&](qint32 k, QPointF a, QPointF b) {
        const qint32 id = lineIds + k;
        const QPointF d = b - a;
        const double length2 = QPointF::dotProduct(d, d), length = std::sqrt(length2);
        const QPointF normal(-d.y() / length, d.x() / length);
        const EdgeCoverage side(normal);
        capsuleSpans(a, b, radius + std::numbers::sqrt2 / 2, width, height, [&](int row, int first, int last) {
            const size_t base = size_t(row) * size_t(width);
            for (int x = first; x <= last; ++x) {
                const QPointF p = QPointF(x + 0.5, row + 0.5) - a;
                const double along = QPointF::dotProduct(p, d);
                double covered;
                if (along > 0 && along < length2) {
                    covered = side(radius - std::abs(QPointF::dotProduct(p, normal)));
                } else {
                    // Beyond an end: the round cap's edge, square to the line from the end point.
                    const QPointF away = along <= 0 ? p : p - d;
                    const double distance = std::sqrt(QPointF::dotProduct(away, away));
                    covered = distance > 1e-9 ? EdgeCoverage(away / distance)(radius - distance) : side(radius);
                }
                const auto coverage = quint8(covered * 255 + 0.5);
                if (coverage == 0)
                    continue;
                const size_t i = base + size_t(x);
                if (owner[i] != id) {
                    if (owner[i] >= lineIds)
                        blend(i);
                    owner[i] = id;
                    pending[i] = coverage;
                } else {
                    pending[i] = std::max(pending[i], coverage);
                }
            }
        });
    });
    for (size_t i = 0; i < pixelCount; ++i) {
        if (owner[i] >= lineIds)
            blend(i);
    }
    return image;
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
    const QList<QList<QPointF>> runs = sketchRuns(m_points, size(), dpr);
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
