// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers over the SQLite C API shared by the health store's schema code and queries:
// binding and reading columns, resetting cached statements, nested transactions, chunked inserts.
#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace paceloom::Sql {

inline QByteArray uuidBytes(const QUuid &uuid) { return uuid.toRfc4122(); }

QUuid uuidFrom(sqlite3_stmt *s, int column);
QString textFrom(sqlite3_stmt *s, int column);
QDateTime dateFrom(sqlite3_stmt *s, int column);

void bindText(sqlite3_stmt *s, int index, const QString &text);
void bindBytes(sqlite3_stmt *s, int index, const QByteArray &utf8);  // the caller keeps it alive
void bindUuid(sqlite3_stmt *s, int index, const QUuid &uuid);
void bindStatic(sqlite3_stmt *s, int index, std::string_view text);

// The connection's file and its last error, for messages and the log.
QString fileName(sqlite3 *db);
QString lastError(sqlite3 *db);

// Runs SQL without results; false on failure, with the reason in sqlite3_errmsg.
bool exec(sqlite3 *db, const char *sql);
// PRAGMA user_version, or nothing when it cannot be read (not a database, locked beyond the
// timeout). Any 32-bit value may be stored there, -1 included.
std::optional<int> userVersion(sqlite3 *db);

// Resets a cached statement however the block is left. Every use binds all parameters anew, so
// the old bindings need no clearing.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt *s) : m_s(s) {}
    ~StatementUse()
    {
        if (m_s)
            sqlite3_reset(m_s);
    }
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;

private:
    sqlite3_stmt *m_s;
};

// A transaction, or a savepoint when one is already open on the connection, so that a call made
// inside a larger unit keeps its own all-or-nothing and leaves the unit's fate to the unit.
// BEGIN IMMEDIATE takes the write lock up front, so two writers never deadlock on an upgrade.
// Rolled back unless committed.
class Transaction {
public:
    enum class Mode { write, read };

    // With `mustNest` it only opens as a savepoint: inside a unit that SQLite has already rolled
    // back it stays closed instead of committing on its own.
    explicit Transaction(sqlite3 *db, Mode mode = Mode::write, bool mustNest = false);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isOpen() const { return m_open; }
    bool isNested() const { return m_nested; }
    bool commit();

private:
    void rollback();

    sqlite3 *m_db;
    bool m_nested = false;
    bool m_open = false;
};

// The single-row insert `sql` repeated to `rows` rows of anonymous parameters. The text depends
// only on the code, never on input.
std::string multiRowInsert(std::string_view sql, int columns, int rows);

// Rows per multi-row insert: one statement step per chunk instead of per row.
inline constexpr int rowsPerChunk = 64;

// Inserts rows [0, count) in chunks of rowsPerChunk through `chunk`, the rest one by one through
// `single`; returns SQLITE_DONE or the first failing result code.
template <typename BindRow>
int insertChunked(sqlite3_stmt *chunk, sqlite3_stmt *single, int columns, qsizetype count, BindRow bindRow)
{
    qsizetype i = 0;
    while (i < count) {
        const bool full = count - i >= rowsPerChunk;
        sqlite3_stmt *s = full ? chunk : single;
        const int rows = full ? rowsPerChunk : 1;
        StatementUse use(s);
        for (int r = 0; r < rows; ++r)
            bindRow(s, 1 + r * columns, i + r);
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE)
            return rc;
        i += rows;
    }
    return SQLITE_DONE;
}

}  // namespace paceloom::Sql
