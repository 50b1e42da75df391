// SPDX-License-Identifier: GPL-3.0-or-later
#include "coding.h"

#include "generator.h"
#include "shown_text.h"
#include "value_ranges.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace paceloom::Coding {

using namespace Qt::StringLiterals;

// ---- dates ------------------------------------------------------------------------------------

QString encodeDate(const QDateTime &date, DateStyle style)
{
    // Converted first, so the text ends in Z whatever zone the date carries: 08:30:00.250 at
    // +02:00 is written as 06:30:00.250Z, or as 06:30:00Z in whole seconds, the fraction being cut
    // off.
    const QDateTime utc = date.toUTC();
    return style == DateStyle::milliseconds ? utc.toString(Qt::ISODateWithMs) : utc.toString(Qt::ISODate);
}

std::optional<QDateTime> decodeDate(QStringView text)
{
    // Qt's ISO parser takes looser text, such as a date alone. This form insists on seconds, on a
    // zone, and on either no fraction or exactly three digits of it. Static, so the pattern is
    // built once and not for each sample of a long run.
    static const QRegularExpression form(
        uR"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d{3})?(Z|[+-]\d{2}:\d{2})$)"_s);
    if (!form.match(text.toString()).hasMatch())
        return std::nullopt;
    // The pattern counts digits but does not judge them: month 13 matches it and is refused only
    // here, as an invalid date.
    QDateTime date = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    if (!date.isValid())
        return std::nullopt;
    // The offset in the text is used up here: 08:30:00+02:00 comes back as 06:30:00 UTC, so
    // decoded dates share one time zone.
    return date.toUTC();
}

// ---- errors and the object reader --------------------------------------------------------------

DecodeError::DecodeError(QString path, QString problem)
    : m_path(std::move(path)), m_problem(std::move(problem)), m_what(message().toUtf8())
{
}

ObjectReader::ObjectReader(const QJsonValue &value, QString path) : m_path(std::move(path))
{
    // Thrown from the constructor, so a reader that exists holds an object and its methods need
    // not check for one again.
    if (!value.isObject())
        throw DecodeError(m_path, u"expected an object"_s);
    m_object = value.toObject();
}

// Does not return. The readers below rely on that: after a failed check they carry on as if it had
// passed, and value() would otherwise dereference the end iterator.
void ObjectReader::fail(const QString &key, const QString &problem) const
{
    throw DecodeError(childPath(key), problem);
}

QJsonValue ObjectReader::value(const QString &key) const
{
    // Looked up by iterator to tell a missing key from one that holds null. The null is returned
    // as a value, and it is the typed readers that refuse it, with their own message.
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd())
        fail(key, u"missing"_s);
    return it.value();
}

double ObjectReader::number(const QString &key) const
{
    const QJsonValue v = value(key);
    // The type is tested and nothing is converted: a quoted "5" is refused, not read as 5.
    if (!v.isDouble())
        fail(key, u"expected a number"_s);
    return v.toDouble();
}

qint64 ObjectReader::integer(const QString &key) const
{
    const QJsonValue v = value(key);
    if (!v.isDouble())
        fail(key, u"expected an integer"_s);
    const double d = v.toDouble();
    // toInteger() returns this default when the number has no qint64 equivalent. The lowest qint64
    // is also a legal value, so it counts as a failure only when the double is not exactly -2^63.
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 i = v.toInteger(sentinel);
    // 5.5 fails the first test, as its truncation is 5. 1e300 is whole and passes it, but
    // toInteger() gives the sentinel and the second test refuses it. The result is i and not d,
    // because a double cannot hold every integer above 2^53.
    if (std::trunc(d) != d || (i == sentinel && d != -9223372036854775808.0))
        fail(key, u"expected an integer"_s);
    return i;
}

int ObjectReader::int32(const QString &key) const
{
    const qint64 i = integer(key);
    // Compared while still 64 bits wide; after a cast 2147483648 would already have become
    // -2147483648 and would pass.
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        fail(key, u"integer out of range"_s);
    return static_cast<int>(i);
}

bool ObjectReader::boolean(const QString &key) const
{
    const QJsonValue v = value(key);
    if (!v.isBool())
        fail(key, u"expected true or false"_s);
    return v.toBool();
}

QString ObjectReader::string(const QString &key) const
{
    const QJsonValue v = value(key);
    if (!v.isString())
        fail(key, u"expected a string"_s);
    return v.toString();
}

