// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlite_health_store.h"

#include "health_database.h"
#include "health_log.h"
#include "health_schema.h"
#include "health_validation.h"
#include "sqlite_statement.h"
#include "store_failure.h"
#include "files/user_folders.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <set>

namespace paceloom {

using namespace Qt::StringLiterals;

// Keeps workouts, samples, routes and each app's write permissions in one SQLite file and reads
// them back. The saving calls share one path: check the objects, take the database lock, open for
// writing, begin a transaction, check the permissions, insert, commit; an early return skips the
// commit, so nothing of that call stays. save has to store a workout before addSamples or
// finishRoute can attach rows to it, as both look it up by its uuid. Reads open the file for
// reading and take a missing database for an empty one. The assertion ties the version number the
// class publishes to the one the schema uses.
static_assert(SqliteHealthStore::schemaVersion == HealthSchema::currentVersion);

namespace {

// Both words are stored in the status column. decision() compares with the first and takes any
// other text as a refusal, so changing either word would change how existing rows are read.
constexpr auto grantedText = "granted";
constexpr auto deniedText = "denied";

}  // namespace

// ---- Route builder -----------------------------------------------------------------------------

class SqliteHealthStore::RouteBuilder final : public WorkoutRouteBuilder {
public:
    explicit RouteBuilder(SqliteHealthStore *store) : m_store(store) {}

    // Points are gathered in memory and the database is not touched until finishRoute. The whole
    // batch is checked before any of it is added, so a refused batch leaves the earlier points as
    // they were.
    HealthStoreOutcome insertRouteData(const QList<Location> &locations) override
    {
        if (m_finished)
            return fail(StoreFailure::routeFinished);
        for (const Location &l : locations) {
            if (auto bad = HealthValidation::invalidReason(l))
                return fail(StoreFailure::invalidObject, *bad);
        }
        // The common single insertion shares the caller's list instead of copying it.
        if (m_locations.isEmpty())
            m_locations = locations;
        else
            m_locations.append(locations);
        return HealthStoreOutcome::ok();
    }

    RouteFinishOutcome finishRoute(const Workout &workout) override
    {
        if (m_finished)
            return {std::nullopt, failureText(StoreFailure::routeFinished)};
        RouteFinishOutcome outcome = m_store->finishRoute(m_locations, workout);
        // The builder closes only once the route is stored. After a failure it keeps its points,
        // so the caller can finish again, for example once the workout has been saved, without
        // inserting them a second time. After a success both methods refuse.
        if (outcome.route) {
            m_finished = true;
            m_locations.clear();
        }
        return outcome;
    }

private:
    // Not owned: the store that made the builder has to outlive it.
    SqliteHealthStore *m_store;
    QList<Location> m_locations;
    bool m_finished = false;
};

// ---- The store ---------------------------------------------------------------------------------

QString SqliteHealthStore::defaultDatabasePath()
{
    const QString base = UserFolders::location(UserFolders::Kind::data);
    // An empty path travels on as the mark of having no place to store: isHealthDataAvailable()
    // then answers false.
    if (base.isEmpty())
        return {};
    return base + u"/PaceloomHealth/health.sqlite"_s;
}

QString SqliteHealthStore::defaultAppId() { return u"Paceloom"_s; }

SqliteHealthStore::SqliteHealthStore() : SqliteHealthStore(defaultDatabasePath()) {}

SqliteHealthStore::SqliteHealthStore(QString databasePath, QString appId)
    : m_path(std::move(databasePath)), m_appId(std::move(appId))
{
    // The default folder is the app's own, whichever way the path was given.
    const QString defaultPath = defaultDatabasePath();
    // Compares folders, not files, so another file name inside the default folder counts as the
    // app's own too. An empty path on either side never does. absolutePath() does not resolve
    // symbolic links, so a link that leads to the same folder counts as a different one.
    const bool ownFolder = !m_path.isEmpty() && !defaultPath.isEmpty()
        && QFileInfo(m_path).absolutePath() == QFileInfo(defaultPath).absolutePath();
    m_db = std::make_unique<HealthDatabase>(m_path, ownFolder);
}

// Defined here because destroying the HealthDatabase needs its complete type, which this file
// includes.
SqliteHealthStore::~SqliteHealthStore() = default;

void SqliteHealthStore::setAuthorizationPrompt(AuthorizationPrompt prompt)
{
    // The prompt has a mutex of its own, so replacing it does not wait for a long database write.
    QMutexLocker lock(&m_promptMutex);
    m_prompt = std::move(prompt);
}

// Looks at the path alone; whether the file can be opened shows only when a call tries it, or
// through readProblem().
bool SqliteHealthStore::isHealthDataAvailable() const { return !m_path.isEmpty(); }

bool SqliteHealthStore::supportsType(HealthObjectType) const { return true; }

namespace {

constexpr const char *selectDecision = "SELECT status FROM authorizations WHERE app_id = ?1 AND type = ?2";

// Expects a statement prepared from selectDecision, with the database lock held by the caller. No
// row, or a step that fails, reads as not determined, which checkGranted treats as a refusal, so
// an unreadable decision does not let a write through.
AuthorizationStatus decision(sqlite3_stmt *s, const QByteArray &appId, HealthObjectType type)
{
    Sql::StatementUse use(s);
    Sql::bindBytes(s, 1, appId);
    Sql::bindStatic(s, 2, traits(type).identifier);
    if (sqlite3_step(s) != SQLITE_ROW)
        return AuthorizationStatus::notDetermined;
    return std::string_view(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))) == grantedText
               ? AuthorizationStatus::sharingAuthorized
               : AuthorizationStatus::sharingDenied;
}

}  // namespace

