// Route input of the generator: pasted coordinates, the points a plan follows, and the timed
// samples along them.
#include "generator.h"

#include "fresh_ids.h"
#include "geo.h"
#include "track_shape.h"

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

// For a well-formed decimal number 0.d… × 10^m with a non-zero digit d, returns m (saturated).
long long decimalMagnitude(const char *first, const char *last)
{
    if (first != last && (*first == '-' || *first == '+'))
        ++first;
    long long magnitude = 0;
    bool seenDigit = false;
    bool afterPoint = false;
    for (; first != last && *first != 'e' && *first != 'E'; ++first) {
        if (*first == '.') {
            afterPoint = true;
        } else if (seenDigit || *first != '0') {
            seenDigit = true;
            if (!afterPoint)
                ++magnitude;
        } else if (afterPoint) {
            --magnitude;
        }
    }
    if (first == last)
        return magnitude;
    ++first;
    bool negative = false;
    if (first != last && (*first == '-' || *first == '+'))
        negative = *first++ == '-';
    long long exponent = 0;
    for (; first != last; ++first)
        exponent = std::min(exponent * 10 + (*first - '0'), 1'000'000'000'000LL);
    return magnitude + (negative ? -exponent : exponent);
}

// The whole field must be one decimal number: optional sign, digits, fraction, exponent.
// Hexadecimal forms are not decimal; "inf" and "nan" parse but fail the range check later.
bool parseNumber(const std::string &field, double &value)
{
    const char *first = field.data();
    const char *last = first + field.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && (*first == '+' || *first == '-'))
            return false;
    }
    if (first == last)
        return false;
    const auto res = std::from_chars(first, last, value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range && res.ptr == last) {
        // A number too small for a double is still a number: it rounds to zero. Too large is
        // refused. Which of the two it is follows from its decimal magnitude.
        if (decimalMagnitude(first, last) >= 0)
            return false;
        value = *first == '-' ? -0.0 : 0.0;
        return true;
    }
    return res.ec == std::errc() && res.ptr == last;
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
            m_valid[m_fields] = m_fieldValid && parseNumber(m_field, m_values[m_fields]);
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

QList<RoutePoint> Generator::resolvedPoints(const RunPlan &plan, double distanceMeters)
{
    if (!supportsRoute(plan.kind) || plan.routeMode == RouteMode::none || !(distanceMeters > 0))
        return {};
    switch (plan.routeMode) {
    case RouteMode::track:
        return trackPoints(plan.track, distanceMeters, plan.seed);
    case RouteMode::paste:
        return plan.routePoints.isEmpty() ? parseCoordinates(plan.pastedCoordinates) : plan.routePoints;
    case RouteMode::library:
        return plan.routePoints;
    case RouteMode::none:
        break;
    }
    return {};
}

QList<RouteSample> Generator::routeSamples(const QList<RoutePoint> &points, const QDateTime &start,
                                           double duration)
{
    const qsizetype n = points.size();
    if (n < 2)
        return {};
    std::vector<double> cumulative(static_cast<std::size_t>(n));
    cumulative[0] = 0;
    for (qsizetype i = 1; i < n; ++i)
        cumulative[i] = cumulative[i - 1] + Geo::distanceMeters(points[i - 1], points[i]);
    const double length = cumulative[n - 1];
    // Also refuses a length that is not a number (a point without coordinates).
    if (!(length > 0))
        return {};
    const double speed = duration > 0 ? length / duration : 0.0;

    QList<RouteSample> samples;
    samples.reserve(n);
    constexpr double waves = 2.0 * std::numbers::pi * 1.5;
    for (qsizetype i = 0; i < n; ++i) {
        const double f = cumulative[i] / length;
        samples.append(RouteSample{addSeconds(start, f * duration), points[i].latitude, points[i].longitude,
                                   6.0 + 2.4 * std::sin(waves * f + 0.4), speed});
    }
    return samples;
}

QList<RoutePoint> Generator::trackPoints(const TrackConfig &config, double distanceMeters, qint64 seed)
{
    return TrackShape(config, distanceMeters, seed).points(distanceMeters, trackSpacing);
}

}  // namespace paceloom
