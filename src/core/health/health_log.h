// SPDX-License-Identifier: GPL-3.0-or-later
// The health subsystem's log: failures it handles itself (a rollback, a row it cannot read, a
// fallback the writer took) leave a warning here with the file and the system's reason.
#pragma once

#include <QLoggingCategory>

namespace paceloom {
Q_DECLARE_LOGGING_CATEGORY(lcHealth)
}
