// SPDX-License-Identifier: GPL-3.0-or-later
// Random (version 4) identifiers for many points at once: one read of the system random
// source instead of one per point.
#pragma once

#include "models.h"

namespace paceloom {

void assignFreshIds(QList<RoutePoint> &points);

}  // namespace paceloom
