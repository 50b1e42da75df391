// SPDX-License-Identifier: GPL-3.0-or-later
// FIT activity file: file_id, timer events, one record per export point with each lap after its
// own records, session and activity, each layout declared once. Times are UTC seconds from the
// FIT epoch, but for the activity's local_timestamp, which the profile gives in local time.
// On foot the profile counts cycles in strides, two steps each (total_strides, avg_running_cadence
// in strides/min, for running and walking), as watches write them: the app's steps and steps a
// minute are written halved, an odd count's half stride in the fractional field beside each.
#include "export/fit_writer.h"

#include "export/exporters.h"
#include "export/point_series.h"
#include "synthesis/checked_number.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace paceloom {

namespace Fit {

namespace {

constexpr auto fileIdFields = fieldsOf(fileIdLayout);
constexpr auto eventFields = fieldsOf(eventLayout);
constexpr auto recordFields = fieldsOf(recordLayout);
constexpr auto lapFields = fieldsOf(lapLayout);
constexpr auto sessionFields = fieldsOf(sessionLayout);
constexpr auto activityFields = fieldsOf(activityLayout);

constexpr std::array<std::uint16_t, 16> crcTable{0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
                                                 0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400};

// Two nibble steps of the FIT CRC folded into one step per byte; the same CRC, fewer operations.
constexpr std::array<std::uint16_t, 256> byteTable = [] {
    std::array<std::uint16_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        // Starting from a CRC of 0 isolates the effect of the byte itself. For b = 1 the low
        // nibble gives 0xCC01, and the high-nibble step gives 0x0CC0 ^ 0xCC01 = 0xC0C1.
        std::uint16_t crc = 0;
        std::uint16_t tmp = crcTable[crc & 0xF];
        crc = ((crc >> 4) & 0x0FFF) ^ tmp ^ crcTable[b & 0xF];
        tmp = crcTable[crc & 0xF];
        crc = ((crc >> 4) & 0x0FFF) ^ tmp ^ crcTable[(b >> 4) & 0xF];
        table[b] = crc;
    }
    return table;
}();

// Halves away from zero, without a libm call per value; beyond the 64-bit range the value
// saturates (never from a real result).
std::int64_t toInteger(double n)
{
    // The comparison is negated so that NaN also lands here instead of reaching the cast, which
    // would be undefined for it. Callers test for NaN themselves.
    if (!(n < 9.2e18))
        return std::numeric_limits<std::int64_t>::max();
    if (!(n > -9.2e18))
        return std::numeric_limits<std::int64_t>::min();
    auto i = static_cast<std::int64_t>(n);  // toward zero; exact above 2^52, where n has no fraction
    const double fraction = n - static_cast<double>(i);
    // 2.5 leaves 0.5 after truncation and becomes 3; -2.5 becomes -3. Comparing the fraction
    // avoids adding 0.5 first, which would turn 0.49999999999999994 into 1.
    if (fraction >= 0.5)
        ++i;
    else if (fraction <= -0.5)
        --i;
    return i;
}

// Eight bytes per step ("slicing by 8"): table k holds the CRC of a byte followed by k zero bytes.
constexpr std::array<std::array<std::uint16_t, 256>, 8> sliceTables = [] {
    std::array<std::array<std::uint16_t, 256>, 8> t{};
    t[0] = byteTable;
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t i = 0; i < 256; ++i)
            t[k][i] = std::uint16_t((t[k - 1][i] >> 8) ^ byteTable[t[k - 1][i] & 0xFF]);
    return t;
}();

}  // namespace

const FitMessage fileIdMessage{0, fileIdFields};
const FitMessage eventMessage{21, eventFields};
const FitMessage recordMessage{20, recordFields};
const FitMessage lapMessage{19, lapFields};
const FitMessage sessionMessage{18, sessionFields};
const FitMessage activityMessage{34, activityFields};

void FitWriter::u16(std::int64_t value)
{
    ensure(2);
    // Only the low 16 bits are written, without a range check: 65537 goes out as 01 00. The
    // pointer below is taken after ensure, which may move the buffer.
    const auto v = static_cast<std::uint64_t>(value);
    char *p = m_bytes.data() + m_size;
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
    m_size += 2;
}

