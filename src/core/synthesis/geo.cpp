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

}  // namespace paceloom::Geo
