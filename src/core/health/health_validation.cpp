// SPDX-License-Identifier: GPL-3.0-or-later
#include "health_validation.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace paceloom::HealthValidation {

using namespace Qt::StringLiterals;

namespace {

// Decides whether a workout, a sample or a route location is acceptable, and returns the
// translated text of the first rule it breaks, or nothing. Each overload of invalidReason runs its
// checks in a fixed order and leaves the object unchanged. They share one helper for finite
// numbers, and the two kinds with a time span share another for their dates.
bool finiteAll(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Gives only the part about the times; the callers put their own subject in front. Equal start and
// end pass, so a sample may describe an instant.
std::optional<QString> invalidDates(const QDateTime &start, const QDateTime &end)
{
    if (!start.isValid() || !end.isValid())
        return QCoreApplication::translate("HealthValidation", "时间缺失");
    if (end < start)
        return QCoreApplication::translate("HealthValidation", "结束时间早于开始时间");
    return std::nullopt;
}

}  // namespace

std::optional<QString> invalidReason(const Workout &w)
{
    if (w.uuid.isNull())
        return QCoreApplication::translate("HealthValidation", "训练记录没有标识");
    if (auto bad = invalidDates(w.startDate, w.endDate))
        return QCoreApplication::translate("HealthValidation", "训练记录%1").arg(*bad);
    // The sign tests alone would let NaN through, since NaN < 0 is false. Zero totals are
    // accepted.
    if (!finiteAll({w.totalEnergyBurnedKcal, w.totalDistanceMeters}) || w.totalEnergyBurnedKcal < 0 ||
        w.totalDistanceMeters < 0)
        return QCoreApplication::translate("HealthValidation", "训练记录的总能量或总距离不是有效的数");
    for (auto it = w.metadata.cbegin(); it != w.metadata.cend(); ++it) {
        const int type = it.value().typeId();
        // Whole numbers pass too. An empty QVariant has none of these types and is refused.
        if (type != QMetaType::Bool && type != QMetaType::QString && type != QMetaType::Double &&
            type != QMetaType::Int && type != QMetaType::LongLong)
            return QCoreApplication::translate("HealthValidation", "元数据「%1」的类型不受支持").arg(it.key());
    }
    return std::nullopt;
}

std::optional<QString> invalidReason(const QuantitySample &s)
{
    const QString name = title(s.type);
    if (s.uuid.isNull())
        return QCoreApplication::translate("HealthValidation", "「%1」样本没有标识").arg(name);
    // The isQuantity half matters: workout and workoutRoute have rows with the unit count, so a
    // unit match alone would accept them as samples.
    if (!traits(s.type).isQuantity || s.unit != traits(s.type).unit)
        return QCoreApplication::translate("HealthValidation", "「%1」样本的单位不对").arg(name);
    if (!std::isfinite(s.value) || s.value < 0)
        return QCoreApplication::translate("HealthValidation", "「%1」样本的数值不是有效的数").arg(name);
    if (auto bad = invalidDates(s.startDate, s.endDate))
        return QCoreApplication::translate("HealthValidation", "「%1」样本%2").arg(name, *bad);
    return std::nullopt;
}

std::optional<QString> invalidReason(const Location &l)
{
    if (!l.timestamp.isValid())
        return QCoreApplication::translate("HealthValidation", "轨迹点缺少时间");
    // The limits are inclusive, so 90 and -180 pass. Accuracy, course and speed need only be
    // finite, which lets a course of -1 for unknown through.
    if (!finiteAll({l.latitude, l.longitude, l.altitude, l.horizontalAccuracy, l.verticalAccuracy, l.course,
                    l.speed}) ||
        std::abs(l.latitude) > 90 || std::abs(l.longitude) > 180)
        return QCoreApplication::translate("HealthValidation", "轨迹点的坐标不是有效的数");
    return std::nullopt;
}

}  // namespace paceloom::HealthValidation
