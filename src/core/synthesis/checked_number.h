// SPDX-License-Identifier: GPL-3.0-or-later
// Floating-point to integer conversions that stay defined for every input. A plain cast of a
// value outside the target's range (or of NaN) is undefined behaviour, so every conversion of a
// computed or decoded double goes through one of these.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>

namespace paceloom::CheckedNumber {

// True when `v`, already whole, converts to T without leaving its range.
template <std::integral T>
constexpr bool fits(double v)
{
    // 2^digits is exact as a double; the lowest value of a signed type is -2^digits.
    constexpr double limit = double(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
    constexpr double lowest = std::numeric_limits<T>::is_signed ? -limit : 0.0;
    return v >= lowest && v < limit;
}

// The whole number nearest to `v`, halves away from zero; nothing for NaN, infinities and values
// outside T's range.
template <std::integral T>
std::optional<T> rounded(double v)
{
    const double r = std::round(v);
    if (!fits<T>(r))
        return std::nullopt;  // also NaN: every comparison fails
    return static_cast<T>(r);
}

// `v` cut toward zero; nothing when that does not fit T.
template <std::integral T>
std::optional<T> truncated(double v)
{
    const double r = std::trunc(v);
    if (!fits<T>(r))
        return std::nullopt;
    return static_cast<T>(r);
}

// `converted` (what rounded/truncated made of `v`), or, when `v` did not fit, the end of T's
// range on its side; NaN gives `nanValue`.
template <std::integral T>
T saturated(double v, std::optional<T> converted, T nanValue)
{
    if (std::isnan(v))
        return nanValue;
    if (converted)
        return *converted;
    return v < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

// `v` rounded (halves away from zero) and held within T's range; NaN gives `nanValue`.
template <std::integral T>
T saturatedRound(double v, T nanValue = 0)
{
    return saturated<T>(v, rounded<T>(v), nanValue);
}

// `v` cut toward zero and held within T's range; NaN gives `nanValue`.
template <std::integral T>
T saturatedTruncate(double v, T nanValue = 0)
{
    return saturated<T>(v, truncated<T>(v), nanValue);
}

}  // namespace paceloom::CheckedNumber
