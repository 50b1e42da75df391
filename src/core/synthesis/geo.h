// Great-circle helpers on a sphere of radius 6371 km, shared by route timing, the export
// series and the route library.
#pragma once

#include "models.h"

#include <QList>

namespace paceloom::Geo {

// Haversine distance in metres.
double distanceMeters(const RoutePoint &from, const RoutePoint &to);
double distanceMeters(double fromLatitude, double fromLongitude, double toLatitude, double toLongitude);
// Sum of the distances between consecutive points; 0 for fewer than two points.
double pathLength(const QList<RoutePoint> &points);

}  // namespace paceloom::Geo
