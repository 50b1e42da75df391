// SPDX-License-Identifier: GPL-3.0-or-later
// GPX 1.1 with Garmin's TrackPointExtension v1 for heart rate and cadence, one line per point.
#include "export/exporters.h"
#include "export/point_series.h"
#include "export/text_buffer.h"

namespace paceloom::Exporters {

using namespace ExportText;
using namespace Qt::StringLiterals;

namespace {

// Both run kinds give the same text. The switch has no default, so the return after it answers for
// a value outside the listed cases and the type element is never left empty.
std::string_view trackType(ActivityKind kind)
{
    switch (kind) {
    case ActivityKind::outdoorRun:
    case ActivityKind::indoorRun:
        return "running";
    case ActivityKind::outdoorWalk:
        return "walking";
    case ActivityKind::outdoorRide:
        return "cycling";
    }
    return "running";
}

}  // namespace

// Appends the document front to back in a single pass, so the order of the calls is the order of
// the elements. Inside a point the GPX schema fixes that order: ele, then time, then extensions.
void detail::writeGpx(const RunResult &result, const PointSeries &points, ExportText::ByteWriter &out)
{
    QString name = fileName(result, ExportFormat::gpx);
    name.remove(u".gpx"_s);
    // The ampersand has to go first: replaced last, it would also hit the ones the other two put
    // in, and "<" would end up as "&amp;lt;".
    name.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s);

    append(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<gpx version=\"1.1\" creator=\"paceloom\""
                " xmlns=\"http://www.topografix.com/GPX/1/1\""
                " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                " xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\""
                " xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\">\n"
                "  <metadata><time>");
    // Taken from the workout and not from the first point, so the time is there even when the
    // segment is empty.
    appendIso(out, result.startDate.toMSecsSinceEpoch());
    append(out, "</time></metadata>\n  <trk><name>");
    out.append(name.toUtf8());
    append(out, "</name><type>");
    append(out, trackType(result.kind));
    append(out, "</type><trkseg>\n");

    // Only located points are written; a series without coordinates leaves the segment empty.
    if (points.located()) {
        // One value for the whole series: empty for rides, otherwise zero or more.
        const std::optional<int> &cadence = points.cadence();
        IsoTimes times;
    for (qsizetype i = 0; i < points.size(); ++i) {
            append(out, "    <trkpt lat=\"");
            // Six decimals of a degree are steps of about 0.11 m in latitude.
            appendFixed(out, points.latitude(i), 6);
            append(out, "\" lon=\"");
            appendLongitude(out, points.longitude(i), 6);
            append(out, "\"><ele>");
            appendFixed(out, points.altitude(i), 1);
            append(out, "</ele><time>");
            times.append(out, points.msecs(i));
            append(out, "</time>");
            // Heart rates are filled in for all points or for none. Cadence is nested in this
            // block, so a series without heart rate gets no extensions.
            if (points.hasHeartRate()) {
                append(out, "<extensions><gpxtpx:TrackPointExtension><gpxtpx:hr>");
                appendInt(out, points.heartRate(i));
                append(out, "</gpxtpx:hr>");
                if (cadence) {
                    append(out, "<gpxtpx:cad>");
                    appendInt(out, *cadence);
                    append(out, "</gpxtpx:cad>");
                }
                append(out, "</gpxtpx:TrackPointExtension></extensions>");
            }
            append(out, "</trkpt>\n");
        }
    }
    // Outside the condition, so the elements opened above are closed for an unlocated series too.
    append(out, "  </trkseg></trk>\n</gpx>\n");
}

qsizetype detail::gpxReserve(const PointSeries &points)
{
    // A point with both extensions takes about 240 characters; reserving for that spares the
    // copy of a grown buffer (and is more than the 180 per point a plain point needs).
    return 260 * (points.located() ? points.size() : 0) + 1500;
}

QByteArray gpxData(const RunResult &result)
{
    // Steady pacing ignores the splits: halfway through the time, a point lies at half the
    // distance. The series is built first because the reserve depends on its size.
    const detail::PointSeries points(result, detail::Pacing::steady);
    ByteWriter out(detail::gpxReserve(points));
    detail::writeGpx(result, points, out);
    return out.take();
}

}  // namespace paceloom::Exporters
