// SPDX-License-Identifier: GPL-3.0-or-later
#include "route_sketch_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace paceloom {

using namespace SketchPixels;

namespace {

// A double as an int for a loop bound, saturated to [low, high] so far-off points cannot overflow.
inline int clampedInt(double value, int low, int high)
{
    return !(value >= low) ? low : value > high ? high : int(value);  // NaN too goes to `low`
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

}  // namespace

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
    const double glowWidths[] = {width0 + 2 * glowRadius, width0 + glowRadius};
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
    glowColor.setAlphaF(float(glowOpacity / 2));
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

}  // namespace paceloom
