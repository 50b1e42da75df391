// SPDX-License-Identifier: GPL-3.0-or-later
#include "number_text.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace paceloom {

namespace {

// For a well-formed decimal number 0.d… × 10^m with a non-zero digit d, returns m (saturated).
long long decimalMagnitude(const char *first, const char *last)
{
    if (first != last && (*first == '-' || *first == '+'))
        ++first;
    long long magnitude = 0;
    bool seenDigit = false;
    bool afterPoint = false;
    for (; first != last && *first != 'e' && *first != 'E'; ++first) {
        if (*first == '.') {
            afterPoint = true;
        } else if (seenDigit || *first != '0') {
            seenDigit = true;
            if (!afterPoint)
                ++magnitude;
        } else if (afterPoint) {
            --magnitude;
        }
    }
    if (first == last)
        return magnitude;
    ++first;
    bool negative = false;
    if (first != last && (*first == '-' || *first == '+'))
        negative = *first++ == '-';
    long long exponent = 0;
    for (; first != last; ++first)
        exponent = std::min(exponent * 10 + (*first - '0'), 1'000'000'000'000LL);
    return magnitude + (negative ? -exponent : exponent);
}

}  // namespace

bool parseDecimal(std::string_view field, double &value)
{
    const char *first = field.data();
    const char *last = first + field.size();
    if (first != last && *first == '+') {
        ++first;
        if (first != last && (*first == '+' || *first == '-'))
            return false;
    }
    if (first == last)
        return false;
    const auto res = std::from_chars(first, last, value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range && res.ptr == last) {
        // A number too small for a double is still a number: it rounds to zero. Too large is
        // refused. Which of the two it is follows from its decimal magnitude.
        if (decimalMagnitude(first, last) >= 0)
            return false;
        value = *first == '-' ? -0.0 : 0.0;
        return true;
    }
    return res.ec == std::errc() && res.ptr == last;
}


std::optional<double> parseDecimal(QStringView text)
{
    std::string ascii;
    ascii.reserve(std::size_t(text.size()));
    for (QChar c : text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;  // no number holds a non-ASCII character
        ascii.push_back(char(c.unicode()));
    }
    double value = 0;
    if (!parseDecimal(ascii, value))
        return std::nullopt;
    return value;
}

}  // namespace paceloom
