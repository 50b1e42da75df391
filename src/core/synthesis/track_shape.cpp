// SPDX-License-Identifier: GPL-3.0-or-later
#include "track_shape.h"

#include "checked_number.h"
#include "fresh_ids.h"
#include "geo.h"
#include "java_rng.h"
#include "value_ranges.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace paceloom {

namespace {

// Lays out one lap of a stadium-shaped track in a local plane and turns distances run into
// latitude and longitude. The constructor fills the layout in a fixed order: dimensions, drift
// waypoints, sway harmonics and last the amplitude, whose calibration measures laps built from the
// other three. From then on the object is only read. For each distance, locate() takes the centre
// line, shifts it along its left normal by the lateral offset and the whole-run drift, then
// rotates and scales the result into degrees. pointCount() must keep to the stopping rule of
// walk(), since callers reserve by it.
constexpr double pi = std::numbers::pi;
constexpr double twoPi = 2.0 * std::numbers::pi;

constexpr double nominalLap = 400;
// With the nominal radius this gives 2 · 84.39 + 2π · 36.8 ≈ 400.001 m, so a laid-out lap is a
// hair longer than the lane length it was scaled from.
constexpr double nominalStraight = 84.39;
constexpr double nominalRadius = 36.8;
constexpr double minLaneLength = 50;
constexpr double metresPerDegree = 111194.93;
constexpr double harmonicDivisorA = 29;
constexpr double harmonicDivisorB = 11;
constexpr double calibrationTolerance = 1.006;
constexpr double calibrationStep = 2;
constexpr int calibrationHalvings = 12;
constexpr int waypointLoopLimit = 4000;
constexpr double trailingWaypointGap = 40;
// XORed into the seed so that drift and sway draw from separately seeded generators. Changing
// either stream value changes the track that an existing seed gives.
constexpr std::uint32_t laneDriftStream = 0x51F3A7;
constexpr std::uint32_t swayStream = 0x2F91;
constexpr double tangentHalfWidth = 0.5;
constexpr double divisionGuard = 1e-9;

double reduceInto(double s, double lap)
{
    if (s >= 0 && s < lap)
        return s;  // the common case, and fmod is not cheap
    // No place on the lap for NaN or an infinite position: the start line stands in for it.
    if (!std::isfinite(s) || !(lap > 0))
        return 0;
    // fmod keeps the sign of s: -10 on a lap of 400 gives -10, which the next step turns into 390.
    double r = std::fmod(s, lap);
    if (r < 0)
        r += lap;
    // A tiny negative s can round up to exactly lap after the correction.
    if (r >= lap)
        r = 0;
    return r;
}

// Left normal of the centre line at s, from a short chord around it.
TrackShape::Point leftNormal(const TrackShape::Layout &layout, double s)
{
    // Both ends wrap through centerline(), so at s = 0 the chord spans the start line and the
    // normal does not jump there. The left side points away from the track centre all the way
    // round.
    const TrackShape::Point a = layout.centerline(s + tangentHalfWidth);
    const TrackShape::Point b = layout.centerline(s - tangentHalfWidth);
    const double tx = a.x - b.x;
    const double ty = a.y - b.y;
    const double norm = std::sqrt(tx * tx + ty * ty);
    if (norm > divisionGuard)
        return {-ty / norm, tx / norm};
    return {0, 1};
}

}  // namespace

// ---- Layout ---------------------------------------------------------------------------------

double TrackShape::Layout::reduce(double s) const { return reduceInto(s, lap); }

TrackShape::Point TrackShape::Layout::centerline(double s) const
{
    return TrackShape::centerline(s, straight, radius, curve, lap);
}

double TrackShape::Layout::bend(double s) const { return TrackShape::bendFactor(s, straight, curve, lap); }