QJsonArray ObjectReader::array(const QString &key) const
{
    const QJsonValue v = value(key);
    if (!v.isArray())
        fail(key, u"expected an array"_s);
    return v.toArray();
}

QDateTime ObjectReader::date(const QString &key) const
{
    const QString text = string(key);
    const auto date = decodeDate(text);
    if (!date)
        fail(key, u"expected an ISO 8601 date, got \"%1\""_s.arg(shownText(text)));
    return *date;
}

QUuid ObjectReader::uuid(const QString &key) const
{
    const QString text = string(key);
    // fromString() reports unreadable text by returning the null id, so a null result is accepted
    // only when the text itself spells the null id out.
    const QUuid id = QUuid::fromString(text);
    // QUuid also accepts braces; the stored form is the bare canonical one.
    if (id.isNull() && text != u"00000000-0000-0000-0000-000000000000"_s)
        fail(key, u"expected a UUID, got \"%1\""_s.arg(shownText(text)));
    // Reached only by text that parsed, so this catches braced ids that are otherwise well formed.
    if (text.startsWith(u'{'))
        fail(key, u"expected a UUID, got \"%1\""_s.arg(shownText(text)));
    return id;
}

namespace {

// E appears only in the return type and the body, so callers have to name it. There is no return
// after fail(), which is sound only because fail() throws.
template <typename E, typename Parse>
E readEnum(const ObjectReader &reader, const QString &key, Parse parse)
{
    const QString raw = reader.string(key);
    if (const std::optional<E> e = parse(raw))
        return *e;
    reader.fail(key, u"unknown value \"%1\""_s.arg(shownText(raw)));
}

// A record decoded on its own comes with an empty path; its type name then stands in, so that an
// error still says which record it was found in. Nested records keep the path they were given.
QString pathOr(const QString &path, const char16_t *typeName)
{
    return path.isEmpty() ? QString::fromUtf16(typeName) : path;
}

}  // namespace

ActivityKind ObjectReader::activityKind(const QString &key) const
{
    return readEnum<ActivityKind>(*this, key, parseActivityKind);
}

Units ObjectReader::units(const QString &key) const { return readEnum<Units>(*this, key, parseUnits); }

RouteMode ObjectReader::routeMode(const QString &key) const
{
    return readEnum<RouteMode>(*this, key, parseRouteMode);
}

QJsonValue parseDocument(const QByteArray &bytes, const QString &path)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodeError(path, u"not valid JSON at offset %1: %2"_s.arg(error.offset).arg(error.errorString()));
    // A document that parsed without error has an array or an object at its top, so whatever is
    // not an array is an object by the last line. Which of the two is wanted is left to the
    // caller: an ObjectReader made from an array throws.
    if (document.isArray())
        return document.array();
    return document.object();
}

// ---- ranges -------------------------------------------------------------------------------------

namespace {

// Values are compared as doubles whatever their own type, so whole numbers, list sizes and
// measurements share one table of ranges and one wording of the error.
void check(RangedValue v, double value, const QString &path)
{
    if (!ValueRanges::contains(v, value))
        throw DecodeError(path, ValueRanges::outOfRange(v, value));
}

void checkDate(const QDateTime &date, const QString &path)
{
    // An invalid date has no meaningful epoch value. It goes in as NaN, so that it is not mistaken
    // for a moment that might lie within the range.
    const double ms = date.isValid() ? double(date.toMSecsSinceEpoch()) : std::numeric_limits<double>::quiet_NaN();
    if (!ValueRanges::contains(RangedValue::startDate, ms))
        throw DecodeError(path, ValueRanges::outOfRange(RangedValue::startDate, ms));
}

void checkCount(RangedValue v, qsizetype count, const QString &path)
{
    check(v, double(count), path);
}

// The length is passed along with the pointer, so the table's key need not end in a null
// character.
QString key(RangedValue v) { return QString::fromLatin1(traits(v).key.data(), qsizetype(traits(v).key.size())); }

// Checks `value` under `record.key`, the key taken from the table.
void field(RangedValue v, double value, const QString &record)
{
    // Usable only where the record's key is the one in the table, since the error path is built
    // from it. Values stored under another key call check() with a path of their own.
    check(v, value, record + u'.' + key(v));
}

}  // namespace

