/*
 * Hands each QML call on to the matching Format function and keeps no state. Distance and speed
 * first turn their units text into a Units value through unitsOf().
 */
#include "display_format.h"

#include "synthesis/format.h"

namespace paceloom {

namespace {
// A text that parseUnits() cannot read comes back without a value, so the call still gives a text
// instead of failing.
Units unitsOf(const QString &raw) { return parseUnits(raw).value_or(Units::metric); }
}  // namespace

QString DisplayFormat::pace(double secondsPerKm) { return Format::pace(secondsPerKm); }
QString DisplayFormat::duration(double seconds) { return Format::duration(seconds); }
QString DisplayFormat::clock(double seconds) { return Format::clock(seconds); }
QString DisplayFormat::distance(double meters, const QString &units) { return Format::distance(meters, unitsOf(units)); }
QString DisplayFormat::speed(double kmh, const QString &units) { return Format::speed(kmh, unitsOf(units)); }
QString DisplayFormat::dateTime(const QDateTime &date) { return Format::dateTime(date); }
QString DisplayFormat::fixed(double value, int decimals) { return Format::fixed(value, decimals); }

}  // namespace paceloom