double TrackShape::Layout::waypointSway(double s) const
{
    if (waypointU.isEmpty())
        return 0;
    if (waypointU.size() < 2)
        return waypointY.first();
    s = reduce(s);
    if (s <= waypointU.first())
        return waypointY.first();
    if (s >= waypointU.last())
        return waypointY.last();
    // The first waypoint strictly beyond s, so s lies between it and the one before.
    const auto upper = std::upper_bound(waypointU.cbegin(), waypointU.cend(), s);
    // Kept inside the list whatever s is.
    const qsizetype hi = std::clamp<qsizetype>(upper - waypointU.cbegin(), 1, waypointU.size() - 1);
    const qsizetype lo = hi - 1;
    const double gap = waypointU[hi] - waypointU[lo];
    const double f = gap > divisionGuard ? (s - waypointU[lo]) / gap : 0.0;
    // Smoothstep between the two offsets: its slope is zero at both ends, so the path has no
    // corner at a waypoint. From 1 m to 5 m, a quarter of the way gives f = 0.25, a weight of
    // 0.156 and an offset of about 1.63 m.
    return waypointY[lo] + f * f * (3.0 - 2.0 * f) * (waypointY[hi] - waypointY[lo]);
}

double TrackShape::Layout::lateral(double s) const
{
    s = reduce(s);
    const double w = waypointSway(s);
    // The weights add up to 1, so the fine sway stays within detailAmp before scaling. Both
    // harmonics are whole numbers, so the sines meet themselves at the start line.
    const double detail = detailAmp
        * (0.7 * std::sin(ph1 + harmonicA * twoPi * s / lap) + 0.3 * std::sin(ph2 + harmonicB * twoPi * s / lap));
    double g = amp * (w + detail);
    const double c = bend(s);
    // At full fade an outward offset of 3 m becomes 0, while an inward one of -2 m becomes -0.7 m.
    // At c = 0.5 the inward one is -1 - 0.35 = -1.35 m.
    if (c > 0)
        g = (1.0 - c) * g + c * bendK * std::min(g, 0.0);
    return g;
}

TrackShape::Point TrackShape::Layout::position(double s) const
{
    const Point c = centerline(s);
    const Point n = leftNormal(*this, s);
    const double g = lateral(s);
    return {c.x + g * n.x, c.y + g * n.y};
}

double TrackShape::Layout::loopLength(double step) const
{
    // Written as negated tests so that NaN is refused too. trackArc() takes the 0 as no
    // measurement and starts from the plain distance.
    if (!(step <= lap + divisionGuard) || !(step > 0))
        return 0;
    double total = 0;
    Point previous = position(0);
    for (qint64 k = 1;; ++k) {
        // Multiplied afresh each time, since a running sum would gather rounding error over the
        // lap.
        const double s = double(k) * step;
        if (s > lap + divisionGuard)
            break;
        const Point p = position(s);
        const double dx = p.x - previous.x;
        const double dy = p.y - previous.y;
        total += std::sqrt(dx * dx + dy * dy);
        previous = p;
    }
    return total;
}

// ---- Static helpers -------------------------------------------------------------------------

TrackShape::Point TrackShape::centerline(double s, double straight, double radius, double curveLength,
                                         double lapLength)
{
    // Travel starts at (-straight / 2, radius), follows +x, rounds the first curve, comes back
    // along y = -radius and closes with the second curve. On the nominal lap, halfway round the
    // first curve theta is π/2 and the point is about (79, 0).
    s = reduceInto(s, lapLength);
    if (s < straight)
        return {s - straight / 2.0, radius};
    const double v = s - straight;
    if (v < curveLength) {
        const double theta = v / radius;
        return {straight / 2.0 + radius * std::sin(theta), radius * std::cos(theta)};
    }
    const double w = v - curveLength;
    if (w < straight)
        return {straight / 2.0 - w, -radius};
    const double theta = (w - straight) / radius;
    return {-straight / 2.0 - radius * std::sin(theta), -radius * std::cos(theta)};
}

double TrackShape::bendFactor(double s, double straight, double curveLength, double lapLength)
{
    s = reduceInto(s, lapLength);
    if (s < straight)
        return 0;
    const double v = s - straight;
    if (v >= curveLength)
        return 0;
    const double h = curveLength / 2.0;
    // Distance to the nearer end of the curve, which makes the fade symmetric. On a nominal lap
    // the ramp is 18 m, so 9 m into the curve a = 0.5 and the factor is 0.5. On a 50 m lane the
    // half curve is only about 7.2 m, so the ramp shrinks to that and the full fade is reached
    // just at the middle.
    const double nearEnd = std::min(v, curveLength - v);
    double ramp;
    if (h >= curveBlend)
        ramp = curveBlend;
    else if (h >= 1e-6)
        ramp = h;
    else
        ramp = 1e-6;
    const double a = std::min(nearEnd / ramp, 1.0);
    return a * a * (3.0 - 2.0 * a);
}

