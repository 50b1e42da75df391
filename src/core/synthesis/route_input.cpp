// SPDX-License-Identifier: GPL-3.0-or-later
// Route input of the generator: pasted coordinates, the points a plan follows, and the timed
// samples along them.
#include "generator.h"

#include "fresh_ids.h"
#include "geo.h"
#include "number_text.h"
#include "route_input.h"
#include "track_shape.h"
#include "value_ranges.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace paceloom {

namespace {

constexpr double trackSpacing = 5;

bool isLineBreak(char16_t c)
{
    switch (c) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u'\u0085':
    case u'\u2028':
    case u'\u2029':
        return true;
    default:
        return false;
    }
}

// One pasted line, already free of line breaks.
class LineParser {
public:
    // Feeds one character; field separators end a field, spaces vanish.
    void feed(char16_t c)
    {
        if (c == u',' || c == u';' || c == u'\t') {
            endField();
            return;
        }
        if (c == u' ' || m_fields >= 2)
            return;  // a third field is ignored, so the rest need not be kept
        m_fieldHasText = true;
        if (c > 0x7F)
            m_fieldValid = false;  // no number contains a non-ASCII character
        else if (m_fieldValid)
            m_field.push_back(char(c));
    }

    // Ends the line; true with the point when the line held a usable pair.
    bool finish(double &latitude, double &longitude)
    {
        endField();
        const bool ok = m_fields >= 2 && m_valid[0] && m_valid[1];
        latitude = m_values[0];
        longitude = m_values[1];
        m_fields = 0;
        return ok && std::abs(latitude) <= 90 && std::abs(longitude) <= 180;
    }

private:
    void endField()
    {
        if (m_fieldHasText && m_fields < 2) {
            m_valid[m_fields] = m_fieldValid && parseDecimal(m_field, m_values[m_fields]);
            ++m_fields;
        }
        m_field.clear();
        m_fieldHasText = false;
        m_fieldValid = true;
    }

    std::string m_field;  // reused: no allocation per line once it has grown
    bool m_fieldHasText = false;
    bool m_fieldValid = true;
    int m_fields = 0;
    bool m_valid[2] = {false, false};
    double m_values[2] = {0, 0};
};

}  // namespace

QList<RoutePoint> Generator::parseCoordinates(QStringView text)
{
    QList<RoutePoint> points;
    LineParser line;
    bool lineHasText = false;
    double latitude = 0;
    double longitude = 0;
    const auto endLine = [&] {
        if (lineHasText && line.finish(latitude, longitude))
            points.append(RoutePoint{QUuid(), latitude, longitude});
        lineHasText = false;
    };
    for (const QChar qc : text) {
        if (points.size() > maxRoutePoints)
            break;  // already too many: the rest need not be read
        const char16_t c = qc.unicode();
        if (isLineBreak(c)) {
            endLine();
            continue;
        }
        lineHasText = true;
        line.feed(c);
    }
    endLine();
    assignFreshIds(points);
    return points;
}

