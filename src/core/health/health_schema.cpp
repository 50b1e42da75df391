// SPDX-License-Identifier: GPL-3.0-or-later
#include "health_schema.h"

#include "sqlite_statement.h"

#include <QList>
#include <QStringList>

#include <array>

namespace paceloom::HealthSchema {

using namespace Qt::StringLiterals;

namespace {

constexpr const char *schemaV1 = R"sql(
CREATE TABLE workouts (
    id INTEGER PRIMARY KEY,
    uuid BLOB NOT NULL UNIQUE,
    app_id TEXT NOT NULL,
    activity_type TEXT NOT NULL,
    start_ms INTEGER NOT NULL,
    end_ms INTEGER NOT NULL,
    total_energy_kcal REAL NOT NULL,
    total_distance_m REAL NOT NULL
);
CREATE INDEX workouts_by_start ON workouts(start_ms);
-- Samples get no index on their random uuid: thousands of random keys per save would dirty
-- pages all over such an index, and nothing looks a sample up by it.
CREATE TABLE workout_metadata (
    workout_id INTEGER NOT NULL REFERENCES workouts(id) ON DELETE CASCADE,
    key TEXT NOT NULL,
    value_type TEXT NOT NULL CHECK (value_type IN ('bool', 'text', 'number')),
    value,  -- no declared type: stored exactly as bound, text that looks numeric stays text
    PRIMARY KEY (workout_id, key)
) WITHOUT ROWID;
CREATE TABLE quantity_samples (
    id INTEGER PRIMARY KEY,
    uuid BLOB NOT NULL,
    app_id TEXT NOT NULL,
    type TEXT NOT NULL,
    value REAL NOT NULL,
    unit TEXT NOT NULL,
    start_ms INTEGER NOT NULL,
    end_ms INTEGER NOT NULL,
    workout_id INTEGER REFERENCES workouts(id) ON DELETE SET NULL
);
CREATE INDEX quantity_samples_by_workout ON quantity_samples(workout_id);
CREATE TABLE workout_routes (
    id INTEGER PRIMARY KEY,
    uuid BLOB NOT NULL UNIQUE,
    app_id TEXT NOT NULL,
    workout_id INTEGER NOT NULL REFERENCES workouts(id) ON DELETE CASCADE
);
CREATE INDEX workout_routes_by_workout ON workout_routes(workout_id);
CREATE TABLE route_locations (
    route_id INTEGER NOT NULL REFERENCES workout_routes(id) ON DELETE CASCADE,
    seq INTEGER NOT NULL,
    timestamp_ms INTEGER NOT NULL,
    latitude REAL NOT NULL,
    longitude REAL NOT NULL,
    altitude REAL NOT NULL,
    horizontal_accuracy REAL NOT NULL,
    vertical_accuracy REAL NOT NULL,
    course REAL NOT NULL,
    speed REAL NOT NULL,
    PRIMARY KEY (route_id, seq)
) WITHOUT ROWID;
CREATE TABLE authorizations (
    app_id TEXT NOT NULL,
    type TEXT NOT NULL,
    status TEXT NOT NULL CHECK (status IN ('granted', 'denied')),
    decided_ms INTEGER NOT NULL,
    PRIMARY KEY (app_id, type)
) WITHOUT ROWID;
)sql";

bool migrateTo1(sqlite3 *db) { return Sql::exec(db, schemaV1) && Sql::exec(db, "PRAGMA user_version = 1"); }

using Migration = bool (*)(sqlite3 *);
constexpr std::array<Migration, currentVersion> migrations{migrateTo1};

// Every table with its columns and their declared types, one line each: the shape a version of
// ours must have exactly. SQLite's own tables (sqlite_sequence, sqlite_stat1) are left out.
QStringList tableShape(sqlite3 *db, QString *error)
{
    sqlite3_stmt *s = nullptr;
    QStringList lines;
    int rc = sqlite3_prepare_v2(db,
                                "SELECT m.name || '.' || p.name || ' ' || p.type FROM sqlite_master m "
                                "JOIN pragma_table_info(m.name) p WHERE m.type = 'table' "
                                "AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY m.name, p.cid",
                                -1, &s, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            lines.append(Sql::textFrom(s, 0));
    }
    if (rc != SQLITE_DONE && error)
        *error = Sql::lastError(db);
    sqlite3_finalize(s);
    return rc == SQLITE_DONE ? lines : QStringList();
}

// The shape of each version, built once by running the migrations on a database in memory.
const QList<QStringList> &expectedShapes()
{
    static const QList<QStringList> shapes = [] {
        QList<QStringList> out{QStringList()};
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) == SQLITE_OK) {
            for (Migration step : migrations) {
                if (!step(db))
                    break;
                out.append(tableShape(db, nullptr));
            }
        }
        sqlite3_close(db);
        return out;
    }();
    return shapes;
}

}  // namespace

std::optional<Inspection> inspect(sqlite3 *db, QString *error)
{
    // The version and the tables are read in one transaction: read apart, another connection's
    // first migration can commit between them, and its new tables under the old version 0 would
    // look like someone else's database.
    Sql::Transaction snapshot(db, Sql::Transaction::Mode::read);
    const std::optional<int> stored = snapshot.isOpen() ? Sql::userVersion(db) : std::nullopt;
    if (!stored) {
        if (error)
            *error = Sql::lastError(db);
        return std::nullopt;
    }
    const int version = *stored;
    // No version of ours is below 0: another program's number.
    if (version < 0)
        return Inspection{Inspection::Kind::foreign, version};
    if (version > currentVersion)
        return Inspection{Inspection::Kind::newer, version};
    QString why;
    const QStringList shape = tableShape(db, &why);
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    if (version == 0 && shape.isEmpty())
        return Inspection{Inspection::Kind::empty, 0};
    const QList<QStringList> &expected = expectedShapes();
    if (version == 0 || version >= expected.size() || shape != expected[version])
        return Inspection{Inspection::Kind::foreign, version};
    return Inspection{Inspection::Kind::ours, version};
}

std::optional<QString> migrate(sqlite3 *db)
{
    for (int target = 1; target <= currentVersion; ++target) {
        Sql::Transaction txn(db);
        if (!txn.isOpen())
            return Sql::lastError(db);
        // Another process may have migrated between our look and our lock.
        const std::optional<int> current = Sql::userVersion(db);
        if (!current)
            return Sql::lastError(db);
        if (*current >= target)
            continue;
        if (!migrations[std::size_t(target - 1)](db) || !txn.commit())
            return Sql::lastError(db);
    }
    return std::nullopt;
}

}  // namespace paceloom::HealthSchema
