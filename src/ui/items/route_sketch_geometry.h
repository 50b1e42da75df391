// SPDX-License-Identifier: GPL-3.0-or-later
// The route sketch's line as geometry: route points normalised into the item's box (14-point
// margins, north up, longitude and latitude scaled independently), thinned with a bounded error,
// and cut to the pieces that add to the picture. Pure functions of the points and the box.
#pragma once

#include "synthesis/models.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QSizeF>

namespace paceloom::SketchGeometry {

inline constexpr double margin = 14;
inline constexpr double minimumSpan = 0.000001;

// The path's vertices in a box of `size`; empty for fewer than two points.
QList<QPointF> normalizedPath(const QList<RoutePoint> &points, QSizeF size);
// The path with as few points as keep every dropped point within `tolerance` of the line drawn
// instead; first and last always stay. Thousands of track points shrink to what the pixels can
// show, and the shape stays whatever the density.
QList<QPointF> simplified(const QList<QPointF> &path, double tolerance);
// The pieces of the path that add to the picture. A lapped track passes the same pixels again
// and again; a segment whose centre line only crosses pixels (of size `pixel`) that earlier
// segments already drew is left out, so the line and its glow are drawn once, as one shape.
QList<QList<QPointF>> visibleRuns(const QList<QPointF> &path, QSizeF size, double pixel);
// What is drawn of the points in a box of `size` at `dpr` device pixels a point: normalised,
// thinned and left out where drawn already.
QList<QList<QPointF>> sketchRuns(const QList<RoutePoint> &points, QSizeF size, qreal dpr);
// The unit grid cells [i, i+1) x [j, j+1) that the segment ab touches, in order; the walk of
// visibleRuns, for tests.
QList<QPoint> cellsCrossed(QPointF a, QPointF b);

}  // namespace paceloom::SketchGeometry