void checkRanges(const RunPlan &plan, const QString &path)
{
    // The first value out of range throws, so the order of these lines decides which problem is
    // reported when a plan has several.
    checkDate(plan.startDate, path + u".startDate"_s);
    field(RangedValue::durationMinutes, plan.durationMinutes, path);
    field(RangedValue::distanceKm, plan.distanceKm, path);
    // The nested records get their own prefix, so an error inside them shows the same path as one
    // found while decoding them.
    const QString profile = path + u".hrProfile"_s;
    field(RangedValue::restBpm, plan.hrProfile.restBpm, profile);
    field(RangedValue::maxBpm, plan.hrProfile.maxBpm, profile);
    field(RangedValue::paceMaxSec, plan.hrProfile.paceMaxSec, profile);
    field(RangedValue::cadence, plan.cadence, path);
    field(RangedValue::weightKg, plan.weightKg, path);
    const QString track = path + u".track"_s;
    field(RangedValue::laneLengthMeters, plan.track.laneLengthMeters, track);
    field(RangedValue::centerLatitude, plan.track.centerLatitude, track);
    field(RangedValue::centerLongitude, plan.track.centerLongitude, track);
    field(RangedValue::headingDegrees, plan.track.headingDegrees, track);
    field(RangedValue::seed, double(plan.seed), path);
    // decode() has counted the points already, but a plan can also be handed straight to this
    // function, and then this is the check that applies.
    field(RangedValue::routePoints, double(plan.routePoints.size()), path);
    // Pasted text is read only when there are no points; parsing stops one past the limit.
    if (plan.routeMode == RouteMode::paste && plan.routePoints.isEmpty()) {
        const qsizetype pasted = Generator::parseCoordinates(plan.pastedCoordinates).size();
        // As the parser gives up one past the limit, the true number of points is not known here;
        // that is why the message says "more than" and names the limit, not a count.
        if (pasted > maxRoutePoints)
            throw DecodeError(path + u".pastedCoordinates"_s,
                              u"more than "_s + QString::number(maxRoutePoints) + u" points"_s);
    }
}

void checkRanges(const RunResult &result, const QString &path)
{
    checkDate(result.startDate, path + u".startDate"_s);
    field(RangedValue::durationSeconds, result.durationSeconds, path);
    field(RangedValue::distanceMeters, result.distanceMeters, path);
    // Both values share one range, whose single key could not name the two fields, so their paths
    // are spelled out.
    check(RangedValue::heartRate, result.averageHeartRate, path + u".averageHeartRate"_s);
    check(RangedValue::heartRate, result.maxHeartRate, path + u".maxHeartRate"_s);
    field(RangedValue::cadence, result.cadence, path);
    field(RangedValue::weightKg, result.weightKg, path);
    field(RangedValue::activeEnergyKcal, result.activeEnergyKcal, path);
    field(RangedValue::steps, double(result.steps), path);

    // The size is checked before the loop, so an overlong list throws without a walk through its
    // samples. The route and the splits follow the same order.
    field(RangedValue::heartRates, double(result.heartRates.size()), path);
    for (qsizetype i = 0; i < result.heartRates.size(); ++i) {
        // Indexes count from 0, as in JSON: an error at heartRates[2] concerns the third sample.
        const QString at = path + u".heartRates["_s + QString::number(i) + u']';
        checkDate(result.heartRates[i].date, at + u".date"_s);
        field(RangedValue::heartRate, result.heartRates[i].bpm, at);
    }
    field(RangedValue::route, double(result.route.size()), path);
    for (qsizetype i = 0; i < result.route.size(); ++i) {
        const RouteSample &s = result.route[i];
        const QString at = path + u".route["_s + QString::number(i) + u']';
        checkDate(s.date, at + u".date"_s);
        field(RangedValue::latitude, s.latitude, at);
        field(RangedValue::longitude, s.longitude, at);
        field(RangedValue::altitude, s.altitude, at);
        field(RangedValue::speed, s.speed, at);
    }
    field(RangedValue::splits, double(result.splits.size()), path);
    for (qsizetype i = 0; i < result.splits.size(); ++i) {
        const KilometreSplit &s = result.splits[i];
        const QString at = path + u".splits["_s + QString::number(i) + u']';
        // Splits have ranges of their own, apart from those for the distance and duration of the
        // whole run.
        field(RangedValue::splitIndex, s.index, at);
        field(RangedValue::splitDistanceMeters, s.distanceMeters, at);
        field(RangedValue::splitDurationSeconds, s.durationSeconds, at);
    }
}

// ---- records --------------------------------------------------------------------------------