// ---- TrackShape -----------------------------------------------------------------------------

TrackShape::TrackShape(const TrackConfig &config, double distanceMeters, qint64 seed)
{
    // Dimensions, scaled from the nominal 400 m lap.
    const double k = lapLength(config.laneLengthMeters) / nominalLap;
    Layout &l = m_layout;
    l.straight = nominalStraight * k;
    l.radius = nominalRadius * k;
    l.curve = pi * l.radius;
    l.lap = 2.0 * l.straight + 2.0 * pi * l.radius;

    // Only the low 32 bits count: seeds 1 and 4294967297 give the same track.
    const auto s32 = static_cast<std::uint32_t>(static_cast<quint64>(seed) & 0xFFFFFFFFu);

    // Lane-drift waypoints; the draw order is part of the shape.
    {
        JavaRng rng(s32 ^ laneDriftStream);
        double u = (2.0 * rng.nextDouble() - 1.0) * driftAmp;
        double d = rng.nextDouble() < 0.5 ? -1.0 : 1.0;
        l.waypointU = {0.0};
        l.waypointY = {u};
        double p = 0;
        for (int i = 0; i < waypointLoopLimit; ++i) {
            const double gap = gapMin + (gapMax - gapMin) * rng.nextDouble();
            if (rng.nextDouble() < 0.5)
                d = -d;
            const double step = d * (stepMin + (stepMax - stepMin) * rng.nextDouble());
            // A step that would leave the bound is taken the other way and the direction turns
            // with it: from 5 with a step of +4, u becomes 1. As a step is under 5 m and the bound
            // is 6.2 m, the reversed step always lands inside.
            if (std::abs(u + step) > bound) {
                u -= step;
                d = -d;
            } else {
                u += step;
            }
            p += gap;
            if (p >= l.lap)
                break;
            l.waypointU.append(p);
            l.waypointY.append(u);
        }
        // A waypoint just before the closing one would make a kink at the start line.
        while (l.waypointU.size() >= 3 && l.lap - l.waypointU.last() < trailingWaypointGap) {
            l.waypointU.removeLast();
            l.waypointY.removeLast();
        }
        // Closes the lap on the offset it began with, so the sway is continuous across the start
        // line. A lap shorter than the first gap has just these two end waypoints, hence a
        // constant offset.
        l.waypointU.append(l.lap);
        l.waypointY.append(l.waypointY.first());
    }

    // Fine-sway harmonics.
    {
        JavaRng rng(s32 ^ swayStream);
        l.ph1 = twoPi * rng.nextDouble();
        l.ph2 = twoPi * rng.nextDouble();
        // Rounded to whole cycles per lap; a 400 m lap gets 14 and 36.
        l.harmonicA = std::max(std::round(l.lap / harmonicDivisorA), 1.0);
        l.harmonicB = std::max(std::round(l.lap / harmonicDivisorB), 1.0);
    }

    // Scale the offset down until a lap is at most 0.6 % longer than the centre line.
    {
        const double limit = calibrationTolerance * l.lap;
        l.amp = 1;
        if (l.loopLength(calibrationStep) > limit) {
            // Bisection on l.amp, which loopLength() reads through lateral(). Twelve halvings
            // narrow the range of 0.9 to about 0.0002. The scale never drops below 0.1, even if
            // the lap is still over the limit there.
            double lo = 0.1;
            double hi = 1.0;
            for (int i = 0; i < calibrationHalvings; ++i) {
                const double mid = (lo + hi) / 2.0;
                l.amp = mid;
                if (l.loopLength(calibrationStep) > limit)
                    hi = mid;
                else
                    lo = mid;
            }
            l.amp = (lo + hi) / 2.0;
        }
    }

    m_straight = l.straight;
    m_radius = l.radius;
    m_lapLength = l.lap;
    m_curveLength = l.curve;
    m_amplitudeScale = l.amp;
    m_bearing = config.headingDegrees * pi / 180.0;
    m_cosBearing = std::cos(m_bearing);
    m_sinBearing = std::sin(m_bearing);
    m_centerLat = config.centerLatitude;
    m_centerLng = config.centerLongitude;
    m_metresPerDegreeLat = metresPerDegree;
    // A degree of longitude shrinks with latitude, to about 55.6 km at 60°. The floor of 1 keeps
    // the division in locate() finite at a pole.
    m_metresPerDegreeLng = std::max(metresPerDegree * std::cos(config.centerLatitude * pi / 180.0), 1.0);
    // Not-a-number would poison every point through the drift; a lap is the shortest span anyway.
    m_span = distanceMeters > l.lap ? distanceMeters : l.lap;
}

