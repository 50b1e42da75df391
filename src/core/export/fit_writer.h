// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of the FIT activity writer: field layouts as data tables, a byte-buffer writer and
// the FIT CRC. Exposed for the tests; Exporters::fitData is the entry point.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>

namespace paceloom::Fit {

// Base type codes.
inline constexpr std::uint8_t enumType = 0x00;
inline constexpr std::uint8_t uint8Type = 0x02;
inline constexpr std::uint8_t uint16Type = 0x84;
inline constexpr std::uint8_t sint32Type = 0x85;
inline constexpr std::uint8_t uint32Type = 0x86;
inline constexpr std::uint8_t uint32zType = 0x8C;

struct FitField {
    std::uint8_t number;
    std::uint8_t type;
    double scale;  // applied when > 0
    const char *name;  // the profile's name
};

struct FitMessage {
    std::uint16_t global;
    std::span<const FitField> fields;
};

// Seconds from the Unix epoch to the FIT epoch, 1989-12-31T00:00:00Z.
inline constexpr std::int64_t fitEpochOffset = 631065600;
// The last second a FIT date_time holds (0xFFFFFFFF marks an absent one): 2126-02-06T06:28:14Z.
inline constexpr std::int64_t fitLatestTime = 0xFFFFFFFELL;

// A value the message leaves absent.
inline constexpr double absent = std::numeric_limits<double>::quiet_NaN();

// A field of a layout together with the member of the message's values it is written from (and
// read into), so that a message is filled by name and never by position.
template <class Values>
struct NamedField {
    FitField field;
    double Values::*value;
};

template <class Values, std::size_t N>
constexpr std::array<FitField, N> fieldsOf(const std::array<NamedField<Values>, N> &layout)
{
    std::array<FitField, N> fields{};
    for (std::size_t i = 0; i < N; ++i)
        fields[i] = layout[i].field;
    return fields;
}

// The values of each message, in the profile's units before scaling; absent unless set.
struct FileIdValues {
    double type = absent;
    double manufacturer = absent;
    double product = absent;
    double serialNumber = absent;
    double timeCreated = absent;
};

struct EventValues {
    double timestamp = absent;
    double event = absent;
    double eventType = absent;
    double eventGroup = absent;
};

struct RecordValues {
    double timestamp = absent;
    double positionLat = absent;   // semicircles
    double positionLong = absent;  // semicircles
    double altitude = absent;      // metres + 500
    double heartRate = absent;
    double cadence = absent;  // whole revolutions, or strides on foot, a minute
    double distance = absent;
    double speed = absent;
    double totalCycles = absent;
    double fractionalCadence = absent;  // the half stride the whole cadence leaves out
};

struct LapValues {
    double timestamp = absent;
    double startTime = absent;
    double startPositionLat = absent;
    double startPositionLong = absent;
    double endPositionLat = absent;
    double endPositionLong = absent;
    double totalElapsedTime = absent;
    double totalTimerTime = absent;
    double totalDistance = absent;
    double totalCycles = absent;
    double totalCalories = absent;
    double avgSpeed = absent;
    double maxSpeed = absent;
    double avgHeartRate = absent;
    double maxHeartRate = absent;
    double avgCadence = absent;
    double maxCadence = absent;
    double avgFractionalCadence = absent;
    double maxFractionalCadence = absent;
    double totalFractionalCycles = absent;
};

struct SessionValues {
    double timestamp = absent;
    double startTime = absent;
    double sport = absent;
    double subSport = absent;
    double totalElapsedTime = absent;
    double totalTimerTime = absent;
    double totalDistance = absent;
    double totalCycles = absent;
    double totalCalories = absent;
    double avgSpeed = absent;
    double maxSpeed = absent;
    double avgHeartRate = absent;
    double maxHeartRate = absent;
    double avgCadence = absent;
    double maxCadence = absent;
    double totalTrainingEffect = absent;
    double numLaps = absent;
    double trigger = absent;
    double avgFractionalCadence = absent;
    double maxFractionalCadence = absent;
    double totalFractionalCycles = absent;
};

struct ActivityValues {
    double timestamp = absent;
    double totalTimerTime = absent;
    double numSessions = absent;
    double type = absent;
    double event = absent;
    double eventType = absent;
    double localTimestamp = absent;
    double eventGroup = absent;
};

// The layouts in the order their fields are defined and written.
inline constexpr std::array<NamedField<FileIdValues>, 5> fileIdLayout{{
    {{0, enumType, 0, "type"}, &FileIdValues::type},
    {{1, uint16Type, 0, "manufacturer"}, &FileIdValues::manufacturer},
    {{2, uint16Type, 0, "product"}, &FileIdValues::product},
    {{3, uint32zType, 0, "serial_number"}, &FileIdValues::serialNumber},
    {{4, uint32Type, 0, "time_created"}, &FileIdValues::timeCreated},
}};

inline constexpr std::array<NamedField<EventValues>, 4> eventLayout{{
    {{253, uint32Type, 0, "timestamp"}, &EventValues::timestamp},
    {{0, enumType, 0, "event"}, &EventValues::event},
    {{1, enumType, 0, "event_type"}, &EventValues::eventType},
    {{4, uint8Type, 0, "event_group"}, &EventValues::eventGroup},
}};

inline constexpr std::array<NamedField<RecordValues>, 10> recordLayout{{
    {{253, uint32Type, 0, "timestamp"}, &RecordValues::timestamp},
    {{0, sint32Type, 0, "position_lat"}, &RecordValues::positionLat},
    {{1, sint32Type, 0, "position_long"}, &RecordValues::positionLong},
    {{2, uint16Type, 5, "altitude"}, &RecordValues::altitude},
    {{3, uint8Type, 0, "heart_rate"}, &RecordValues::heartRate},
    {{4, uint8Type, 0, "cadence"}, &RecordValues::cadence},
    {{5, uint32Type, 100, "distance"}, &RecordValues::distance},
    {{6, uint16Type, 1000, "speed"}, &RecordValues::speed},
    {{19, uint32Type, 0, "total_cycles"}, &RecordValues::totalCycles},
    {{53, uint8Type, 128, "fractional_cadence"}, &RecordValues::fractionalCadence},
}};

inline constexpr std::array<NamedField<LapValues>, 20> lapLayout{{
    {{253, uint32Type, 0, "timestamp"}, &LapValues::timestamp},
    {{2, uint32Type, 0, "start_time"}, &LapValues::startTime},
    {{3, sint32Type, 0, "start_position_lat"}, &LapValues::startPositionLat},
    {{4, sint32Type, 0, "start_position_long"}, &LapValues::startPositionLong},
    {{5, sint32Type, 0, "end_position_lat"}, &LapValues::endPositionLat},
    {{6, sint32Type, 0, "end_position_long"}, &LapValues::endPositionLong},
    {{7, uint32Type, 1000, "total_elapsed_time"}, &LapValues::totalElapsedTime},
    {{8, uint32Type, 1000, "total_timer_time"}, &LapValues::totalTimerTime},
    {{9, uint32Type, 100, "total_distance"}, &LapValues::totalDistance},
    {{10, uint32Type, 0, "total_cycles"}, &LapValues::totalCycles},
    {{11, uint16Type, 0, "total_calories"}, &LapValues::totalCalories},
    {{13, uint16Type, 1000, "avg_speed"}, &LapValues::avgSpeed},
    {{14, uint16Type, 1000, "max_speed"}, &LapValues::maxSpeed},
    {{15, uint8Type, 0, "avg_heart_rate"}, &LapValues::avgHeartRate},
    {{16, uint8Type, 0, "max_heart_rate"}, &LapValues::maxHeartRate},
    {{17, uint8Type, 0, "avg_cadence"}, &LapValues::avgCadence},
    {{18, uint8Type, 0, "max_cadence"}, &LapValues::maxCadence},
    {{80, uint8Type, 128, "avg_fractional_cadence"}, &LapValues::avgFractionalCadence},
    {{81, uint8Type, 128, "max_fractional_cadence"}, &LapValues::maxFractionalCadence},
    {{82, uint8Type, 128, "total_fractional_cycles"}, &LapValues::totalFractionalCycles},
}};

inline constexpr std::array<NamedField<SessionValues>, 21> sessionLayout{{
    {{253, uint32Type, 0, "timestamp"}, &SessionValues::timestamp},
    {{2, uint32Type, 0, "start_time"}, &SessionValues::startTime},
    {{5, enumType, 0, "sport"}, &SessionValues::sport},
    {{6, enumType, 0, "sub_sport"}, &SessionValues::subSport},
    {{7, uint32Type, 1000, "total_elapsed_time"}, &SessionValues::totalElapsedTime},
    {{8, uint32Type, 1000, "total_timer_time"}, &SessionValues::totalTimerTime},
    {{9, uint32Type, 100, "total_distance"}, &SessionValues::totalDistance},
    {{10, uint32Type, 0, "total_cycles"}, &SessionValues::totalCycles},
    {{11, uint16Type, 0, "total_calories"}, &SessionValues::totalCalories},
    {{14, uint16Type, 1000, "avg_speed"}, &SessionValues::avgSpeed},
    {{15, uint16Type, 1000, "max_speed"}, &SessionValues::maxSpeed},
    {{16, uint8Type, 0, "avg_heart_rate"}, &SessionValues::avgHeartRate},
    {{17, uint8Type, 0, "max_heart_rate"}, &SessionValues::maxHeartRate},
    {{18, uint8Type, 0, "avg_cadence"}, &SessionValues::avgCadence},
    {{19, uint8Type, 0, "max_cadence"}, &SessionValues::maxCadence},
    {{24, uint8Type, 10, "total_training_effect"}, &SessionValues::totalTrainingEffect},
    {{26, uint16Type, 0, "num_laps"}, &SessionValues::numLaps},
    {{28, enumType, 0, "trigger"}, &SessionValues::trigger},
    {{92, uint8Type, 128, "avg_fractional_cadence"}, &SessionValues::avgFractionalCadence},
    {{93, uint8Type, 128, "max_fractional_cadence"}, &SessionValues::maxFractionalCadence},
    {{94, uint8Type, 128, "total_fractional_cycles"}, &SessionValues::totalFractionalCycles},
}};

inline constexpr std::array<NamedField<ActivityValues>, 8> activityLayout{{
    {{253, uint32Type, 0, "timestamp"}, &ActivityValues::timestamp},
    {{0, uint32Type, 1000, "total_timer_time"}, &ActivityValues::totalTimerTime},
    {{1, uint16Type, 0, "num_sessions"}, &ActivityValues::numSessions},
    {{2, enumType, 0, "type"}, &ActivityValues::type},
    {{3, enumType, 0, "event"}, &ActivityValues::event},
    {{4, enumType, 0, "event_type"}, &ActivityValues::eventType},
    {{5, uint32Type, 0, "local_timestamp"}, &ActivityValues::localTimestamp},
    {{6, uint8Type, 0, "event_group"}, &ActivityValues::eventGroup},
}};

extern const FitMessage fileIdMessage;
extern const FitMessage eventMessage;
extern const FitMessage recordMessage;
extern const FitMessage lapMessage;
extern const FitMessage sessionMessage;
extern const FitMessage activityMessage;

// The whole numbers a base type holds as a value; its absent value lies outside.
struct FitValueRange {
    double lowest;
    double highest;
};

constexpr FitValueRange valueRange(std::uint8_t type)
{
    switch (type) {
    case uint16Type:
        return {0, 65534};
    case sint32Type:
        return {-2147483648.0, 2147483646.0};
    case uint32Type:
        return {0, 4294967294.0};
    case uint32zType:
        return {1, 4294967295.0};
    default:
        return {0, 254};
    }
}

// Size in bytes of a base type.
constexpr int typeSize(std::uint8_t type)
{
    switch (type) {
    case uint16Type:
        return 2;
    case sint32Type:
    case uint32Type:
    case uint32zType:
        return 4;
    default:
        return 1;
    }
}

// The records of one file, without header and trailing CRC. Writes into a buffer sized up
// front; it grows only when the caller reserved too little.
class FitWriter {
public:
    explicit FitWriter(qsizetype reserve = 0) { m_bytes.resize(std::max<qsizetype>(reserve, 64)); }

