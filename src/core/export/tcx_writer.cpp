// SPDX-License-Identifier: GPL-3.0-or-later
// Training Center Database v2 with ActivityExtension v2: a summary lap carrying the whole track,
// then one short lap per kilometre split. One line, no whitespace between elements.
#include "export/exporters.h"
#include "export/point_series.h"
#include "export/text_buffer.h"
#include "synthesis/checked_number.h"

#include <algorithm>
#include <cmath>

namespace paceloom::Exporters {

using namespace ExportText;

namespace {

std::string_view sport(ActivityKind kind)
{
    switch (kind) {
    case ActivityKind::outdoorRun:
    case ActivityKind::indoorRun:
        return "Running";
    case ActivityKind::outdoorWalk:
        return "Walking";  // not in the v2 Sport enumeration, but what importers map to a walk
    case ActivityKind::outdoorRide:
        return "Biking";
    }
    return "Running";
}

// Halves away from zero; non-finite input counts as 0 so the text stays a number.
long long rounded(double value)
{
    if (!std::isfinite(value))
        return 0;
    return CheckedNumber::saturatedRound<long long>(value);
}

long long runCadence(int stepsPerMinute) { return rounded(stepsPerMinute / 2.0); }

}  // namespace

void detail::writeTcx(const RunResult &result, const PointSeries &points, ExportText::ByteWriter &out)
{
    const bool cadenceExtras = result.kind != ActivityKind::outdoorRide;
    const double speed =
        result.durationSeconds > 0 ? (result.distanceMeters / 1000.0) / (result.durationSeconds / 3600.0) / 3.6 : 0.0;
    const qint64 start = result.startDate.toMSecsSinceEpoch();

    append(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                "<TrainingCenterDatabase xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\""
                " xmlns:ns3=\"http://www.garmin.com/xmlschemas/ActivityExtension/v2\">"
                "<Activities><Activity Sport=\"");
    append(out, sport(result.kind));
    append(out, "\"><Id>");
    appendIso(out, start);
    append(out, "</Id><Lap StartTime=\"");
    appendIso(out, start);
    append(out, "\"><TotalTimeSeconds>");
    appendFixed(out, result.durationSeconds, 1);
    append(out, "</TotalTimeSeconds><DistanceMeters>");
    appendFixed(out, result.distanceMeters, 1);
    append(out, "</DistanceMeters><MaximumSpeed>");
    appendFixed(out, speed, 2);  // the average speed, as importers expect it here
    append(out, "</MaximumSpeed><Calories>");
    appendInt(out, rounded(result.activeEnergyKcal));
    append(out, "</Calories><Intensity>Active</Intensity>");
    if (cadenceExtras && result.cadence >= 1) {
        append(out, "<Cadence>");
        appendInt(out, runCadence(result.cadence));
        append(out, "</Cadence>");
    }
    append(out, "<TriggerMethod>Manual</TriggerMethod><Track>");

    const std::optional<int> &cadence = points.cadence();
    IsoTimes times;
    for (qsizetype i = 0; i < points.size(); ++i) {
        append(out, "<Trackpoint><Time>");
        times.append(out, points.msecs(i));
        append(out, "</Time>");
        if (points.located()) {
            append(out, "<Position><LatitudeDegrees>");
            appendFixed(out, points.latitude(i), 8);
            append(out, "</LatitudeDegrees><LongitudeDegrees>");
            appendLongitude(out, points.longitude(i), 8);
            append(out, "</LongitudeDegrees></Position>");
        }
        append(out, "<DistanceMeters>");
        appendFixed(out, points.distance(i), 1);
        append(out, "</DistanceMeters>");
        if (points.hasHeartRate()) {
            append(out, "<HeartRateBpm><Value>");
            appendInt(out, points.heartRate(i));
            append(out, "</Value></HeartRateBpm>");
        }
        if (cadence) {
            append(out, "<Cadence>");
            appendInt(out, *cadence);
            append(out, "</Cadence><Extensions><ns3:TPX><ns3:RunCadence>");
            appendInt(out, runCadence(*cadence));
            append(out, "</ns3:RunCadence></ns3:TPX></Extensions>");
        }
        append(out, "</Trackpoint>");
    }
    append(out, "</Track>");

    if (cadenceExtras) {
        append(out, "<Extensions><ns3:LX>");
        if (result.cadence >= 1) {
            append(out, "<ns3:AvgRunCadence>");
            appendInt(out, runCadence(result.cadence));
            append(out, "</ns3:AvgRunCadence><ns3:MaxRunCadence>");
            appendInt(out, runCadence(result.cadence));
            append(out, "</ns3:MaxRunCadence>");
        }
        if (result.steps >= 1) {
            append(out, "<ns3:Steps>");
            appendInt(out, std::min<qint64>(result.steps, 65535));
            append(out, "</ns3:Steps>");
        }
        append(out, "</ns3:LX></Extensions>");
    }
    append(out, "</Lap>");

    double offset = 0;
    for (const KilometreSplit &split : result.splits) {
        const qint64 lapStart = detail::msecsAfter(start, offset);
        append(out, "<Lap StartTime=\"");
        appendIso(out, lapStart);
        append(out, "\"><TotalTimeSeconds>");
        appendFixed(out, split.durationSeconds, 1);
        append(out, "</TotalTimeSeconds><DistanceMeters>");
        appendFixed(out, split.distanceMeters, 1);
        append(out, "</DistanceMeters><Calories>");
        appendInt(out, rounded(result.activeEnergyKcal * split.distanceMeters / std::max(1.0, result.distanceMeters)));
        append(out, "</Calories><Intensity>Active</Intensity><TriggerMethod>Manual</TriggerMethod>"
                    "<Track><Trackpoint><Time>");
        appendIso(out, lapStart);
        append(out, "</Time><DistanceMeters>");
        appendFixed(out, split.distanceMeters, 1);
        append(out, "</DistanceMeters></Trackpoint></Track></Lap>");
        offset += split.durationSeconds;
    }
    append(out, "</Activity></Activities></TrainingCenterDatabase>");
}

qsizetype detail::tcxReserve(const RunResult &result, const PointSeries &points)
{
    // A located point with heart rate and cadence takes about 370 characters; each split lap 330.
    return 400 * points.size() + 350 * result.splits.size() + 4000;
}

QByteArray tcxData(const RunResult &result)
{
    const detail::PointSeries points(result);
    ByteWriter out(detail::tcxReserve(result, points));
    detail::writeTcx(result, points, out);
    return out.take();
}

}  // namespace paceloom::Exporters
