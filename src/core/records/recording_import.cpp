// SPDX-License-Identifier: GPL-3.0-or-later
// The figures of a recorded workout. The route comes from the route import, so both read the same
// points under the same limits; this pass reads only what the route import skips (times, sport,
// lap totals, cadence), with the streaming XML reader: a template is read once, on request.
#include "records/recording_import.h"

#include "records/fit_import.h"
#include "synthesis/geo.h"
#include "synthesis/number_text.h"
#include "synthesis/value_ranges.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <vector>

namespace paceloom::RecordingImport {

using namespace Qt::StringLiterals;

namespace {

// FIT sport and sub_sport values of the profile.
std::optional<ActivityKind> fitKind(std::optional<int> sport, std::optional<int> subSport, bool located)
{
    // Without a sport the kind stays open, and apply() then keeps the base plan's kind.
    if (!sport)
        return std::nullopt;
    switch (*sport) {
    case 1:  // running
        // treadmill (1) and indoor_running (45) are the indoor run; a run without a position is one too
        if ((subSport && (*subSport == 1 || *subSport == 45)) || !located)
            return ActivityKind::indoorRun;
        return ActivityKind::outdoorRun;
    // Only running depends on `located`; a walk, hike or ride without positions still gets its
    // outdoor kind.
    case 11:  // walking
    case 17:  // hiking
        return ActivityKind::outdoorWalk;
    case 2:  // cycling
        return ActivityKind::outdoorRide;
    default:
        return std::nullopt;
    }
}

// TCX Activity@Sport and GPX trk/type, as the common writers spell them.
std::optional<ActivityKind> namedKind(QStringView name, bool located)
{
    // Trimmed and lower-cased first, so "Running" from a TCX attribute and "running" from a GPX
    // element match alike. The treadmill names give the indoor run even when the file has
    // positions.
    const QString n = name.trimmed().toString().toLower();
    if (n == u"running"_s || n == u"run"_s || n == u"trail_running"_s)
        return located ? ActivityKind::outdoorRun : ActivityKind::indoorRun;
    if (n == u"treadmill"_s || n == u"treadmill_running"_s || n == u"indoor_running"_s)
        return ActivityKind::indoorRun;
    if (n == u"walking"_s || n == u"walk"_s || n == u"hiking"_s)
        return ActivityKind::outdoorWalk;
    if (n == u"biking"_s || n == u"cycling"_s || n == u"ride"_s || n == u"road_biking"_s)
        return ActivityKind::outdoorRide;
    return std::nullopt;
}

// Text without an offset parses as local time and is relabelled, not shifted: 08:00:00 becomes
// 08:00 UTC in any time zone, while 08:00:00+02:00 is converted to 06:00 UTC. Text that does not
// parse gives nothing, so callers can fall back to another time.
std::optional<QDateTime> isoTime(QStringView text)
{
    QDateTime t = QDateTime::fromString(text.trimmed().toString(), Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    if (t.timeSpec() == Qt::LocalTime)
        t.setTimeSpec(Qt::UTC);  // GPX and TCX times are UTC
    return t.toUTC();
}

// Negative, infinite and NaN figures count as absent. Zero is kept, so a zero cadence reading does
// lower a mean.
std::optional<double> decimal(QStringView text)
{
    const std::optional<double> v = parseDecimal(text.trimmed());
    return v && std::isfinite(*v) && *v >= 0 ? v : std::nullopt;
}

// Averages of whole per-point figures.
struct Mean {
    double sum = 0;
    qint64 count = 0;
    void add(std::optional<double> v)
    {
        if (v) {
            sum += *v;
            ++count;
        }
    }
    // The factor is applied before rounding: readings of 85 and 86 with factor 2 give 85.5 * 2 =
    // 171, where rounding first would give 172. Without readings there is no value, which also
    // avoids dividing by zero.
    std::optional<int> value(double factor = 1) const
    {
        return count ? std::optional<int>(int(std::lround(sum / double(count) * factor))) : std::nullopt;
    }
};

// One TCX lap. Each figure may be missing by itself, and lapTotals() sums whatever is there.
struct Lap {
    std::optional<QDateTime> start;
    std::optional<double> seconds, meters;
};

// Everything the XML pass finds, with the competing sources of a figure kept apart. fromXml()
// chooses between them afterwards, so their order in the file does not matter.
struct XmlFigures {
    std::optional<QDateTime> id, firstLap, firstPoint, lastPoint, metadataTime;
    QString sport;
    QList<Lap> laps;
    std::optional<double> lastPointDistance;
    // Four separate means, because they differ in unit: some are doubled to get steps, others are
    // not. Adding them into one would mix the two.
    Mean pointCadence, runCadence, lapCadence, avgRunCadence;
};

// The names of the open elements, innermost last.
bool inside(const std::vector<QString> &open, QStringView parent)
{
    return !open.empty() && open.back() == parent;
}

// One pass over the document, with `open` holding the ancestors of the element being looked at.
// Malformed XML ends the loop like the end of the document does, and the figures gathered up to
// there are returned; the caller is not told.
XmlFigures readXml(const QByteArray &document)
{
    XmlFigures f;
    QXmlStreamReader xml(document);
    std::vector<QString> open;
    bool gpx = false, firstTrack = true;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (!open.empty()) {
                // From here on the types, point times and cadences of later tracks are skipped, so
                // the figures belong to the same track as the route.
                if (gpx && open.back() == u"trk"_s)
                    firstTrack = false;
                open.pop_back();
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        // Only the root element is met with an empty stack. Its name settles for the whole pass
        // whether the GPX or the TCX rules apply.
        if (open.empty())
            gpx = name == u"gpx"_s;
        if (gpx) {
            if (name == u"time"_s && inside(open, u"metadata")) {
                f.metadataTime = isoTime(xml.readElementText(QXmlStreamReader::SkipChildElements));
                continue;
            }
            // The first track's points only, as the route import takes them.
            if (name == u"type"_s && inside(open, u"trk") && firstTrack) {
                f.sport = xml.readElementText(QXmlStreamReader::SkipChildElements);
                continue;
            }
            if (name == u"time"_s && inside(open, u"trkpt") && firstTrack) {
                // A time that does not parse changes neither end. First and last go by document
                // order, not by comparing times, which is why fromXml() checks that the last is
                // later before using the span.
                if (auto t = isoTime(xml.readElementText(QXmlStreamReader::SkipChildElements))) {
                    if (!f.firstPoint)
                        f.firstPoint = t;
                    f.lastPoint = t;
                }
                continue;
            }
            // Matched at any depth within the track, since cadence is nested in a point's
            // extensions rather than directly in trkpt. name() leaves out the namespace prefix, so
            // any prefix fits.
            if (name == u"cad"_s && firstTrack) {
                f.pointCadence.add(decimal(xml.readElementText(QXmlStreamReader::SkipChildElements)));
                continue;
            }
        } else {
            if (name == u"Activity"_s && f.sport.isEmpty())
                f.sport = xml.attributes().value("Sport"_L1).toString();
            if (name == u"Lap"_s) {
                // Appended when the lap opens, before its children are read, so laps.last() below
                // is the lap they belong to. A start that does not parse leaves firstLap open for
                // the next lap to fill.
                f.laps.append(Lap{isoTime(xml.attributes().value("StartTime"_L1)), {}, {}});
                if (!f.firstLap)
                    f.firstLap = f.laps.last().start;
            }
            // The parent decides what a name means: DistanceMeters and Cadence occur both in a
            // Lap, as its total or average, and in a Trackpoint, as a single reading. The current
            // element is not on the stack yet, so the top is its parent.
            const bool lap = inside(open, u"Lap");
            const bool point = inside(open, u"Trackpoint");
            if (name == u"Id"_s && inside(open, u"Activity")) {
                f.id = isoTime(xml.readElementText(QXmlStreamReader::SkipChildElements));
                continue;
            }
            if (lap && (name == u"TotalTimeSeconds"_s || name == u"DistanceMeters"_s || name == u"Cadence"_s)) {
                const auto v = decimal(xml.readElementText(QXmlStreamReader::SkipChildElements));
                if (name == u"TotalTimeSeconds"_s && !f.laps.isEmpty()) {
                    f.laps.last().seconds = v;
                } else if (name == u"DistanceMeters"_s && !f.laps.isEmpty()) {
                    f.laps.last().meters = v;
                } else if (name == u"Cadence"_s) {
                    f.lapCadence.add(v);
                }
                continue;
            }
            if (point && name == u"Time"_s) {
                if (auto t = isoTime(xml.readElementText(QXmlStreamReader::SkipChildElements))) {
                    if (!f.firstPoint)
                        f.firstPoint = t;
                    f.lastPoint = t;
                }
                continue;
            }
            if (point && name == u"DistanceMeters"_s) {
                // Trackpoint distances run on from the start, so the last readable one stands for
                // the whole distance.
                if (auto v = decimal(xml.readElementText(QXmlStreamReader::SkipChildElements)))
                    f.lastPointDistance = v;
                continue;
            }
            if (point && name == u"Cadence"_s) {
                f.pointCadence.add(decimal(xml.readElementText(QXmlStreamReader::SkipChildElements)));
                continue;
            }
            // The parent is not checked for this or AvgRunCadence, as both sit inside extension
            // elements whose nesting is not followed here.
            if (name == u"RunCadence"_s) {
                f.runCadence.add(decimal(xml.readElementText(QXmlStreamReader::SkipChildElements)));
                continue;
            }
            if (name == u"AvgRunCadence"_s) {
                f.avgRunCadence.add(decimal(xml.readElementText(QXmlStreamReader::SkipChildElements)));
                continue;
            }
        }
        // Only elements whose text was not read get here. readElementText() consumes the end tag
        // as well, so pushing such an element would leave it on the stack for good and spoil every
        // later parent check.
        open.push_back(name);
    }
    return f;
}

// The laps' totals. A lap that starts inside an earlier one repeats part of it (a whole-workout
// lap followed by one per kilometre, as some writers put them) and is left out of the sums.
std::pair<std::optional<double>, std::optional<double>> lapTotals(const QList<Lap> &laps)
{
    // Both stay empty, rather than 0, when no lap has the figure; fromXml() then turns to the
    // trackpoints.
    std::optional<double> seconds, meters;
    std::optional<QDateTime> coveredUntil;
    for (const Lap &lap : laps) {
        // With a 3000 s lap at 0 s followed by laps at 0 s and 600 s, the later two start 3000 s
        // and 2400 s before the covered end and are skipped. Up to one second of overlap is
        // allowed for rounded times: a lap of 300.4 s followed by one starting at 300 s overlaps
        // by 400 ms, and both count. A lap without a start cannot be compared and is summed.
        if (lap.start && coveredUntil && lap.start->msecsTo(*coveredUntil) > 1000)
            continue;
        if (lap.seconds) {
            seconds = seconds.value_or(0) + *lap.seconds;
            if (lap.start)
                coveredUntil = lap.start->addMSecs(qint64(std::llround(*lap.seconds * 1000)));
        }
        if (lap.meters)
            meters = meters.value_or(0) + *lap.meters;
    }
    return {seconds, meters};
}

Result fromFit(const QByteArray &document)
{
    FitImport::Result decoded = FitImport::parse(document);
    if (auto *failure = std::get_if<RouteImportFailure>(&decoded))
        return *failure;
    FitActivity &a = std::get<FitActivity>(decoded);
    Recording r;
    // The session's own start is preferred to the first record's. With neither there is no
    // recording, since apply() needs a start time.
    const std::optional<QDateTime> start = a.sessionStart ? a.sessionStart : a.firstRecord;
    if (!start)
        return RouteImportFailure{RouteImportError::noTimes};
    r.start = *start;
    // A single point makes no route and is dropped, which also makes fitKind() see the workout as
    // one without a position. `a.points` is moved from here, so the code below uses `r.points`.
    if (a.points.size() >= 2)
        r.points = std::move(a.points);
    r.kind = fitKind(a.sport, a.subSport, !r.points.isEmpty());
    // The three sources are tried in order and never combined. Equal first and last records give
    // 0, which apply() turns down as under 30 seconds.
    if (a.timerSeconds)
        r.durationSeconds = a.timerSeconds;
    else if (a.elapsedSeconds)
        r.durationSeconds = a.elapsedSeconds;
    else if (a.firstRecord && a.lastRecord)
        r.durationSeconds = double(a.firstRecord->secsTo(*a.lastRecord));
    if (a.distanceMeters)
        r.distanceMeters = a.distanceMeters;
    else if (a.lastRecordDistance)
        r.distanceMeters = a.lastRecordDistance;
    else if (!r.points.isEmpty())
        r.distanceMeters = Geo::pathLength(r.points);
    // On foot FIT counts strides, two steps each (the profile's total_strides for running and
    // walking); hiking is a walk here. Without a sport the figure is taken as it stands.
    const bool strides = a.sport && (*a.sport == 1 || *a.sport == 11 || *a.sport == 17);
    const double perStep = strides ? 2 : 1;
    // Doubled before rounding, so an average of 85.5 strides gives 171 steps rather than 172.
    if (a.avgCadence)
        r.cadence = int(std::lround(*a.avgCadence * perStep));
    else if (a.cadenceCount)
        r.cadence = int(std::lround(a.cadenceSum / double(a.cadenceCount) * perStep));
    r.restBpm = a.restingHeartRate;
    r.maxBpm = a.profileMaxHeartRate;
    return r;
}

Result fromXml(const QByteArray &document)
{
    RouteImport::Result route = RouteImport::parse(document);
    Recording r;
    if (auto *failure = std::get_if<RouteImportFailure>(&route)) {
        // A recording without positions (a treadmill run) is still a template.
        if (failure->error != RouteImportError::noPoints)
            return *failure;
    } else {
        r.points = std::move(std::get<ImportedRoute>(route).points);
    }
    const XmlFigures f = readXml(document);
    // From the most specific to the most general: the activity's id, the first lap, the first
    // point, the file's metadata. Only the first and third of the GPX and TCX sources overlap, so
    // a GPX file uses its first point's time before the metadata time.
    const std::optional<QDateTime> start =
        f.id ? f.id : f.firstLap ? f.firstLap : f.firstPoint ? f.firstPoint : f.metadataTime;
    if (!start)
        return RouteImportFailure{RouteImportError::noTimes};
    r.start = *start;
    r.kind = namedKind(f.sport, !r.points.isEmpty());
    // Called once for both sums, so a lap left out as a repeat is missing from time and distance
    // alike.
    const auto [lapSeconds, lapMeters] = lapTotals(f.laps);
    if (lapSeconds)
        r.durationSeconds = lapSeconds;
    else if (f.firstPoint && f.lastPoint && *f.lastPoint > *f.firstPoint)
        r.durationSeconds = double(f.firstPoint->msecsTo(*f.lastPoint)) / 1000.0;
    // A GPX file fills neither of the first two, so its distance is the length of the route's
    // points; without points it stays empty.
    if (lapMeters)
        r.distanceMeters = lapMeters;
    else if (f.lastPointDistance)
        r.distanceMeters = f.lastPointDistance;
    else if (!r.points.isEmpty())
        r.distanceMeters = Geo::pathLength(r.points);
    // TCX counts a runner's cadence per foot (RunCadence, AvgRunCadence) and a rider's in the
    // trackpoint's or lap's Cadence; GPX's cad is taken as it stands.
    if (f.pointCadence.count)
        r.cadence = f.pointCadence.value();
    else if (f.runCadence.count)
        r.cadence = f.runCadence.value(2);
    else if (f.avgRunCadence.count)
        r.cadence = f.avgRunCadence.value(2);
    else if (f.lapCadence.count)
        r.cadence = f.lapCadence.value(r.kind == ActivityKind::outdoorRide ? 1 : 2);
    return r;
}

// The enumerator's number is the row index, so rangedValueTable must keep the order of
// RangedValue. A figure out of range moves to the nearest limit instead of being refused.
double clamped(RangedValue which, double value)
{
    const RangedValueTraits &t = rangedValueTable[std::size_t(which)];
    return std::clamp(value, t.minimum, t.maximum);
}

// The macro only marks the text for translation and returns it unchanged; fieldNames() looks it up
// later. The context string must be the same in both places or the translation is not found.
const char *fieldName(TemplateField field)
{
    switch (field) {
    case TemplateField::kind: return QT_TRANSLATE_NOOP("RecordingImport", "类型");
    case TemplateField::duration: return QT_TRANSLATE_NOOP("RecordingImport", "时长");
    case TemplateField::distance: return QT_TRANSLATE_NOOP("RecordingImport", "距离");
    case TemplateField::startTime: return QT_TRANSLATE_NOOP("RecordingImport", "开始时刻");
    case TemplateField::cadence: return QT_TRANSLATE_NOOP("RecordingImport", "步频");
    case TemplateField::route: return QT_TRANSLATE_NOOP("RecordingImport", "路线");
    case TemplateField::restBpm: return QT_TRANSLATE_NOOP("RecordingImport", "静息心率");
    case TemplateField::maxBpm: return QT_TRANSLATE_NOOP("RecordingImport", "最大心率");
    }
    return "";
}

}  // namespace

// The content decides, not a file name. Whatever is not recognized as FIT is treated as XML.
Result parse(const QByteArray &document)
{
    if (FitImport::looksLikeFit(document))
        return fromFit(document);
    return fromXml(document);
}

Result readFile(const QString &path)
{
    const auto in = RouteImport::readBytes(path);
    if (const auto *failure = std::get_if<RouteImportFailure>(&in))
        return *failure;
    return parse(std::get<QByteArray>(in));
}

RecordingTemplate apply(const Recording &recording, const RunPlan &base, QDate day)
{
    // Works on a copy of the base plan, so whatever the recording cannot supply keeps the base's
    // value. Each field is marked once, as taken or not taken, and the marking order is the order
    // in which summary() names them.
    RecordingTemplate out{base, {}, {}};
    RunPlan &plan = out.plan;
    auto mark = [&](TemplateField field, bool taken) { (taken ? out.taken : out.notTaken).append(field); };

    // Set before the route is handled below, because supportsRoute() has to judge the final kind,
    // whether it came from the recording or from the base.
    if (recording.kind)
        plan.kind = *recording.kind;
    mark(TemplateField::kind, recording.kind.has_value());

    // Half a minute is the least that rounds to a whole one: 29 s would give 0 minutes, 30 s gives
    // 1, and 1530 s (25.5) gives 26.
    const bool duration = recording.durationSeconds && *recording.durationSeconds >= 30;
    if (duration)
        plan.durationMinutes = clamped(RangedValue::durationMinutes, std::round(*recording.durationSeconds / 60.0));
    mark(TemplateField::duration, duration);

    const bool distance = recording.distanceMeters && *recording.distanceMeters >= 10;
    // Rounded to hundredths of a kilometre: 5237 m gives 523.7, then 524, then 5.24 km.
    if (distance)
        plan.distanceKm = clamped(RangedValue::distanceKm, std::round(*recording.distanceMeters / 10.0) / 100.0);
    mark(TemplateField::distance, distance);

    // The recording's wall-clock time where it is read, on the chosen day.
    const QTime time = recording.start.toLocalTime().time();
    // The recording's own date is dropped, and so are its milliseconds. A start at 05:30:15 UTC
    // read two hours east becomes 07:30:15 local time on `day`, then goes back to UTC with that
    // day's offset. An invalid `day` keeps the base's start.
    const QDateTime start(day, QTime(time.hour(), time.minute(), time.second()));
    if (start.isValid())
        plan.startDate = start.toUTC();
    mark(TemplateField::startTime, start.isValid());

    // Zero readings alone average to 0, which counts as no cadence rather than being clamped into
    // the range.
    const bool cadence = recording.cadence && *recording.cadence > 0;
    if (cadence)
        plan.cadence = int(clamped(RangedValue::cadence, *recording.cadence));
    mark(TemplateField::cadence, cadence);

    const bool route = recording.points.size() >= 2 && supportsRoute(plan.kind);
    if (route) {
        plan.routeMode = RouteMode::library;
        plan.routePoints = recording.points;
        // Fresh ids, so that applying one recording twice does not give two plans points with the
        // same ids.
        for (RoutePoint &p : plan.routePoints)
            p.id = QUuid::createUuid();
        plan.pastedCoordinates.clear();
    } else if (!supportsRoute(plan.kind)) {
        // Only the mode changes; the base's points stay in the plan. When the kind does take a
        // route but the recording has fewer than two points, neither branch runs and the base's
        // route remains as it was.
        plan.routeMode = RouteMode::none;
    }
    mark(TemplateField::route, route);

    // Only fromFit() fills the two heart rates, so for GPX and TCX both are listed as not taken.
    if (recording.restBpm)
        plan.hrProfile.restBpm = decltype(plan.hrProfile.restBpm)(clamped(RangedValue::restBpm, *recording.restBpm));
    mark(TemplateField::restBpm, recording.restBpm.has_value());
    if (recording.maxBpm)
        plan.hrProfile.maxBpm = decltype(plan.hrProfile.maxBpm)(clamped(RangedValue::maxBpm, *recording.maxBpm));
    mark(TemplateField::maxBpm, recording.maxBpm.has_value());
    return out;
}

QString fieldNames(const QList<TemplateField> &fields)
{
    QStringList names;
    // Translated at each call, so the names follow the language installed at that moment.
    for (TemplateField f : fields)
        names << QCoreApplication::translate("RecordingImport", fieldName(f));
    return names.join(QCoreApplication::translate("RecordingImport", "、"));
}

QString summary(const RecordingTemplate &applied)
{
    QString line = QCoreApplication::translate("RecordingImport", "从记录取了：%1。").arg(fieldNames(applied.taken));
    // Left out when every field was taken, so the text never ends with an empty list.
    if (!applied.notTaken.isEmpty())
        line += QCoreApplication::translate("RecordingImport", "文件里没有、保留原样的：%1。").arg(fieldNames(applied.notTaken));
    return line;
}

}  // namespace paceloom::RecordingImport
