#include "sqlite_health_store.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QTimeZone>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

// What the store tells its caller when it refuses or fails; shown inside the writer's messages.
enum class StoreFailure {
    noDataLocation,
    cannotOpen,
    newerSchema,
    database,
    notAuthorized,
    notDetermined,
    invalidObject,
    duplicateObject,
    workoutMissing,
    emptyRoute,
    routeFinished,
};

QString failureText(StoreFailure failure, const QString &detail = {})
{
    switch (failure) {
    case StoreFailure::noDataLocation:
        return u"系统没有提供数据目录，无法创建健康数据库"_s;
    case StoreFailure::cannotOpen:
        return u"无法打开健康数据库："_s + detail;
    case StoreFailure::newerSchema:
        return u"健康数据库来自更新版本的 Paceloom（版本 "_s + detail + u"），这一版无法使用它"_s;
    case StoreFailure::database:
        return u"健康数据库出错："_s + detail;
    case StoreFailure::notAuthorized:
        return u"没有写入「"_s + detail + u"」的权限"_s;
    case StoreFailure::notDetermined:
        return u"还没有决定是否允许写入「"_s + detail + u"」"_s;
    case StoreFailure::invalidObject:
        return u"数据无效："_s + detail;
    case StoreFailure::duplicateObject:
        return u"这条数据已经保存过了"_s;
    case StoreFailure::workoutMissing:
        return u"这条训练记录不在健康数据库里"_s;
    case StoreFailure::emptyRoute:
        return u"路线里没有轨迹点"_s;
    case StoreFailure::routeFinished:
        return u"这条路线已经收尾，不能再改动"_s;
    }
    return {};
}

HealthStoreOutcome fail(StoreFailure failure, const QString &detail = {})
{
    return HealthStoreOutcome::failure(failureText(failure, detail));
}

constexpr auto grantedText = "granted";
constexpr auto deniedText = "denied";

// ---- Schema -----------------------------------------------------------------------------------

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

// ---- Small helpers ------------------------------------------------------------------------------

QByteArray uuidBytes(const QUuid &uuid) { return uuid.toRfc4122(); }

QUuid uuidFrom(sqlite3_stmt *s, int column)
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(s, column));
    return QUuid::fromRfc4122(QByteArrayView(data, sqlite3_column_bytes(s, column)));
}

QString textFrom(sqlite3_stmt *s, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, column)),
                             sqlite3_column_bytes(s, column));
}

QDateTime dateFrom(sqlite3_stmt *s, int column)
{
    return QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(s, column), Qt::UTC);
}