QJsonObject encode(const RoutePoint &point)
{
    // QJsonObject keeps its keys sorted, so the order here does not reach the file. RoutesJson
    // writes and reads points with the same three keys by hand; a key renamed or added here has to
    // change there too.
    return QJsonObject{
        {u"id"_s, uuidText(point.id)},
        {u"latitude"_s, point.latitude},
        {u"longitude"_s, point.longitude},
    };
}

template <>
RoutePoint decode<RoutePoint>(const QJsonValue &value, const QString &path)
{
    const ObjectReader r(value, pathOr(path, u"RoutePoint"));
    // Braced values are evaluated from left to right, so of several bad keys the first one listed
    // is reported. Types are checked here, but not whether the coordinates lie on the globe.
    return RoutePoint{r.uuid(u"id"_s), r.number(u"latitude"_s), r.number(u"longitude"_s)};
}

QJsonObject encode(const TrackConfig &config)
{
    return QJsonObject{
        {u"laneLengthMeters"_s, config.laneLengthMeters},
        {u"centerLatitude"_s, config.centerLatitude},
        {u"centerLongitude"_s, config.centerLongitude},
        {u"headingDegrees"_s, config.headingDegrees},
    };
}

template <>
TrackConfig decode<TrackConfig>(const QJsonValue &value, const QString &path)
{
    const ObjectReader r(value, pathOr(path, u"TrackConfig"));
    // Matched to the members by position: four numbers in a row, where a swapped pair would
    // compile and put the track in the wrong place. Their ranges are checked with the plan that
    // holds them.
    return TrackConfig{r.number(u"laneLengthMeters"_s), r.number(u"centerLatitude"_s),
                       r.number(u"centerLongitude"_s), r.number(u"headingDegrees"_s)};
}

QJsonObject encode(const HrProfile &profile)
{
    return QJsonObject{
        {u"restBpm"_s, profile.restBpm},
        {u"maxBpm"_s, profile.maxBpm},
        {u"paceMaxSec"_s, profile.paceMaxSec},
    };
}

template <>
HrProfile decode<HrProfile>(const QJsonValue &value, const QString &path)
{
    const ObjectReader r(value, pathOr(path, u"HrProfile"));
    // Whole numbers only: 60.5 is refused by int32() and not rounded.
    return HrProfile{r.int32(u"restBpm"_s), r.int32(u"maxBpm"_s), r.int32(u"paceMaxSec"_s)};
}

QJsonObject encode(const RunPlan &plan, DateStyle style)
{
    // The style matters only for startDate, the one date in a plan. The seed goes in as an integer
    // and is read back by integer(), so it is not squeezed through a double on the way.
    return QJsonObject{
        {u"kind"_s, rawValue(plan.kind)},
        {u"startDate"_s, encodeDate(plan.startDate, style)},
        {u"durationMinutes"_s, plan.durationMinutes},
        {u"distanceKm"_s, plan.distanceKm},
        {u"hrProfile"_s, encode(plan.hrProfile)},
        {u"cadence"_s, plan.cadence},
        {u"weightKg"_s, plan.weightKg},
        {u"routeMode"_s, rawValue(plan.routeMode)},
        {u"track"_s, encode(plan.track)},
        {u"pastedCoordinates"_s, plan.pastedCoordinates},
        {u"routePoints"_s, encodeList(plan.routePoints)},
        {u"seed"_s, plan.seed},
    };
}

template <>
RunPlan decode<RunPlan>(const QJsonValue &value, const QString &path)
{
    // Each key read below is required, including those the chosen route mode makes no use of; keys
    // that are not asked for are ignored.
    const ObjectReader r(value, pathOr(path, u"RunPlan"));
    RunPlan plan;
    plan.kind = r.activityKind(u"kind"_s);
    plan.startDate = r.date(u"startDate"_s);
    plan.durationMinutes = r.number(u"durationMinutes"_s);
    plan.distanceKm = r.number(u"distanceKm"_s);
    // value() reports a missing key, and the nested reader reports one that is not an object.
    // Passing the child path keeps the outer record in the nested errors.
    plan.hrProfile = decode<HrProfile>(r.value(u"hrProfile"_s), r.childPath(u"hrProfile"_s));
    plan.cadence = r.int32(u"cadence"_s);
    plan.weightKg = r.number(u"weightKg"_s);
    plan.routeMode = r.routeMode(u"routeMode"_s);
    plan.track = decode<TrackConfig>(r.value(u"track"_s), r.childPath(u"track"_s));
    plan.pastedCoordinates = r.string(u"pastedCoordinates"_s);
    const QJsonArray points = r.array(u"routePoints"_s);
    // Counted before the points are read, so a huge list is refused at once.
    checkCount(RangedValue::routePoints, points.size(), r.childPath(u"routePoints"_s));
    plan.routePoints = decodeList<RoutePoint>(points, r.childPath(u"routePoints"_s));
    plan.seed = r.integer(u"seed"_s);
    // Runs once the fields are filled in, so a wrong type anywhere in the plan is reported ahead
    // of a value out of range; only the count of points is judged earlier.
    checkRanges(plan, r.path());
    return plan;
}