void FitWriter::u32(std::int64_t value)
{
    ensure(4);
    const auto v = static_cast<std::uint64_t>(value);
    char *p = m_bytes.data() + m_size;
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
    p[2] = char((v >> 16) & 0xFF);
    p[3] = char((v >> 24) & 0xFF);
    m_size += 4;
}

void FitWriter::definition(std::uint8_t local, const FitMessage &message)
{
    // Bit 0x40 marks a definition message, and the low four bits hold the local number by which
    // later data messages refer to this layout. A definition therefore has to come before any data
    // with the same local number.
    u8(0x40 | (local & 0x0F));
    u8(0);  // reserved
    u8(0);  // little-endian
    u16(message.global);
    u8(std::uint8_t(message.fields.size()));
    for (const FitField &f : message.fields) {
        u8(f.number);
        u8(std::uint8_t(typeSize(f.type)));
        u8(f.type);
    }
}

// One field as FitWriter::data writes it, with the type and scale known when compiled.
template <std::uint8_t Type, double Scale>
inline char *encodeField(char *p, double v)
{
    constexpr int width = typeSize(Type);
    constexpr FitValueRange range = valueRange(Type);
    const double scaled = Scale > 0 ? v * Scale : v;
    const std::int64_t whole = toInteger(scaled);
    std::uint64_t n;
    // The test uses the rounded value, so 65534.4 still fits a uint16 while 65534.5 becomes 65535
    // and is written as absent. All-ones bits would read as -1 in a sint32, hence its own marker.
    if (std::isnan(v) || !(double(whole) >= range.lowest && double(whole) <= range.highest))
        n = Type == sint32Type ? 0x7FFFFFFFu : ~std::uint64_t(0);
    else
        n = static_cast<std::uint64_t>(whole);
    for (int k = 0; k < width; ++k)
        *p++ = char((n >> (8 * k)) & 0xFF);
    return p;
}

// One message of a layout known when compiled, each field taken from its member of the values:
// the bytes FitWriter::data writes, without a table walk per field.
template <const auto &Layout, class Values>
void dataOf(FitWriter &w, std::uint8_t local, const Values &values)
{
    constexpr qsizetype size = [] {
        qsizetype n = 1;
        for (const auto &f : Layout)
            n += typeSize(f.field.type);
        return n;
    }();
    char *p = w.extend(size);
    *p++ = char(local & 0x0F);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((p = encodeField<Layout[I].field.type, Layout[I].field.scale>(p, values.*(Layout[I].value))), ...);
    }(std::make_index_sequence<Layout.size()>{});
}

void FitWriter::data(std::uint8_t local, const FitMessage &message, std::span<const double> values)
{
    qsizetype size = 1;
    for (const FitField &f : message.fields)
        size += typeSize(f.type);
    ensure(size);
    char *p = m_bytes.data() + m_size;
    m_size += size;

    *p++ = char(local & 0x0F);
    for (std::size_t i = 0; i < message.fields.size(); ++i) {
        const FitField &f = message.fields[i];
        const int width = typeSize(f.type);
        // A span shorter than the table leaves the remaining fields absent; surplus values are
        // ignored.
        const double v = i < values.size() ? values[i] : std::numeric_limits<double>::quiet_NaN();
        const double scaled = f.scale > 0 ? v * f.scale : v;
        const std::int64_t whole = toInteger(scaled);
        const FitValueRange range = valueRange(f.type);
        std::uint64_t n;
        if (std::isnan(v) || !(double(whole) >= range.lowest && double(whole) <= range.highest))
            n = f.type == sint32Type ? 0x7FFFFFFFu : ~std::uint64_t(0);  // the type's absent value
        else
            n = static_cast<std::uint64_t>(whole);
        // Little-endian low bytes; larger values keep only what fits.
        for (int k = 0; k < width; ++k)
            *p++ = char((n >> (8 * k)) & 0xFF);
    }
}