AuthorizationStatus SqliteHealthStore::authorizationStatus(HealthObjectType type)
{
    // This answer has no room for a failure: it reads as undecided, and the log keeps the reason.
    const auto undecided = [&](const QString &why) {
        qCWarning(lcHealth).noquote() << "share decision for" << identifier(type) << "in" << m_path
                                      << "read as undecided:" << why;
        return AuthorizationStatus::notDetermined;
    };
    QMutexLocker lock(&m_db->mutex);
    if (auto error = m_db->open(HealthDatabase::Access::read))
        return undecided(*error);
    // Opening for reading without an error but also without a handle means there is no database
    // yet, hence no decision either.
    if (!m_db->handle())
        return AuthorizationStatus::notDetermined;
    sqlite3_stmt *s = m_db->statement(selectDecision);
    if (!s)
        return undecided(m_db->errorText());
    return decision(s, m_appId.toUtf8(), type);
}

// Works in three steps: collect the undecided types under the database lock, ask with no lock
// held, then store the answers under the lock again. Success means that each type has a decision,
// not that it was granted: a type already denied is not asked about again and still gives ok. The
// saving calls check the grants themselves.
HealthStoreOutcome SqliteHealthStore::requestAuthorization(const QList<HealthObjectType> &shareTypes,
                                                           const QList<HealthObjectType> &)
{
    // Only writing is ever decided here; nothing in this store is shared for reading.
    QList<HealthObjectType> undecided;
    {
        QMutexLocker lock(&m_db->mutex);
        if (auto error = m_db->open(HealthDatabase::Access::read))
            return HealthStoreOutcome::failure(*error);
        // Without a database the statement stays null, and the loop below then counts each type as
        // undecided. A null statement with an open database is a real failure and is reported as
        // one.
        sqlite3_stmt *s = m_db->handle() ? m_db->statement(selectDecision) : nullptr;
        if (m_db->handle() && !s)
            return m_db->failure();
        const QByteArray app = m_appId.toUtf8();
        for (HealthObjectType type : shareTypes) {
            // The contains() test keeps a type that is listed twice from being asked about twice,
            // and skips its query.
            if (!undecided.contains(type) && (!s || decision(s, app, type) == AuthorizationStatus::notDetermined))
                undecided.append(type);
        }
    }
    if (undecided.isEmpty())
        return HealthStoreOutcome::ok();

    AuthorizationPrompt prompt;
    {
        // Copied under the lock and called outside it, so the prompt may be replaced while an
        // earlier one is still waiting for its answer.
        QMutexLocker lock(&m_promptMutex);
        prompt = m_prompt;
    }
    if (!prompt)
        return HealthStoreOutcome::silentFailure();
    // The prompt may wait on the user for long; the database stays free meanwhile.
    const std::optional<QMap<HealthObjectType, bool>> answers = prompt(m_appId, undecided);
    // No answers at all, unlike answers with some types left out, ends the request before anything
    // is written, so the next request asks about the same types.
    if (!answers)
        return HealthStoreOutcome::silentFailure();

    QMutexLocker lock(&m_db->mutex);
    if (auto error = m_db->open(HealthDatabase::Access::write))
        return HealthStoreOutcome::failure(*error);
    Sql::Transaction txn = m_db->begin();
    // A decision made meanwhile (another process, the settings switch) is kept.
    sqlite3_stmt *insert = m_db->statement(
        "INSERT INTO authorizations (app_id, type, status, decided_ms) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT (app_id, type) DO NOTHING");
    if (!txn.isOpen() || !insert)
        return m_db->failure();
    const QByteArray app = m_appId.toUtf8();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Answers are kept even when some are missing. Asked about three types and answered for two,
    // this writes two rows, commits them and returns a silent failure; the next request finds only
    // the third undecided.
    bool allDecided = true;
    for (HealthObjectType type : undecided) {
        const auto answer = answers->constFind(type);
        if (answer == answers->cend()) {
            allDecided = false;
            continue;
        }
        Sql::StatementUse use(insert);
        Sql::bindBytes(insert, 1, app);
        Sql::bindStatic(insert, 2, traits(type).identifier);
        sqlite3_bind_text(insert, 3, *answer ? grantedText : deniedText, -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 4, now);
        // Returning here leaves the transaction uncommitted, so the answers stored earlier in this
        // loop are dropped as well.
        if (sqlite3_step(insert) != SQLITE_DONE)
            return m_db->failure();
    }
    if (!txn.commit())
        return m_db->failure();
    return allDecided ? HealthStoreOutcome::ok() : HealthStoreOutcome::silentFailure();
}

// Unlike requestAuthorization, this overwrites an earlier decision. Setting notDetermined deletes
// the row, as a missing row is how that state is stored, and the next request then asks again. The
// whole list is applied in one transaction: all types change or none does.
HealthStoreOutcome SqliteHealthStore::setAuthorization(const QList<HealthObjectType> &types,
                                                       AuthorizationStatus status)
{
    QMutexLocker lock(&m_db->mutex);
    if (auto error = m_db->open(HealthDatabase::Access::write))
        return HealthStoreOutcome::failure(*error);
    Sql::Transaction txn = m_db->begin();
    sqlite3_stmt *upsert = m_db->statement(
        "INSERT INTO authorizations (app_id, type, status, decided_ms) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT (app_id, type) DO UPDATE SET status = excluded.status, decided_ms = excluded.decided_ms");
    sqlite3_stmt *remove = m_db->statement("DELETE FROM authorizations WHERE app_id = ?1 AND type = ?2");
    if (!txn.isOpen() || !upsert || !remove)
        return m_db->failure();
    const QByteArray app = m_appId.toUtf8();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (HealthObjectType type : types) {
        sqlite3_stmt *s = status == AuthorizationStatus::notDetermined ? remove : upsert;
        Sql::StatementUse use(s);
        Sql::bindBytes(s, 1, app);
        Sql::bindStatic(s, 2, traits(type).identifier);
        // The delete statement has just two parameters; status and time exist only in the upsert.
        if (s == upsert) {
            sqlite3_bind_text(s, 3, status == AuthorizationStatus::sharingAuthorized ? grantedText : deniedText, -1,
                              SQLITE_STATIC);
            sqlite3_bind_int64(s, 4, now);
        }
        if (sqlite3_step(s) != SQLITE_DONE)
            return m_db->failure();
    }
    if (!txn.commit())
        return m_db->failure();
    return HealthStoreOutcome::ok();
}

