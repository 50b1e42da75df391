/*
 * Defines the one logging category that the health code's warnings share.
 */
#include "health_log.h"

namespace paceloom {
Q_LOGGING_CATEGORY(lcHealth, "paceloom.health")
}
