// SPDX-License-Identifier: GPL-3.0-or-later
// Appending numbers and UTC times to the writers' byte buffers without a QString or a date
// formatter per value. Internal to the export writers.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstring>
#include <functional>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace paceloom::ExportText {

// A byte buffer written through a raw cursor: QByteArray::append costs more per call than the
// few bytes most appends carry. Without a sink it grows to hold the whole document; with one it
// hands its contents to the sink whenever it is full, so a file is written from a small buffer.
class ByteWriter {
public:
    // Receives the bytes in order; returns false when they could not be taken.
    using Sink = std::function<bool(const char *, qsizetype)>;

    explicit ByteWriter(qsizetype reserve, Sink sink = {}) : m_sink(std::move(sink))
    {
        m_bytes.resize(std::max<qsizetype>(reserve, 1024));
    }

    // Room for n more bytes; returns where they go.
    char *reserve(qsizetype n)
    {
        if (m_size + n > m_bytes.size())
            makeRoom(n);
        return m_bytes.data() + m_size;
    }
    void commit(char *end) { m_size = end - m_bytes.constData(); }
    void append(const char *data, qsizetype n)
    {
        std::memcpy(reserve(n), data, std::size_t(n));
        m_size += n;
    }
    void append(QByteArrayView bytes) { append(bytes.data(), bytes.size()); }

    // Hands what is buffered to the sink; false once the sink has refused anything.
    bool flush()
    {
        if (m_sink && m_size > 0 && m_ok)
            m_ok = m_sink(m_bytes.constData(), m_size);
        if (m_sink)
            m_size = 0;
        return m_ok;
    }

    QByteArray take()
    {
        m_bytes.resize(m_size);
        return std::move(m_bytes);
    }

private:
    void makeRoom(qsizetype n)
    {
        if (m_sink) {
            flush();
            if (n <= m_bytes.size())
                return;
        }
        m_bytes.resize(std::max(m_bytes.size() * 2, m_size + n));
    }

    QByteArray m_bytes;
    qsizetype m_size = 0;
    Sink m_sink;
    bool m_ok = true;
};

inline void append(ByteWriter &out, std::string_view text) { out.append(text.data(), qsizetype(text.size())); }

inline void appendInt(ByteWriter &out, long long value)
{
    char *p = out.reserve(24);
    out.commit(std::to_chars(p, p + 24, value).ptr);
}

// Room writeFixed needs: 309 integer digits at most, a sign, a point and the decimals.
constexpr qsizetype fixedRoom(int decimals) { return 320 + std::max(decimals, 0); }

// printf "%.Nf" in the C locale into `p` (fixedRoom(decimals) bytes); NaN and infinities print as
// zero with the same decimals. Returns the end of the text.
inline char *writeFixed(char *p, double value, int decimals)
{
    if (!std::isfinite(value))
        value = 0;
    decimals = std::max(decimals, 0);

    // Fast path for the coordinates, distances and times the writers print: scale to an integer
    // and round. The product is off by at most half an ulp, so only values within a few ulps of
    // a rounding tie could round differently from printf; those take the exact path below.
    static constexpr double powers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    if (decimals <= 8) {
        const double scaled = std::fabs(value) * powers[decimals];
        if (scaled < 4.0e15) {
            const auto whole = static_cast<std::uint64_t>(scaled);
            const double fraction = scaled - static_cast<double>(whole);
            if (std::fabs(fraction - 0.5) > scaled * 4.5e-16) {
                std::uint64_t n = whole + (fraction > 0.5 ? 1 : 0);
                // Two digits a step from the end: the decimals, then at least one integer digit.
                static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                                "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                                "8081828384858687888990919293949596979899";
                char digits[24];
                char *d = digits + sizeof digits;
                int count = 0;
                const auto pair = [&d, &n, &count] {
                    d -= 2;
                    std::memcpy(d, pairs + 2 * (n % 100), 2);
                    n /= 100;
                    count += 2;
                };
                const auto single = [&d, &n, &count] {
                    *--d = char('0' + n % 10);
                    n /= 10;
                    ++count;
                };
                while (decimals - count >= 2)
                    pair();
                if (count < decimals)
                    single();
                while (n >= 100)
                    pair();
                if (n >= 10)
                    pair();
                else
                    single();
                if (std::signbit(value))
                    *p++ = '-';  // printf keeps the sign of values that round to zero
                const qsizetype integerDigits = count - decimals;
                std::memcpy(p, d, std::size_t(integerDigits));
                p += integerDigits;
                if (decimals > 0) {
                    *p++ = '.';
                    std::memcpy(p, d + integerDigits, std::size_t(decimals));
                    p += decimals;
                }
                return p;
            }
        }
    }
    return std::to_chars(p, p + fixedRoom(decimals), value, std::chars_format::fixed, decimals).ptr;
}

inline void appendFixed(ByteWriter &out, double value, int decimals)
{
    char *p = out.reserve(fixedRoom(decimals));
    out.commit(writeFixed(p, value, decimals));
}