namespace {

// Second pass of the timing: `along` holds each sample's distance from the first one.
QList<RouteSample> timeSamples(QList<RouteSample> samples, const std::vector<double> &along, double length,
                               const QDateTime &start, double duration)
{
    // Also refuses a length that is not a number (a point without coordinates).
    if (samples.size() < 2 || !(length > 0))
        return {};
    const double speed = duration > 0 ? length / duration : 0.0;
    constexpr double waves = 2.0 * std::numbers::pi * 1.5;
    // A plain UTC instant: a date carrying a zone object costs an allocation per sample.
    const QDateTime origin = start.toUTC();
    for (qsizetype i = 0; i < samples.size(); ++i) {
        RouteSample &s = samples[i];
        const double f = along[std::size_t(i)] / length;
        s.date = addSeconds(origin, f * duration);
        s.altitude = 6.0 + 2.4 * std::sin(waves * f + 0.4);
        s.speed = speed;
    }
    return samples;
}

// How far along the track's centre line to go for the path to measure `distance`. The path runs
// beside the centre line (the lane drift, the curve fades), between about 4 % shorter and 1 %
// longer than it for the same stretch, and readers that measure a file's points must find the
// workout's distance. One lap of the path gives the first guess (within 0.8 %: a part lap is
// not the average lap), one walk measured at that guess the correction (within 0.1 % for 0.4 to
// 50 km on the seeds tried). The arc stays within 10 % of the distance where the path is bent out
// of shape (next to a pole). The points are spaced in proportion to the arc, so that there are as
// many as over the distance itself.
double trackArc(const TrackShape &shape, double distance)
{
    const double lap = shape.loopPolylineLength(std::min(trackSpacing, shape.lapLength()));
    double arc = lap > 0 ? std::clamp(distance * shape.lapLength() / lap, 0.9 * distance, 1.1 * distance) : distance;
    Geo::PathMeter meter;
    shape.walk(arc, trackSpacing * arc / distance, [&meter](double latitude, double longitude) { meter.step(latitude, longitude); });
    const double measured = meter.length();
    if (measured > 0)
        arc = std::clamp(arc * distance / measured, 0.9 * distance, 1.1 * distance);
    return arc;
}

}  // namespace

QList<RoutePoint> Generator::resolvedPoints(const RunPlan &plan, double distanceMeters)
{
    if (!supportsRoute(plan.kind) || plan.routeMode == RouteMode::none || !(distanceMeters > 0))
        return {};
    switch (plan.routeMode) {
    case RouteMode::track:
        return trackPoints(plan.track, distanceMeters, plan.seed);
    case RouteMode::paste:
        return plan.routePoints.isEmpty() ? parseCoordinates(plan.pastedCoordinates) : Geo::validPoints(plan.routePoints);
    case RouteMode::library:
        return Geo::validPoints(plan.routePoints);
    case RouteMode::none:
        break;
    }
    return {};
}

QList<RouteSample> Generator::routeSamples(const QList<RoutePoint> &points, const QDateTime &start,
                                           double duration)
{
    if (points.size() < 2)
        return {};
    QList<RouteSample> samples;
    samples.reserve(points.size());
    std::vector<double> along;
    along.reserve(std::size_t(points.size()));
    double length = 0;
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (i > 0)
            length += Geo::distanceMeters(points[i - 1], points[i]);
        samples.append(RouteSample{QDateTime(), points[i].latitude, points[i].longitude, 0, 0});
        along.push_back(length);
    }
    return timeSamples(std::move(samples), along, length, start, duration);
}

QList<RouteSample> resolvedRoute(const RunPlan &plan, double distanceMeters, const QDateTime &start,
                                 double duration)
{
    const bool track = plan.routeMode == RouteMode::track && supportsRoute(plan.kind) && distanceMeters > 0;
    if (!track)
        return Generator::routeSamples(Generator::resolvedPoints(plan, distanceMeters), start, duration);
    // The same points as trackPoints, timed straight away: they would only be dropped.
    const TrackShape shape(plan.track, distanceMeters, plan.seed);
    const double arc = trackArc(shape, distanceMeters);
    QList<RouteSample> samples;
    std::vector<double> along;
    const qsizetype expected = TrackShape::pointCount(distanceMeters, trackSpacing);
    samples.reserve(expected);
    along.reserve(std::size_t(expected));
    Geo::PathMeter meter;
    shape.walk(arc, trackSpacing * arc / distanceMeters, [&](double latitude, double longitude) {
        meter.step(latitude, longitude);
        samples.append(RouteSample{QDateTime(), latitude, longitude, 0, 0});
        along.push_back(meter.length());
    });
    return timeSamples(std::move(samples), along, meter.length(), start, duration);
}

QList<RoutePoint> Generator::trackPoints(const TrackConfig &config, double distanceMeters, qint64 seed)
{
    const TrackShape shape(config, distanceMeters, seed);
    const double arc = trackArc(shape, distanceMeters);
    return shape.points(arc, trackSpacing * arc / distanceMeters);
}

}  // namespace paceloom
