// SPDX-License-Identifier: GPL-3.0-or-later
// Turns numbers and dates into the short display texts of the screens and messages.
// Always "." as decimal separator, whatever the process locale.
#pragma once

#include "models.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace paceloom::Format {

// "4'00\"" for seconds per kilometre; "--'--\"" when not a positive finite number.
QString pace(double secondsPerKm);
// "35:00" below one hour, "1:00:00" from one hour on; "0:00" for negative or non-finite input.
QString duration(double seconds);
inline QString clock(double seconds) { return duration(seconds); }
// An hour of the day: "06:00".
QString clock(int hour);
// "%.2f" of kilometres in the chosen units.
QString distance(double meters, Units units);
// "%.1f" of the speed in the chosen units.
QString speed(double kmh, Units units);
// "MM-dd HH:mm" in the local time zone.
QString dateTime(const QDateTime &date);
// "yyyy-MM-dd" in the local time zone.
QString day(const QDateTime &date);

// "静息 60　最高 190　最快 1km 4:00", from the stored (not sanitized) fields.
QString hrSummary(const HrProfile &profile);

// Fixed-point text with `decimals` digits, independent of the C locale ("%.Nf").
QString fixed(double value, int decimals);

// The texts of fixed(), duration() and distance() appended to `out` (they are ASCII): a listing of
// many rows makes no string of its own for each.
void appendFixed(QByteArray &out, double value, int decimals);
void appendDuration(QByteArray &out, double seconds);
void appendDistance(QByteArray &out, double meters, Units units);

}  // namespace paceloom::Format
