// SPDX-License-Identifier: GPL-3.0-or-later
// Which health databases were last found sound, and as what file: a small record in the app's
// own folder that lets a process's first write skip the full scan of a file nothing else touched.
//
// The scan (PRAGMA quick_check) reads every page, about 2.6 ms a MB: 7.5 s on a store of 40,000
// workouts (3.2 GB), paid by every command that writes and by the app's first save. A stamp of the
// file (device, inode, size, mtime and ctime in ns, SQLite's change counter, and the log beside it)
// is taken after a scan found it sound and after each of our write connections closed cleanly;
// a file whose stamp still matches has been written by nothing but SQLite under our connections
// since, and is not scanned again. Any other program's write, a copy or file put in its place, a
// crash that left a log behind or a restored mtime (utimensat cannot set the ctime) changes the
// stamp, and the next write scans as before. What no stamp sees is media decay under an untouched
// file; SQLite still names such a page when a statement reads it (the stamp is then dropped), and
// the disk's own checksums are the guard there, as for every other file. Nor does it tell apart a
// program that writes the file while one of our connections has it open: what that connection
// leaves at its close is taken as ours, as SQLite's locks let such a program in only as another
// well-behaved SQLite writer.
//
// A stale or lost record only costs a scan: each entry is a stamp once found sound, and matches
// only a file in exactly that state. The record is replaced whole (AtomicFile) under its lock, so
// the app and the command-line tool closing at once do not drop each other's entries.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace paceloom::SoundFileRecord {

// "<device> <inode> <size> <mtime ns> <ctime ns> <change counter> <log size> <log mtime ns>";
// nothing when the file cannot be looked at.
std::optional<QByteArray> stampOf(const QString &databasePath);

// The record's file: health-checks.json in the app's own data folder (beside history.json);
// empty when the system names no data folder.
QString defaultPath();

// Whether `stamp` is what the record keeps for the database.
bool matches(const QString &recordPath, const QString &databasePath, const QByteArray &stamp);
// Keeps `stamp` for the database (nothing kept: the next write scans). An empty stamp forgets it.
void remember(const QString &recordPath, const QString &databasePath, const QByteArray &stamp);

// The number of databases a record keeps, newest first; more is dropped.
inline constexpr int maxEntries = 32;

}  // namespace paceloom::SoundFileRecord
