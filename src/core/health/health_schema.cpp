// SPDX-License-Identifier: GPL-3.0-or-later
#include "health_schema.h"

#include "sqlite_statement.h"

#include <QList>
#include <QStringList>

#include <array>

namespace paceloom::HealthSchema {

using namespace Qt::StringLiterals;

namespace {

// inspect compares a file's tables with what this text builds, so a column added, moved or retyped
// here turns existing version 1 files foreign; such a change belongs in a new migration. Indexes,
// CHECKs and foreign keys are outside that comparison.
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

// The version is set last and inside the transaction that migrate holds, so the tables and their
// number are committed or rolled back together.
bool migrateTo1(sqlite3 *db) { return Sql::exec(db, schemaV1) && Sql::exec(db, "PRAGMA user_version = 1"); }

// Each workout keeps how many samples and route points it has: counted on every listing, they
// took 1.1 s of a 1.4 s `health list` at 40,000 workouts (8.6 M samples, 36.5 M points).
// The store adds to them as it adds rows, once a call: a trigger for each row added made the
// longest workout's write 60 % slower (19 to 31 ms). Triggers keep them right for every removal
// and move (an edit by hand; the store makes none), counting again from what is left where
// SQLite's cascades may run in either order.
constexpr const char *schemaV2 = R"sql(
ALTER TABLE workouts ADD COLUMN sample_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE workouts ADD COLUMN route_location_count INTEGER NOT NULL DEFAULT 0;
UPDATE workouts SET
    sample_count = (SELECT count(*) FROM quantity_samples s WHERE s.workout_id = workouts.id),
    route_location_count = (SELECT count(*) FROM route_locations l JOIN workout_routes r ON l.route_id = r.id
                            WHERE r.workout_id = workouts.id);
CREATE TRIGGER samples_removed AFTER DELETE ON quantity_samples WHEN OLD.workout_id IS NOT NULL BEGIN
    UPDATE workouts SET sample_count = sample_count - 1 WHERE id = OLD.workout_id;
END;
CREATE TRIGGER samples_moved AFTER UPDATE OF workout_id ON quantity_samples BEGIN
    UPDATE workouts SET sample_count = sample_count - 1 WHERE id = OLD.workout_id;
    UPDATE workouts SET sample_count = sample_count + 1 WHERE id = NEW.workout_id;
END;
CREATE TRIGGER route_locations_removed AFTER DELETE ON route_locations BEGIN
    UPDATE workouts SET route_location_count = route_location_count - 1
    WHERE id = (SELECT workout_id FROM workout_routes WHERE id = OLD.route_id);
END;
CREATE TRIGGER route_locations_moved AFTER UPDATE OF route_id ON route_locations BEGIN
    UPDATE workouts SET route_location_count = route_location_count - 1
    WHERE id = (SELECT workout_id FROM workout_routes WHERE id = OLD.route_id);
    UPDATE workouts SET route_location_count = route_location_count + 1
    WHERE id = (SELECT workout_id FROM workout_routes WHERE id = NEW.route_id);
END;
CREATE TRIGGER workout_routes_removed AFTER DELETE ON workout_routes BEGIN
    UPDATE workouts SET route_location_count =
        (SELECT count(*) FROM route_locations l JOIN workout_routes r ON l.route_id = r.id WHERE r.workout_id = workouts.id)
    WHERE id = OLD.workout_id;
END;
CREATE TRIGGER workout_routes_moved AFTER UPDATE OF workout_id ON workout_routes BEGIN
    UPDATE workouts SET route_location_count =
        (SELECT count(*) FROM route_locations l JOIN workout_routes r ON l.route_id = r.id WHERE r.workout_id = workouts.id)
    WHERE id IN (OLD.workout_id, NEW.workout_id);
END;
PRAGMA user_version = 2;
)sql";

bool migrateTo2(sqlite3 *db) { return Sql::exec(db, schemaV2); }

using Migration = bool (*)(sqlite3 *);
constexpr std::array<Migration, currentVersion> migrations{migrateTo1, migrateTo2};

// Every table with its columns and their declared types, one line each: the shape a version of
// ours must have exactly. SQLite's own tables (sqlite_sequence, sqlite_stat1) are left out.
QStringList tableShape(sqlite3 *db, QString *error)
{
    sqlite3_stmt *s = nullptr;
    QStringList lines;
    // A line reads like "workouts.start_ms INTEGER". The underscore is escaped because LIKE takes
    // a bare one as any character, which would also hide a table named sqliteX.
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
    // A list cut short by an error is dropped. An empty list therefore means either no tables or a
    // failure, and only the error text tells them apart.
    return rc == SQLITE_DONE ? lines : QStringList();
}

// The shape of each version as the migrations leave it, written out: building it by running them
// on a database in memory took 1.1 to 1.6 ms of every process that opened the store. The test of
// the schema builds it that way and compares (migratedShape).
constexpr std::array shapeV1{
    "authorizations.app_id TEXT",
    "authorizations.type TEXT",
    "authorizations.status TEXT",
    "authorizations.decided_ms INTEGER",
    "quantity_samples.id INTEGER",
    "quantity_samples.uuid BLOB",
    "quantity_samples.app_id TEXT",
    "quantity_samples.type TEXT",
    "quantity_samples.value REAL",
    "quantity_samples.unit TEXT",
    "quantity_samples.start_ms INTEGER",
    "quantity_samples.end_ms INTEGER",
    "quantity_samples.workout_id INTEGER",
    "route_locations.route_id INTEGER",
    "route_locations.seq INTEGER",
    "route_locations.timestamp_ms INTEGER",
    "route_locations.latitude REAL",
    "route_locations.longitude REAL",
    "route_locations.altitude REAL",
    "route_locations.horizontal_accuracy REAL",
    "route_locations.vertical_accuracy REAL",
    "route_locations.course REAL",
    "route_locations.speed REAL",
    "workout_metadata.workout_id INTEGER",
    "workout_metadata.key TEXT",
    "workout_metadata.value_type TEXT",
    "workout_metadata.value ",
    "workout_routes.id INTEGER",
    "workout_routes.uuid BLOB",
    "workout_routes.app_id TEXT",
    "workout_routes.workout_id INTEGER",
    "workouts.id INTEGER",
    "workouts.uuid BLOB",
    "workouts.app_id TEXT",
    "workouts.activity_type TEXT",
    "workouts.start_ms INTEGER",
    "workouts.end_ms INTEGER",
    "workouts.total_energy_kcal REAL",
    "workouts.total_distance_m REAL",
};
constexpr std::array shapeV2Added{
    "workouts.sample_count INTEGER",
    "workouts.route_location_count INTEGER",
};

QStringList linesOf(const auto &...parts)
{
    QStringList out;
    (..., [&] {
        for (const char *line : parts)
            out.append(QString::fromLatin1(line));
    }());
    return out;
}

}  // namespace

