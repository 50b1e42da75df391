// SPDX-License-Identifier: GPL-3.0-or-later
// Training Center Database v2 with ActivityExtension v2: one lap per kilometre split, each with its
// own part of the track (one lap for the whole workout without splits). One line, no whitespace
// between elements.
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
        return "Other";  // the v2 Sport enumeration has no walking; readers refuse a value outside it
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

// Dividing by 2.0 keeps the half for rounded: 165 becomes 82.5 and is written as 83.
long long runCadence(int stepsPerMinute) { return rounded(stepsPerMinute / 2.0); }

// A quarter-second figure in its shortest form with at least one decimal: 361.25, 359.5, 1500.0.
void appendQuarterSeconds(ByteWriter &out, double seconds)
{
    const bool wholeOrHalf = std::fmod(std::fabs(seconds) * 2, 1.0) == 0;
    appendFixed(out, seconds, wholeOrHalf ? 1 : 2);
}

}  // namespace

void detail::writeTcx(const RunResult &result, const PointSeries &points, ExportText::ByteWriter &out)
{
    const bool cadenceExtras = result.kind != ActivityKind::outdoorRide;
    const qint64 start = result.startDate.toMSecsSinceEpoch();

    append(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                "<TrainingCenterDatabase xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\""
                " xmlns:ns3=\"http://www.garmin.com/xmlschemas/ActivityExtension/v2\">"
                "<Activities><Activity Sport=\"");
    append(out, sport(result.kind));
    append(out, "\"><Id>");
    appendIso(out, start);
    append(out, "</Id>");

    // The laps partition the activity, as readers add them up: one per split with its own part
    // of the track, or one for the whole workout.
    struct Lap {
        qint64 start;
        double seconds;
        double metres;
        std::optional<qint64> end;  // its last point's time; the last lap takes the rest
    };
    // Lap times on a quarter-second grid (lapSeconds), written in their shortest form.
    const std::vector<double> seconds = lapSeconds(result);
    std::vector<Lap> laps;
    if (result.splits.isEmpty()) {
        laps.push_back({start, seconds.front(), result.distanceMeters, std::nullopt});
    } else {
        const std::vector<qint64> ends = lapEnds(result);
        double offset = 0;
        for (qsizetype k = 0; k < result.splits.size(); ++k) {
            const KilometreSplit &split = result.splits.at(k);
            const bool last = k + 1 == result.splits.size();
            laps.push_back({msecsAfter(start, offset), seconds[std::size_t(k)], split.distanceMeters,
                            last ? std::nullopt : std::optional(ends[std::size_t(k)])});
            offset += split.durationSeconds;
        }
    }

    const std::optional<int> &cadence = points.cadence();
    IsoTimes times;
    qsizetype next = 0;
    for (const Lap &lap : laps) {
        // The lap's points first, for its maximum speed and heart rate.
        const qsizetype first = next;
        while (next < points.size() && (!lap.end || points.msecs(next) <= *lap.end))
            ++next;
        double maxSpeed = lap.seconds > 0 ? lap.metres / lap.seconds : 0.0;
        qint64 hrSum = 0;
        int hrMax = 0;
        for (qsizetype i = first; i < next; ++i) {
            maxSpeed = std::max(maxSpeed, points.speed(i));
            if (points.hasHeartRate()) {
                hrSum += points.heartRate(i);
                hrMax = i == first ? points.heartRate(i) : std::max(hrMax, points.heartRate(i));
            }
        }
        const bool lapHeartRate = points.hasHeartRate() && next > first;

        append(out, "<Lap StartTime=\"");
        appendIso(out, lap.start);
        append(out, "\"><TotalTimeSeconds>");
        appendQuarterSeconds(out, lap.seconds);
        append(out, "</TotalTimeSeconds><DistanceMeters>");
        appendFixed(out, lap.metres, 1);
        append(out, "</DistanceMeters><MaximumSpeed>");
        appendFixed(out, maxSpeed, 2);
        append(out, "</MaximumSpeed><Calories>");
        appendInt(out, rounded(result.activeEnergyKcal * lap.metres / std::max(1.0, result.distanceMeters)));
        append(out, "</Calories>");
        if (lapHeartRate) {
            append(out, "<AverageHeartRateBpm><Value>");
            appendInt(out, rounded(double(hrSum) / double(next - first)));
            append(out, "</Value></AverageHeartRateBpm><MaximumHeartRateBpm><Value>");
            appendInt(out, hrMax);
            append(out, "</Value></MaximumHeartRateBpm>");
        }
        append(out, "<Intensity>Active</Intensity>");
        if (cadenceExtras && result.cadence >= 1) {
            append(out, "<Cadence>");
            appendInt(out, runCadence(result.cadence));
            append(out, "</Cadence>");
        }
        append(out, "<TriggerMethod>Manual</TriggerMethod><Track>");

        for (qsizetype i = first; i < next; ++i) {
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
            const long long steps = laps.size() == 1
                ? result.steps
                : rounded(double(result.steps) * lap.metres / std::max(1.0, result.distanceMeters));
            if (steps >= 1) {
                append(out, "<ns3:Steps>");
                appendInt(out, std::min<long long>(steps, 65535));
                append(out, "</ns3:Steps>");
            }
            append(out, "</ns3:LX></Extensions>");
        }
        append(out, "</Lap>");
    }
    append(out, "</Activity></Activities></TrainingCenterDatabase>");
}

// Only an estimate: 1000 points and 5 splits give 405750 bytes. If it is too low, the buffer grows
// by at least doubling, at the cost of a copy.
qsizetype detail::tcxReserve(const RunResult &result, const PointSeries &points)
{
    // A located point with heart rate and cadence takes about 370 characters; each split lap 330.
    return 400 * points.size() + 350 * result.splits.size() + 4000;
}

QByteArray tcxData(const RunResult &result)
{
    const detail::PointSeries points(result);
    // No sink is given, so the whole document stays in memory until take moves it out.
    ByteWriter out(detail::tcxReserve(result, points));
    detail::writeTcx(result, points, out);
    return out.take();
}

}  // namespace paceloom::Exporters