void TrackShape::locate(double d, double &latitude, double &longitude) const
{
    const Layout &l = m_layout;
    // Reduced once here; the lap geometry below then skips its own reduction.
    const double s = l.reduce(d);
    const Point c = l.centerline(s);
    const Point n = leftNormal(l, s);
    const double g = l.lateral(s);
    Point q{c.x + g * n.x, c.y + g * n.y};
    // Uses the unreduced d, so the drift makes one sine wave over the whole span and successive
    // laps do not coincide: 2 m to the left a quarter of the way, 2 m to the right at three
    // quarters. It is added after lateral(), so neither the amplitude scale nor the curve fade
    // touches it.
    const double angle = m_span > 0 ? twoPi * d / m_span : 0.0;
    const double drift = std::isfinite(angle) ? driftAmp * std::sin(angle) : 0.0;
    q.x += drift * n.x;
    q.y += drift * n.y;
    // At bearing 0 the long axis x points north and y west; at 90° x points east and y north.
    latitude = m_centerLat + (q.x * m_cosBearing + q.y * m_sinBearing) / m_metresPerDegreeLat;
    longitude = m_centerLng + (q.x * m_sinBearing - q.y * m_cosBearing) / m_metresPerDegreeLng;
    // A track round a pole or across the 180th meridian stays on the globe.
    Geo::normalize(latitude, longitude);
}

RoutePoint TrackShape::point(double atDistance) const
{
    RoutePoint p{QUuid::createUuid(), 0, 0};
    locate(atDistance, p.latitude, p.longitude);
    return p;
}

QList<RoutePoint> TrackShape::points(double distanceMeters, double spacing) const
{
    QList<RoutePoint> result = coordinates(distanceMeters, spacing);
    assignFreshIds(result);
    return result;
}

QList<RoutePoint> TrackShape::coordinates(double distanceMeters, double spacing) const
{
    QList<RoutePoint> result;
    result.reserve(pointCount(distanceMeters, spacing));
    walk(distanceMeters, spacing, [&](double latitude, double longitude) {
        // The id stays null here; points() fills in all of them afterwards.
        result.append(RoutePoint{QUuid(), latitude, longitude});
    });
    return result;
}

double TrackShape::lapLength(double laneLengthMeters)
{
    // NaN falls back to the smallest lane too. The calibration walks a whole lap, so a lane beyond
    // the longest a plan may carry is held there.
    return laneLengthMeters >= minLaneLength
        ? std::min(laneLengthMeters, ValueRanges::maximum(RangedValue::laneLengthMeters))
        : minLaneLength;
}

qsizetype TrackShape::pointCount(double distanceMeters, double spacing)
{
    spacing = effectiveSpacing(spacing);
    const double total = effectiveDistance(distanceMeters);
    // The positions before the end: i * spacing < total - 1e-9, the same test as walk().
    qsizetype before = 0;
    if (total / spacing < maxPoints) {
        // A first estimate, as the division may round differently from the product walk() tests;
        // the two loops below settle it with that same product. For 12 m at 5 m spacing it is 3
        // (0, 5, 10), and the end point makes 4.
        before = CheckedNumber::saturatedTruncate<qsizetype>(std::ceil((total - 1e-9) / spacing));
        while (before > 0 && !(double(before - 1) * spacing < total - 1e-9))
            --before;
        while (double(before) * spacing < total - 1e-9)
            ++before;
    } else {
        // Also taken when the ratio is infinite or NaN, so the conversion to an integer never sees
        // such a value.
        before = maxPoints - 1;
    }
    return std::min<qsizetype>(before, maxPoints - 1) + 1;
}

}  // namespace paceloom
