// SPDX-License-Identifier: GPL-3.0-or-later
#include "health_log.h"

namespace paceloom {
// Defines the category behind lcHealth, which logging rules select as paceloom.health.
Q_LOGGING_CATEGORY(lcHealth, "paceloom.health")
}
