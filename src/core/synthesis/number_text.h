// SPDX-License-Identifier: GPL-3.0-or-later
// Strict reading of a decimal number typed or pasted by the user: the whole text must be the
// number (optional sign, digits, fraction, exponent), whatever the process locale.
#pragma once

#include <QStringView>

#include <optional>
#include <string_view>

namespace paceloom {

// Hexadecimal forms and any leftover character are refused; "inf" and "nan" are numbers, and a
// value too small for a double reads as zero while one too large is refused.
bool parseDecimal(std::string_view field, double &value);
std::optional<double> parseDecimal(QStringView text);

}  // namespace paceloom
