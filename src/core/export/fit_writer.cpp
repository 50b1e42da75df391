// SPDX-License-Identifier: GPL-3.0-or-later
// FIT activity file: file_id, timer events, one record per export point, laps, session and
// activity, each layout declared once. Times stay in UTC seconds from the FIT epoch.
#include "export/fit_writer.h"

#include "export/exporters.h"
#include "export/point_series.h"
#include "synthesis/checked_number.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

namespace paceloom {

namespace Fit {

namespace {

constexpr std::array<FitField, 5> fileIdFields{{
    {0, enumType, 0},     // type
    {1, uint16Type, 0},   // manufacturer
    {2, uint16Type, 0},   // product
    {3, uint32zType, 0},  // serial_number
    {4, uint32Type, 0},   // time_created
}};

constexpr std::array<FitField, 4> eventFields{{
    {253, uint32Type, 0},  // timestamp
    {0, enumType, 0},      // event
    {1, enumType, 0},      // event_type
    {4, uint8Type, 0},     // event_group
}};

constexpr std::array<FitField, 9> recordFields{{
    {253, uint32Type, 0},   // timestamp
    {0, sint32Type, 0},     // position_lat (semicircles)
    {1, sint32Type, 0},     // position_long (semicircles)
    {2, uint16Type, 5},     // altitude, metres + 500
    {3, uint8Type, 0},      // heart_rate
    {4, uint8Type, 0},      // cadence
    {5, uint32Type, 100},   // distance
    {6, uint16Type, 1000},  // speed
    {19, uint32Type, 0},    // total_cycles
}};

constexpr std::array<FitField, 17> lapFields{{
    {253, uint32Type, 0},    // timestamp
    {2, uint32Type, 0},      // start_time
    {3, sint32Type, 0},      // start_position_lat
    {4, sint32Type, 0},      // start_position_long
    {5, sint32Type, 0},      // end_position_lat
    {6, sint32Type, 0},      // end_position_long
    {7, uint32Type, 1000},   // total_elapsed_time
    {8, uint32Type, 1000},   // total_timer_time
    {9, uint32Type, 100},    // total_distance
    {10, uint32Type, 0},     // total_cycles
    {11, uint16Type, 0},     // total_calories
    {13, uint16Type, 1000},  // avg_speed
    {14, uint16Type, 1000},  // max_speed
    {15, uint8Type, 0},      // avg_heart_rate
    {16, uint8Type, 0},      // max_heart_rate
    {17, uint8Type, 0},      // avg_cadence
    {18, uint8Type, 0},      // max_cadence
}};

constexpr std::array<FitField, 18> sessionFields{{
    {253, uint32Type, 0},    // timestamp
    {2, uint32Type, 0},      // start_time
    {5, enumType, 0},        // sport
    {6, enumType, 0},        // sub_sport
    {7, uint32Type, 1000},   // total_elapsed_time
    {8, uint32Type, 1000},   // total_timer_time
    {9, uint32Type, 100},    // total_distance
    {10, uint32Type, 0},     // total_cycles
    {11, uint16Type, 0},     // total_calories
    {14, uint16Type, 1000},  // avg_speed
    {15, uint16Type, 1000},  // max_speed
    {16, uint8Type, 0},      // avg_heart_rate
    {17, uint8Type, 0},      // max_heart_rate
    {18, uint8Type, 0},      // avg_cadence
    {19, uint8Type, 0},      // max_cadence
    {24, uint8Type, 10},     // total_training_effect
    {26, uint16Type, 0},     // num_laps
    {28, enumType, 0},       // trigger
}};

constexpr std::array<FitField, 8> activityFields{{
    {253, uint32Type, 0},   // timestamp
    {0, uint32Type, 1000},  // total_timer_time
    {1, uint16Type, 0},     // num_sessions
    {2, enumType, 0},       // type
    {3, enumType, 0},       // event
    {4, enumType, 0},       // event_type
    {5, uint32Type, 0},     // local_timestamp
    {6, uint8Type, 0},      // event_group
}};

constexpr std::array<std::uint16_t, 16> crcTable{0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
                                                 0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400};

// Two nibble steps of the FIT CRC folded into one step per byte; the same CRC, fewer operations.
constexpr std::array<std::uint16_t, 256> byteTable = [] {
    std::array<std::uint16_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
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
    if (!(n < 9.2e18))
        return std::numeric_limits<std::int64_t>::max();
    if (!(n > -9.2e18))
        return std::numeric_limits<std::int64_t>::min();
    auto i = static_cast<std::int64_t>(n);  // toward zero; exact above 2^52, where n has no fraction
    const double fraction = n - static_cast<double>(i);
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
    if (std::isnan(v) || !(double(whole) >= range.lowest && double(whole) <= range.highest))
        n = Type == sint32Type ? 0x7FFFFFFFu : ~std::uint64_t(0);
    else
        n = static_cast<std::uint64_t>(whole);
    for (int k = 0; k < width; ++k)
        *p++ = char((n >> (8 * k)) & 0xFF);
    return p;
}

// FitWriter::data for a layout known when compiled: the same bytes without a table walk per
// field, for the record written once per point.
template <const auto &Fields>
void dataOf(FitWriter &w, std::uint8_t local, const std::array<double, std::tuple_size_v<std::remove_cvref_t<decltype(Fields)>>> &values)
{
    constexpr qsizetype size = [] {
        qsizetype n = 1;
        for (const FitField &f : Fields)
            n += typeSize(f.type);
        return n;
    }();
    char *p = w.extend(size);
    *p++ = char(local & 0x0F);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((p = encodeField<Fields[I].type, Fields[I].scale>(p, values[I])), ...);
    }(std::make_index_sequence<Fields.size()>{});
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

std::uint16_t crc16(const char *bytes, qsizetype size, std::uint16_t crc)
{
    // The nibble steps are linear in the CRC and the byte, so one byte step is
    // (crc >> 8) ^ byteTable[(crc ^ b) & 0xFF].
    const auto *p = reinterpret_cast<const std::uint8_t *>(bytes);
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8, p += 8) {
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

constexpr double absent = std::numeric_limits<double>::quiet_NaN();
constexpr double semicirclesPerDegree = 2147483648.0 / 180.0;

double latitudeSemicircles(double degrees) { return degrees * semicirclesPerDegree; }

// Rounded to whole semicircles first, then wrapped into [-2^31, 2^31): 179.99999997° rounds to
// 2^31, which a sint32 cannot hold, and is the same meridian as -2^31.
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
    return double(n);
}

// Whole seconds since the FIT epoch, the Unix time truncated toward zero.
double fitTime(qint64 msecs) { return double(msecs / 1000 - fitEpochOffset); }

struct SportValues {
    double sport;
    double subSport;
};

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
    if (!startDate.isValid() || !endDate.isValid() || fitTime(startDate.toMSecsSinceEpoch()) < 0
        || fitTime(endDate.toMSecsSinceEpoch()) > double(fitLatestTime))
        return QCoreApplication::translate("FitWriter", "FIT 只能记录 1989-12-31 到 2126-02-06 之间的时间，没有写 FIT 文件。");
    return std::nullopt;
}

QByteArray fitData(const RunResult &result)
{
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
    const double totalCycles = ride ? absent : double(result.steps);
    const double calories = std::round(result.activeEnergyKcal);

    const std::uint64_t s = static_cast<std::uint64_t>(result.startDate.toMSecsSinceEpoch() / 1000);
    const std::uint64_t d = static_cast<std::uint64_t>(CheckedNumber::saturatedTruncate<std::int64_t>(result.distanceMeters * 7));
    std::uint32_t serial = static_cast<std::uint32_t>(s * 2654435761ULL + d);
    if (serial <= 1)
        serial = 1;

    const qsizetype laps = std::max<qsizetype>(1, result.splits.size());
    FitWriter w(325 - 16 + 27 * points.size() + 51 * laps);

    w.definition(0, fileIdMessage);
    w.data(0, fileIdMessage, std::array<double, 5>{4, 1, 2600, double(serial), start});

    w.definition(1, eventMessage);
    w.data(1, eventMessage, std::array<double, 4>{start, 0, 0, 0});

    // The records, with the summary values gathered from the same points on the way.
    qint64 hrSum = 0, hrCount = 0, cadSum = 0, cadCount = 0;
    int hrMax = std::numeric_limits<int>::min(), cadMax = std::numeric_limits<int>::min();
    double maxSpeed = 0;
    bool anyPoint = false;
    w.definition(2, recordMessage);
    const bool cyclesPerPoint = !ride && result.steps >= 1;
    const std::optional<int> &cadence = points.cadence();
    const bool located = !indoor && points.located();
    const bool heartRate = points.hasHeartRate();
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (heartRate) {
            const int bpm = points.heartRate(i);
            hrSum += bpm;
            ++hrCount;
            hrMax = std::max(hrMax, bpm);
        }
        if (cadence) {
            cadSum += *cadence;
            ++cadCount;
            cadMax = std::max(cadMax, *cadence);
        }
        const double speed = points.speed(i);
        maxSpeed = anyPoint ? std::max(maxSpeed, speed) : speed;
        anyPoint = true;

        const double distance = points.distance(i);
        double cycles = absent;
        if (cyclesPerPoint) {
            const double f = result.distanceMeters > 0 ? distance / result.distanceMeters : 0.0;
            cycles = f * double(result.steps);
        }
        dataOf<recordFields>(w, 2,
               std::array<double, 9>{fitTime(points.msecs(i)), located ? latitudeSemicircles(points.latitude(i)) : absent,
                                     located ? longitudeSemicircles(points.longitude(i)) : absent,
                                     points.altitude(i) + 500, heartRate ? double(points.heartRate(i)) : absent,
                                     cadence ? double(*cadence) : absent, distance, speed, cycles});
    }
    const double avgHR = hrCount ? double(hrSum / hrCount) : absent;
    const double maxHR = hrCount ? double(hrMax) : absent;
    const double avgCad = cadCount ? double(cadSum / cadCount) : absent;
    const double maxCad = cadCount ? double(cadMax) : absent;

