// SPDX-License-Identifier: GPL-3.0-or-later
// The record the point series hands each writer, apart from exporters.h so the series needs
// nothing of the writers' interface.
#pragma once

#include "synthesis/models.h"

#include <QDateTime>

#include <optional>

namespace paceloom {

// One sample of the exported track, shared by the three writers.
struct ExportPoint {
    QDateTime date;
    std::optional<double> latitude;
    std::optional<double> longitude;
    double altitude = 0;
    double distanceMeters = 0;
    double speed = 0;
    std::optional<int> heartRate;
    std::optional<int> cadence;

    bool operator==(const ExportPoint &) const = default;
};

inline size_t qHash(const ExportPoint &p, size_t seed = 0)
{
    return qHashMulti(seed, p.date, hashOptional(p.latitude, seed), hashOptional(p.longitude, seed), p.altitude,
                      p.distanceMeters, p.speed, hashOptional(p.heartRate, seed), hashOptional(p.cadence, seed));
}

}  // namespace paceloom
