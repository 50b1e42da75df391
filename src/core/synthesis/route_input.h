// SPDX-License-Identifier: GPL-3.0-or-later
// The generator's route: the resolved points, timed.
#pragma once

#include "models.h"

namespace paceloom {

// routeSamples of resolvedPoints, without building the track's point list in between.
QList<RouteSample> resolvedRoute(const RunPlan &plan, double distanceMeters, const QDateTime &start,
                                 double duration);

}  // namespace paceloom