    w.data(1, eventMessage, std::array<double, 4>{end, 0, 4, 0});

    w.definition(3, lapMessage);
    if (result.splits.isEmpty()) {
        w.data(3, lapMessage,
               std::array<double, 17>{end, start, absent, absent, absent, absent, elapsed, elapsed,
                                      result.distanceMeters, totalCycles, calories, result.distanceMeters / elapsed,
                                      maxSpeed, avgHR, maxHR, avgCad, maxCad});
    } else {
        const double lapCalories = std::round(result.activeEnergyKcal / double(result.splits.size()));
        double offset = 0;
        for (const KilometreSplit &split : result.splits) {
            const double lapStart = start + offset;
            const double cycles =
                ride ? absent : split.distanceMeters * double(result.steps) / std::max(1.0, result.distanceMeters);
            w.data(3, lapMessage,
                   std::array<double, 17>{lapStart + split.durationSeconds, lapStart, absent, absent, absent, absent,
                                          split.durationSeconds, split.durationSeconds, split.distanceMeters, cycles,
                                          lapCalories, split.distanceMeters / std::max(1.0, split.durationSeconds),
                                          maxSpeed, avgHR, maxHR, avgCad, maxCad});
            offset += split.durationSeconds;
        }
    }

    const SportValues sport = sportValues(result.kind);
    w.definition(4, sessionMessage);
    w.data(4, sessionMessage,
           std::array<double, 18>{end, start, sport.sport, sport.subSport, elapsed, elapsed, result.distanceMeters,
                                  totalCycles, calories, result.distanceMeters / elapsed, maxSpeed, avgHR, maxHR,
                                  avgCad, maxCad, 25, double(laps), 0});

    w.definition(5, activityMessage);
    w.data(5, activityMessage, std::array<double, 8>{end, elapsed, 1, 0, 26, 1, start, 0});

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
