// SPDX-License-Identifier: GPL-3.0-or-later
#include "route_sketch_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace paceloom::SketchGeometry {

namespace {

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

}  // namespace

QList<QPointF> normalizedPath(const QList<RoutePoint> &points, QSizeF size)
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

QList<QPointF> simplified(const QList<QPointF> &path, double tolerance)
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

QList<QList<QPointF>> sketchRuns(const QList<RoutePoint> &points, QSizeF size, qreal dpr)
{
    // A quarter of a device pixel off the full line cannot be seen; a device pixel is the grid of
    // what is drawn already.
    return visibleRuns(simplified(normalizedPath(points, size), 0.25 / dpr), size, 1 / dpr);
}

QList<QList<QPointF>> visibleRuns(const QList<QPointF> &path, QSizeF size, double pixel)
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

QList<QPoint> cellsCrossed(QPointF a, QPointF b)
{
    QList<QPoint> cells;
    forEachCell(a, b, [&](qint64 column, qint64 row) { cells.append(QPoint(int(column), int(row))); });
    return cells;
}

}  // namespace paceloom::SketchGeometry
