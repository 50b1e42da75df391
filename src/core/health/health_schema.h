// SPDX-License-Identifier: GPL-3.0-or-later
// The health database's schema: the migrations that build it version by version, and the check
// that a file is ours before anything is written into it.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include <sqlite3.h>

namespace paceloom::HealthSchema {

inline constexpr int currentVersion = 2;
// Reading takes files from this version on; only writing migrates them.
inline constexpr int oldestReadableVersion = 1;
// Since this version each workout keeps its sample and route point counts.
inline constexpr int countsKept = 2;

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
    int schemaCookie = 0;  // SQLite's count of the file's schema changes when it was looked at
};

// Reads the version and the tables of an open connection; the reason when it cannot. `trusted`:
// what an earlier look at the same file found ours; while the file's schema cookie is the one
// that look saw (SQLite counts every change of a table in it), its tables are not read again.
std::optional<Inspection> inspect(sqlite3 *db, QString *error, const std::optional<Inspection> &trusted = {});

// Every table's columns with their declared types, one "table.column TYPE" line each, as a file
// of `version` must have them (nothing for a version that is not ours), and as running the
// migrations up to `version` on a database in memory makes them, for the test that keeps the two
// in step.
const QStringList &expectedShape(int version);
QStringList migratedShape(int version);

// Brings the file from its version to currentVersion, each step in its own transaction that ends
// by setting user_version. Safe against another process migrating at the same time.
std::optional<QString> migrate(sqlite3 *db);

}  // namespace paceloom::HealthSchema