namespace {

// Every type must have been granted to this app; the first one that is not names the refusal.
std::optional<QString> checkGranted(sqlite3_stmt *s, const QByteArray &app, const std::set<HealthObjectType> &types)
{
    // The set is ordered by the enum, so with several types missing, the refusal names the lowest
    // one and not the first in the caller's list. An empty set passes.
    for (HealthObjectType type : types) {
        switch (decision(s, app, type)) {
        case AuthorizationStatus::sharingAuthorized:
            break;
        case AuthorizationStatus::sharingDenied:
            return failureText(StoreFailure::notAuthorized, title(type));
        case AuthorizationStatus::notDetermined:
            return failureText(StoreFailure::notDetermined, title(type));
        }
    }
    return std::nullopt;
}

// The counts a workout keeps of its rows, raised by what one call added.
std::optional<QString> addToCount(sqlite3_stmt *update, sqlite3_int64 workoutId, qsizetype added)
{
    // Callers hand over the result of statement() unchecked, so a statement that could not be
    // prepared arrives here as null.
    if (!update)
        return std::optional<QString>(u"cannot count the rows added"_s);
    Sql::StatementUse use(update);
    sqlite3_bind_int64(update, 1, workoutId);
    sqlite3_bind_int64(update, 2, added);
    if (sqlite3_step(update) != SQLITE_DONE)
        return failureText(StoreFailure::database, Sql::lastError(sqlite3_db_handle(update)));
    return std::nullopt;
}

// The two row counts are not among the columns; addSamples and finishRoute raise them later. The
// parameter numbers here and in the statements below are matched by position in the binding code,
// so a column added in the middle shifts the bindings after it.
constexpr const char *insertWorkoutSql =
    "INSERT INTO workouts (uuid, app_id, activity_type, start_ms, end_ms, total_energy_kcal, total_distance_m) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr const char *insertMetadataSql =
    "INSERT INTO workout_metadata (workout_id, key, value_type, value) VALUES (?1, ?2, ?3, ?4)";
constexpr const char *insertSampleSql =
    "INSERT INTO quantity_samples (uuid, app_id, type, value, unit, start_ms, end_ms, workout_id) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr const char *insertLocationSql =
    "INSERT INTO route_locations (route_id, seq, timestamp_ms, latitude, longitude, altitude, "
    "horizontal_accuracy, vertical_accuracy, course, speed) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
// Both numbers must equal the parameters of one row in the statements above and the slots that
// bindSample and bindLocation fill. With 8 columns, the second row of a multi-row insert starts at
// parameter 9 and the third at 17.
constexpr int sampleColumns = 8;
constexpr int locationColumns = 10;

const char *insertSampleChunkSql()
{
    // Built on the first call and kept until the process ends, so the pointer returned stays valid
    // after the function returns.
    static const std::string sql = Sql::multiRowInsert(insertSampleSql, sampleColumns, Sql::rowsPerChunk);
    return sql.c_str();
}

const char *insertLocationChunkSql()
{
    static const std::string sql = Sql::multiRowInsert(insertLocationSql, locationColumns, Sql::rowsPerChunk);
    return sql.c_str();
}

// Binds one sample at parameter `first` (1-based); workoutId 0 leaves it unattached.
void bindSample(sqlite3_stmt *s, int first, const QuantitySample &sample, const QByteArray &app,
                sqlite3_int64 workoutId)
{
    // Converted once instead of for each sample. The order must follow the values of HealthUnit,
    // as the enum value is the index used below; a fifth unit needs a fifth entry here, or the
    // lookup would read past the array.
    static const std::array<QByteArray, 4> units{identifier(HealthUnit::meter).toUtf8(),
                                                 identifier(HealthUnit::kilocalorie).toUtf8(),
                                                 identifier(HealthUnit::count).toUtf8(),
                                                 identifier(HealthUnit::countPerMinute).toUtf8()};
    Sql::bindUuid(s, first, sample.uuid);
    Sql::bindBytes(s, first + 1, app);
    Sql::bindStatic(s, first + 2, traits(sample.type).identifier);
    sqlite3_bind_double(s, first + 3, sample.value);
    Sql::bindBytes(s, first + 4, units[static_cast<std::size_t>(sample.unit)]);
    sqlite3_bind_int64(s, first + 5, sample.startDate.toMSecsSinceEpoch());
    sqlite3_bind_int64(s, first + 6, sample.endDate.toMSecsSinceEpoch());
    // unattachedSamples() selects by this null; a stored 0 would not be found there.
    if (workoutId)
        sqlite3_bind_int64(s, first + 7, workoutId);
    else
        sqlite3_bind_null(s, first + 7);
}

// `seq` is the point's index in the caller's list, starting at 0. routeLocations() sorts by it, so
// the points come back in the order they were inserted, even when timestamps repeat.
void bindLocation(sqlite3_stmt *s, int first, const Location &l, sqlite3_int64 routeId, sqlite3_int64 seq)
{
    sqlite3_bind_int64(s, first, routeId);
    sqlite3_bind_int64(s, first + 1, seq);
    sqlite3_bind_int64(s, first + 2, l.timestamp.toMSecsSinceEpoch());
    sqlite3_bind_double(s, first + 3, l.latitude);
    sqlite3_bind_double(s, first + 4, l.longitude);
    sqlite3_bind_double(s, first + 5, l.altitude);
    sqlite3_bind_double(s, first + 6, l.horizontalAccuracy);
    sqlite3_bind_double(s, first + 7, l.verticalAccuracy);
    sqlite3_bind_double(s, first + 8, l.course);
    sqlite3_bind_double(s, first + 9, l.speed);
}

HealthObjectType typeOf(const HealthObject &object)
{
    // HealthObject holds either a sample or a workout, so whatever is not a sample is a workout.
    // save relies on the same split; a third alternative would have to be handled in both places.
    if (const auto *sample = std::get_if<QuantitySample>(&object))
        return sample->type;
    return HealthObjectType::workout;
}

void bindMetadataValue(sqlite3_stmt *s, const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_text(s, 3, "bool", -1, SQLITE_STATIC);
        sqlite3_bind_int(s, 4, v.toBool() ? 1 : 0);
        break;
    case QMetaType::QString:
        sqlite3_bind_text(s, 3, "text", -1, SQLITE_STATIC);
        Sql::bindText(s, 4, v.toString());
        break;
    default:
        sqlite3_bind_text(s, 3, "number", -1, SQLITE_STATIC);
        sqlite3_bind_double(s, 4, v.toDouble());
        break;
    }
}

}  // namespace

