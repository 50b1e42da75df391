// SPDX-License-Identifier: GPL-3.0-or-later
#include "format.h"

#include "checked_number.h"

#include <QCoreApplication>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace paceloom::Format {

using namespace Qt::StringLiterals;

namespace {

// Whole seconds, halves away from zero; far beyond any workout the value is clamped so the
// integer arithmetic below stays defined.
qint64 wholeSeconds(double value)
{
    // NaN would pass through std::clamp unchanged, so pace() and appendDuration() turn away
    // non-finite input before calling this.
    return CheckedNumber::saturatedRound<qint64>(std::clamp(value, -1e15, 1e15));
}

// "%02d"
QString twoDigits(qint64 n)
{
    QString s = QString::number(n);
    if (s.size() < 2)
        s.prepend(u'0');
    return s;
}

}  // namespace

void appendFixed(QByteArray &out, double value, int decimals)
{
    // Spelled out by hand so that the text does not depend on how std::to_chars writes a NaN,
    // including its sign.
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    // The largest double has 309 digits before the point; with a sign and the point, 400 bytes
    // leave room for up to 89 decimals.
    char buffer[400];
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    out.append(buffer, res.ptr - buffer);
}

QString fixed(double value, int decimals)
{
    QByteArray text;
    appendFixed(text, value, decimals);
    return QString::fromLatin1(text);
}

QString pace(double secondsPerKm)
{
    // The negated comparison also catches NaN, which would pass a plain "<= 0" test.
    if (!(secondsPerKm > 0) || !std::isfinite(secondsPerKm))
        return u"--'--\""_s;
    // Rounding comes before the split into minutes and seconds, so 239.6 becomes 240 and reads
    // 4'00", not 3'60".
    const qint64 s = wholeSeconds(secondsPerKm);
    return QString::number(s / 60) + u'\'' + twoDigits(s % 60) + u'"';
}

void appendDuration(QByteArray &out, double seconds)
{
    if (!(seconds >= 0) || !std::isfinite(seconds)) {
        out += "0:00";
        return;
    }
    // Rounded before the hour test below: 3599.5 becomes 3600 and prints as 1:00:00 rather than
    // 60:00.
    const qint64 s = wholeSeconds(seconds);
    char buffer[48];
    char *end = buffer + sizeof buffer;
    // Writes exactly two digits, so n must lie in 0..99; the remainders passed below stay under
    // 60.
    const auto pair = [](char *p, qint64 n) {
        p[0] = char('0' + n / 10);
        p[1] = char('0' + n % 10);
        return p + 2;
    };
    // The leading field is not padded: 59 gives 0:59, and 3661 gives 1:01:01.
    char *p = std::to_chars(buffer, end, s < 3600 ? (s % 3600) / 60 : s / 3600).ptr;
    if (s >= 3600) {
        *p++ = ':';
        p = pair(p, (s % 3600) / 60);
    }
    *p++ = ':';
    p = pair(p, s % 60);
    out.append(buffer, p - buffer);
}

QString duration(double seconds)
{
    QByteArray text;
    appendDuration(text, seconds);
    return QString::fromLatin1(text);
}

// The argument type picks the overload: clock(6) is the hour 06:00, while clock(360.0) is the
// duration 6:00.
QString clock(int hour) { return twoDigits(hour) + u":00"_s; }

QString distance(double meters, Units units)
{
    return fixed(meters / 1000.0 * distanceFactor(units), 2);
}

void appendDistance(QByteArray &out, double meters, Units units)
{
    appendFixed(out, meters / 1000.0 * distanceFactor(units), 2);
}

QString speed(double kmh, Units units)
{
    return fixed(units == Units::imperial ? kmh * distanceFactor(units) : kmh, 1);
}

QString dateTime(const QDateTime &date) { return date.toLocalTime().toString(u"MM-dd HH:mm"_s); }

QString day(const QDateTime &date) { return date.toLocalTime().toString(u"yyyy-MM-dd"_s); }

QString hrSummary(const HrProfile &profile)
{
    // The cast selects the overload of clock() that takes seconds; as an int, 240 would print as
    // 240:00 instead of 4:00.
    return QCoreApplication::translate("HrProfile", "静息 %1　最高 %2　最快 1km %3")
        .arg(QString::number(profile.restBpm), QString::number(profile.maxBpm), clock(static_cast<double>(profile.paceMaxSec)));
}

}  // namespace paceloom::Format