const QStringList &expectedShape(int version)
{
    static const std::array<QStringList, currentVersion + 1> shapes{QStringList(), linesOf(shapeV1),
                                                                    linesOf(shapeV1, shapeV2Added)};
    static const QStringList none;
    return version >= 0 && version <= currentVersion ? shapes[std::size_t(version)] : none;
}

QStringList migratedShape(int version)
{
    QStringList shape;
    sqlite3 *db = nullptr;
    if (version >= 0 && version <= currentVersion
        && sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) == SQLITE_OK) {
        bool built = true;
        for (int step = 0; step < version && built; ++step)
            built = migrations[std::size_t(step)](db);
        if (built)
            shape = tableShape(db, nullptr);
    }
    sqlite3_close(db);
    return shape;
}

std::optional<Inspection> inspect(sqlite3 *db, QString *error, const std::optional<Inspection> &trusted)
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
    sqlite3_stmt *cookieQuery = nullptr;
    std::optional<int> cookie;
    if (sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &cookieQuery, nullptr) == SQLITE_OK
        && sqlite3_step(cookieQuery) == SQLITE_ROW)
        cookie = sqlite3_column_int(cookieQuery, 0);
    sqlite3_finalize(cookieQuery);
    if (!cookie) {
        if (error)
            *error = Sql::lastError(db);
        return std::nullopt;
    }
    if (trusted && trusted->kind == Inspection::Kind::ours && trusted->version == version
        && trusted->schemaCookie == *cookie)
        return trusted;
    // No version of ours is below 0: another program's number.
    if (version < 0)
        return Inspection{Inspection::Kind::foreign, version, *cookie};
    if (version > currentVersion)
        return Inspection{Inspection::Kind::newer, version, *cookie};
    QString why;
    const QStringList shape = tableShape(db, &why);
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    if (version == 0 && shape.isEmpty())
        return Inspection{Inspection::Kind::empty, 0, *cookie};
    if (version == 0 || shape != expectedShape(version))
        return Inspection{Inspection::Kind::foreign, version, *cookie};
    return Inspection{Inspection::Kind::ours, version, *cookie};
}

std::optional<QString> migrate(sqlite3 *db)
{
    // A file of this version needs no step: no write transaction is begun for nothing.
    if (Sql::userVersion(db) == currentVersion)
        return std::nullopt;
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
