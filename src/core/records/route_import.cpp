// SPDX-License-Identifier: GPL-3.0-or-later
#include "route_import.h"

#include "files/bounded_read.h"

#include "synthesis/number_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

// The elements whose children matter; everything else is `other`.
enum class Tag { other, gpxRoot, metadata, trk, rte, tcxRoot, course, trackpoint, position };

// Held as an optional in parseStreaming and unset until the root element is read, which is how a
// break before the root is told from one after it.
enum class Format { gpx, tcx };

// Both limits are inclusive, so 90 and -180 pass. A NaN fails either comparison, so this one test
// turns away missing numbers as well as those out of range.
bool usable(double latitude, double longitude)
{
    return std::abs(latitude) <= 90 && std::abs(longitude) <= 180;
}

// NaN for a missing or unreadable number, which no usable position has.
double number(QStringView text)
{
    return parseDecimal(text.trimmed()).value_or(std::nan(""));
}

// What parseStreaming gathers until the document ends. Route points may come before the track that
// outranks them, so both lists and all three names are kept until the choice can be made.
struct Collected {
    QList<RoutePoint> trackPoints;
    QList<RoutePoint> routePoints;
    // Also holds a TCX course's name, since the points of a course go into trackPoints.
    QString trackName;
    QString routeName;
    QString fileName;  // GPX metadata name
    bool tooMany = false;

    bool add(QList<RoutePoint> &into, double lat, double lng)
    {
        if (!usable(lat, lng))
            return true;  // a point without a usable position is skipped, as in pasted text
        // The limit counts both lists together. Skipped points have already returned and do not
        // count; the first usable point past the limit sets tooMany, which stops the parse loop.
        if (trackPoints.size() + routePoints.size() >= RouteImport::maxPoints) {
            tooMany = true;
            return false;
        }
        into.append(RoutePoint{QUuid(), lat, lng});
        return true;
    }
};

// The tag pushed for an element that parseStreaming descends into. GPX points and the names it
// wants get none, because they are consumed whole before this is called.
Tag tagOf(QStringView name, Format format)
{
    if (format == Format::gpx) {
        if (name == u"metadata")
            return Tag::metadata;
        if (name == u"trk")
            return Tag::trk;
        if (name == u"rte")
            return Tag::rte;
    } else {
        if (name == u"Course")
            return Tag::course;
        if (name == u"Trackpoint")
            return Tag::trackpoint;
        if (name == u"Position")
            return Tag::position;
    }
    return Tag::other;
}

// Keeps the first non-blank name met at this place.
void takeName(QXmlStreamReader &xml, QString &into)
{
    // This reads through the element's end tag, so the caller must not push the element: no
    // EndElement will arrive to pop it.
    const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
    if (into.isEmpty())
        into = text;
}

}  // namespace