// A longitude as "%.Nf", wrapped into [-180, 180) after the rounding: 179.9999997 rounds to
// 180.000000 at six decimals, which no file format takes, and is written -180.000000. (Wrapping
// the exact value first cannot help: it is below 180 until the rounding.)
inline void appendLongitude(ByteWriter &out, double longitude, int decimals)
{
    // Far from the 180th meridian no rounding reaches it: the plain form, without reading it back.
    if (std::fabs(longitude) < 179.0) {
        appendFixed(out, longitude, decimals);
        return;
    }
    decimals = std::clamp(decimals, 0, 8);
    char *begin = out.reserve(fixedRoom(decimals));
    char *end = writeFixed(begin, longitude, decimals);
    // The written value as a whole number of units of the last decimal.
    const bool negative = *begin == '-';
    std::uint64_t units = 0;
    int digitCount = 0;
    for (const char *c = begin + (negative ? 1 : 0); c != end; ++c) {
        if (*c == '.')
            continue;
        units = units * 10 + std::uint64_t(*c - '0');
        if (++digitCount > 18)
            break;  // far outside any longitude (no normalised value gets here)
    }
    static constexpr std::int64_t powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    const std::int64_t half = 180 * powers[decimals];
    const std::int64_t value = negative ? -std::int64_t(units) : std::int64_t(units);
    if (digitCount > 18 || (value >= -half && value < half)) {
        out.commit(end);
        return;
    }
    std::int64_t wrapped = (value + half) % (2 * half);
    if (wrapped < 0)
        wrapped += 2 * half;
    wrapped -= half;
    char *p = begin;
    if (wrapped < 0)
        *p++ = '-';
    std::uint64_t n = std::uint64_t(wrapped < 0 ? -wrapped : wrapped);
    char digits[24];
    char *d = digits + sizeof digits;
    int count = 0;
    do {
        *--d = char('0' + n % 10);
        n /= 10;
        ++count;
    } while (n != 0 || count <= decimals);
    const int integerDigits = count - decimals;
    std::memcpy(p, d, std::size_t(integerDigits));
    p += integerDigits;
    if (decimals > 0) {
        *p++ = '.';
        std::memcpy(p, d + integerDigits, std::size_t(decimals));
        p += decimals;
    }
    out.commit(p);
}

namespace detail {

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil_from_days).
inline void civilFromDays(long long z, long long &y, unsigned &m, unsigned &d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += (m <= 2);
}

inline char *digits(char *p, unsigned value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        p[i] = char('0' + value % 10);
        value /= 10;
    }
    return p + width;
}

}  // namespace detail

namespace detail {

inline void splitDays(long long msecs, long long &days, unsigned &msOfDay)
{
    days = msecs / 86400000;
    long long rest = msecs % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    msOfDay = unsigned(rest);
}

// "yyyy-MM-ddT" of a day since 1970-01-01; 32 bytes of room.
inline char *writeDate(char *p, long long days)
{
    long long year;
    unsigned month, day;
    civilFromDays(days, year, month, day);
    if (year < 0) {
        *p++ = '-';
        year = -year;
    }
    if (year > 9999)
        p = std::to_chars(p, p + 20, year).ptr;
    else
        p = digits(p, unsigned(year), 4);
    *p++ = '-';
    p = digits(p, month, 2);
    *p++ = '-';
    p = digits(p, day, 2);
    *p++ = 'T';
    return p;
}

// "HH:mm:ss.SSSZ"
inline char *writeTime(char *p, unsigned ms)
{
    p = digits(p, ms / 3600000, 2);
    *p++ = ':';
    p = digits(p, ms / 60000 % 60, 2);
    *p++ = ':';
    p = digits(p, ms / 1000 % 60, 2);
    *p++ = '.';
    p = digits(p, ms % 1000, 3);
    *p++ = 'Z';
    return p;
}

}  // namespace detail

// "yyyy-MM-ddTHH:mm:ss.SSSZ" of milliseconds since the Unix epoch, in UTC.
inline void appendIso(ByteWriter &out, long long msecs)
{
    long long days;
    unsigned ms;
    detail::splitDays(msecs, days, ms);
    char *p = out.reserve(64);
    p = detail::writeDate(p, days);
    out.commit(detail::writeTime(p, ms));
}

// appendIso for the instants of one track, which mostly share their day: the date is worked out
// once per day instead of once per point.
class IsoTimes {
public:
    void append(ByteWriter &out, long long msecs)
    {
        long long days;
        unsigned ms;
        detail::splitDays(msecs, days, ms);
        if (m_length == 0 || days != m_days) {
            m_days = days;
            m_length = int(detail::writeDate(m_date, days) - m_date);
        }
        char *p = out.reserve(64);
        std::memcpy(p, m_date, std::size_t(m_length));
        out.commit(detail::writeTime(p + m_length, ms));
    }

private:
    long long m_days = 0;
    int m_length = 0;
    char m_date[32];
};

}  // namespace paceloom::ExportText
