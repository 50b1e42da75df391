// SPDX-License-Identifier: GPL-3.0-or-later
#include "value_ranges.h"

#include <QDateTime>

#include <charconv>
#include <cmath>

namespace paceloom::ValueRanges {

using namespace Qt::StringLiterals;

namespace {

// Whole numbers in full, others in the shortest round-trip form, as they were written.
QString numberText(double value)
{
    if (std::trunc(value) == value && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    char buffer[32];
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, res.ptr - buffer);
}

// As the JSON writes a date in whole seconds.
QString dateText(double msecs)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(msecs), Qt::UTC).toString(Qt::ISODate);
}

}  // namespace

QString outOfRange(RangedValue v, double value)
{
    const RangedValueTraits &t = traits(v);
    switch (t.kind) {
    case RangeKind::number:
        return numberText(value) + u" is out of range ("_s + numberText(t.minimum) + u" … "_s + numberText(t.maximum)
            + u')';
    case RangeKind::date:
        return u"out of range ("_s + dateText(t.minimum) + u" … "_s + dateText(t.maximum) + u')';
    case RangeKind::count:
        return numberText(value) + u" elements, at most "_s + numberText(t.maximum);
    }
    return {};
}

}  // namespace paceloom::ValueRanges
