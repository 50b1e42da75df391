// SPDX-License-Identifier: GPL-3.0-or-later
#include "formatter.h"

#include "prefs/language.h"
#include "synthesis/format.h"
#include "synthesis/models.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {
// Formatting helpers that QML calls: many pass straight to Format, while text shaping, data sizes,
// rounding and the option lists are worked out here. Units arrive as text and go through one
// parser that falls back to metric, so distance, speed and suffix agree on the unit. The option
// lists are built anew on each read, and languageChanged tells bindings to read their titles
// again.
Units unitsOf(const QString &raw) { return parseUnits(raw).value_or(Units::metric); }
}  // namespace

Formatter::Formatter(QObject *parent) : QObject(parent)
{
    Language::watchChanges(this, [this] { emit languageChanged(); });
}

QString Formatter::fixed(double value, int decimals) { return Format::fixed(value, decimals); }
QString Formatter::pace(double secondsPerKm) { return Format::pace(secondsPerKm); }
QString Formatter::duration(double seconds) { return Format::duration(seconds); }
QString Formatter::clock(double seconds) { return Format::clock(seconds); }
QString Formatter::distance(double meters, const QString &units) { return Format::distance(meters, unitsOf(units)); }
QString Formatter::speed(double kmh, const QString &units) { return Format::speed(kmh, unitsOf(units)); }
QString Formatter::distanceSuffix(const QString &units)
{
    return paceloom::distanceSuffix(unitsOf(units));
}
QString Formatter::dateTime(const QDateTime &date) { return Format::dateTime(date); }
QString Formatter::keepTail(const QString &text)
{
    // U+2060 WORD JOINER: no line break on either side of it, and nothing drawn.
    const auto counted = [](QChar c) { return !c.isSpace() && !c.isPunct() && !c.isSymbol(); };
    // Walks back from the end until two counted characters are met, passing over punctuation,
    // symbols and spaces. In "显示。" the mark at 2 is skipped, 示 at 1 is the first and 显 at 0 the
    // second, so `from` becomes 0. With fewer than two it stays -1.
    qsizetype found = 0, from = -1;
    for (qsizetype i = text.size() - 1; i >= 0 && found < 2; --i) {
        if (counted(text.at(i)) && ++found == 2)
            from = i;
    }
    if (from < 0)
        return text;
    QString out = text.left(from + 1);
    // The joiner goes before every character after `from`, trailing punctuation included, so "显示。"
    // wraps as one piece.
    for (qsizetype i = from + 1; i < text.size(); ++i)
        out.append(QChar(0x2060)).append(text.at(i));
    return out;
}

QString Formatter::upperLatin(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.script() == QChar::Script_Latin)
            c = c.toUpper();
    }
    return out;
}

QString Formatter::dataSize(qint64 bytes)
{
    // The C locale's IEC units, but "B" where it writes the English word "bytes".
    return bytes < 1024 ? QString::number(bytes) + u" B"_s : QLocale::c().formattedDataSize(bytes, 1);
}
QString Formatter::hour(int hour) { return QString::asprintf("%02d:00", hour); }

int Formatter::roundedHalfAway(double value)
{
    // NaN would pass through the clamp below, and infinities would become an int limit; both give
    // 0 instead.
    if (!std::isfinite(value))
        return 0;
    // std::round rounds halves away from zero.
    const double r = std::round(value);
    // Clamped while still a double, because converting an out-of-range double to int is undefined.
    return int(std::clamp(r, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

QVariantList Formatter::activityKinds()
{
    QVariantList kinds;
    for (ActivityKind kind : allActivityKinds)
        kinds.append(QVariantMap{{u"value"_s, rawValue(kind)}, {u"title"_s, title(kind)}});
    return kinds;
}

QVariantList Formatter::unitsOptions()
{
    QVariantList options;
    for (Units units : allUnits)
        options.append(QVariantMap{{u"value"_s, rawValue(units)}, {u"title"_s, title(units)}});
    return options;
}

}  // namespace paceloom