// Stores the whole list in one transaction, so a failure at any object leaves none of them behind.
// Samples saved this way belong to no workout, even when a workout is in the same list; addSamples
// is the way to attach them.
HealthStoreOutcome SqliteHealthStore::save(const QList<HealthObject> &objects)
{
    std::set<HealthObjectType> types;
    // Checks each object before the lock is taken, so a bad one costs no database work, and
    // gathers the distinct types whose permission is needed below.
    for (const HealthObject &object : objects) {
        const auto bad = std::visit([](const auto &o) { return HealthValidation::invalidReason(o); }, object);
        if (bad)
            return fail(StoreFailure::invalidObject, *bad);
        types.insert(typeOf(object));
    }
    if (objects.isEmpty())
        return HealthStoreOutcome::ok();

    QMutexLocker lock(&m_db->mutex);
    if (auto error = m_db->open(HealthDatabase::Access::write))
        return HealthStoreOutcome::failure(*error);
    Sql::Transaction txn = m_db->begin();
    sqlite3_stmt *check = m_db->statement(selectDecision);
    sqlite3_stmt *insertWorkout = m_db->statement(insertWorkoutSql);
    sqlite3_stmt *insertMetadata = m_db->statement(insertMetadataSql);
    sqlite3_stmt *insertSample = m_db->statement(insertSampleSql);
    // Preparing the statements up front means that a schema or database problem shows before the
    // first row is inserted.
    if (!txn.isOpen() || !check || !insertWorkout || !insertMetadata || !insertSample)
        return m_db->failure();
    const QByteArray app = m_appId.toUtf8();
    // Checked inside the transaction, so a decision cannot change between check and write.
    if (auto refused = checkGranted(check, app, types))
        return HealthStoreOutcome::failure(*refused);

    for (const HealthObject &object : objects) {
        if (const auto *w = std::get_if<Workout>(&object)) {
            {
                Sql::StatementUse use(insertWorkout);
                Sql::bindUuid(insertWorkout, 1, w->uuid);
                Sql::bindBytes(insertWorkout, 2, app);
                Sql::bindText(insertWorkout, 3, identifier(w->activityType));
                sqlite3_bind_int64(insertWorkout, 4, w->startDate.toMSecsSinceEpoch());
                sqlite3_bind_int64(insertWorkout, 5, w->endDate.toMSecsSinceEpoch());
                sqlite3_bind_double(insertWorkout, 6, w->totalEnergyBurnedKcal);
                sqlite3_bind_double(insertWorkout, 7, w->totalDistanceMeters);
                if (auto why = m_db->stepInsert(insertWorkout))
                    return HealthStoreOutcome::failure(*why);
            }
            // Must be read before the metadata is inserted: SQLite reports the latest insert on
            // the connection, so a later insert could replace the workout's id with its own.
            const sqlite3_int64 workoutId = sqlite3_last_insert_rowid(m_db->handle());
            for (auto it = w->metadata.cbegin(); it != w->metadata.cend(); ++it) {
                Sql::StatementUse use(insertMetadata);
                sqlite3_bind_int64(insertMetadata, 1, workoutId);
                Sql::bindText(insertMetadata, 2, it.key());
                bindMetadataValue(insertMetadata, it.value());
                if (auto why = m_db->stepInsert(insertMetadata))
                    return HealthStoreOutcome::failure(*why);
            }
        } else {
            Sql::StatementUse use(insertSample);
            bindSample(insertSample, 1, std::get<QuantitySample>(object), app, 0);
            if (auto why = m_db->stepInsert(insertSample))
                return HealthStoreOutcome::failure(*why);
        }
    }
    if (!txn.commit())
        return m_db->failure();
    return HealthStoreOutcome::ok();
}