// Passing the CRC of a first block as crc gives the CRC of both blocks joined. Reading through
// uint8_t keeps bytes above 0x7F from becoming negative indexes.
std::uint16_t crc16(const char *bytes, qsizetype size, std::uint16_t crc)
{
    // The nibble steps are linear in the CRC and the byte, so one byte step is
    // (crc >> 8) ^ byteTable[(crc ^ b) & 0xFF].
    const auto *p = reinterpret_cast<const std::uint8_t *>(bytes);
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8, p += 8) {
        // The running CRC affects only the next two bytes, so it is folded into them here; the
        // other six are looked up directly. p[0] has seven bytes after it in the step, hence table
        // 7.
        const unsigned c = crc ^ (unsigned(p[0]) | (unsigned(p[1]) << 8));
        crc = std::uint16_t(sliceTables[7][c & 0xFF] ^ sliceTables[6][c >> 8] ^ sliceTables[5][p[2]] ^
                            sliceTables[4][p[3]] ^ sliceTables[3][p[4]] ^ sliceTables[2][p[5]] ^
                            sliceTables[1][p[6]] ^ sliceTables[0][p[7]]);
    }
    for (; i < size; ++i, ++p)
        crc = std::uint16_t((crc >> 8) ^ byteTable[(crc ^ *p) & 0xFF]);
    return crc;
}

}  // namespace Fit

