// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX calls rather than QFile: QFile opens a pipe with a blocking open() and reads a device
// such as /dev/zero with readAll() until memory runs out; neither can be bounded from outside.
#include "bounded_read.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace paceloom::BoundedRead {

using namespace Qt::StringLiterals;

namespace {

QString systemReason(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

QString kindReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return u"is a folder, not a regular file"_s;
    if (S_ISFIFO(mode))
        return u"is a named pipe, not a regular file"_s;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return u"is a device, not a regular file"_s;
    if (S_ISSOCK(mode))
        return u"is a socket, not a regular file"_s;
    return u"is not a regular file"_s;
}

// Reads until the end or one byte past the bound; `expected` sizes the first allocation.
Outcome readAll(int fd, qint64 maxBytes, qint64 expected)
{
    Outcome outcome;
    QByteArray &bytes = outcome.bytes;
    bytes.resize(qsizetype(std::clamp<qint64>(expected + 1, 4096, maxBytes + 1)));
    qint64 have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have > maxBytes)
                break;
            bytes.resize(qsizetype(std::min<qint64>(qint64(bytes.size()) * 2, maxBytes + 1)));
        }
        const ssize_t n = ::read(fd, bytes.data() + have, std::size_t(bytes.size() - have));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {Status::unreadable, {}, systemReason(errno)};
        }
        if (n == 0)
            break;
        have += n;
    }
    if (have > maxBytes)
        return {Status::tooLarge, {}, tooLargeReason(maxBytes)};
    bytes.truncate(qsizetype(have));
    return outcome;
}

}  // namespace

QString tooLargeReason(qint64 maxBytes)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    if (maxBytes >= mebibyte && maxBytes % mebibyte == 0)
        return u"larger than "_s + QString::number(maxBytes / mebibyte) + u" MB"_s;
    return u"larger than "_s + QString::number(maxBytes) + u" bytes"_s;
}

Outcome file(const QString &path, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int code = errno;
        return {code == ENOENT ? Status::missing : Status::unreadable, {}, systemReason(code)};
    }
    struct stat st {};
    Outcome outcome;
    if (::fstat(fd, &st) != 0)
        outcome = {Status::unreadable, {}, systemReason(errno)};
    else if (!S_ISREG(st.st_mode))
        outcome = {Status::notRegularFile, {}, kindReason(st.st_mode)};
    else if (st.st_size > maxBytes)
        outcome = {Status::tooLarge, {}, tooLargeReason(maxBytes)};
    else {
        // A regular file ignores O_NONBLOCK; cleared anyway so a read never returns EAGAIN.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        outcome = readAll(fd, maxBytes, st.st_size);
    }
    ::close(fd);
    return outcome;
}

Outcome stream(int fd, qint64 maxBytes)
{
    struct stat st {};
    const qint64 expected = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
    return readAll(fd, maxBytes, expected);
}

}  // namespace paceloom::BoundedRead