// Attaches samples to a workout that is already stored. The permissions checked are those of the
// sample types in the list, not that of the workout. An empty list inserts nothing and needs no
// permission, but the workout must still exist.
HealthStoreOutcome SqliteHealthStore::addSamples(const QList<QuantitySample> &samples, const Workout &workout)
{
    std::set<HealthObjectType> types;
    for (const QuantitySample &sample : samples) {
        if (auto bad = HealthValidation::invalidReason(sample))
            return fail(StoreFailure::invalidObject, *bad);
        types.insert(sample.type);
    }

    QMutexLocker lock(&m_db->mutex);
    if (auto error = m_db->open(HealthDatabase::Access::write))
        return HealthStoreOutcome::failure(*error);
    Sql::Transaction txn = m_db->begin();
    sqlite3_stmt *check = m_db->statement(selectDecision);
    sqlite3_stmt *insertSample = m_db->statement(insertSampleSql);
    sqlite3_stmt *insertChunk = m_db->statement(insertSampleChunkSql());
    if (!txn.isOpen() || !check || !insertSample || !insertChunk)
        return m_db->failure();
    const QByteArray app = m_appId.toUtf8();
    if (auto refused = checkGranted(check, app, types))
        return HealthStoreOutcome::failure(*refused);

    sqlite3_int64 workoutId = 0;
    // Looked up by uuid, as the caller's Workout does not carry the row id. A workout that save
    // has not stored ends the call here, before any sample is inserted.
    if (auto missing = m_db->workoutRowId(workout.uuid, &workoutId))
        return HealthStoreOutcome::failure(*missing);
    // Both the one-row and the multi-row statement are handed over, and one binder serves both
    // because it is told where a row's parameters begin. With `first` at 9, the uuid goes to
    // parameter 9 and the workout id to parameter 16.
    const int rc = Sql::insertChunked(insertChunk, insertSample, sampleColumns, samples.size(),
                                      [&](sqlite3_stmt *st, int first, qsizetype i) {
                                          bindSample(st, first, samples[i], app, workoutId);
                                      });
    if (auto why = m_db->insertError(rc))
        return HealthStoreOutcome::failure(*why);
    // The count is raised in the same transaction as the inserts, so a rollback undoes both and
    // the number stays true to the rows. It adds instead of setting: calls with 500 and then 200
    // samples leave a fresh workout at 700.
    if (auto why = addToCount(m_db->statement("UPDATE workouts SET sample_count = sample_count + ?2 WHERE id = ?1"),
                              workoutId, samples.size()))
        return HealthStoreOutcome::failure(*why);
    if (!txn.commit())
        return m_db->failure();
    return HealthStoreOutcome::ok();
}

std::unique_ptr<WorkoutRouteBuilder> SqliteHealthStore::makeRouteBuilder()
{
    return std::make_unique<RouteBuilder>(this);
}

// Stores the route, its points and the workout's new point count in one transaction. Each
// successful call makes a new route with a uuid of its own, so a workout can have several. Only
// the permission for routes is checked here.
RouteFinishOutcome SqliteHealthStore::finishRoute(const QList<Location> &locations, const Workout &workout)
{
    const auto failed = [](QString text) { return RouteFinishOutcome{std::nullopt, std::move(text)}; };
    // Refused before the lock is taken, so no route row without points is written.
    if (locations.isEmpty())
        return failed(failureText(StoreFailure::emptyRoute));

    QMutexLocker lock(&m_db->mutex);
    if (auto error = m_db->open(HealthDatabase::Access::write))
        return failed(*error);
    Sql::Transaction txn = m_db->begin();
    sqlite3_stmt *check = m_db->statement(selectDecision);
    sqlite3_stmt *insertRoute =
        m_db->statement("INSERT INTO workout_routes (uuid, app_id, workout_id) VALUES (?1, ?2, ?3)");
    sqlite3_stmt *insertLocation = m_db->statement(insertLocationSql);
    sqlite3_stmt *insertChunk = m_db->statement(insertLocationChunkSql());
    if (!txn.isOpen() || !check || !insertRoute || !insertLocation || !insertChunk)
        return failed(m_db->errorText());
    const QByteArray app = m_appId.toUtf8();
    if (auto refused = checkGranted(check, app, {HealthObjectType::workoutRoute}))
        return failed(*refused);

    sqlite3_int64 workoutId = 0;
    if (auto missing = m_db->workoutRowId(workout.uuid, &workoutId))
        return failed(*missing);
    WorkoutRoute route{QUuid::createUuid(), workout.uuid, locations.size()};
    {
        Sql::StatementUse use(insertRoute);
        Sql::bindUuid(insertRoute, 1, route.uuid);
        Sql::bindBytes(insertRoute, 2, app);
        sqlite3_bind_int64(insertRoute, 3, workoutId);
        if (auto why = m_db->stepInsert(insertRoute))
            return failed(*why);
    }
    // Read before the points go in, for the same reason as the workout's id in save: a later
    // insert could change what SQLite reports.
    const sqlite3_int64 routeId = sqlite3_last_insert_rowid(m_db->handle());
    const int rc = Sql::insertChunked(insertChunk, insertLocation, locationColumns, locations.size(),
                                      [&](sqlite3_stmt *st, int first, qsizetype i) {
                                          bindLocation(st, first, locations[i], routeId, i);
                                      });
    if (auto why = m_db->insertError(rc))
        return failed(*why);
    // The count covers all routes of the workout: routes of 100 and 50 points add up to 150. The
    // query that workouts() uses on older files counts the same way.
    if (auto why = addToCount(
            m_db->statement("UPDATE workouts SET route_location_count = route_location_count + ?2 WHERE id = ?1"),
            workoutId, locations.size()))
        return failed(*why);
    if (!txn.commit())
        return failed(m_db->errorText());
    return {route, std::nullopt};
}

