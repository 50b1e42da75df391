// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a whole input into memory with a bound: a file the user names (a plan, a result, a
// route) or one of the app's stores. Only regular files are read from a path: a named pipe, a
// device or a socket is refused at once rather than waited on or read without end, and a file
// past the bound is refused rather than held. Standard input is read as a stream, with the bound.
#pragma once

#include <QByteArray>
#include <QString>

namespace paceloom::BoundedRead {

enum class Status {
    read,
    missing,         // no such name
    notRegularFile,  // a folder, named pipe, device or socket
    tooLarge,        // more than the bound
    unreadable,      // the system refused; `reason` says why
};

struct Outcome {
    Status status = Status::read;
    QByteArray bytes;  // when read
    QString reason;    // otherwise, e.g. "is a named pipe, not a regular file", "Permission denied"

    bool ok() const { return status == Status::read; }
};

// The whole regular file at `path`, at most `maxBytes` of it. Opened without blocking, so a pipe
// with no writer or a device answers at once. Never follows a name to more than `maxBytes + 1`
// bytes in memory, however large the file says it is or grows while it is read.
Outcome file(const QString &path, qint64 maxBytes);

// Everything until the end of the stream `fd` (standard input: a pipe, a terminal or a file),
// at most `maxBytes`; a stream that goes on past the bound is refused, not read to its end.
Outcome stream(int fd, qint64 maxBytes);

// "larger than 64 MB" for a bound of 64 MiB, "larger than 4096 bytes" below one.
QString tooLargeReason(qint64 maxBytes);

}  // namespace paceloom::BoundedRead
