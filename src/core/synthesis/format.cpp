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

QString fixed(double value, int decimals)
{
    if (std::isnan(value))
        return u"nan"_s;
    if (std::isinf(value))
        return value < 0 ? u"-inf"_s : u"inf"_s;
    char buffer[400];
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return QString::fromLatin1(buffer, res.ptr - buffer);
}

QString pace(double secondsPerKm)
{
    if (!(secondsPerKm > 0) || !std::isfinite(secondsPerKm))
        return u"--'--\""_s;
    const qint64 s = wholeSeconds(secondsPerKm);
    return QString::number(s / 60) + u'\'' + twoDigits(s % 60) + u'"';
}

QString duration(double seconds)
{
    if (!(seconds >= 0) || !std::isfinite(seconds))
        return u"0:00"_s;
    const qint64 s = wholeSeconds(seconds);
    if (s < 3600)
        return QString::number((s % 3600) / 60) + u':' + twoDigits(s % 60);
    return QString::number(s / 3600) + u':' + twoDigits((s % 3600) / 60) + u':' + twoDigits(s % 60);
}

QString clock(int hour) { return twoDigits(hour) + u":00"_s; }

QString distance(double meters, Units units)
{
    return fixed(meters / 1000.0 * distanceFactor(units), 2);
}

QString speed(double kmh, Units units)
{
    return fixed(units == Units::imperial ? kmh * distanceFactor(units) : kmh, 1);
}

QString dateTime(const QDateTime &date) { return date.toLocalTime().toString(u"MM-dd HH:mm"_s); }

QString day(const QDateTime &date) { return date.toLocalTime().toString(u"yyyy-MM-dd"_s); }

QString hrSummary(const HrProfile &profile)
{
    return QCoreApplication::translate("HrProfile", "静息 %1　最高 %2　最快 1km %3")
        .arg(QString::number(profile.restBpm), QString::number(profile.maxBpm), clock(static_cast<double>(profile.paceMaxSec)));
}

}  // namespace paceloom::Format
