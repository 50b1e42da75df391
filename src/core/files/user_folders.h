// SPDX-License-Identifier: GPL-3.0-or-later
// Where the user's data and settings folders are. The XDG base directory rules decide: an
// XDG_DATA_HOME or XDG_CONFIG_HOME that is an absolute path, else the folder under HOME. A relative
// XDG path is ignored, as those rules say (it would move the stores with the current folder), and
// without an absolute HOME there is no folder at all rather than one under "/".
#pragma once

#include <QString>

#include <optional>

namespace paceloom::UserFolders {

enum class Kind { data, config };

// The folder, or empty with the reason in `error` when there is none. In Qt's test mode, Qt's
// own test folders.
QString location(Kind kind, QString *error = nullptr);

// Why the app's stores have no place here; nothing when both folders are known.
std::optional<QString> problem();

// The "Files:" block of the programs' --help: each file the stores keep, where it is for this user
// ($XDG_CONFIG_HOME or $XDG_DATA_HOME where that folder is unknown) and what it holds. Makes
// nothing.
QString filesHelp();

}  // namespace paceloom::UserFolders