void bindText(sqlite3_stmt *s, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(s, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void bindUuid(sqlite3_stmt *s, int index, const QByteArray &bytes)
{
    sqlite3_bind_blob(s, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

void bindStatic(sqlite3_stmt *s, int index, std::string_view text)
{
    sqlite3_bind_text(s, index, text.data(), int(text.size()), SQLITE_STATIC);
}

// Resets a cached statement however the block is left. Every use binds all parameters anew, so
// the old bindings need no clearing.
class Use {
public:
    explicit Use(sqlite3_stmt *s) : m_s(s) {}
    ~Use()
    {
        if (m_s)
            sqlite3_reset(m_s);
    }
    Use(const Use &) = delete;
    Use &operator=(const Use &) = delete;
    sqlite3_stmt *operator*() const { return m_s; }

private:
    sqlite3_stmt *m_s;
};

bool finiteAll(std::initializer_list<double> values)
{
    for (double v : values) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

std::optional<QString> invalidDates(const QDateTime &start, const QDateTime &end)
{
    if (!start.isValid() || !end.isValid())
        return u"时间缺失"_s;
    if (end < start)
        return u"结束时间早于开始时间"_s;
    return std::nullopt;
}

std::optional<QString> validate(const Workout &w)
{
    if (w.uuid.isNull())
        return u"训练记录没有标识"_s;
    if (auto bad = invalidDates(w.startDate, w.endDate))
        return u"训练记录"_s + *bad;
    if (!finiteAll({w.totalEnergyBurnedKcal, w.totalDistanceMeters}) || w.totalEnergyBurnedKcal < 0 ||
        w.totalDistanceMeters < 0)
        return u"训练记录的总能量或总距离不是有效的数"_s;
    for (auto it = w.metadata.cbegin(); it != w.metadata.cend(); ++it) {
        const int type = it.value().typeId();
        if (type != QMetaType::Bool && type != QMetaType::QString && type != QMetaType::Double &&
            type != QMetaType::Int && type != QMetaType::LongLong)
            return u"元数据「"_s + it.key() + u"」的类型不受支持"_s;
    }
    return std::nullopt;
}

std::optional<QString> validate(const QuantitySample &s)
{
    const QString name = title(s.type);
    if (s.uuid.isNull())
        return u"「"_s + name + u"」样本没有标识"_s;
    if (!traits(s.type).isQuantity || s.unit != traits(s.type).unit)
        return u"「"_s + name + u"」样本的单位不对"_s;
    if (!std::isfinite(s.value) || s.value < 0)
        return u"「"_s + name + u"」样本的数值不是有效的数"_s;
    if (auto bad = invalidDates(s.startDate, s.endDate))
        return u"「"_s + name + u"」样本"_s + *bad;
    return std::nullopt;
}

std::optional<QString> validate(const Location &l)
{
    if (!l.timestamp.isValid())
        return u"轨迹点缺少时间"_s;
    if (!finiteAll({l.latitude, l.longitude, l.altitude, l.horizontalAccuracy, l.verticalAccuracy, l.course,
                    l.speed}) ||
        std::abs(l.latitude) > 90 || std::abs(l.longitude) > 180)
        return u"轨迹点的坐标不是有效的数"_s;
    return std::nullopt;
}

HealthObjectType typeOf(const HealthObject &object)
{
    if (const auto *sample = std::get_if<QuantitySample>(&object))
        return sample->type;
    return HealthObjectType::workout;
}

}  // namespace

// ---- The connection -----------------------------------------------------------------------------

// One connection, opened on first use, guarded by one mutex: saves from several threads queue
// up here, and other processes on the same file wait on SQLite's busy timeout.
class SqliteHealthStore::Database {
public:
    explicit Database(QString path) : m_path(std::move(path)) {}
    ~Database() { close(); }

    QMutex mutex;

    // With the mutex held. Opens and migrates the file when not yet done.
    std::optional<QString> open();
    sqlite3 *handle() const { return m_db; }

    // A statement prepared once and kept for the connection's life; `sql` must be a literal.
    sqlite3_stmt *statement(const char *sql)
    {
        auto it = m_statements.find(sql);
        if (it != m_statements.end())
            return it->second;
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s);
            return nullptr;
        }
        m_statements.emplace(sql, s);
        return s;
    }

    QString errorText() const
    {
        return failureText(StoreFailure::database, QString::fromUtf8(sqlite3_errmsg(m_db)));
    }

    bool exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    void close()
    {
        for (auto &[sql, s] : m_statements)
            sqlite3_finalize(s);
        m_statements.clear();
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
    }

private:
    std::optional<QString> configureAndMigrate();

    QString m_path;
    sqlite3 *m_db = nullptr;
    std::unordered_map<const char *, sqlite3_stmt *> m_statements;
};

namespace {

// BEGIN IMMEDIATE takes the write lock up front, so two writers never deadlock on an upgrade.
class Transaction {
public:
    explicit Transaction(sqlite3 *db, bool write = true) : m_db(db)
    {
        m_open = sqlite3_exec(db, write ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~Transaction()
    {
        if (m_open)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool isOpen() const { return m_open; }
    bool commit()
    {
        if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;  // the destructor rolls back
        m_open = false;
        return true;
    }

private:
    sqlite3 *m_db;
    bool m_open = false;
};

bool migrateTo1(sqlite3 *db)
{
    return sqlite3_exec(db, schemaV1, nullptr, nullptr, nullptr) == SQLITE_OK &&
           sqlite3_exec(db, "PRAGMA user_version = 1", nullptr, nullptr, nullptr) == SQLITE_OK;
}

using Migration = bool (*)(sqlite3 *);
constexpr std::array<Migration, SqliteHealthStore::schemaVersion> migrations{migrateTo1};

int userVersion(sqlite3 *db)
{
    sqlite3_stmt *s = nullptr;
    int version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        version = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return version;
}

// The folder is private to the user; created here when missing.
bool makePrivateFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    const QFileInfo info(folder);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    const QByteArray native = QFile::encodeName(folder);
    return ::mkdir(native.constData(), 0700) == 0 || (errno == EEXIST && QFileInfo(folder).isDir());
}

// Creates the file with mode 0600 before SQLite sees it; SQLite gives its -wal and -shm files
// the same mode.
bool makePrivateFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

}  // namespace

std::optional<QString> SqliteHealthStore::Database::open()
{
    if (m_db)
        return std::nullopt;
    if (m_path.isEmpty())
        return failureText(StoreFailure::noDataLocation);
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!makePrivateFolder(folder) || !makePrivateFile(m_path)) {
        const int why = errno;
        return failureText(StoreFailure::cannotOpen, QString::fromLocal8Bit(std::strerror(why)) + u" ("_s +
                                                         QDir::toNativeSeparators(m_path) + u')');
    }
    const QByteArray native = QFile::encodeName(m_path);
    if (sqlite3_open_v2(native.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        const QString why = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : u"out of memory"_s;
        close();
        return failureText(StoreFailure::cannotOpen, why);
    }
    if (auto error = configureAndMigrate()) {
        close();
        return error;
    }
    return std::nullopt;
}

std::optional<QString> SqliteHealthStore::Database::configureAndMigrate()
{
    const auto why = [this] { return failureText(StoreFailure::cannotOpen, QString::fromUtf8(sqlite3_errmsg(m_db))); };
    sqlite3_busy_timeout(m_db, 10000);
    sqlite3_extended_result_codes(m_db, 1);

    // Reading the version first refuses a file that is not a database before anything is written.
    const int found = userVersion(m_db);
    if (found < 0)
        return why();
    if (found > schemaVersion)
        return failureText(StoreFailure::newerSchema, QString::number(found));
    // Only takes effect on a new, empty file: routes arrive in long runs of rows, and larger pages
    // mean fewer writes per save.
    if (!exec("PRAGMA page_size = 16384"))
        return why();

    sqlite3_stmt *s = nullptr;
    QByteArray mode;
    if (sqlite3_prepare_v2(m_db, "PRAGMA journal_mode = WAL", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        mode = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    if (mode != "wal")
        return why();
    // WAL with NORMAL survives a killed process; only a power cut may lose the last commits.
    // A workout with a long route is about 1 MB: checkpoint every 1000 pages (16 MB) so that
    // few saves pay for one, and cut the log back afterwards so it does not linger at that size.
    if (!exec("PRAGMA synchronous = NORMAL") || !exec("PRAGMA foreign_keys = ON") ||
        !exec("PRAGMA cache_size = -8192") || !exec("PRAGMA wal_autocheckpoint = 1000") ||
        !exec("PRAGMA journal_size_limit = 4194304"))
        return why();

    for (int target = 1; target <= schemaVersion; ++target) {
        Transaction txn(m_db);
        if (!txn.isOpen())
            return why();
        // Another process may have migrated between our look and our lock.
        const int current = userVersion(m_db);
        if (current < 0)
            return why();
        if (current > schemaVersion)
            return failureText(StoreFailure::newerSchema, QString::number(current));
        if (current >= target)
            continue;
        if (!migrations[std::size_t(target - 1)](m_db) || !txn.commit())
            return why();
    }
    return std::nullopt;
}

// ---- Route builder -----------------------------------------------------------------------------

class SqliteHealthStore::RouteBuilder final : public WorkoutRouteBuilder {
public:
    explicit RouteBuilder(SqliteHealthStore *store) : m_store(store) {}

    HealthStoreOutcome insertRouteData(const QList<Location> &locations) override
    {
        if (m_finished)
            return fail(StoreFailure::routeFinished);
        for (const Location &l : locations) {
            if (auto bad = validate(l))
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
        if (outcome.route) {
            m_finished = true;
            m_locations.clear();
        }
        return outcome;
    }

private:
    SqliteHealthStore *m_store;
    QList<Location> m_locations;
    bool m_finished = false;
};

// ---- The store ---------------------------------------------------------------------------------

QString SqliteHealthStore::defaultDatabasePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    return base + u"/PaceloomHealth/health.sqlite"_s;
}

QString SqliteHealthStore::defaultAppId() { return u"Paceloom"_s; }

SqliteHealthStore::SqliteHealthStore() : SqliteHealthStore(defaultDatabasePath()) {}

SqliteHealthStore::SqliteHealthStore(QString databasePath, QString appId)
    : m_path(std::move(databasePath)), m_appId(std::move(appId)), m_db(std::make_unique<Database>(m_path))
{
}

SqliteHealthStore::~SqliteHealthStore() = default;

void SqliteHealthStore::setAuthorizationPrompt(AuthorizationPrompt prompt)
{
    QMutexLocker lock(&m_promptMutex);
    m_prompt = std::move(prompt);
}

bool SqliteHealthStore::isHealthDataAvailable() const { return !m_path.isEmpty(); }

bool SqliteHealthStore::supportsType(HealthObjectType) const { return true; }

namespace {

constexpr const char *selectDecision = "SELECT status FROM authorizations WHERE app_id = ?1 AND type = ?2";

AuthorizationStatus decision(sqlite3_stmt *s, const QByteArray &appId, HealthObjectType type)
{
    Use use(s);
    sqlite3_bind_text(s, 1, appId.constData(), int(appId.size()), SQLITE_STATIC);
    bindStatic(s, 2, traits(type).identifier);
    if (sqlite3_step(s) != SQLITE_ROW)
        return AuthorizationStatus::notDetermined;
    return std::string_view(reinterpret_cast<const char *>(sqlite3_column_text(s, 0))) == grantedText
               ? AuthorizationStatus::sharingAuthorized
               : AuthorizationStatus::sharingDenied;
}

}  // namespace

AuthorizationStatus SqliteHealthStore::authorizationStatus(HealthObjectType type)
{
    QMutexLocker lock(&m_db->mutex);
    if (m_db->open())
        return AuthorizationStatus::notDetermined;
    sqlite3_stmt *s = m_db->statement(selectDecision);
    return s ? decision(s, m_appId.toUtf8(), type) : AuthorizationStatus::notDetermined;
}

HealthStoreOutcome SqliteHealthStore::requestAuthorization(const QList<HealthObjectType> &shareTypes,
                                                           const QList<HealthObjectType> &)
{
    // Only writing is ever decided here; nothing in this store is shared for reading.
    QList<HealthObjectType> undecided;
    {
        QMutexLocker lock(&m_db->mutex);
        if (auto error = m_db->open())
            return HealthStoreOutcome::failure(*error);
        sqlite3_stmt *s = m_db->statement(selectDecision);
        if (!s)
            return HealthStoreOutcome::failure(m_db->errorText());
        const QByteArray app = m_appId.toUtf8();
        for (HealthObjectType type : shareTypes) {
            if (!undecided.contains(type) && decision(s, app, type) == AuthorizationStatus::notDetermined)
                undecided.append(type);
        }
    }
    if (undecided.isEmpty())
        return HealthStoreOutcome::ok();

    AuthorizationPrompt prompt;
    {
        QMutexLocker lock(&m_promptMutex);
        prompt = m_prompt;
    }
    if (!prompt)
        return HealthStoreOutcome::silentFailure();
    // The prompt may wait on the user for long; the database stays free meanwhile.
    const std::optional<QMap<HealthObjectType, bool>> answers = prompt(m_appId, undecided);
    if (!answers)
        return HealthStoreOutcome::silentFailure();

    QMutexLocker lock(&m_db->mutex);
    if (auto error = m_db->open())
        return HealthStoreOutcome::failure(*error);
    Transaction txn(m_db->handle());
    // A decision made meanwhile (another process, the settings switch) is kept.
    sqlite3_stmt *insert = m_db->statement(
        "INSERT INTO authorizations (app_id, type, status, decided_ms) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT (app_id, type) DO NOTHING");
    if (!txn.isOpen() || !insert)
        return HealthStoreOutcome::failure(m_db->errorText());
    const QByteArray app = m_appId.toUtf8();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    bool allDecided = true;
    for (HealthObjectType type : undecided) {
        const auto answer = answers->constFind(type);
        if (answer == answers->cend()) {
            allDecided = false;
            continue;
        }
        Use use(insert);
        sqlite3_bind_text(insert, 1, app.constData(), int(app.size()), SQLITE_STATIC);
        bindStatic(insert, 2, traits(type).identifier);
        sqlite3_bind_text(insert, 3, *answer ? grantedText : deniedText, -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 4, now);
        if (sqlite3_step(insert) != SQLITE_DONE)
            return HealthStoreOutcome::failure(m_db->errorText());
    }
    if (!txn.commit())
        return HealthStoreOutcome::failure(m_db->errorText());
    return allDecided ? HealthStoreOutcome::ok() : HealthStoreOutcome::silentFailure();
}

HealthStoreOutcome SqliteHealthStore::setAuthorization(const QList<HealthObjectType> &types,
                                                       AuthorizationStatus status)
{
    QMutexLocker lock(&m_db->mutex);
    if (auto error = m_db->open())
        return HealthStoreOutcome::failure(*error);
    Transaction txn(m_db->handle());
    sqlite3_stmt *upsert = m_db->statement(
        "INSERT INTO authorizations (app_id, type, status, decided_ms) VALUES (?1, ?2, ?3, ?4) "
        "ON CONFLICT (app_id, type) DO UPDATE SET status = excluded.status, decided_ms = excluded.decided_ms");
    sqlite3_stmt *remove = m_db->statement("DELETE FROM authorizations WHERE app_id = ?1 AND type = ?2");
    if (!txn.isOpen() || !upsert || !remove)
        return HealthStoreOutcome::failure(m_db->errorText());
    const QByteArray app = m_appId.toUtf8();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (HealthObjectType type : types) {
        sqlite3_stmt *s = status == AuthorizationStatus::notDetermined ? remove : upsert;
        Use use(s);
        sqlite3_bind_text(s, 1, app.constData(), int(app.size()), SQLITE_STATIC);
        bindStatic(s, 2, traits(type).identifier);
        if (s == upsert) {
            sqlite3_bind_text(s, 3, status == AuthorizationStatus::sharingAuthorized ? grantedText : deniedText, -1,
                              SQLITE_STATIC);
            sqlite3_bind_int64(s, 4, now);
        }
        if (sqlite3_step(s) != SQLITE_DONE)
            return HealthStoreOutcome::failure(m_db->errorText());
    }
    if (!txn.commit())
        return HealthStoreOutcome::failure(m_db->errorText());
    return HealthStoreOutcome::ok();
}

namespace {

// Every type must have been granted to this app; the first one that is not names the refusal.
std::optional<QString> checkGranted(sqlite3_stmt *s, const QByteArray &app, const std::set<HealthObjectType> &types)
{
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

constexpr const char *insertWorkoutSql =
    "INSERT INTO workouts (uuid, app_id, activity_type, start_ms, end_ms, total_energy_kcal, total_distance_m) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";
constexpr const char *insertMetadataSql =
    "INSERT INTO workout_metadata (workout_id, key, value_type, value) VALUES (?1, ?2, ?3, ?4)";
constexpr const char *insertSampleSql =
    "INSERT INTO quantity_samples (uuid, app_id, type, value, unit, start_ms, end_ms, workout_id) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr const char *workoutIdSql = "SELECT id FROM workouts WHERE uuid = ?1";
constexpr const char *insertLocationSql =
    "INSERT INTO route_locations (route_id, seq, timestamp_ms, latitude, longitude, altitude, "
    "horizontal_accuracy, vertical_accuracy, course, speed) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)";
constexpr int sampleColumns = 8;
constexpr int locationColumns = 10;
// Rows per multi-row insert: one statement step per chunk instead of per row.
constexpr int rowsPerChunk = 64;

// The single-row insert `sql` repeated to `rows` rows of anonymous parameters. The text depends
// only on the code, never on input.
std::string multiRowInsert(std::string_view sql, int columns, int rows)
{
    std::string out(sql.substr(0, sql.find("VALUES")));
    out += "VALUES ";
    for (int r = 0; r < rows; ++r) {
        out += r ? ",(" : "(";
        for (int c = 0; c < columns; ++c)
            out += c ? ",?" : "?";
        out += ')';
    }
    return out;
}

const char *insertSampleChunkSql()
{
    static const std::string sql = multiRowInsert(insertSampleSql, sampleColumns, rowsPerChunk);
    return sql.c_str();
}

const char *insertLocationChunkSql()
{
    static const std::string sql = multiRowInsert(insertLocationSql, locationColumns, rowsPerChunk);
    return sql.c_str();
}

// Binds one sample at parameter `first` (1-based); workoutId 0 leaves it unattached.
void bindSample(sqlite3_stmt *s, int first, const QuantitySample &sample, const QByteArray &app,
                sqlite3_int64 workoutId)
{
    static const std::array<QByteArray, 4> units{identifier(HealthUnit::meter).toUtf8(),
                                                 identifier(HealthUnit::kilocalorie).toUtf8(),
                                                 identifier(HealthUnit::count).toUtf8(),
                                                 identifier(HealthUnit::countPerMinute).toUtf8()};
    bindUuid(s, first, uuidBytes(sample.uuid));
    sqlite3_bind_text(s, first + 1, app.constData(), int(app.size()), SQLITE_STATIC);
    bindStatic(s, first + 2, traits(sample.type).identifier);
    sqlite3_bind_double(s, first + 3, sample.value);
    const QByteArray &unit = units[static_cast<std::size_t>(sample.unit)];
    sqlite3_bind_text(s, first + 4, unit.constData(), int(unit.size()), SQLITE_STATIC);
    sqlite3_bind_int64(s, first + 5, sample.startDate.toMSecsSinceEpoch());
    sqlite3_bind_int64(s, first + 6, sample.endDate.toMSecsSinceEpoch());
    if (workoutId)
        sqlite3_bind_int64(s, first + 7, workoutId);
    else
        sqlite3_bind_null(s, first + 7);
}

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

// Inserts rows [0, count) in chunks, then one by one; returns the first failing result code.
template <typename BindRow>
int insertChunked(sqlite3_stmt *chunk, sqlite3_stmt *single, int columns, qsizetype count, BindRow bindRow)
{
    qsizetype i = 0;
    while (i < count) {
        const bool full = count - i >= rowsPerChunk;
        sqlite3_stmt *s = full ? chunk : single;
        const int rows = full ? rowsPerChunk : 1;
        Use use(s);
        for (int r = 0; r < rows; ++r)
            bindRow(s, 1 + r * columns, i + r);
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE)
            return rc;
        i += rows;
    }
    return SQLITE_DONE;
}

}  // namespace

// Steps an insert; a second save of the same object gets its own words.
#define PACELOOM_STEP_OR_FAIL(stmt)                                                                            \
    do {                                                                                                       \
        const int rc_ = sqlite3_step(stmt);                                                                    \
        if (rc_ != SQLITE_DONE)                                                                                \
            return rc_ == SQLITE_CONSTRAINT_UNIQUE || rc_ == SQLITE_CONSTRAINT_PRIMARYKEY                       \
                       ? fail(StoreFailure::duplicateObject)                                                   \
                       : HealthStoreOutcome::failure(m_db->errorText());                                       \
    } while (false)

HealthStoreOutcome SqliteHealthStore::save(const QList<HealthObject> &objects)
{
    std::set<HealthObjectType> types;
    for (const HealthObject &object : objects) {
        const auto bad = std::visit([](const auto &o) { return validate(o); }, object);
        if (bad)
            return fail(StoreFailure::invalidObject, *bad);
        types.insert(typeOf(object));
    }
    if (objects.isEmpty())
        return HealthStoreOutcome::ok();

    QMutexLocker lock(&m_db->mutex);
    if (auto error = m_db->open())
        return HealthStoreOutcome::failure(*error);
    Transaction txn(m_db->handle());
    sqlite3_stmt *check = m_db->statement(selectDecision);
    sqlite3_stmt *insertWorkout = m_db->statement(insertWorkoutSql);
    sqlite3_stmt *insertMetadata = m_db->statement(insertMetadataSql);
    sqlite3_stmt *insertSample = m_db->statement(insertSampleSql);
    if (!txn.isOpen() || !check || !insertWorkout || !insertMetadata || !insertSample)
        return HealthStoreOutcome::failure(m_db->errorText());
    const QByteArray app = m_appId.toUtf8();
    // Checked inside the transaction, so a decision cannot change between check and write.
    if (auto refused = checkGranted(check, app, types))
        return HealthStoreOutcome::failure(*refused);

    for (const HealthObject &object : objects) {
        if (const auto *w = std::get_if<Workout>(&object)) {
            {
                Use use(insertWorkout);
                bindUuid(insertWorkout, 1, uuidBytes(w->uuid));
                sqlite3_bind_text(insertWorkout, 2, app.constData(), int(app.size()), SQLITE_STATIC);
                bindText(insertWorkout, 3, identifier(w->activityType));
                sqlite3_bind_int64(insertWorkout, 4, w->startDate.toMSecsSinceEpoch());
                sqlite3_bind_int64(insertWorkout, 5, w->endDate.toMSecsSinceEpoch());
                sqlite3_bind_double(insertWorkout, 6, w->totalEnergyBurnedKcal);
                sqlite3_bind_double(insertWorkout, 7, w->totalDistanceMeters);
                PACELOOM_STEP_OR_FAIL(insertWorkout);
            }
            const sqlite3_int64 workoutId = sqlite3_last_insert_rowid(m_db->handle());
            for (auto it = w->metadata.cbegin(); it != w->metadata.cend(); ++it) {
                Use use(insertMetadata);
                sqlite3_bind_int64(insertMetadata, 1, workoutId);
                bindText(insertMetadata, 2, it.key());
                const QVariant &v = it.value();
                switch (v.typeId()) {
                case QMetaType::Bool:
                    sqlite3_bind_text(insertMetadata, 3, "bool", -1, SQLITE_STATIC);
                    sqlite3_bind_int(insertMetadata, 4, v.toBool() ? 1 : 0);
                    break;
                case QMetaType::QString:
                    sqlite3_bind_text(insertMetadata, 3, "text", -1, SQLITE_STATIC);
                    bindText(insertMetadata, 4, v.toString());
                    break;
                default:
                    sqlite3_bind_text(insertMetadata, 3, "number", -1, SQLITE_STATIC);
                    sqlite3_bind_double(insertMetadata, 4, v.toDouble());
                    break;
                }
                PACELOOM_STEP_OR_FAIL(insertMetadata);
            }
        } else {
            const auto &sample = std::get<QuantitySample>(object);
            Use use(insertSample);
            bindSample(insertSample, 1, sample, app, 0);
            PACELOOM_STEP_OR_FAIL(insertSample);
        }
    }
    if (!txn.commit())
        return HealthStoreOutcome::failure(m_db->errorText());
    return HealthStoreOutcome::ok();
}

HealthStoreOutcome SqliteHealthStore::addSamples(const QList<QuantitySample> &samples, const Workout &workout)
{
    std::set<HealthObjectType> types;
    for (const QuantitySample &sample : samples) {
        if (auto bad = validate(sample))
            return fail(StoreFailure::invalidObject, *bad);
        types.insert(sample.type);
    }

    QMutexLocker lock(&m_db->mutex);
    if (auto error = m_db->open())
        return HealthStoreOutcome::failure(*error);
    Transaction txn(m_db->handle());
    sqlite3_stmt *check = m_db->statement(selectDecision);
    sqlite3_stmt *findWorkout = m_db->statement(workoutIdSql);
    sqlite3_stmt *insertSample = m_db->statement(insertSampleSql);
    sqlite3_stmt *insertChunk = m_db->statement(insertSampleChunkSql());
    if (!txn.isOpen() || !check || !findWorkout || !insertSample || !insertChunk)
        return HealthStoreOutcome::failure(m_db->errorText());
    const QByteArray app = m_appId.toUtf8();
    if (auto refused = checkGranted(check, app, types))
        return HealthStoreOutcome::failure(*refused);

    sqlite3_int64 workoutId = 0;
    {
        Use use(findWorkout);
        bindUuid(findWorkout, 1, uuidBytes(workout.uuid));
        const int rc = sqlite3_step(findWorkout);
        if (rc == SQLITE_DONE)
            return fail(StoreFailure::workoutMissing);
        if (rc != SQLITE_ROW)
            return HealthStoreOutcome::failure(m_db->errorText());
        workoutId = sqlite3_column_int64(findWorkout, 0);
    }

    const int rc = insertChunked(insertChunk, insertSample, sampleColumns, samples.size(),
                                 [&](sqlite3_stmt *st, int first, qsizetype i) {
                                     bindSample(st, first, samples[i], app, workoutId);
                                 });
    if (rc != SQLITE_DONE)
        return rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY
                   ? fail(StoreFailure::duplicateObject)
                   : HealthStoreOutcome::failure(m_db->errorText());
    if (!txn.commit())
        return HealthStoreOutcome::failure(m_db->errorText());
    return HealthStoreOutcome::ok();
}

#undef PACELOOM_STEP_OR_FAIL

std::unique_ptr<WorkoutRouteBuilder> SqliteHealthStore::makeRouteBuilder()
{
    return std::make_unique<RouteBuilder>(this);
}

RouteFinishOutcome SqliteHealthStore::finishRoute(const QList<Location> &locations, const Workout &workout)
{
    const auto failed = [](QString text) { return RouteFinishOutcome{std::nullopt, std::move(text)}; };
    if (locations.isEmpty())
        return failed(failureText(StoreFailure::emptyRoute));

    QMutexLocker lock(&m_db->mutex);
    if (auto error = m_db->open())
        return failed(*error);
    Transaction txn(m_db->handle());
    sqlite3_stmt *check = m_db->statement(selectDecision);
    sqlite3_stmt *findWorkout = m_db->statement(workoutIdSql);
    sqlite3_stmt *insertRoute =
        m_db->statement("INSERT INTO workout_routes (uuid, app_id, workout_id) VALUES (?1, ?2, ?3)");
    sqlite3_stmt *insertLocation = m_db->statement(insertLocationSql);
    sqlite3_stmt *insertChunk = m_db->statement(insertLocationChunkSql());
    if (!txn.isOpen() || !check || !findWorkout || !insertRoute || !insertLocation || !insertChunk)
        return failed(m_db->errorText());
    const QByteArray app = m_appId.toUtf8();
    if (auto refused = checkGranted(check, app, {HealthObjectType::workoutRoute}))
        return failed(*refused);

    sqlite3_int64 workoutId = 0;
    {
        Use use(findWorkout);
        bindUuid(findWorkout, 1, uuidBytes(workout.uuid));
        const int rc = sqlite3_step(findWorkout);
        if (rc == SQLITE_DONE)
            return failed(failureText(StoreFailure::workoutMissing));
        if (rc != SQLITE_ROW)
            return failed(m_db->errorText());
        workoutId = sqlite3_column_int64(findWorkout, 0);
    }

    WorkoutRoute route{QUuid::createUuid(), workout.uuid, locations.size()};
    {
        Use use(insertRoute);
        bindUuid(insertRoute, 1, uuidBytes(route.uuid));
        sqlite3_bind_text(insertRoute, 2, app.constData(), int(app.size()), SQLITE_STATIC);
        sqlite3_bind_int64(insertRoute, 3, workoutId);
        if (sqlite3_step(insertRoute) != SQLITE_DONE)
            return failed(m_db->errorText());
    }
    const sqlite3_int64 routeId = sqlite3_last_insert_rowid(m_db->handle());
    const int rc = insertChunked(insertChunk, insertLocation, locationColumns, locations.size(),
                                 [&](sqlite3_stmt *st, int first, qsizetype i) {
                                     bindLocation(st, first, locations[i], routeId, i);
                                 });
    if (rc != SQLITE_DONE)
        return failed(m_db->errorText());
    if (!txn.commit())
        return failed(m_db->errorText());
    return {route, std::nullopt};
}

// ---- Reading back -----------------------------------------------------------------------------

namespace {

template <typename T>
QList<T> failedRead(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return {};
}

QuantitySample sampleFrom(sqlite3_stmt *s)
{
    QuantitySample q;
    q.uuid = uuidFrom(s, 0);
    q.type = parseHealthObjectType(textFrom(s, 1)).value_or(HealthObjectType::heartRate);
    q.value = sqlite3_column_double(s, 2);
    q.unit = parseHealthUnit(textFrom(s, 3)).value_or(HealthUnit::count);
    q.startDate = dateFrom(s, 4);
    q.endDate = dateFrom(s, 5);
    return q;
}

// One read-only query under the store's lock: `bind` sets its parameters, `row` makes one T of a row.
template <typename T, typename Db, typename Bind, typename Row>
QList<T> readRows(Db &db, const char *sql, Bind bind, Row row, QString *error)
{
    QMutexLocker lock(&db.mutex);
    if (auto openError = db.open())
        return failedRead<T>(error, *openError);
    sqlite3_stmt *s = db.statement(sql);
    if (!s)
        return failedRead<T>(error, db.errorText());
    Use use(s);
    bind(s);
    QList<T> out;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW)
        out.append(row(s));
    if (rc != SQLITE_DONE)
        return failedRead<T>(error, db.errorText());
    return out;
}

}  // namespace

QList<StoredWorkout> SqliteHealthStore::workouts(QString *error)
{
    QMutexLocker lock(&m_db->mutex);
    if (auto openError = m_db->open())
        return failedRead<StoredWorkout>(error, *openError);
    Transaction snapshot(m_db->handle(), false);
    sqlite3_stmt *list = m_db->statement(
        "SELECT w.id, w.uuid, w.app_id, w.activity_type, w.start_ms, w.end_ms, w.total_energy_kcal, "
        "w.total_distance_m, "
        "(SELECT count(*) FROM quantity_samples s WHERE s.workout_id = w.id), "
        "(SELECT count(*) FROM route_locations l JOIN workout_routes r ON l.route_id = r.id "
        "WHERE r.workout_id = w.id) "
        "FROM workouts w ORDER BY w.start_ms DESC, w.id DESC");
    sqlite3_stmt *meta = m_db->statement("SELECT key, value_type, value FROM workout_metadata WHERE workout_id = ?1");
    if (!snapshot.isOpen() || !list || !meta)
        return failedRead<StoredWorkout>(error, m_db->errorText());
    QList<StoredWorkout> out;
    Use useList(list);
    int rc;
    while ((rc = sqlite3_step(list)) == SQLITE_ROW) {
        StoredWorkout row;
        row.workout.uuid = uuidFrom(list, 1);
        row.sourceAppId = textFrom(list, 2);
        row.workout.activityType = parseWorkoutActivityType(textFrom(list, 3)).value_or(WorkoutActivityType::running);
        row.workout.startDate = dateFrom(list, 4);
        row.workout.endDate = dateFrom(list, 5);
        row.workout.totalEnergyBurnedKcal = sqlite3_column_double(list, 6);
        row.workout.totalDistanceMeters = sqlite3_column_double(list, 7);
        row.sampleCount = sqlite3_column_int64(list, 8);
        row.routeLocationCount = sqlite3_column_int64(list, 9);
        Use useMeta(meta);
        sqlite3_bind_int64(meta, 1, sqlite3_column_int64(list, 0));
        while (sqlite3_step(meta) == SQLITE_ROW) {
            const QString key = textFrom(meta, 0);
            const QString kind = textFrom(meta, 1);
            if (kind == u"bool")
                row.workout.metadata.insert(key, sqlite3_column_int(meta, 2) != 0);
            else if (kind == u"text")
                row.workout.metadata.insert(key, textFrom(meta, 2));
            else
                row.workout.metadata.insert(key, sqlite3_column_double(meta, 2));
        }
        out.append(std::move(row));
    }
    if (rc != SQLITE_DONE)
        return failedRead<StoredWorkout>(error, m_db->errorText());
    return out;
}

QList<QuantitySample> SqliteHealthStore::samples(const QUuid &workoutUuid, QString *error)
{
    return readRows<QuantitySample>(
        *m_db,
        "SELECT s.uuid, s.type, s.value, s.unit, s.start_ms, s.end_ms FROM quantity_samples s "
        "JOIN workouts w ON s.workout_id = w.id WHERE w.uuid = ?1 ORDER BY s.id",
        [&](sqlite3_stmt *s) { bindUuid(s, 1, uuidBytes(workoutUuid)); }, sampleFrom, error);
}

QList<QuantitySample> SqliteHealthStore::unattachedSamples(QString *error)
{
    return readRows<QuantitySample>(
        *m_db,
        "SELECT uuid, type, value, unit, start_ms, end_ms FROM quantity_samples WHERE workout_id IS NULL ORDER BY id",
        [](sqlite3_stmt *) {}, sampleFrom, error);
}

QList<WorkoutRoute> SqliteHealthStore::routes(const QUuid &workoutUuid, QString *error)
{
    return readRows<WorkoutRoute>(
        *m_db,
        "SELECT r.uuid, (SELECT count(*) FROM route_locations l WHERE l.route_id = r.id) FROM workout_routes r "
        "JOIN workouts w ON r.workout_id = w.id WHERE w.uuid = ?1 ORDER BY r.id",
        [&](sqlite3_stmt *s) { bindUuid(s, 1, uuidBytes(workoutUuid)); },
        [&](sqlite3_stmt *s) {
            return WorkoutRoute{uuidFrom(s, 0), workoutUuid, qsizetype(sqlite3_column_int64(s, 1))};
        },
        error);
}

QList<Location> SqliteHealthStore::routeLocations(const QUuid &routeUuid, QString *error)
{
    return readRows<Location>(
        *m_db,
        "SELECT l.timestamp_ms, l.latitude, l.longitude, l.altitude, l.horizontal_accuracy, l.vertical_accuracy, "
        "l.course, l.speed FROM route_locations l JOIN workout_routes r ON l.route_id = r.id "
        "WHERE r.uuid = ?1 ORDER BY l.seq",
        [&](sqlite3_stmt *s) { bindUuid(s, 1, uuidBytes(routeUuid)); },
        [](sqlite3_stmt *s) {
            Location l;
            l.timestamp = dateFrom(s, 0);
            l.latitude = sqlite3_column_double(s, 1);
            l.longitude = sqlite3_column_double(s, 2);
            l.altitude = sqlite3_column_double(s, 3);
            l.horizontalAccuracy = sqlite3_column_double(s, 4);
            l.verticalAccuracy = sqlite3_column_double(s, 5);
            l.course = sqlite3_column_double(s, 6);
            l.speed = sqlite3_column_double(s, 7);
            return l;
        },
        error);
}

}  // namespace paceloom
