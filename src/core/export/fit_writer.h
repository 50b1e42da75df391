// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of the FIT activity writer: field layouts as data tables, a byte-buffer writer and
// the FIT CRC. Exposed for the tests; Exporters::fitData is the entry point.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>

#include <cstdint>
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
};

struct FitMessage {
    std::uint16_t global;
    std::span<const FitField> fields;
};

// Seconds from the Unix epoch to the FIT epoch, 1989-12-31T00:00:00Z.
inline constexpr std::int64_t fitEpochOffset = 631065600;
// The last second a FIT date_time holds (0xFFFFFFFF marks an absent one): 2126-02-06T06:28:14Z.
inline constexpr std::int64_t fitLatestTime = 0xFFFFFFFELL;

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
