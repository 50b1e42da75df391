// SPDX-License-Identifier: GPL-3.0-or-later
// The GPS polyline of a run on an athletics track: laps around a stadium-shaped centre line,
// offset sideways by a seeded lane drift, a fine sway and a slow whole-run drift. The same
// configuration, distance and seed always give the same points (apart from their ids).
#pragma once

#include "models.h"

#include <QList>

namespace paceloom {

class TrackShape {
public:
    // Tuning constants, metres unless stated.
    static constexpr double gapMin = 80;      // distance between lane-drift waypoints
    static constexpr double gapMax = 122;
    static constexpr double stepMin = 3;      // lateral step between waypoints
    static constexpr double stepMax = 5;
    static constexpr double bound = 6.2;      // largest waypoint offset either side
    static constexpr double detailAmp = 0.22; // fine sway amplitude
    static constexpr double curveBlend = 18;  // ramp of the curve fade
    static constexpr double bendK = 0.35;     // share of an inward offset kept at full fade
    static constexpr double driftAmp = 2;     // whole-run drift, half-range of the first offset
    static constexpr int maxPoints = 12000;

    // A point of the local plane: metres from the track centre, x along the long axis,
    // y a quarter turn counter-clockwise from it.
    struct Point {
        double x = 0;
        double y = 0;
        bool operator==(const Point &) const = default;
    };

    // Everything that defines the planar shape of one lap.
    struct Layout {
        double straight = 0;
        double radius = 0;
        double curve = 0;
        double lap = 0;
        QList<double> waypointU;  // ascending, first 0, last lap
        QList<double> waypointY;  // lateral offset at each waypoint; last equals first
        double harmonicA = 1;
        double harmonicB = 1;
        double ph1 = 0;
        double ph2 = 0;
        double amp = 1;

        double reduce(double s) const;             // into [0, lap)
        Point centerline(double s) const;
        double bend(double s) const;               // curve fade, 0…1
        double waypointSway(double s) const;
        double lateral(double s) const;            // positive = left of travel
        Point position(double s) const;            // centre line plus lateral offset
        double loopLength(double step) const;      // one lap of the offset path

        bool operator==(const Layout &) const = default;
    };

    TrackShape(const TrackConfig &config, double distanceMeters, qint64 seed);

    // Points every `spacing` metres (at least 1) from 0 to the distance (at least 1), the
    // distance itself always last; at most maxPoints.
    QList<RoutePoint> points(double distanceMeters, double spacing) const;
    RoutePoint point(double atDistance) const;
    // Calls visit(latitude, longitude) for every point of points(), in order, without a list.
    template <typename Visit>
    void walk(double distanceMeters, double spacing, Visit &&visit) const;
    // How many points walk() and points() yield.
    static qsizetype pointCount(double distanceMeters, double spacing);
    // The lap length a lane of `laneLengthMeters` is laid out with: held within the lanes a
    // track can have (NaN reads as the shortest).
    static double lapLength(double laneLengthMeters);
    Point centerline(double s) const { return m_layout.centerline(s); }
    double sway(double s) const { return m_layout.lateral(s); }
    double loopPolylineLength(double step) const { return m_layout.loopLength(step); }

    double straight() const { return m_straight; }
    double radius() const { return m_radius; }
    double lapLength() const { return m_lapLength; }
    double curveLength() const { return m_curveLength; }
    double amplitudeScale() const { return m_amplitudeScale; }
    double bearing() const { return m_bearing; }
    double centerLat() const { return m_centerLat; }
    double centerLng() const { return m_centerLng; }
    double metresPerDegreeLat() const { return m_metresPerDegreeLat; }
    double metresPerDegreeLng() const { return m_metresPerDegreeLng; }
    double span() const { return m_span; }
    const Layout &layout() const { return m_layout; }

    // The same results as the layout's, with the dimensions passed in.
    static Point centerline(double s, double straight, double radius, double curveLength, double lapLength);
    static double bendFactor(double s, double straight, double curveLength, double lapLength);

private:
    // Offset position and the whole-run drift at d, in degrees.
    void locate(double d, double &latitude, double &longitude) const;
    // points() before the ids are drawn.
    QList<RoutePoint> coordinates(double distanceMeters, double spacing) const;
    static double effectiveSpacing(double spacing) { return spacing > 1 ? spacing : 1.0; }
    static double effectiveDistance(double distance) { return distance > 1 ? distance : 1.0; }

    double m_straight = 0;
    double m_radius = 0;
    double m_lapLength = 0;
    double m_curveLength = 0;
    double m_amplitudeScale = 1;
    double m_bearing = 0;
    double m_centerLat = 0;
    double m_centerLng = 0;
    double m_metresPerDegreeLat = 0;
    double m_metresPerDegreeLng = 0;
    double m_span = 0;
    Layout m_layout;
    // cos and sin of the bearing, computed once for the per-point conversion.
    double m_cosBearing = 1;
    double m_sinBearing = 0;
};

template <typename Visit>
void TrackShape::walk(double distanceMeters, double spacing, Visit &&visit) const
{
    spacing = effectiveSpacing(spacing);
    const double total = effectiveDistance(distanceMeters);
    double latitude = 0;
    double longitude = 0;
    for (qsizetype i = 0; i < maxPoints - 1; ++i) {
        const double s = double(i) * spacing;
        if (!(s < total - 1e-9))
            break;
        locate(s, latitude, longitude);
        visit(latitude, longitude);
    }
    locate(total, latitude, longitude);
    visit(latitude, longitude);
}

}  // namespace paceloom
