// SPDX-License-Identifier: GPL-3.0-or-later
#include "health_database.h"

#include "files/private_file.h"
#include "health_log.h"
#include "sound_file_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

std::atomic<int> fullCheckCount{0};

constexpr QFile::Permissions privateFile = QFile::ReadOwner | QFile::WriteOwner;

// The database's folder: its own folder is made private (created 0700, or tightened when looser);
// a folder the user named for the file is only created when missing, never changed.
bool prepareFolder(const QString &folder, bool ownFolder, QString *why)
{
    if (!ownFolder && QFileInfo(folder).isDir())
        return true;
    if (const auto failure = PrivateFile::makePrivateDirectory(folder)) {
        qCWarning(lcHealth).noquote() << "cannot prepare" << failure->path << "-" << failure->reason;
        *why = QDir::toNativeSeparators(failure->path) + u": "_s + failure->reason;
        return false;
    }
    return true;
}

// Creates the file with mode 0600 before SQLite sees it; SQLite gives its -wal and -shm files
// the same mode. An existing file is left as it is.
bool makePrivateFile(const QString &path, QString *why)
{
    QFile file(path);
    if (file.open(QIODevice::ReadWrite, privateFile))
        return true;
    *why = file.errorString() + u" ("_s + QDir::toNativeSeparators(path) + u')';
    return false;
}

// Why a file may not be used, judged from its inspection; nothing when it may.
std::optional<QString> refusal(const HealthSchema::Inspection &found, const QString &path, bool reading)
{
    using Kind = HealthSchema::Inspection::Kind;
    switch (found.kind) {
    case Kind::newer:
        return failureText(StoreFailure::newerSchema, QString::number(found.version));
    case Kind::foreign:
        return failureText(StoreFailure::foreignDatabase, QDir::toNativeSeparators(path));
    case Kind::ours:
        if (reading && found.version < HealthSchema::oldestReadableVersion)
            return failureText(StoreFailure::olderSchema, QString::number(found.version));
        break;
    case Kind::empty:
        break;
    }
    return std::nullopt;
}

