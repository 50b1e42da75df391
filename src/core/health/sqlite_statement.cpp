// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlite_statement.h"

#include "health_log.h"

#include <QDir>

#include <cstring>

namespace paceloom::Sql {

using namespace Qt::StringLiterals;

// A NULL column or a blob that is not exactly 16 bytes long gives a null QUuid, so a damaged id
// reads as null, not as an error.
QUuid uuidFrom(sqlite3_stmt *s, int column)
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(s, column));
    return QUuid::fromRfc4122(QByteArrayView(data, sqlite3_column_bytes(s, column)));
}

QString textFrom(sqlite3_stmt *s, int column)
{
    // Taking the length from SQLite keeps text with an embedded NUL whole.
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
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, since utf8 is gone before the
    // statement is stepped.
    sqlite3_bind_text(s, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void bindBytes(sqlite3_stmt *s, int index, const QByteArray &utf8)
{
    // Nothing is copied, so the bytes must also stay unchanged until the parameter is bound anew
    // or the statement is finalized.
    sqlite3_bind_text(s, index, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
}

void bindUuid(sqlite3_stmt *s, int index, const QUuid &uuid)
{
    const QByteArray bytes = uuidBytes(uuid);
    sqlite3_bind_blob(s, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

void bindStatic(sqlite3_stmt *s, int index, std::string_view text)
{
    sqlite3_bind_text(s, index, text.data(), int(text.size()), SQLITE_STATIC);
}

QString fileName(sqlite3 *db)
{
    const char *name = db ? sqlite3_db_filename(db, "main") : nullptr;
    return name ? QDir::toNativeSeparators(QString::fromUtf8(name)) : QString();
}

QString lastError(sqlite3 *db)
{
    if (!db)
        return u"out of memory"_s;
    QString text = QString::fromUtf8(sqlite3_errmsg(db));
    // "unable to open database file" or "disk I/O error" alone do not say why; the system does.
    const int code = sqlite3_errcode(db) & 0xff;
    const int system = sqlite3_system_errno(db);
    // Only the low byte is compared because extended codes carry detail above it:
    // SQLITE_IOERR_READ is 266, and 266 & 0xff is 10, SQLITE_IOERR.
    if ((code == SQLITE_CANTOPEN || code == SQLITE_IOERR) && system != 0)
        text += u": "_s + QString::fromLocal8Bit(std::strerror(system));
    return text;
}

bool exec(sqlite3 *db, const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

std::optional<int> userVersion(sqlite3 *db)
{
    sqlite3_stmt *s = nullptr;
    std::optional<int> version;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        version = sqlite3_column_int(s, 0);
    // Finalizing a null statement does nothing, so a failed prepare can pass through here too.
    sqlite3_finalize(s);
    return version;
}

// Autocommit is off exactly while a transaction is open, which decides between savepoint and
// BEGIN. Failure shows only in isOpen().
Transaction::Transaction(sqlite3 *db, Mode mode, bool mustNest)
    : m_db(db), m_nested(sqlite3_get_autocommit(db) == 0)
{
    if (mustNest && !m_nested)
        return;
    // Nested units may share the name "step": SQLite resolves it to the innermost savepoint. A
    // nested unit ignores `mode`.
    const char *begin = m_nested ? "SAVEPOINT step" : mode == Mode::write ? "BEGIN IMMEDIATE" : "BEGIN";
    m_open = exec(db, begin);
}

Transaction::~Transaction()
{
    if (m_open)
        rollback();
}

bool Transaction::commit()
{
    // Releasing a savepoint only merges its changes into the enclosing transaction, which can
    // still undo them.
    if (!exec(m_db, m_nested ? "RELEASE step" : "COMMIT"))
        return false;  // the destructor rolls back
    m_open = false;
    return true;
}

void Transaction::rollback()
{
    m_open = false;
    // SQLite may already have rolled back the whole transaction after an I/O error or a full
    // disk; then there is nothing left to undo here.
    if (sqlite3_get_autocommit(m_db) != 0)
        return;
    // ROLLBACK TO undoes the changes but leaves the savepoint on the stack, so RELEASE has to
    // remove it.
    const bool undone = m_nested ? exec(m_db, "ROLLBACK TO step") && exec(m_db, "RELEASE step")
                                 : exec(m_db, "ROLLBACK");
    if (!undone)
        qCWarning(lcHealth) << "rollback failed in" << fileName(m_db) << ':' << lastError(m_db);
}

// Anything after the uppercase VALUES in `sql` is dropped. With 2 columns and 3 rows the tail
// becomes "VALUES (?,?),(?,?),(?,?)", numbered 1 to 6, so the third row starts at 1 + 2 * 2 = 5,
// matching the index insertChunked passes to bindRow.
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

}  // namespace paceloom::Sql
