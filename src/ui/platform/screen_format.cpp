/*
 * Passes number and time formatting on to the core's Format, converts doubles to whole numbers
 * within range, and turns the core's enums into lists of maps for QML. It keeps no state.
 */
#include "screen_format.h"

#include "prefs/quota_store.h"
#include "synthesis/format.h"
#include "synthesis/models.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace paceloom {

using namespace Qt::StringLiterals;

QString ScreenFormat::fixed(double value, int decimals)
{
    return Format::fixed(value, decimals);
}

QString ScreenFormat::clock(double seconds)
{
    return Format::clock(seconds);
}

QString ScreenFormat::pace(double secondsPerKm)
{
    return Format::pace(secondsPerKm);
}

QString ScreenFormat::hour(int hour)
{
    return QString::asprintf("%02d:00", hour);
}

QString ScreenFormat::truncated(double value)
{
    if (!std::isfinite(value))
        return u"0"_s;
    // The limit lies just below 2^53, up to which a double holds every integer exactly, and well
    // inside qint64. -2.7 gives "-2", and -0.5 gives "0" without a sign.
    return QString::number(qint64(std::trunc(std::clamp(value, -9e15, 9e15))));
}

int ScreenFormat::roundedHalfAway(double value)
{
    if (!std::isfinite(value))
        return 0;
    // std::round rounds halves away from zero.
    const double r = std::round(value);
    // Clamped while still a double, because casting an out-of-range value to int is undefined: 3e9
    // becomes 2147483647.
    return int(std::clamp(r, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

QVariantList ScreenFormat::activityKinds()
{
    QVariantList kinds;
    for (ActivityKind kind : allActivityKinds)
        kinds.append(QVariantMap{{u"value"_s, rawValue(kind)}, {u"title"_s, title(kind)}});
    return kinds;
}

QVariantList ScreenFormat::unitsOptions()
{
    QVariantList options;
    for (Units units : allUnits)
        options.append(QVariantMap{{u"value"_s, rawValue(units)}, {u"title"_s, title(units)}});
    return options;
}

}  // namespace paceloom
