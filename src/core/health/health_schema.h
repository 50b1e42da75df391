// SPDX-License-Identifier: GPL-3.0-or-later
// The health database's schema: the migrations that build it version by version, and the check
// that a file is ours before anything is written into it.
#pragma once

#include <QString>

#include <optional>

#include <sqlite3.h>

namespace paceloom::HealthSchema {

inline constexpr int currentVersion = 1;

// What a file holds, judged without writing to it.
struct Inspection {
    enum class Kind {
        empty,    // no tables and version 0: a new file, ours to build
        ours,     // our tables at `version` (1 to currentVersion)
        newer,    // a later version of ours
        foreign,  // not empty and not ours
    };
    Kind kind = Kind::empty;
    int version = 0;
};

// Reads the version and the tables of an open connection; the reason when it cannot.
std::optional<Inspection> inspect(sqlite3 *db, QString *error);

// Brings the file from its version to currentVersion, each step in its own transaction that ends
// by setting user_version. Safe against another process migrating at the same time.
std::optional<QString> migrate(sqlite3 *db);

}  // namespace paceloom::HealthSchema