// Runs several store calls as one unit that is kept or undone as a whole. `work` returns whether
// to keep it. Should it throw, the transaction is left uncommitted while the stack unwinds, and
// the exception goes on to the caller.
HealthStoreOutcome SqliteHealthStore::performAtomically(const std::function<bool()> &work)
{
    // Held for the whole of work(), so no other thread's call gets in between. Store methods
    // called from work() lock it again on the same thread, which only a recursive mutex allows.
    QMutexLocker lock(&m_db->mutex);
    // Cleared first, so that busy() after a failed open speaks of this attempt and not of an
    // earlier one. The caller can then tell a database locked by another program from other
    // failures.
    m_db->clearBusy();
    if (auto error = m_db->open(HealthDatabase::Access::write))
        return m_db->busy() ? HealthStoreOutcome::lockedFailure(*error) : HealthStoreOutcome::failure(*error);
    Sql::Transaction unit = m_db->begin();
    if (!unit.isOpen())
        return m_db->failure();
    bool keep = false;
    {
        // save, addSamples and finishRoute begin and commit transactions of their own, and inside
        // work() those have to nest in this unit for the whole to be undoable. The scope marks
        // that stretch and ends before the unit itself is committed or dropped.
        HealthDatabase::UnitScope scope(*m_db);
        keep = work();
    }
    if (!keep)
        return HealthStoreOutcome::silentFailure();  // the unit rolls back
    if (!unit.commit())
        return m_db->failure();
    return HealthStoreOutcome::ok();
}

// ---- Reading back -----------------------------------------------------------------------------

namespace {

template <typename T>
QList<T> failedRead(QString *error, const QString &text)
{
    // `error` may be null. It is written only on failure, so a caller should pass in an empty
    // string and test it afterwards: without it, a failed read and an empty store both look like
    // an empty list.
    if (error)
        *error = text;
    return {};
}

// One read-only query under the store's lock: `bind` sets its parameters, `row` makes one T of a
// row, or nothing for a row it cannot read (left out with a warning).
template <typename T, typename Db, typename Bind, typename Row>
QList<T> readRows(Db &db, const char *sql, Bind bind, Row row, QString *error)
{
    QMutexLocker lock(&db.mutex);
    if (auto openError = db.open(Db::Access::read))
        return failedRead<T>(error, *openError);
    // No database yet is an empty result, not an error.
    if (!db.handle())
        return {};
    sqlite3_stmt *s = db.statement(sql);
    if (!s)
        return failedRead<T>(error, db.errorText());
    Sql::StatementUse use(s);
    bind(s);
    QList<T> out;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        if (std::optional<T> value = row(s))
            out.append(std::move(*value));
    }
    // The loop also ends on an error. The rows read so far are then dropped, so a caller does not
    // mistake part of a result for all of it.
    if (rc != SQLITE_DONE)
        return failedRead<T>(error, db.errorText());
    return out;
}

// A stored text this version does not know is never read as some default: the row is left out.
template <typename T>
std::optional<T> known(std::optional<T> parsed, const char *column, const QString &stored, const QString &path)
{
    // Only logs; the value passes through unchanged, and the caller has to skip the row when it is
    // empty.
    if (!parsed)
        qCWarning(lcHealth).noquote() << "left out a row of" << path << "with unknown" << column << stored;
    return parsed;
}

// The column numbers follow the SELECT lists in samples() and unattachedSamples(): uuid, type,
// value, unit, start, end. All three places must change together.
std::optional<QuantitySample> sampleFrom(sqlite3_stmt *s, const QString &path)
{
    const QString type = Sql::textFrom(s, 1);
    const QString unit = Sql::textFrom(s, 3);
    // Both texts are looked up before either is tested, so a row with an unknown type and an
    // unknown unit logs both.
    const auto parsedType = known(parseHealthObjectType(type), "sample type", type, path);
    const auto parsedUnit = known(parseHealthUnit(unit), "unit", unit, path);
    if (!parsedType || !parsedUnit)
        return std::nullopt;
    QuantitySample q;
    q.uuid = Sql::uuidFrom(s, 0);
    q.type = *parsedType;
    q.value = sqlite3_column_double(s, 2);
    q.unit = *parsedUnit;
    q.startDate = Sql::dateFrom(s, 4);
    q.endDate = Sql::dateFrom(s, 5);
    return q;
}

}  // namespace

// Opens the file for reading and passes on the reason when that fails. Nothing is returned when
// the file can be read, nor when there is no database yet.
std::optional<QString> SqliteHealthStore::readProblem()
{
    QMutexLocker lock(&m_db->mutex);
    return m_db->open(HealthDatabase::Access::read);
}

// Answers in three ways: true, false, or nothing when the database could not be asked. A caller
// must not take the last for false, or it might save the same workout twice. The search covers the
// workouts of each app in the file, not just this one's.
std::optional<bool> SqliteHealthStore::hasWorkout(const QString &externalUuid)
{
    QMutexLocker lock(&m_db->mutex);
    if (auto openError = m_db->open(HealthDatabase::Access::read)) {
        qCWarning(lcHealth).noquote() << "cannot look for workout" << externalUuid << "-" << *openError;
        return std::nullopt;
    }
    if (!m_db->handle())
        return false;  // no database yet, so no workout
    sqlite3_stmt *find =
        m_db->statement("SELECT 1 FROM workout_metadata WHERE key = ?1 AND value_type = 'text' AND value = ?2 LIMIT 1");
    if (!find)
        return std::nullopt;
    Sql::StatementUse use(find);
    Sql::bindText(find, 1, HealthMetadataKey::externalUuid.toString());
    Sql::bindText(find, 2, externalUuid);
    const int rc = sqlite3_step(find);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    qCWarning(lcHealth).noquote() << "cannot look for workout" << externalUuid << "-" << m_db->errorText();
    return std::nullopt;
}

