// Appending numbers and UTC times to the writers' byte buffers without a QString or a date
// formatter per value. Internal to the export writers.
#pragma once

#include <QByteArray>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace paceloom::ExportText {

inline void append(QByteArray &out, std::string_view text) { out.append(text.data(), qsizetype(text.size())); }

inline void appendInt(QByteArray &out, long long value)
{
    char buffer[24];
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, res.ptr - buffer);
}

// printf "%.Nf" in the C locale; NaN and infinities print as zero with the same decimals.
inline void appendFixed(QByteArray &out, double value, int decimals)
{
    if (!std::isfinite(value))
        value = 0;
    char buffer[400];  // enough for any finite double in fixed notation
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    out.append(buffer, res.ptr - buffer);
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

// "yyyy-MM-ddTHH:mm:ss.SSSZ" of milliseconds since the Unix epoch, in UTC.
inline void appendIso(QByteArray &out, long long msecs)
{
    long long days = msecs / 86400000;
    long long rest = msecs % 86400000;
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    long long year;
    unsigned month, day;
    detail::civilFromDays(days, year, month, day);

    char buffer[40];
    char *p = buffer;
    if (year < 0) {
        *p++ = '-';
        year = -year;
    }
    if (year > 9999)
        p = std::to_chars(p, p + 20, year).ptr;
    else
        p = detail::digits(p, unsigned(year), 4);
    *p++ = '-';
    p = detail::digits(p, month, 2);
    *p++ = '-';
    p = detail::digits(p, day, 2);
    *p++ = 'T';
    const unsigned ms = unsigned(rest);
    p = detail::digits(p, ms / 3600000, 2);
    *p++ = ':';
    p = detail::digits(p, ms / 60000 % 60, 2);
    *p++ = ':';
    p = detail::digits(p, ms / 1000 % 60, 2);
    *p++ = '.';
    p = detail::digits(p, ms % 1000, 3);
    *p++ = 'Z';
    out.append(buffer, p - buffer);
}

}  // namespace paceloom::ExportText
