// Where the app keeps its own files: one "Paceloom" folder in the user's data directory.
#pragma once

#include <QString>

namespace paceloom::Storage {

// The user's data directory + "/Paceloom" (the temporary directory when the platform names
// none). Created with its parents on first use; a failure to create it is left to the writes.
QString directory();
// directory() + "/" + name.
QString fileURL(const QString &name);

}  // namespace paceloom::Storage