QJsonObject encode(const HeartRateSample &sample, DateStyle style)
{
    // In whole seconds the samples lose their fractions: two taken at 10:00:00.100 and
    // 10:00:00.500 are both written as 10:00:00Z.
    return QJsonObject{{u"date"_s, encodeDate(sample.date, style)}, {u"bpm"_s, sample.bpm}};
}

template <>
HeartRateSample decode<HeartRateSample>(const QJsonValue &value, const QString &path)
{
    const ObjectReader r(value, pathOr(path, u"HeartRateSample"));
    // A bpm of 150.0 is whole and reads as 150, while 150.5 is refused.
    return HeartRateSample{r.date(u"date"_s), r.int32(u"bpm"_s)};
}

QJsonObject encode(const RouteSample &sample, DateStyle style)
{
    return QJsonObject{
        {u"date"_s, encodeDate(sample.date, style)},
        {u"latitude"_s, sample.latitude},
        {u"longitude"_s, sample.longitude},
        {u"altitude"_s, sample.altitude},
        {u"speed"_s, sample.speed},
    };
}

template <>
RouteSample decode<RouteSample>(const QJsonValue &value, const QString &path)
{
    const ObjectReader r(value, pathOr(path, u"RouteSample"));
    // Altitude and speed are required like the position. Ranges wait for checkRanges() on the
    // whole result, which can name the sample by its index.
    return RouteSample{r.date(u"date"_s), r.number(u"latitude"_s), r.number(u"longitude"_s),
                       r.number(u"altitude"_s), r.number(u"speed"_s)};
}

QJsonObject encode(const KilometreSplit &split)
{
    // A split holds no date, so this encoder takes no style, and the result's list of splits is
    // encoded without one.
    return QJsonObject{
        {u"index"_s, split.index},
        {u"distanceMeters"_s, split.distanceMeters},
        {u"durationSeconds"_s, split.durationSeconds},
    };
}

template <>
KilometreSplit decode<KilometreSplit>(const QJsonValue &value, const QString &path)
{
    const ObjectReader r(value, pathOr(path, u"KilometreSplit"));
    return KilometreSplit{r.int32(u"index"_s), r.number(u"distanceMeters"_s), r.number(u"durationSeconds"_s)};
}

QJsonObject encode(const RunResult &result, DateStyle style)
{
    return QJsonObject{
        {u"kind"_s, rawValue(result.kind)},
        {u"startDate"_s, encodeDate(result.startDate, style)},
        {u"durationSeconds"_s, result.durationSeconds},
        {u"distanceMeters"_s, result.distanceMeters},
        {u"averageHeartRate"_s, result.averageHeartRate},
        {u"maxHeartRate"_s, result.maxHeartRate},
        {u"cadence"_s, result.cadence},
        {u"weightKg"_s, result.weightKg},
        {u"activeEnergyKcal"_s, result.activeEnergyKcal},
        {u"steps"_s, result.steps},
        {u"heartRates"_s, encodeList(result.heartRates, style)},
        {u"route"_s, encodeList(result.route, style)},
        {u"splits"_s, encodeList(result.splits)},
    };
}

