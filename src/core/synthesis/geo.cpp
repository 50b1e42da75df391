// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace paceloom::Geo {

double distanceMeters(double fromLatitude, double fromLongitude, double toLatitude, double toLongitude)
{
    constexpr double toRad = std::numbers::pi / 180.0;
    const double phi1 = fromLatitude * toRad;
    const double phi2 = toLatitude * toRad;
    const double dPhi = (phi2 - phi1) / 2.0;
    const double dLambda = (toLongitude - fromLongitude) * toRad / 2.0;
    const double sPhi = std::sin(dPhi);
    const double sLambda = std::sin(dLambda);
    const double h = sPhi * sPhi + std::cos(phi1) * std::cos(phi2) * sLambda * sLambda;
    // 2 × 6371 km; the cap keeps asin defined when rounding pushes h just above 1.
    return 12742000.0 * std::asin(std::min(std::sqrt(h), 1.0));
}

double PathMeter::step(double latitude, double longitude)
{
    // distanceMeters() term for term, in the same order.
    constexpr double toRad = std::numbers::pi / 180.0;
    const double phi = latitude * toRad;
    const double cosPhi = std::cos(phi);
    double d = 0;
    if (m_started) {
        const double dPhi = (phi - m_phi) / 2.0;
        const double dLambda = (longitude - m_longitude) * toRad / 2.0;
        const double sPhi = std::sin(dPhi);
        const double sLambda = std::sin(dLambda);
        const double h = sPhi * sPhi + m_cosPhi * cosPhi * sLambda * sLambda;
        d = 12742000.0 * std::asin(std::min(std::sqrt(h), 1.0));
        m_length += d;
    }
    // Stored after the distance is taken; any earlier and the step would measure this point
    // against itself. The next call reuses the cosine as that of its previous point.
    m_phi = phi;
    m_cosPhi = cosPhi;
    m_longitude = longitude;
    m_started = true;
    return d;
}

double distanceMeters(const RoutePoint &from, const RoutePoint &to)
{
    return distanceMeters(from.latitude, from.longitude, to.latitude, to.longitude);
}

double pathLength(const QList<RoutePoint> &points)
{
    double total = 0;
    for (qsizetype i = 1; i < points.size(); ++i)
        total += distanceMeters(points[i - 1], points[i]);
    return total;
}

bool isValid(double latitude, double longitude)
{
    // Written so that NaN fails.
    return std::abs(latitude) <= 90 && std::abs(longitude) <= 180;
}

QList<RoutePoint> validPoints(const QList<RoutePoint> &points)
{
    if (std::all_of(points.cbegin(), points.cend(), [](const RoutePoint &p) { return isValid(p); }))
        return points;  // the usual case: no copy
    QList<RoutePoint> kept;
    kept.reserve(points.size());
    for (const RoutePoint &p : points)
        if (isValid(p))
            kept.append(p);
    return kept;
}

void normalize(double &latitude, double &longitude)
{
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return;
    // Latitude goes first, because crossing a pole adds 180 to the longitude and the wrap below
    // must still see that. Latitude 100 with longitude 20 folds to 80, and the longitude becomes
    // 200, then -160.
    if (std::abs(latitude) > 90) {
        // Latitude runs round a meridian circle of 360°: fold it back into [-90, 90].
        double lat = std::fmod(latitude + 90.0, 360.0);
        if (lat < 0)
            lat += 360.0;
        lat -= 90.0;  // now in [-90, 270)
        if (lat > 90) {
            lat = 180.0 - lat;
            longitude += 180.0;
        }
        latitude = lat;
    }
    // The upper end is excluded, so 180 itself becomes -180.
    if (longitude < -180 || longitude >= 180) {
        double lng = std::fmod(longitude + 180.0, 360.0);
        // fmod keeps the sign of its dividend: a longitude of -190 gives -10 here, is lifted to
        // 350 and ends as 170.
        if (lng < 0)
            lng += 360.0;
        lng -= 180.0;
        // fmod of a tiny negative can round up to exactly 360.
        longitude = lng >= 180.0 ? -180.0 : lng;
    }
}

}  // namespace paceloom::Geo
