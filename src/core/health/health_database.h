// SPDX-License-Identifier: GPL-3.0-or-later
// The health store's one SQLite connection: opening the file the safe way for reading or for
// writing, cached statements, transactions and units, and the failures it names.
#pragma once

#include "health_schema.h"
#include "sqlite_statement.h"
#include "store_failure.h"

#include <QRecursiveMutex>
#include <QString>
#include <QUuid>

#include <optional>
#include <unordered_map>

#include <sqlite3.h>

namespace paceloom {

// One connection, opened on first use, guarded by one mutex: calls from several threads queue up
// here, and other processes on the same file wait on SQLite's busy timeout. The mutex is
// recursive because the calls inside a unit (performAtomically) take it again.
class HealthDatabase {
public:
    enum class Access { read, write };

    // `ownFolder`: the file's folder is the app's own, kept private (0700) when writing; otherwise
    // the folder is the user's choice and only created when missing.
    HealthDatabase(QString path, bool ownFolder) : m_path(std::move(path)), m_ownFolder(ownFolder) {}
    ~HealthDatabase() { close(); }

    QRecursiveMutex mutex;

    // With the mutex held. `read` opens an existing file read-only and never creates, converts or
    // migrates it; a missing or still empty file leaves handle() null, which reads as empty.
    // `write` creates the file when missing and migrates it. Both refuse a file that is not ours.
    std::optional<QString> open(Access access);
    sqlite3 *handle() const { return m_db; }
    // The schema version of the open file (a file opened for reading is not migrated).
    int version() const { return m_version; }
    const QString &path() const { return m_path; }

    // A statement prepared once and kept for the connection's life; `sql` must be a literal.
    sqlite3_stmt *statement(const char *sql);

    // A transaction of its own, or a savepoint inside the open unit.
    Sql::Transaction begin(Sql::Transaction::Mode mode = Sql::Transaction::Mode::write)
    {
        return Sql::Transaction(m_db, mode, m_unitDepth > 0);
    }

    // Marks the calls made while it lives as parts of one unit.
    class UnitScope {
    public:
        explicit UnitScope(HealthDatabase &db) : m_db(db) { ++m_db.m_unitDepth; }
        ~UnitScope() { --m_db.m_unitDepth; }
        UnitScope(const UnitScope &) = delete;
        UnitScope &operator=(const UnitScope &) = delete;

    private:
        HealthDatabase &m_db;
    };

    QString errorText() const
    {
        noteBusy();
        return failureText(StoreFailure::database, Sql::lastError(m_db));
    }
    HealthStoreOutcome failure() const
    {
        HealthStoreOutcome outcome = HealthStoreOutcome::failure(errorText());
        outcome.busy = m_busy;
        return outcome;
    }
    // The last failure named was another connection's lock outlasting the busy timeout.
    bool busy() const { return m_busy; }
    void clearBusy() { m_busy = false; }

    // Steps an insert; a second save of the same object gets its own words.
    std::optional<QString> stepInsert(sqlite3_stmt *s) const { return insertError(sqlite3_step(s)); }
    std::optional<QString> insertError(int rc) const
    {
        if (rc == SQLITE_DONE)
            return std::nullopt;
        if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY)
            return failureText(StoreFailure::duplicateObject);
        return errorText();
    }

    // The row of a saved workout, or why there is none.
    std::optional<QString> workoutRowId(const QUuid &uuid, sqlite3_int64 *id);

    void close();

    // How many full scans for damaged pages this process has run: a write connection to a file
    // found sound before, and untouched since, runs none (see sound_file_record.h).
    static int fullChecks();

    // A file by its device and inode, to tell whether the name still holds the file looked at.
    struct FileId {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileId &) const = default;
    };

private:
    // Opens the file read-only and inspects it; the connection stays in m_db.
    std::optional<QString> openReadOnly(HealthSchema::Inspection *found);
    std::optional<QString> configureForWriting();
    // What PRAGMA quick_check found first; nothing when the file is sound.
    std::optional<QString> damaged();
    // The same, skipping the scan of a file whose stamp says it is as it was last found sound.
    std::optional<QString> damagedUnlessKnownSound();
    const QString &checkRecord();
    std::optional<QString> openWhileInitialising();
    QString cannotOpen(const QString &why) const;
    // Closes after a failed or refused opening; the caller passes the reason on.
    std::optional<QString> refused(std::optional<QString> error)
    {
        if (error)
            close();
        return error;
    }

    // What was found of the file at m_trustedFile, when it was ours: each connection made after it
    // in this process reads the tables again only when SQLite's schema cookie changed.
    void trust(const HealthSchema::Inspection &found)
    {
        if (found.kind == HealthSchema::Inspection::Kind::ours)
            m_trusted = found;
        else
            m_trusted.reset();
    }

    // Notes whether the connection's last error is a lock held elsewhere.
    void noteBusy() const
    {
        const int code = m_db ? sqlite3_errcode(m_db) & 0xff : SQLITE_OK;
        m_busy = code == SQLITE_BUSY || code == SQLITE_LOCKED;
        // A damaged page met on the way: the file's stamp no longer vouches for it.
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
            m_metDamage = true;
    }

    QString m_path;
    mutable bool m_busy = false;
    mutable bool m_metDamage = false;
    QString m_checkRecord;
    bool m_ownFolder = false;
    bool m_initialising = false;
    sqlite3 *m_db = nullptr;
    bool m_writable = false;
    int m_version = 0;
    int m_unitDepth = 0;
    std::optional<HealthSchema::Inspection> m_trusted;
    FileId m_trustedFile;
    std::unordered_map<const char *, sqlite3_stmt *> m_statements;
};

}  // namespace paceloom
