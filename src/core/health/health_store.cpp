// SPDX-License-Identifier: GPL-3.0-or-later
#include "health_store.h"

#include <QCoreApplication>

namespace paceloom {

using namespace Qt::StringLiterals;

// Turns the store's enums into identifier text and back. Going out, an enum value is used as the
// index of its table row; coming back, a parser scans the same table for an exact, case-sensitive
// match and returns nothing for unknown text. Object types use the table behind traits(), while
// units and activities have their own tables here.
QString identifier(HealthObjectType t)
{
    const auto id = traits(t).identifier;
    return QString::fromLatin1(id.data(), qsizetype(id.size()));
}

QString title(HealthObjectType t) { return QCoreApplication::translate("HealthObjectType", traits(t).title); }

std::optional<HealthObjectType> parseHealthObjectType(QStringView id)
{
    for (const auto &row : healthObjectTypeTable) {
        if (id == QLatin1StringView(row.identifier.data(), qsizetype(row.identifier.size())))
            return row.type;
    }
    return std::nullopt;
}

namespace {
// Rows must keep the enum's order, because identifier() indexes by value: countPerMinute is 3 and
// reads the fourth row. The parser reads the row's own unit, so a misplaced row would make the two
// directions disagree.
constexpr std::array<std::pair<HealthUnit, QStringView>, 4> unitNames{{
    {HealthUnit::meter, u"m"},
    {HealthUnit::kilocalorie, u"kcal"},
    {HealthUnit::count, u"count"},
    {HealthUnit::countPerMinute, u"count/min"},
}};

constexpr std::array<std::pair<WorkoutActivityType, QStringView>, 3> activityNames{{
    {WorkoutActivityType::running, u"running"},
    {WorkoutActivityType::walking, u"walking"},
    {WorkoutActivityType::cycling, u"cycling"},
}};
}  // namespace

QString identifier(HealthUnit u) { return unitNames[static_cast<std::size_t>(u)].second.toString(); }

std::optional<HealthUnit> parseHealthUnit(QStringView id)
{
    for (const auto &[unit, name] : unitNames) {
        if (id == name)
            return unit;
    }
    return std::nullopt;
}

QString identifier(WorkoutActivityType a) { return activityNames[static_cast<std::size_t>(a)].second.toString(); }

std::optional<WorkoutActivityType> parseWorkoutActivityType(QStringView id)
{
    for (const auto &[type, name] : activityNames) {
        if (id == name)
            return type;
    }
    return std::nullopt;
}

}  // namespace paceloom