namespace RouteImport {

namespace {

// Cut between characters, never inside a surrogate pair or before a combining mark.
void limitName(QString &name)
{
    // Lengths are in UTF-16 units, as QString counts them; a name of exactly 100 stays as it is.
    if (name.size() <= maxNameLength)
        return;
    // One unit is kept for the ellipsis: a name of 101 units is cut to 99 and ends up at 100.
    qsizetype end = maxNameLength - 1;
    // name[end] is the first unit dropped. If it is a low surrogate at 99, its high half at 98
    // would be left alone at the end, so the cut moves to 98.
    while (end > 0 && (name[end].isLowSurrogate() || name[end].isMark()))
        --end;
    name.truncate(end);
    name += u'…';
}

}  // namespace

Result parse(const QByteArray &document)
{
    Result result = [&document]() -> Result {
        // An empty result covers failures too, so a bad document is read a second time by the
        // streaming reader, which supplies the error and its line.
        if (std::optional<ImportedRoute> route = scanPlain(document))
            return std::move(*route);
        return parseStreaming(document);
    }();
    // Neither reader shortens names, so the limit is applied here once for both.
    if (auto *route = std::get_if<ImportedRoute>(&result))
        limitName(route->name);
    return result;
}

Result parseStreaming(const QByteArray &document)
{
    QXmlStreamReader xml(document);
    Collected found;
    // Tags of the elements now open, innermost last. Elements consumed whole are not pushed, which
    // keeps each pop matched to its push.
    std::vector<Tag> open;
    open.reserve(16);
    std::optional<Format> format;
    // The Position of the TCX track point being read.
    double tcxLat = std::nan(""), tcxLng = std::nan("");

    // A read error ends this loop just as the document's end does; the checks after it tell the
    // two apart.
    while (!xml.atEnd() && !found.tooMany) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (!open.empty()) {
                // A TCX position arrives in child elements, so the point can be added only at its
                // end tag. One without a Position still holds NaN and is skipped by add().
                if (open.back() == Tag::trackpoint) {
                    found.add(found.trackPoints, tcxLat, tcxLng);
                    tcxLat = tcxLng = std::nan("");
                }
                open.pop_back();
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;

        const QStringView name = xml.name();
        if (!format) {
            if (name == u"gpx")
                format = Format::gpx;
            else if (name == u"TrainingCenterDatabase")
                format = Format::tcx;
            else
                return RouteImportFailure{RouteImportError::notRouteFile};
            open.push_back(format == Format::gpx ? Tag::gpxRoot : Tag::tcxRoot);
            continue;
        }
        const Tag parent = open.empty() ? Tag::other : open.back();

        if (*format == Format::gpx) {
            // Matched whatever the parent is. The coordinates are attributes, so the point is
            // complete at its start tag.
            if (name == u"trkpt" || name == u"rtept") {
                const QXmlStreamAttributes attributes = xml.attributes();
                found.add(name == u"trkpt" ? found.trackPoints : found.routePoints,
                          number(attributes.value("lat"_L1)), number(attributes.value("lon"_L1)));
                // Elevation, time and extensions are not needed.
                xml.skipCurrentElement();
                continue;
            }
            // The parent decides whose name this is; a waypoint's name, for instance, matches none
            // of the three and is passed over.
            if (name == u"name" && (parent == Tag::trk || parent == Tag::rte || parent == Tag::metadata)) {
                takeName(xml, parent == Tag::trk ? found.trackName : parent == Tag::rte ? found.routeName : found.fileName);
                continue;
            }
        } else {
            if (parent == Tag::position && (name == u"LatitudeDegrees" || name == u"LongitudeDegrees")) {
                const double value = number(xml.readElementText(QXmlStreamReader::SkipChildElements));
                (name == u"LatitudeDegrees" ? tcxLat : tcxLng) = value;
                continue;
            }
            if (name == u"Name" && parent == Tag::course) {
                takeName(xml, found.trackName);
                continue;
            }
            // Drops whatever a Position outside a track point may have left. There is no continue
            // here: the element must be pushed for its end tag to add the point.
            if (name == u"Trackpoint") {
                tcxLat = tcxLng = std::nan("");
            }
        }
        open.push_back(tagOf(name, *format));
    }

    // Tested first because the loop stopped early, with the rest of the document unread.
    if (found.tooMany)
        return RouteImportFailure{RouteImportError::tooManyPoints};
    // With no root seen the file is not XML at all; after a root it is a GPX or TCX file that
    // breaks off.
    if (xml.hasError())
        return RouteImportFailure{format ? RouteImportError::damaged : RouteImportError::notXml, xml.lineNumber()};
    if (!format)
        return RouteImportFailure{RouteImportError::notXml, xml.lineNumber()};

    // A recorded track wins over a planned route in the same file.
    const bool useTrack = !found.trackPoints.isEmpty();
    ImportedRoute route;
    route.points = useTrack ? std::move(found.trackPoints) : std::move(found.routePoints);
    // The name follows the chosen points: an unnamed track takes the metadata name, not that of a
    // route in the same file.
    route.name = useTrack ? found.trackName : found.routeName;
    if (route.name.isEmpty())
        route.name = found.fileName;
    // The minimum applies to the chosen list alone, after unusable points were skipped.
    if (route.points.size() < 2)
        return RouteImportFailure{RouteImportError::noPoints};
    return route;
}

Result readFile(const QString &path)
{
    const BoundedRead::Outcome in = BoundedRead::file(path, maxFileBytes);
    switch (in.status) {
    case BoundedRead::Status::read:
        break;
    case BoundedRead::Status::tooLarge:
        return RouteImportFailure{RouteImportError::tooLarge};
    case BoundedRead::Status::notRegularFile:
        return RouteImportFailure{RouteImportError::notRegularFile};
    case BoundedRead::Status::missing:
    case BoundedRead::Status::unreadable:
        return RouteImportFailure{RouteImportError::unreadable};
    }
    const QByteArray &bytes = in.bytes;

    Result result = parse(bytes);
    // "lake.loop.gpx" without a name inside becomes "lake.loop": only the last suffix goes.
    if (auto *route = std::get_if<ImportedRoute>(&result); route && route->name.isEmpty()) {
        route->name = QFileInfo(path).completeBaseName();
        // parse() applied its limit before this name was set, so it is needed again.
        limitName(route->name);
    }
    return result;
}

QString message(const RouteImportFailure &failure)
{
    for (const RouteImportErrorTraits &t : routeImportErrorTable) {
        if (t.error != failure.error)
            continue;
        const QString text = QCoreApplication::translate("RouteImportError", t.text);
        switch (failure.error) {
        case RouteImportError::tooLarge:
            // Whole mebibytes: 32 for the present limit.
            return text.arg(maxFileBytes / (1024 * 1024));
        case RouteImportError::notXml:
        case RouteImportError::damaged:
            return text.arg(std::max<qint64>(failure.line, 1));
        case RouteImportError::tooManyPoints:
            return text.arg(maxPoints);
        default:
            return text;
        }
    }
    return {};
}

QString coordinateText(const QList<RoutePoint> &points)
{
    std::string out;
    // 22 bytes fit a line such as "-12.345678,123.456789" with its line feed. It is an estimate,
    // and the string grows if lines are longer.
    out.reserve(std::size_t(points.size()) * 22);
    // Room for any double in fixed notation, so an odd value cannot overrun.
    char line[2 * 330];
    for (qsizetype i = 0; i < points.size(); ++i) {
        char *cursor = line;
        // The line feed goes before each point but the first, so the text does not end in one.
        if (i > 0)
            *cursor++ = '\n';
        // to_chars ignores the locale, so the decimal sign stays a point and cannot be confused
        // with the comma between the numbers: 12.5 gives "12.500000".
        cursor = std::to_chars(cursor, line + sizeof line, points[i].latitude, std::chars_format::fixed, 6).ptr;
        *cursor++ = ',';
        cursor = std::to_chars(cursor, line + sizeof line, points[i].longitude, std::chars_format::fixed, 6).ptr;
        out.append(line, std::size_t(cursor - line));
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

}  // namespace RouteImport

}  // namespace paceloom
