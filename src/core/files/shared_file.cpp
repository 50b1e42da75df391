// SPDX-License-Identifier: GPL-3.0-or-later
#include "shared_file.h"

#include "bounded_read.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>

#include <cerrno>
#include <optional>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

// The stores' folder must be this user's: a folder another user owns (even one open to all) may
// hold a file that user swapped in, and what is written there that user can read and replace.
std::optional<QString> foreignFolder(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray native = QFile::encodeName(folder);
    struct stat link {};
    struct stat st {};
    if (::lstat(native.constData(), &link) != 0 || ::stat(native.constData(), &st) != 0)
        return std::nullopt;  // missing: the read or write says so
    if (link.st_uid != ::getuid() || st.st_uid != ::getuid())
        return folder + u": belongs to another user"_s;
    return std::nullopt;
}

// Long enough for a slow disk, short enough that a wedged process does not hang the others.
constexpr int lockTimeoutMs = 10000;

// QLockFile names no system error: find it from the folder the lock goes into.
QString lockFailure(QLockFile::LockError error, const QString &lockPath)
{
    if (error == QLockFile::LockFailedError)
        return u"another Paceloom process holds the lock"_s;
    const QString folderPath = QFileInfo(lockPath).absolutePath();
    const QByteArray folder = QFile::encodeName(folderPath);
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0) {
        const int missing = errno;
        // The folder could not be made: the nearest folder that is there says why.
        QString up = QFileInfo(folderPath).absolutePath();
        while (missing == ENOENT && !QFileInfo(up).isDir() && QFileInfo(up).absolutePath() != up)
            up = QFileInfo(up).absolutePath();
        if (missing == ENOENT && ::access(QFile::encodeName(up).constData(), W_OK | X_OK) != 0)
            return u"cannot create the folder "_s + folderPath + u": "_s + QString::fromLocal8Bit(std::strerror(errno));
        return QString::fromLocal8Bit(std::strerror(missing));
    }
    if (!S_ISDIR(st.st_mode))
        return QString::fromLocal8Bit(std::strerror(ENOTDIR));
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // QLockFile drops the errno of a failed create or write (a full disk, a file size limit, a
    // read-only mount): make a small file there the same way to hear the system's reason.
    const QByteArray probe = QFile::encodeName(lockPath + u".probe-"_s + QString::number(::getpid()));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    int reason = fd < 0 ? errno : 0;
    if (fd >= 0) {
        // As much as a lock file holds (pid, program, host).
        const char bytes[128] = {};
        errno = 0;
        if (::write(fd, bytes, sizeof bytes) != ssize_t(sizeof bytes))
            reason = errno ? errno : ENOSPC;
        else if (::fsync(fd) != 0)
            reason = errno;
        ::close(fd);
        ::unlink(probe.constData());
    }
    if (reason != 0)
        return QString::fromLocal8Bit(std::strerror(reason));
    if (error == QLockFile::PermissionError)
        return QString::fromLocal8Bit(std::strerror(EACCES));
    return u"cannot create the lock file"_s;
}

}  // namespace

SharedFile::SharedFile(QString path, const QLoggingCategory &category, QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_category(category)
{
    // Several events arrive for one rename; tell the store once.
    m_settle.setSingleShot(true);
    m_settle.setInterval(30);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        watch();
        emit changedOnDisk();
    });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
    watch();
    // A writer killed between writing its side file and renaming it left the side file behind.
    if (const int removed = PrivateFile::removeStaleSideFiles(m_path))
        qCInfo(m_category).noquote() << "removed" << removed << "temporary file(s) of an interrupted write beside" << m_path;
}

void SharedFile::watch()
{
    // The folder sees the renames that replace the file; the file itself sees in-place edits.
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!m_watcher.directories().contains(folder) && QFileInfo(folder).isDir())
        m_watcher.addPath(folder);
    if (!m_watcher.files().contains(m_path) && QFileInfo::exists(m_path))
        m_watcher.addPath(m_path);
}

SharedFile::Content SharedFile::read() const
{
    if (const auto foreign = foreignFolder(m_path))
        return {Content::State::unreadable, {}, *foreign};
    // A pipe or device in the file's place is refused at once, never waited on or read without end.
    BoundedRead::Outcome in = BoundedRead::file(m_path, maxBytes);
    switch (in.status) {
    case BoundedRead::Status::read:
        return {Content::State::read, std::move(in.bytes), {}};
    case BoundedRead::Status::missing: {
        // Only a name that is really not there is missing: a folder on the way that cannot be
        // entered or a path through a file is a reason, not an empty store.
        struct stat st {};
        if (::lstat(QFile::encodeName(m_path).constData(), &st) != 0 && errno == ENOENT)
            return {};
        break;
    }
    default:
        break;
    }
    return {Content::State::unreadable, {}, in.reason};
}

bool SharedFile::withLock(const std::function<bool()> &work, QString *error)
{
    QMutexLocker turn(&m_threads);
    if (const auto foreign = foreignFolder(m_path)) {
        qCWarning(m_category).noquote() << "cannot lock" << lockPath() << "-" << *foreign;
        if (error)
            *error = *foreign;
        return false;
    }
    QLockFile lock(lockPath());
    // A lock left by a process that was killed is taken over at once (QLockFile checks the pid);
    // the stale time only matters for a holder that hangs.
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(lockTimeoutMs)) {
        const QString reason = lockFailure(lock.error(), lockPath());
        qCWarning(m_category).noquote() << "cannot lock" << lockPath() << "-" << reason;
        if (error)
            *error = lockPath() + u": "_s + reason;
        return false;
    }
    const bool done = work();
    lock.unlock();
    return done;
}

bool SharedFile::write(const QByteArray &bytes, QString *error)
{
    if (const auto failure = PrivateFile::write(m_path, bytes, PrivateFile::Access::ownerOnly)) {
        qCWarning(m_category).noquote() << "cannot write" << failure->path << "-" << failure->reason;
        if (error)
            *error = failure->description();
        return false;
    }
    // The watcher belongs to this object's thread.
    if (QThread::currentThread() == thread())
        watch();
    else
        QMetaObject::invokeMethod(this, &SharedFile::watch, Qt::QueuedConnection);
    return true;
}

bool SharedFile::moveAside(QString *error)
{
    QString movedTo;
    if (const auto failure = PrivateFile::moveAside(m_path, &movedTo)) {
        qCWarning(m_category).noquote() << "cannot move the unreadable" << failure->path << "aside -"
                                        << failure->reason;
        if (error)
            *error = failure->description();
        return false;
    }
    qCWarning(m_category).noquote() << "could not read" << m_path << "- kept it as" << movedTo;
    return true;
}

}  // namespace paceloom
