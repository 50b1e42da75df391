// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/route_export.h"

#include <charconv>
#include <cmath>
#include <string>

namespace paceloom::RouteExport {

using namespace Qt::StringLiterals;

namespace {

// Text for XML character data and attributes; characters XML 1.0 cannot hold are left out.
std::string escaped(const QString &text)
{
    std::string out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(std::size_t(utf8.size()));
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r')
            continue;
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The shortest text that reads back as the same double, in fixed notation: GPX's coordinates are
// xsd:decimal, which has no exponent, and xmllint's schema check takes at most 24 decimals, which
// the shortest text of a value of 1e-7 or more keeps within (7 zeros and 17 digits). Nearer to
// zero (under a centimetre from the equator or the prime meridian) it is rounded to 9 decimals.
void appendNumber(std::string &out, double value)
{
    char buffer[64];
    const auto end = std::abs(value) >= 1e-7
        ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr
        : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 9).ptr;
    out.append(buffer, std::size_t(end - buffer));
}

}  // namespace

QByteArray gpx(const SavedRoute &route)
{
    std::string out;
    out.reserve(512 + std::size_t(route.points.size()) * 48);
    const std::string name = escaped(route.name);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gpx version=\"1.1\" creator=\"paceloom\" xmlns=\"http://www.topografix.com/GPX/1/1\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
           " xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\">\n"
           "  <metadata><name>";
    out += name;
    out += "</name>";
    if (route.createdAt.isValid()) {
        out += "<time>";
        out += route.createdAt.toUTC().toString(Qt::ISODate).toStdString();
        out += "</time>";
    }
    out += "</metadata>\n  <rte><name>";
    out += name;
    out += "</name>\n";
    for (const RoutePoint &p : route.points) {
        out += "    <rtept lat=\"";
        appendNumber(out, p.latitude);
        out += "\" lon=\"";
        // GPX takes longitudes below 180 only; 180 is the same meridian as -180.
        appendNumber(out, p.longitude == 180 ? -180.0 : p.longitude);
        out += "\"/>\n";
    }
    out += "  </rte>\n</gpx>\n";
    return QByteArray(out.data(), qsizetype(out.size()));
}

QString fileName(const QString &routeName)
{
    QString name = routeName.trimmed();
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    }
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    // Room for the suffix within the 255 bytes most file systems allow.
    while (name.toUtf8().size() > 240)
        name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);  // whole characters
    if (name.isEmpty())
        name = u"route"_s;
    return name + u".gpx"_s;
}

}  // namespace paceloom::RouteExport