    void u8(std::uint8_t value)
    {
        ensure(1);
        m_bytes.data()[m_size++] = char(value);
    }
    void u16(std::int64_t value);
    void u32(std::int64_t value);
    void definition(std::uint8_t local, const FitMessage &message);
    // One value per field in table order; NaN marks an absent value, and so does a value that
    // the field's type cannot hold (rather than keeping its low bytes).
    void data(std::uint8_t local, const FitMessage &message, std::span<const double> values);

    QByteArrayView bytes() const { return QByteArrayView(m_bytes.constData(), m_size); }
    // Room for n more bytes, counted as written; returns where they go.
    char *extend(qsizetype n)
    {
        ensure(n);
        char *p = m_bytes.data() + m_size;
        m_size += n;
        return p;
    }

private:
    void ensure(qsizetype n)
    {
        if (m_size + n > m_bytes.size())
            m_bytes.resize(std::max(m_bytes.size() * 2, m_size + n));
    }

    QByteArray m_bytes;
    qsizetype m_size = 0;
};

// CRC-16/ARC as the FIT SDK computes it, a nibble at a time.
std::uint16_t crc16(const char *bytes, qsizetype size, std::uint16_t crc = 0);
inline std::uint16_t crc16(QByteArrayView bytes) { return crc16(bytes.data(), bytes.size()); }

}  // namespace paceloom::Fit
