// SPDX-License-Identifier: GPL-3.0-or-later
// Where the app keeps its own files: one private "Paceloom" folder in the user's data directory.
#pragma once

#include <QLoggingCategory>
#include <QString>

namespace paceloom {

Q_DECLARE_LOGGING_CATEGORY(lcRecords)

namespace Storage {

// The user's data directory + "/Paceloom" (the temporary directory when the platform names
// none). Created 0700 with its parents on first use, and tightened to 0700 when it is looser;
// a failure is warned about and left to the writes, which report it.
QString directory();
// directory() + "/" + name.
QString filePath(const QString &name);

}  // namespace Storage

}  // namespace paceloom
