// SPDX-License-Identifier: GPL-3.0-or-later
// Great-circle helpers on a sphere of radius 6371 km, shared by route timing, the export
// series and the route library.
#pragma once

#include "models.h"

#include <QList>

namespace paceloom::Geo {

// Haversine distance in metres.
double distanceMeters(const RoutePoint &from, const RoutePoint &to);
double distanceMeters(double fromLatitude, double fromLongitude, double toLatitude, double toLongitude);
// The length of a path walked point by point: each step is distanceMeters() from the previous
// point, to the last bit, with each point's cos φ worked out once instead of twice.
class PathMeter {
public:
    // The distance from the previous point (0 for the first); the length grows by it.
    double step(double latitude, double longitude);
    double length() const { return m_length; }

private:
    double m_phi = 0;
    double m_cosPhi = 0;
    double m_longitude = 0;
    double m_length = 0;
    bool m_started = false;
};

// Sum of the distances between consecutive points; 0 for fewer than two points.
double pathLength(const QList<RoutePoint> &points);

// A position every file format and the health store accept: latitude within ±90, longitude
// within ±180, both finite.
bool isValid(double latitude, double longitude);
inline bool isValid(const RoutePoint &p) { return isValid(p.latitude, p.longitude); }
// The points of `points` that are valid, in order.
QList<RoutePoint> validPoints(const QList<RoutePoint> &points);
// The same place on the globe as (latitude, longitude), written validly: past a pole the
// latitude comes back down the other side with the longitude turned by 180°; the longitude
// then wraps into [-180, 180). Non-finite input is left as it is (no place to find).
void normalize(double &latitude, double &longitude);

}  // namespace paceloom::Geo