QList<StoredWorkout> SqliteHealthStore::workouts(QString *error)
{
    QMutexLocker lock(&m_db->mutex);
    if (auto openError = m_db->open(HealthDatabase::Access::read))
        return failedRead<StoredWorkout>(error, *openError);
    if (!m_db->handle())
        return {};
    // The list and the metadata of each workout come from separate queries. One read transaction
    // around them makes both see the same state of the file, even while another process writes.
    Sql::Transaction snapshot = m_db->begin(Sql::Transaction::Mode::read);
    // A file of an older version, read as it is, has its samples and points counted here.
    sqlite3_stmt *list = m_db->version() >= HealthSchema::countsKept
        ? m_db->statement("SELECT w.id, w.uuid, w.app_id, w.activity_type, w.start_ms, w.end_ms, w.total_energy_kcal, "
                          "w.total_distance_m, w.sample_count, w.route_location_count "
                          "FROM workouts w ORDER BY w.start_ms DESC, w.id DESC")
        : m_db->statement("SELECT w.id, w.uuid, w.app_id, w.activity_type, w.start_ms, w.end_ms, w.total_energy_kcal, "
                          "w.total_distance_m, "
                          "(SELECT count(*) FROM quantity_samples s WHERE s.workout_id = w.id), "
                          "(SELECT count(*) FROM route_locations l JOIN workout_routes r ON l.route_id = r.id "
                          "WHERE r.workout_id = w.id) "
                          "FROM workouts w ORDER BY w.start_ms DESC, w.id DESC");
    sqlite3_stmt *meta = m_db->statement("SELECT key, value_type, value FROM workout_metadata WHERE workout_id = ?1");
    if (!snapshot.isOpen() || !list || !meta)
        return failedRead<StoredWorkout>(error, m_db->errorText());
    QList<StoredWorkout> out;
    Sql::StatementUse useList(list);
    int rc;
    while ((rc = sqlite3_step(list)) == SQLITE_ROW) {
        const QString activity = Sql::textFrom(list, 3);
        const auto activityType = known(parseWorkoutActivityType(activity), "activity type", activity, m_path);
        // Skipped before its metadata is read; the rest of the list still comes back.
        if (!activityType)
            continue;
        StoredWorkout row;
        row.workout.uuid = Sql::uuidFrom(list, 1);
        row.sourceAppId = Sql::textFrom(list, 2);
        row.workout.activityType = *activityType;
        row.workout.startDate = Sql::dateFrom(list, 4);
        row.workout.endDate = Sql::dateFrom(list, 5);
        row.workout.totalEnergyBurnedKcal = sqlite3_column_double(list, 6);
        row.workout.totalDistanceMeters = sqlite3_column_double(list, 7);
        row.sampleCount = sqlite3_column_int64(list, 8);
        row.routeLocationCount = sqlite3_column_int64(list, 9);
        // The same statement serves each workout in turn. SQLite refuses new bindings on a
        // statement that is still being stepped, so this use must end with each round of the loop.
        Sql::StatementUse useMeta(meta);
        sqlite3_bind_int64(meta, 1, sqlite3_column_int64(list, 0));
        int metaRc;
        while ((metaRc = sqlite3_step(meta)) == SQLITE_ROW) {
            const QString key = Sql::textFrom(meta, 0);
            const QString kind = Sql::textFrom(meta, 1);
            // These tags are the ones bindMetadataValue writes. An unknown one costs that entry
            // and not the workout.
            if (kind == u"bool")
                row.workout.metadata.insert(key, sqlite3_column_int(meta, 2) != 0);
            else if (kind == u"text")
                row.workout.metadata.insert(key, Sql::textFrom(meta, 2));
            else if (kind == u"number")
                row.workout.metadata.insert(key, sqlite3_column_double(meta, 2));
            else
                qCWarning(lcHealth).noquote() << "left out metadata" << key << "of" << m_path
                                              << "with unknown value type" << kind;
        }
        // An error in one workout's metadata fails the whole read; a workout with half its
        // metadata is not returned.
        if (metaRc != SQLITE_DONE)
            return failedRead<StoredWorkout>(error, m_db->errorText());
        out.append(std::move(row));
    }
    if (rc != SQLITE_DONE)
        return failedRead<StoredWorkout>(error, m_db->errorText());
    return out;
}