template <>
RunResult decode<RunResult>(const QJsonValue &value, const QString &path)
{
    const ObjectReader r(value, pathOr(path, u"RunResult"));
    RunResult result;
    result.kind = r.activityKind(u"kind"_s);
    result.startDate = r.date(u"startDate"_s);
    result.durationSeconds = r.number(u"durationSeconds"_s);
    result.distanceMeters = r.number(u"distanceMeters"_s);
    result.averageHeartRate = r.int32(u"averageHeartRate"_s);
    result.maxHeartRate = r.int32(u"maxHeartRate"_s);
    result.cadence = r.int32(u"cadence"_s);
    result.weightKg = r.number(u"weightKg"_s);
    result.activeEnergyKcal = r.number(u"activeEnergyKcal"_s);
    // Read at 64 bits, unlike the int32() fields above: a count over 2147483647 is no type error
    // and is left to the range check.
    result.steps = r.integer(u"steps"_s);
    // Each list is counted before its elements are read, so a huge list is refused at once.
    const auto list = [&r](const QString &key, RangedValue count) {
        const QJsonArray array = r.array(key);
        checkCount(count, array.size(), r.childPath(key));
        return array;
    };
    // Arguments are evaluated before the call, so list() has counted the array, and thrown if it
    // is too long, by the time decodeList() starts on the elements.
    result.heartRates = decodeList<HeartRateSample>(list(u"heartRates"_s, RangedValue::heartRates),
                                                    r.childPath(u"heartRates"_s));
    result.route = decodeList<RouteSample>(list(u"route"_s, RangedValue::route), r.childPath(u"route"_s));
    result.splits = decodeList<KilometreSplit>(list(u"splits"_s, RangedValue::splits), r.childPath(u"splits"_s));
    // Goes over the sizes again along with the values, since the same function also serves results
    // that did not come from JSON.
    checkRanges(result, r.path());
    return result;
}

QJsonObject encode(const BatchPlan &plan, DateStyle style)
{
    // The weights become one flat array in which each kind is followed by its weight, not an
    // object keyed by kind. The map iterates in key order, so equal plans give equal arrays.
    QJsonArray weights;
    for (auto it = plan.weights.cbegin(); it != plan.weights.cend(); ++it) {
        weights.append(rawValue(it.key()));
        weights.append(it.value());
    }
    return QJsonObject{
        {u"startDay"_s, encodeDate(plan.startDay, style)},
        {u"endDay"_s, encodeDate(plan.endDay, style)},
        {u"runsPerDay"_s, plan.runsPerDay},
        {u"windowStartHour"_s, plan.windowStartHour},
        {u"windowEndHour"_s, plan.windowEndHour},
        {u"weights"_s, weights},
        {u"template"_s, encode(plan.templatePlan, style)},
    };
}

template <>
BatchPlan decode<BatchPlan>(const QJsonValue &value, const QString &path)
{
    const ObjectReader r(value, pathOr(path, u"BatchPlan"));
    BatchPlan plan;
    plan.startDay = r.date(u"startDay"_s);
    plan.endDay = r.date(u"endDay"_s);
    // Whole numbers are all that is asked for here. A negative count of runs gets through, and
    // totalRuns() takes it as 0; so does a reversed window, which BatchPlanner::hourRange()
    // narrows to one hour.
    plan.runsPerDay = r.int32(u"runsPerDay"_s);
    plan.windowStartHour = r.int32(u"windowStartHour"_s);
    plan.windowEndHour = r.int32(u"windowEndHour"_s);

    const QJsonArray weights = r.array(u"weights"_s);
    const QString weightsPath = r.childPath(u"weights"_s);
    // Tested before the loop, so that each step finds an element at i + 1. An empty array passes
    // and leaves the map empty, for which normalizedWeights() gives every kind 0.25.
    if (weights.size() % 2 != 0)
        throw DecodeError(weightsPath, u"expected kind and weight pairs, got an odd number of elements"_s);
    for (qsizetype i = 0; i < weights.size(); i += 2) {
        // The index counts array elements, not pairs: the second pair has its kind at weights[2]
        // and its weight at weights[3].
        const QString keyPath = weightsPath + u'[' + QString::number(i) + u']';
        // ObjectReader looks values up by key, so the elements of an array are checked by hand
        // here, with the same messages.
        const QJsonValue key = weights.at(i);
        if (!key.isString())
            throw DecodeError(keyPath, u"expected a string"_s);
        const std::optional<ActivityKind> kind = parseActivityKind(key.toString());
        if (!kind)
            throw DecodeError(keyPath, u"unknown value \"%1\""_s.arg(shownText(key.toString())));
        const QJsonValue weight = weights.at(i + 1);
        if (!weight.isDouble())
            throw DecodeError(weightsPath + u'[' + QString::number(i + 1) + u']', u"expected a number"_s);
        // A kind listed twice keeps its last weight, as insert() replaces the earlier one.
        // Negative weights are stored as they are, and normalizedWeights() counts them as 0.
        plan.weights.insert(*kind, weight.toDouble());
    }

    // The template goes through the full plan decoder, range checks included, and comes last, so
    // faults in the batch's own fields are reported first.
    plan.templatePlan = decode<RunPlan>(r.value(u"template"_s), r.childPath(u"template"_s));
    return plan;
}

}  // namespace paceloom::Coding