namespace Exporters {

namespace {

using namespace Fit;

constexpr double semicirclesPerDegree = 2147483648.0 / 180.0;

double latitudeSemicircles(double degrees) { return degrees * semicirclesPerDegree; }

// Rounded to whole semicircles first, then wrapped into [-2^31, 2^31 - 1): 179.99999997° rounds
// to 2^31, which a sint32 cannot hold, and is the same meridian as -2^31.
double longitudeSemicircles(double degrees)
{
    const double scaled = degrees * semicirclesPerDegree;
    if (!(std::abs(scaled) < 1e15))
        return scaled;  // no longitude: left for the field's range check
    std::int64_t n = toInteger(scaled);
    constexpr std::int64_t half = std::int64_t(1) << 31;
    if (n >= half || n < -half) {
        n = (n + half) % (2 * half);
        if (n < 0)
            n += 2 * half;
        n -= half;
    }
    // 2^31 - 1 is the field's "no value": a longitude that rounds to it is written one semicircle
    // (a centimetre) west, or readers would drop the point.
    if (n == half - 1)
        n = half - 2;
    return double(n);
}

// Whole seconds since the FIT epoch, the Unix time truncated toward zero.
double fitTime(qint64 msecs) { return double(msecs / 1000 - fitEpochOffset); }

struct SportValues {
    double sport;
    double subSport;
};

// A whole number of steps (or steps a minute) as strides: the whole strides and the half stride
// left over, for the fractional field (1/128 units, so 0.5 is exact). Both are absent when the
// whole strides are, or do not fit the field of `type`: a fraction alone would read as the value.
struct Strides {
    double whole = absent;
    double half = absent;
};

Strides strides(double steps, std::uint8_t type)
{
    const double whole = std::floor(steps / 2);
    if (!(whole >= 0 && whole <= valueRange(type).highest))
        return {};
    return {whole, (steps - 2 * whole) / 2};
}

Strides cadenceStrides(double stepsPerMinute)
{
    return strides(stepsPerMinute, uint8Type);
}
Strides cycleStrides(double steps)
{
    return strides(steps, uint32Type);
}

SportValues sportValues(ActivityKind kind)
{
    switch (kind) {
    case ActivityKind::outdoorRun:
        return {1, 0};
    case ActivityKind::indoorRun:
        return {1, 1};
    case ActivityKind::outdoorWalk:
        return {11, 0};
    case ActivityKind::outdoorRide:
        return {2, 0};
    }
    return {1, 0};
}

}  // namespace

std::optional<QString> fitRefusal(const RunResult &result)
{
    const QDateTime startDate = result.startDate;
    const QDateTime endDate = result.endDate();
    // Validity is tested first because an invalid date has no meaningful milliseconds. A start one
    // second before the FIT epoch gives -1 and is refused; an end equal to fitLatestTime still
    // passes.
    if (!startDate.isValid() || !endDate.isValid() || fitTime(startDate.toMSecsSinceEpoch()) < 0
        || fitTime(endDate.toMSecsSinceEpoch()) > double(fitLatestTime))
        return QCoreApplication::translate("FitWriter", "FIT 只能记录 1989-12-31 到 2126-02-06 之间的时间，没有写 FIT 文件。");
    return std::nullopt;
}

QByteArray fitData(const RunResult &result)
{
    // Refuses an unusable time range before the point series is built. The overload checks again
    // because it can also be called directly with a ready series.
    if (const auto refusal = fitRefusal(result))
        throw ExportDataError(*refusal);
    return detail::fitData(result, detail::PointSeries(result));
}

QByteArray detail::fitData(const RunResult &result, const PointSeries &points)
{
    if (const auto refusal = fitRefusal(result))
        throw ExportDataError(*refusal);
    const bool ride = result.kind == ActivityKind::outdoorRide;
    const bool indoor = result.kind == ActivityKind::indoorRun;

    const double start = fitTime(result.startDate.toMSecsSinceEpoch());
    const double end = fitTime(result.endDate().toMSecsSinceEpoch());
    const double elapsed = std::max(1.0, result.durationSeconds);
    const Strides totalStrides = cycleStrides(ride ? absent : double(result.steps));
    const double calories = std::round(result.activeEnergyKcal);

    const std::uint64_t s = static_cast<std::uint64_t>(result.startDate.toMSecsSinceEpoch() / 1000);
    const std::uint64_t d = static_cast<std::uint64_t>(CheckedNumber::saturatedTruncate<std::int64_t>(result.distanceMeters * 7));
    std::uint32_t serial = static_cast<std::uint32_t>(s * 2654435761ULL + d);
    if (serial <= 1)
        serial = 1;

    const qsizetype laps = std::max<qsizetype>(1, result.splits.size());
    FitWriter w(349 - 16 + 28 * points.size() + 54 * laps);

    w.definition(0, fileIdMessage);
    dataOf<fileIdLayout>(w, 0,
                         FileIdValues{.type = 4,  // activity
                                      .manufacturer = 1,  // garmin
                                      .product = 2600,
                                      .serialNumber = double(serial),
                                      .timeCreated = start});

    w.definition(1, eventMessage);
    dataOf<eventLayout>(w, 1, EventValues{.timestamp = start, .event = 0 /* timer */, .eventType = 0 /* start */, .eventGroup = 0});

    // Each lap follows its own records, as a device writes them: readers that rebuild laps from
    // the file give a lap the records before it.
    w.definition(2, recordMessage);
    w.definition(3, lapMessage);

    const bool cyclesPerPoint = !ride && result.steps >= 1;
    const std::optional<int> &cadence = points.cadence();
    const Strides pace = cadenceStrides(cadence ? double(*cadence) : absent);
    const bool located = !indoor && points.located();
    const bool heartRate = points.hasHeartRate();

    // The heart rate the app shows: the rounded mean of every sample, and their maximum.
    double avgHR = absent, maxHR = absent;
    if (!result.heartRates.isEmpty()) {
        qint64 sum = 0;
        int highest = result.heartRates.first().bpm;
        for (const HeartRateSample &sample : result.heartRates) {
            sum += sample.bpm;
            highest = std::max(highest, sample.bpm);
        }
        avgHR = std::round(double(sum) / double(result.heartRates.size()));
        maxHR = highest;
    }

    // Summary values of a run of points: a lap's, or the whole workout's.
    struct Summary {
        qint64 hrSum = 0, hrCount = 0, cadSum = 0, cadCount = 0;
        int hrMax = 0, cadMax = 0;
        double maxSpeed = 0;
        bool any = false;

        void add(std::optional<int> bpm, std::optional<int> cad, double speed)
        {
            if (bpm) {
                hrSum += *bpm;
                hrMax = hrCount++ ? std::max(hrMax, *bpm) : *bpm;
            }
            if (cad) {
                cadSum += *cad;
                cadMax = cadCount++ ? std::max(cadMax, *cad) : *cad;
            }
            maxSpeed = any ? std::max(maxSpeed, speed) : speed;
            any = true;
        }
        double avgHeartRate() const { return hrCount ? std::round(double(hrSum) / double(hrCount)) : absent; }
        double maxHeartRate() const { return hrCount ? double(hrMax) : absent; }
        // Steps a minute, as the app counts them.
        double avgCadence() const { return cadCount ? double(cadSum / cadCount) : absent; }
        double maxCadence() const { return cadCount ? double(cadMax) : absent; }
    };
    Summary whole;

    const std::vector<qint64> ends = lapEnds(result);
    qsizetype next = 0;  // the first point not yet written
    const auto writeRecords = [&](Summary &lap, std::optional<qint64> until) {
        for (; next < points.size() && (!until || points.msecs(next) <= *until); ++next) {
            const qsizetype i = next;
            const std::optional<int> bpm = heartRate ? std::optional(points.heartRate(i)) : std::nullopt;
            const double speed = points.speed(i);
            lap.add(bpm, cadence, speed);
            whole.add(bpm, cadence, speed);

            const double distance = points.distance(i);
            double cycles = absent;
            if (cyclesPerPoint) {
                // The steps so far in whole strides: the last record holds the session's.
                const double f = result.distanceMeters > 0 ? distance / result.distanceMeters : 0.0;
                cycles = cycleStrides(std::round(f * double(result.steps))).whole;
            }
            dataOf<recordLayout>(
                w, 2,
                RecordValues{.timestamp = fitTime(points.msecs(i)),
                             .positionLat = located ? latitudeSemicircles(points.latitude(i)) : absent,
                             .positionLong = located ? longitudeSemicircles(points.longitude(i)) : absent,
                             .altitude = points.altitude(i) + 500,
                             .heartRate = bpm ? double(*bpm) : absent,
                             .cadence = pace.whole,
                             .distance = distance,
                             .speed = speed,
                             .totalCycles = cycles,
                             .fractionalCadence = pace.half});
        }
    };
    const auto stopEvent = [&] {
        dataOf<eventLayout>(w, 1, EventValues{.timestamp = end, .event = 0 /* timer */, .eventType = 4 /* stop_all */, .eventGroup = 0});
    };

    if (result.splits.isEmpty()) {
        Summary lap;
        writeRecords(lap, std::nullopt);
        stopEvent();
        const Strides avgStrides = cadenceStrides(lap.avgCadence()), maxStrides = cadenceStrides(lap.maxCadence());
        dataOf<lapLayout>(w, 3,
                          LapValues{.timestamp = end,
                                    .startTime = start,
                                    .totalElapsedTime = elapsed,
                                    .totalTimerTime = elapsed,
                                    .totalDistance = result.distanceMeters,
                                    .totalCycles = totalStrides.whole,
                                    .totalCalories = calories,
                                    .avgSpeed = result.distanceMeters / elapsed,
                                    .maxSpeed = lap.any ? lap.maxSpeed : 0.0,
                                    .avgHeartRate = avgHR,
                                    .maxHeartRate = maxHR,
                                    .avgCadence = avgStrides.whole,
                                    .maxCadence = maxStrides.whole,
                                    .avgFractionalCadence = avgStrides.half,
                                    .maxFractionalCadence = maxStrides.half,
                                    .totalFractionalCycles = totalStrides.half});
    } else {
        const std::vector<double> seconds = lapSeconds(result);
        double offset = 0;
        for (qsizetype k = 0; k < result.splits.size(); ++k) {
            const KilometreSplit &split = result.splits.at(k);
            const bool last = k + 1 == result.splits.size();
            Summary lap;
            writeRecords(lap, last ? std::nullopt : std::optional(ends[std::size_t(k)]));
            if (last)
                stopEvent();
            const double lapStart = start + offset;
            const double lapTime = seconds[std::size_t(k)];
            const Strides cycles = cycleStrides(
                ride ? absent
                     : std::round(split.distanceMeters * double(result.steps) / std::max(1.0, result.distanceMeters)));
            const Strides avgStrides = cadenceStrides(lap.avgCadence()), maxStrides = cadenceStrides(lap.maxCadence());
            const double avgSpeed = split.distanceMeters / std::max(1.0, split.durationSeconds);
            dataOf<lapLayout>(w, 3,
                              LapValues{.timestamp = lapStart + split.durationSeconds,
                                        .startTime = lapStart,
                                        .totalElapsedTime = lapTime,
                                        .totalTimerTime = lapTime,
                                        .totalDistance = split.distanceMeters,
                                        .totalCycles = cycles.whole,
                                        .totalCalories = std::round(result.activeEnergyKcal * split.distanceMeters
                                                                    / std::max(1.0, result.distanceMeters)),
                                        .avgSpeed = avgSpeed,
                                        .maxSpeed = lap.any ? std::max(lap.maxSpeed, avgSpeed) : avgSpeed,
                                        .avgHeartRate = lap.avgHeartRate(),
                                        .maxHeartRate = lap.maxHeartRate(),
                                        .avgCadence = avgStrides.whole,
                                        .maxCadence = maxStrides.whole,
                                        .avgFractionalCadence = avgStrides.half,
                                        .maxFractionalCadence = maxStrides.half,
                                        .totalFractionalCycles = cycles.half});
            offset += split.durationSeconds;
        }
    }

    const SportValues sport = sportValues(result.kind);
    const Strides avgStrides = cadenceStrides(whole.avgCadence()), maxStrides = cadenceStrides(whole.maxCadence());
    w.definition(4, sessionMessage);
    dataOf<sessionLayout>(w, 4,
                          SessionValues{.timestamp = end,
                                        .startTime = start,
                                        .sport = sport.sport,
                                        .subSport = sport.subSport,
                                        .totalElapsedTime = elapsed,
                                        .totalTimerTime = elapsed,
                                        .totalDistance = result.distanceMeters,
                                        .totalCycles = totalStrides.whole,
                                        .totalCalories = calories,
                                        .avgSpeed = result.distanceMeters / elapsed,
                                        .maxSpeed = whole.any ? whole.maxSpeed : 0.0,
                                        .avgHeartRate = avgHR,
                                        .maxHeartRate = maxHR,
                                        .avgCadence = avgStrides.whole,
                                        .maxCadence = maxStrides.whole,
                                        .totalTrainingEffect = 2.5,  // a moderate, maintaining workout
                                        .numLaps = double(laps),
                                        .trigger = 0 /* activity_end */,
                                        .avgFractionalCadence = avgStrides.half,
                                        .maxFractionalCadence = maxStrides.half,
                                        .totalFractionalCycles = totalStrides.half});

    // The end in local time: readers take the zone from its difference to the timestamp.
    const qint64 endMsecs = result.endDate().toMSecsSinceEpoch();
    const double zoneOffset = QDateTime::fromMSecsSinceEpoch(endMsecs, Qt::LocalTime).offsetFromUtc();
    w.definition(5, activityMessage);
    dataOf<activityLayout>(w, 5,
                           ActivityValues{.timestamp = end,
                                          .totalTimerTime = elapsed,
                                          .numSessions = 1,
                                          .type = 0,  // manual
                                          .event = 26,  // activity
                                          .eventType = 1,  // stop
                                          .localTimestamp = end + zoneOffset,
                                          .eventGroup = 0});

    // Header, records and the CRC over both, in one buffer of the final size.
    const QByteArrayView records = w.bytes();
    QByteArray file;
    file.reserve(14 + records.size() + 2);
    const auto len = static_cast<std::uint32_t>(records.size());
    const char header[12] = {14,       0x20,           char(0x88),           0x08, char(len & 0xFF), char((len >> 8) & 0xFF),
                             char((len >> 16) & 0xFF), char(len >> 24), '.', 'F',  'I',              'T'};
    file.append(header, 12);
    const std::uint16_t headerCrc = crc16(header, 12);
    file.append(char(headerCrc & 0xFF)).append(char(headerCrc >> 8));
    file.append(records);
    const std::uint16_t fileCrc = crc16(file);
    file.append(char(fileCrc & 0xFF)).append(char(fileCrc >> 8));
    return file;
}

}  // namespace Exporters

}  // namespace paceloom
