// SPDX-License-Identifier: GPL-3.0-or-later
// A data folder as a long-time user's: many saved routes of many points and a full history,
// written in the stores' own file format, for the start-up and screen benchmarks; and a health
// store of many workouts, each a copy of one the tool wrote.
#pragma once

#include "records/history_store.h"
#include "records/json_file.h"
#include "records/route_library.h"

#include "child_usage.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include <cmath>
#include <numbers>

#include <sqlite3.h>

namespace paceloom::bench {

// A loop of `points` points around a lake, each route shifted a little.
inline QList<RoutePoint> loopPoints(int route, int points)
{
    QList<RoutePoint> out;
    out.reserve(points);
    for (int i = 0; i < points; ++i) {
        const double a = i * 2 * std::numbers::pi / points;
        out.append(RoutePoint{QUuid::createUuid(), 30.25 + 0.001 * route / 100.0 + 0.01 * std::sin(a),
                              120.14 + 0.012 * std::cos(a)});
    }
    return out;
}

inline HistoryEntry historyEntry(int n)
{
    const QDateTime start(QDate(2024, 5, 1), QTime(7, 30), Qt::UTC);
    return HistoryEntry{QUuid::createUuid(), start.addSecs(qint64(n) * 3600), allActivityKinds[n % 4],
                        6012.5 + n, 2103.7, 151, 178, 386, 6120 + n, n % 3 != 0,
                        QStringLiteral("已写入健康：训练 1 条 · 样本 212 条"), start.addSecs(qint64(n) * 3600 + 2)};
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// "routes.json" as the library writes it (a QJsonDocument of the array, indented), one route at a
// time: the whole array as a QJsonArray would take gigabytes for the largest libraries.
inline bool writeRoutes(const QString &path, int routes, int pointsPerRoute)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QDateTime created(QDate(2024, 4, 1), QTime(6, 0), Qt::UTC);
    bool ok = file.write(routes ? "[\n" : "[\n]\n") >= 0;
    for (int r = 0; r < routes && ok; ++r) {
        const QByteArray object = QJsonDocument(Coding::encode(SavedRoute{QUuid::createUuid(), QStringLiteral("路线 %1").arg(r + 1),
                                                                          loopPoints(r, pointsPerRoute), created.addSecs(r * 60)}))
                                      .toJson(QJsonDocument::Indented);
        QByteArray nested = "    " + object.chopped(1);
        nested.replace("\n", "\n    ");
        ok = file.write(nested) >= 0 && file.write(r + 1 < routes ? ",\n" : "\n]\n") >= 0;
    }
    return ok && file.flush();
}

// "routes.json" and "history.json" in `dataDir` (the app's data folder, XDG_DATA_HOME/Paceloom).
inline bool writeStores(const QString &dataDir, int routes, int pointsPerRoute, int historyEntries)
{
    if (!QDir().mkpath(dataDir))
        return false;
    QJsonArray historyArray;
    for (int n = 0; n < historyEntries; ++n)
        historyArray.append(Coding::encode(historyEntry(n)));
    return writeRoutes(QDir(dataDir).filePath(QStringLiteral("routes.json")), routes, pointsPerRoute)
           && writeFile(QDir(dataDir).filePath(QStringLiteral("history.json")), JsonFile::indented(historyArray));
}

namespace detail {

inline bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Steps `sql` once with the integers bound in order.
inline bool step(sqlite3 *db, const char *sql, std::initializer_list<sqlite3_int64> values)
{
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        return false;
    int i = 0;
    for (sqlite3_int64 v : values)
        sqlite3_bind_int64(s, ++i, v);
    const int rc = sqlite3_step(s);
    sqlite3_finalize(s);
    return rc == SQLITE_DONE;
}

}  // namespace detail

// A home (as runInHome makes it) whose health store holds `workouts` workouts as the tool writes
// them: one of each kind written by `cli` (an outdoor run of 6 km has 214 samples and 1,201 route
// points), then copied in turn, 5 h 7 min apart backwards, each copy with uuids of its own. Its
// tables interleave as the store's own saves leave them. 40,000 workouts: 8.6 M samples, 36 M
// route points, 3.2 GB. Made once and kept where `home` names it: building it takes minutes.
inline bool writeHealthHome(const QString &cli, const QString &home, int workouts)
{
    const QString done = home + QStringLiteral("/complete");
    if (QFile::exists(done))
        return true;
    QDir(home).removeRecursively();
    for (const char *sub : {"config", "data", "runtime", "out"})
        QDir().mkpath(home + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString plan = home + QStringLiteral("/plan.json");
    if (!runInHome({cli, QStringLiteral("plan")}, home, plan)
        || !runInHome({cli, QStringLiteral("health"), QStringLiteral("authorize"), QStringLiteral("--yes")}, home))
        return false;
    QFile planFile(plan);
    if (!planFile.open(QIODevice::ReadOnly))
        return false;
    const QByteArray example = planFile.readAll();
    planFile.close();
    for (const char *kind : {"outdoor_run", "indoor_run", "outdoor_walk", "outdoor_ride"}) {
        QByteArray kindPlan = example;
        kindPlan.replace("\"outdoor_run\"", QByteArray("\"") + kind + '"');
        if (!writeFile(plan, kindPlan)
            || !runInHome({cli, QStringLiteral("generate"), QStringLiteral("--plan"), plan, QStringLiteral("--out"),
                           QStringLiteral("out"), QStringLiteral("--write-health")},
                          home))
            return false;
    }
    QDir(home + QStringLiteral("/out")).removeRecursively();
    QDir().mkpath(home + QStringLiteral("/out"));
    if (!writeFile(plan, example))
        return false;

    const QByteArray path = QFile::encodeName(home + QStringLiteral("/data/PaceloomHealth/health.sqlite"));
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && detail::exec(db, "PRAGMA journal_mode = DELETE") && detail::exec(db, "PRAGMA synchronous = OFF")
        && detail::exec(db, "PRAGMA cache_size = -262144");
    constexpr sqlite3_int64 spacingMs = (5 * 3600 + 7 * 60) * 1000LL;
    for (sqlite3_int64 id = 5; ok && id <= workouts; ++id) {
        if ((id - 5) % 1000 == 0)
            ok = detail::exec(db, "BEGIN");
        const sqlite3_int64 from = (id - 1) % 4 + 1, shift = (id - 4) * spacingMs;
        ok = ok
            && detail::step(
                 db,
                 "INSERT INTO workouts (id, uuid, app_id, activity_type, start_ms, end_ms, total_energy_kcal, "
                 "total_distance_m, sample_count, route_location_count) SELECT ?1, randomblob(16), app_id, "
                 "activity_type, start_ms - ?3, end_ms - ?3, total_energy_kcal, total_distance_m, "
                 "sample_count, route_location_count FROM workouts WHERE id = ?2",
                 {id, from, shift})
            && detail::step(
                 db,
                 "INSERT INTO workout_metadata SELECT ?1, key, value_type, CASE key WHEN 'HKExternalUUID' "
                 "THEN upper(hex(randomblob(16))) ELSE value END FROM workout_metadata WHERE workout_id = ?2",
                 {id, from})
            && detail::step(
                 db,
                 "INSERT INTO quantity_samples (uuid, app_id, type, value, unit, start_ms, end_ms, workout_id) "
                 "SELECT randomblob(16), app_id, type, value, unit, start_ms - ?3, end_ms - ?3, ?1 "
                 "FROM quantity_samples WHERE workout_id = ?2 ORDER BY id",
                 {id, from, shift})
            && detail::step(db,
                            "INSERT INTO workout_routes (uuid, app_id, workout_id) SELECT randomblob(16), app_id, ?1 "
                            "FROM workout_routes WHERE workout_id = ?2",
                            {id, from})
            && detail::step(db,
                            "INSERT INTO route_locations SELECT (SELECT id FROM workout_routes WHERE workout_id = ?1), "
                            "seq, timestamp_ms - ?3, latitude, longitude, altitude, horizontal_accuracy, "
                            "vertical_accuracy, course, speed FROM route_locations WHERE route_id = "
                            "(SELECT id FROM workout_routes WHERE workout_id = ?2) ORDER BY seq",
                            {id, from, shift});
        if (ok && ((id - 4) % 1000 == 0 || id == workouts))
            ok = detail::exec(db, "COMMIT");
    }
    // Back to the store's own journal, as it keeps the file.
    ok = ok && detail::exec(db, "PRAGMA journal_mode = WAL");
    sqlite3_close(db);
    return ok && writeFile(done, QByteArray());
}

}  // namespace paceloom::bench