// Gives out one summary per row instead of building a list, and reads the one metadata value asked
// for through a join, where workouts() runs a metadata query for each workout. The LEFT JOIN keeps
// workouts that lack the key; their key text is then empty.
std::optional<QString> SqliteHealthStore::forEachWorkoutSummary(const QString &metadataKey,
                                                                const std::function<void(const WorkoutSummary &)> &row)
{
    QMutexLocker lock(&m_db->mutex);
    if (auto openError = m_db->open(HealthDatabase::Access::read))
        return openError;
    if (!m_db->handle())
        return std::nullopt;
    Sql::Transaction snapshot = m_db->begin(Sql::Transaction::Mode::read);
    // Only text is a kind: a number or a truth value under the key never names one.
    sqlite3_stmt *list = m_db->version() >= HealthSchema::countsKept
        ? m_db->statement("SELECT w.activity_type, w.start_ms, w.end_ms, w.total_distance_m, w.sample_count, "
                          "w.route_location_count, m.value FROM workouts w LEFT JOIN workout_metadata m "
                          "ON m.workout_id = w.id AND m.key = ?1 AND m.value_type = 'text' "
                          "ORDER BY w.start_ms DESC, w.id DESC")
        : m_db->statement("SELECT w.activity_type, w.start_ms, w.end_ms, w.total_distance_m, "
                          "(SELECT count(*) FROM quantity_samples s WHERE s.workout_id = w.id), "
                          "(SELECT count(*) FROM route_locations l JOIN workout_routes r ON l.route_id = r.id "
                          "WHERE r.workout_id = w.id), m.value FROM workouts w LEFT JOIN workout_metadata m "
                          "ON m.workout_id = w.id AND m.key = ?1 AND m.value_type = 'text' "
                          "ORDER BY w.start_ms DESC, w.id DESC");
    if (!snapshot.isOpen() || !list)
        return m_db->errorText();
    Sql::StatementUse use(list);
    const QByteArray key = metadataKey.toUtf8();
    Sql::bindBytes(list, 1, key);
    // The activity types' names, matched as bytes.
    static const auto names = [] {
        std::array<QByteArray, 3> out;
        for (WorkoutActivityType t :
             {WorkoutActivityType::running, WorkoutActivityType::walking, WorkoutActivityType::cycling})
            out[std::size_t(t)] = identifier(t).toUtf8();
        return out;
    }();
    // The view points into memory that SQLite owns, which lasts only until the next step or reset
    // of the statement; whoever needs the text longer has to copy it.
    const auto bytesOf = [list](int column) {
        return QByteArrayView(reinterpret_cast<const char *>(sqlite3_column_text(list, column)),
                              sqlite3_column_bytes(list, column));
    };
    // One object serves all rows and each field is overwritten in turn, so a callback that keeps
    // the reference would see it change; it must copy what it needs.
    WorkoutSummary summary;
    int rc;
    while ((rc = sqlite3_step(list)) == SQLITE_ROW) {
        const QByteArrayView activity = bytesOf(0);
        const auto found = std::find(names.begin(), names.end(), activity);
        if (found == names.end()) {
            // Called with an empty value just for its warning, so the message reads like the one
            // from workouts().
            known(std::optional<WorkoutActivityType>(), "activity type", QString::fromUtf8(activity), m_path);
            continue;
        }
        summary.activityType = WorkoutActivityType(found - names.begin());
        summary.startMs = sqlite3_column_int64(list, 1);
        summary.endMs = sqlite3_column_int64(list, 2);
        summary.totalDistanceMeters = sqlite3_column_double(list, 3);
        summary.sampleCount = sqlite3_column_int64(list, 4);
        summary.routeLocationCount = sqlite3_column_int64(list, 5);
        summary.keyText = bytesOf(6);
        // Runs with the database lock held and the query still open, so a slow callback holds up
        // the store's other database calls.
        row(summary);
    }
    // By now the callback may have received some rows, as nothing is held back until the end. A
    // caller that gets an error has to discard what it gathered.
    if (rc != SQLITE_DONE)
        return m_db->errorText();
    return std::nullopt;
}

// Returns the samples in the order of their row ids. A uuid that matches no workout gives an empty
// list without an error.
QList<QuantitySample> SqliteHealthStore::samples(const QUuid &workoutUuid, QString *error)
{
    return readRows<QuantitySample>(
        *m_db,
        "SELECT s.uuid, s.type, s.value, s.unit, s.start_ms, s.end_ms FROM quantity_samples s "
        "JOIN workouts w ON s.workout_id = w.id WHERE w.uuid = ?1 ORDER BY s.id",
        [&](sqlite3_stmt *s) { Sql::bindUuid(s, 1, workoutUuid); },
        [this](sqlite3_stmt *s) { return sampleFrom(s, m_path); }, error);
}

QList<QuantitySample> SqliteHealthStore::unattachedSamples(QString *error)
{
    return readRows<QuantitySample>(
        *m_db,
        "SELECT uuid, type, value, unit, start_ms, end_ms FROM quantity_samples WHERE workout_id IS NULL ORDER BY id",
        [](sqlite3_stmt *) {}, [this](sqlite3_stmt *s) { return sampleFrom(s, m_path); }, error);
}

// Counts each route's points from the rows themselves, as the count kept on the workout is a sum
// over all its routes.
QList<WorkoutRoute> SqliteHealthStore::routes(const QUuid &workoutUuid, QString *error)
{
    return readRows<WorkoutRoute>(
        *m_db,
        "SELECT r.uuid, (SELECT count(*) FROM route_locations l WHERE l.route_id = r.id) FROM workout_routes r "
        "JOIN workouts w ON r.workout_id = w.id WHERE w.uuid = ?1 ORDER BY r.id",
        [&](sqlite3_stmt *s) { Sql::bindUuid(s, 1, workoutUuid); },
        [&](sqlite3_stmt *s) {
            return std::optional(
                WorkoutRoute{Sql::uuidFrom(s, 0), workoutUuid, qsizetype(sqlite3_column_int64(s, 1))});
        },
        error);
}

// Takes the uuid of a route, as routes() returns it, and not that of a workout.
QList<Location> SqliteHealthStore::routeLocations(const QUuid &routeUuid, QString *error)
{
    return readRows<Location>(
        *m_db,
        "SELECT l.timestamp_ms, l.latitude, l.longitude, l.altitude, l.horizontal_accuracy, l.vertical_accuracy, "
        "l.course, l.speed FROM route_locations l JOIN workout_routes r ON l.route_id = r.id "
        "WHERE r.uuid = ?1 ORDER BY l.seq",
        [&](sqlite3_stmt *s) { Sql::bindUuid(s, 1, routeUuid); },
        [](sqlite3_stmt *s) {
            // The columns are read by position, 0 to 7, in the order of the SELECT above, where
            // `seq` serves only for sorting.
            Location l;
            l.timestamp = Sql::dateFrom(s, 0);
            l.latitude = sqlite3_column_double(s, 1);
            l.longitude = sqlite3_column_double(s, 2);
            l.altitude = sqlite3_column_double(s, 3);
            l.horizontalAccuracy = sqlite3_column_double(s, 4);
            l.verticalAccuracy = sqlite3_column_double(s, 5);
            l.course = sqlite3_column_double(s, 6);
            l.speed = sqlite3_column_double(s, 7);
            return std::optional(l);
        },
        error);
}

}  // namespace paceloom