// Whether there is a file at `path`. Only a name that is really missing is missing: a folder on
// the way that cannot be entered, a path through a file or a name too long is a reason.
std::optional<QString> lookUp(const QString &path, bool *exists, HealthDatabase::FileId *id)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        *exists = true;
        *id = {st.st_dev, st.st_ino};
        // SQLite would wait on a pipe for good and read a device as a database.
        if (S_ISDIR(st.st_mode))
            return u"is a folder, not a database file"_s;
        if (!S_ISREG(st.st_mode))
            return u"is not a regular file ("_s + (S_ISFIFO(st.st_mode) ? u"a named pipe"_s : u"a device or socket"_s)
                + u"), not a database file"_s;
        return std::nullopt;
    }
    *exists = false;
    if (errno == ENOENT)
        return std::nullopt;
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Every SQLite database starts with these 16 bytes. A file without them is someone else's,
// whatever its size, except an empty one: that is what SQLite itself takes for a new database.
std::optional<QString> headerProblem(const QString &path, bool *foreign)
{
    static constexpr char magic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
    *foreign = false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    char head[sizeof magic] = {};
    ssize_t got = 0;
    while (got < ssize_t(sizeof head)) {
        const ssize_t n = ::read(fd, head + got, sizeof head - std::size_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return QString::fromLocal8Bit(std::strerror(error));
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    *foreign = got != 0 && (got != ssize_t(sizeof head) || std::memcmp(head, magic, sizeof magic) != 0);
    return std::nullopt;
}

}  // namespace

std::optional<QString> HealthDatabase::openReadOnly(HealthSchema::Inspection *found)
{
    const QByteArray native = QFile::encodeName(m_path);
    if (sqlite3_open_v2(native.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        return cannotOpen(Sql::lastError(m_db));
    sqlite3_busy_timeout(m_db, 10000);
    sqlite3_extended_result_codes(m_db, 1);
    QString why;
    const auto inspection = HealthSchema::inspect(m_db, &why, m_trusted);
    if (!inspection) {
        // Reading a database in WAL mode makes a shared-memory file beside it; SQLite names only
        // its last attempt at that, so ask the folder itself.
        const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
        if (::access(folder.constData(), W_OK) != 0)
            why = u"its folder cannot be written ("_s + QString::fromLocal8Bit(std::strerror(errno))
                + u"), and reading it needs a file beside it; SQLite says: "_s + why;
        return cannotOpen(why);
    }
    *found = *inspection;
    m_version = inspection->version;
    trust(*inspection);
    return std::nullopt;
}

std::optional<QString> HealthDatabase::open(Access access)
{
    if (m_db && (m_writable || access == Access::read))
        return std::nullopt;
    if (m_path.isEmpty())
        return failureText(StoreFailure::noDataLocation);
    close();  // a read-only connection gives way to a writable one

    // Looked at read-only first, so a file that is not ours is left exactly as it was: no
    // journal rolled back, no WAL switch, no tables, no version.
    bool exists = false;
    FileId id;
    if (auto why = lookUp(m_path, &exists, &id))
        return refused(cannotOpen(*why));
    if (!exists || id != m_trustedFile)
        m_trusted.reset();  // another file under the name: what was found of the last one is void
    m_trustedFile = id;
    if (exists) {
        bool foreign = false;
        if (auto why = headerProblem(m_path, &foreign))
            return refused(cannotOpen(*why));
        if (foreign)
            return refused(failureText(StoreFailure::foreignDatabase, QDir::toNativeSeparators(m_path)));
        HealthSchema::Inspection found;
        if (auto error = openReadOnly(&found))
            return refused(error);
        if (auto error = refusal(found, m_path, access == Access::read))
            return refused(error);
        if (access == Access::read) {
            if (found.kind == HealthSchema::Inspection::Kind::empty)
                close();  // nothing to read yet
            return std::nullopt;
        }
        close();
        if (found.kind == HealthSchema::Inspection::Kind::empty && !m_initialising)
            return openWhileInitialising();
    } else if (access == Access::read) {
        return std::nullopt;  // reading never creates
    } else if (!m_initialising) {
        return openWhileInitialising();
    }

    QString why;
    if (!prepareFolder(QFileInfo(m_path).absolutePath(), m_ownFolder, &why) || !makePrivateFile(m_path, &why))
        return refused(failureText(StoreFailure::cannotOpen, why));
    const QByteArray native = QFile::encodeName(m_path);
    if (sqlite3_open_v2(native.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK)
        return refused(cannotOpen(Sql::lastError(m_db)));
    return refused(configureForWriting());
}

// Two processes that meet a new database would both set it up at once, and one could find the
// other's half-made file; the second waits for the first and then finds it ready.
std::optional<QString> HealthDatabase::openWhileInitialising()
{
    QString why;
    if (!prepareFolder(QFileInfo(m_path).absolutePath(), m_ownFolder, &why))
        return refused(failureText(StoreFailure::cannotOpen, why));
    QLockFile lock(m_path + u".init-lock"_s);
    if (!lock.tryLock(30000))
        qCWarning(lcHealth).noquote() << "setting up" << m_path << "without its lock:" << lock.error();
    m_initialising = true;
    auto result = open(Access::write);
    m_initialising = false;
    return result;
}

std::optional<QString> HealthDatabase::configureForWriting()
{
    sqlite3_busy_timeout(m_db, 10000);
    sqlite3_extended_result_codes(m_db, 1);

    // Again on the writable connection: another program may have changed the file meanwhile.
    QString why;
    const auto found = HealthSchema::inspect(m_db, &why, m_trusted);
    if (!found)
        return cannotOpen(why);
    if (auto error = refusal(*found, m_path, false))
        return error;
    trust(*found);
    // Only takes effect on a new, empty file: routes arrive in long runs of rows, and larger pages
    // mean fewer writes per save.
    if (!Sql::exec(m_db, "PRAGMA page_size = 16384"))
        return cannotOpen(Sql::lastError(m_db));

    sqlite3_stmt *s = nullptr;
    QByteArray mode;
    if (sqlite3_prepare_v2(m_db, "PRAGMA journal_mode = WAL", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        mode = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    if (mode != "wal")
        return cannotOpen(Sql::lastError(m_db));
    // WAL with NORMAL survives a killed process; only a power cut may lose the last commits.
    // A workout with a long route is about 1 MB: checkpoint every 1000 pages (16 MB) so that
    // few saves pay for one, and cut the log back afterwards so it does not linger at that size.
    if (!Sql::exec(m_db, "PRAGMA synchronous = NORMAL") || !Sql::exec(m_db, "PRAGMA foreign_keys = ON") ||
        !Sql::exec(m_db, "PRAGMA cache_size = -8192") || !Sql::exec(m_db, "PRAGMA wal_autocheckpoint = 1000") ||
        !Sql::exec(m_db, "PRAGMA journal_size_limit = 4194304"))
        return cannotOpen(Sql::lastError(m_db));
    // Damaged pages elsewhere in the file do not stop a write that misses them; a workout saved
    // into such a file may be lost with them. The quick check reads every page once, about
    // 2.6 ms a MB (215 ms for 100 of the longest workouts, bench_health_writer; 7.5 s for 40,000
    // workouts, 3.2 GB), so it runs only where the file may have changed outside our connections.
    if (auto damage = damagedUnlessKnownSound())
        return cannotOpen(u"the file is damaged ("_s + *damage + u"); it is left as it is"_s);
    if (auto error = HealthSchema::migrate(m_db))
        return cannotOpen(*error);
    m_version = HealthSchema::currentVersion;
    m_writable = true;
    return std::nullopt;
}


std::optional<QString> HealthDatabase::damaged()
{
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA quick_check(1)", -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return Sql::lastError(m_db);
    }
    std::optional<QString> problem;
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
        const auto text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        if (text != u"ok"_s)
            problem = QString(text).remove(u"*** in database main ***"_s).simplified();
    } else {
        problem = Sql::lastError(m_db);
    }
    sqlite3_finalize(s);
    return problem;
}

const QString &HealthDatabase::checkRecord()
{
    if (m_checkRecord.isEmpty())
        m_checkRecord = SoundFileRecord::defaultPath();
    return m_checkRecord;
}

int HealthDatabase::fullChecks()
{
    return fullCheckCount.load();
}

// A stat, a 4-byte read and a record of a few KB instead of a read of every page: tens of
// microseconds against 7.5 s for a 3.2 GB store. The stamp is taken before the scan and again
// after it; a file written meanwhile (the scan reads one snapshot) is not noted, and the next
// write scans it again.
std::optional<QString> HealthDatabase::damagedUnlessKnownSound()
{
    const auto before = SoundFileRecord::stampOf(m_path);
    if (before && SoundFileRecord::matches(checkRecord(), m_path, *before))
        return std::nullopt;
    ++fullCheckCount;
    // A damaged file's stamp is in no record: it differs from every stamp found sound.
    if (auto damage = damaged())
        return damage;
    if (before && SoundFileRecord::stampOf(m_path) == before)
        SoundFileRecord::remember(checkRecord(), m_path, *before);
    return std::nullopt;
}

sqlite3_stmt *HealthDatabase::statement(const char *sql)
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


std::optional<QString> HealthDatabase::workoutRowId(const QUuid &uuid, sqlite3_int64 *id)
{
    sqlite3_stmt *s = statement("SELECT id FROM workouts WHERE uuid = ?1");
    if (!s)
        return errorText();
    Sql::StatementUse use(s);
    Sql::bindUuid(s, 1, uuid);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE)
        return failureText(StoreFailure::workoutMissing);
    if (rc != SQLITE_ROW)
        return errorText();
    *id = sqlite3_column_int64(s, 0);
    return std::nullopt;
}


void HealthDatabase::close()
{
    for (auto &[sql, s] : m_statements)
        sqlite3_finalize(s);
    m_statements.clear();
    bool closed = true;
    if (m_db && sqlite3_close_v2(m_db) != SQLITE_OK) {
        closed = false;
        qCWarning(lcHealth).noquote() << "closing" << m_path << "failed:" << Sql::lastError(m_db);
    }
    // The last connection's close has checkpointed the log into the file and removed it: the
    // file is now what SQLite made of a file found sound and our writes, and the next process's
    // first write need not scan it. A connection that did not close cleanly leaves no stamp; one
    // that met a damaged page in a file the record vouches for (decay under an untouched file)
    // takes the stamp back, so the next write scans. Nothing else changes the record: a refused
    // file leaves the app's folder as it was.
    if (m_db && m_metDamage) {
        const auto stamp = SoundFileRecord::stampOf(m_path);
        if (stamp && SoundFileRecord::matches(checkRecord(), m_path, *stamp))
            SoundFileRecord::remember(checkRecord(), m_path, {});
    } else if (m_db && m_writable && closed) {
        if (const auto stamp = SoundFileRecord::stampOf(m_path))
            SoundFileRecord::remember(checkRecord(), m_path, *stamp);
    }
    m_db = nullptr;
    m_writable = false;
    m_metDamage = false;
}


QString HealthDatabase::cannotOpen(const QString &why) const
{
    noteBusy();
    return failureText(StoreFailure::cannotOpen, why + u" ("_s + QDir::toNativeSeparators(m_path) + u')');
}

}  // namespace paceloom
