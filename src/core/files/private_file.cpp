// SPDX-License-Identifier: GPL-3.0-or-later
#include "private_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace paceloom::PrivateFile {

using namespace Qt::StringLiterals;

namespace {

constexpr QFile::Permissions ownerReadWrite = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions everyoneReadWrite =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
constexpr QFile::Permissions ownerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions groupOrOther = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
    | QFile::WriteOther | QFile::ExeOther;

QString systemReason(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// std::rename replaces the name itself: a link at `to` goes, its target stays untouched.
bool renameOver(const QString &from, const QString &to, QString *reason)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *reason = systemReason(errno);
    return false;
}

}  // namespace

AtomicFile::AtomicFile(QString path, Access access) : m_path(std::move(path)), m_access(access)
{
    m_error.path = m_path;
}

AtomicFile::~AtomicFile() { cancel(); }

bool AtomicFile::fail(QFileDevice::FileError error, const QString &reason)
{
    m_error.error = error;
    m_error.reason = reason;
    cancel();
    return false;
}

bool AtomicFile::open()
{
    const QFileInfo target(m_path);
    const QString folder = target.absolutePath();
    if (target.isDir() && !target.isSymLink())
        return fail(QFileDevice::OpenError, systemReason(EISDIR));
    // A fresh, exclusive name: an existing name (a planted link included) is never opened.
    const QFile::Permissions mode = m_access == Access::ownerOnly ? ownerReadWrite : everyoneReadWrite;
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The writer's pid in the name tells a later start whether the writer is gone.
        const QString side = folder + u"/."_s + target.fileName() + u".tmp-"_s + QString::number(::getpid()) + u'-'
            + QString::number(QRandomGenerator::system()->generate64(), 36);
        m_side.setFileName(side);
        if (m_side.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered, mode))
            break;
        if (QFileInfo(side).exists() || QFileInfo(side).isSymLink())
            continue;
        return fail(m_side.error(), m_side.errorString());
    }
    if (!m_side.isOpen())
        return fail(QFileDevice::OpenError, systemReason(EEXIST));
    m_size = 0;
    return true;
}

bool AtomicFile::write(const char *bytes, qsizetype size)
{
    if (!m_side.isOpen())
        return false;
    qsizetype written = 0;
    while (written < size) {
        const qint64 n = m_side.write(bytes + written, size - written);
        if (n <= 0) {
            const auto error = m_side.error() == QFileDevice::NoError ? QFileDevice::WriteError : m_side.error();
            return fail(error, m_side.errorString());
        }
        written += qsizetype(n);
    }
    m_size += size;
    return true;
}

bool AtomicFile::commit() { return sync() && publish(); }

void AtomicFile::startSync()
{
#ifdef __linux__
    // Best effort: sync() still waits for the data, this only starts the writing sooner.
    if (m_side.isOpen())
        ::sync_file_range(m_side.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool AtomicFile::sync()
{
    if (!m_side.isOpen())
        return false;
    // A replaced shared file keeps the mode its owner gave it; the app's own files are 0600
    // however they were created.
    const QFileInfo target(m_path);
    if (m_access == Access::shared && target.exists() && !target.isSymLink())
        m_side.setPermissions(target.permissions());
    else if (m_access == Access::ownerOnly)
        m_side.setPermissions(ownerReadWrite);
    // On disk before the rename, so a power cut leaves the old file or the new one.
    if (::fsync(m_side.handle()) != 0)
        return fail(QFileDevice::WriteError, systemReason(errno));
    m_side.close();
    return true;
}

bool AtomicFile::publish()
{
    if (m_side.fileName().isEmpty() || m_side.isOpen())
        return false;
    QString reason;
    if (!renameOver(m_side.fileName(), m_path, &reason))
        return fail(QFileDevice::RenameError, reason);
    m_side.setFileName(QString());
    return true;
}

void AtomicFile::cancel()
{
    if (m_side.fileName().isEmpty())
        return;
    m_side.close();
    QFile::remove(m_side.fileName());
    m_side.setFileName(QString());
}

std::optional<Error> write(const QString &path, const QByteArray &bytes, Access access)
{
    AtomicFile file(path, access);
    if (file.open() && file.write(bytes) && file.commit())
        return std::nullopt;
    return file.error();
}

std::optional<Error> makePrivateDirectory(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const auto refuse = [&absolute](const QString &reason) {
        return std::optional<Error>(Error{absolute, QFileDevice::OpenError, reason});
    };

    // Create what is missing, outermost first, each folder private from its first moment.
    QStringList missing;
    for (QString p = absolute; !QFileInfo(p).exists() && !QFileInfo(p).isSymLink(); p = QFileInfo(p).path()) {
        missing.prepend(p);
        if (QFileInfo(p).path() == p)
            break;
    }
    for (const QString &p : std::as_const(missing)) {
        // Another process may create it at the same moment; the checks below still hold. The
        // reason is mkdir's own (a read-only or full disk), before a later call can change errno.
        if (::mkdir(QFile::encodeName(p).constData(), 0700) != 0) {
            const int reason = errno;
            if (reason != EEXIST || !QFileInfo(p).isDir())
                return Error{p, QFileDevice::OpenError, systemReason(reason)};
        }
    }

    // The name itself, not what it points to: only a link of our own is followed.
    struct stat link {};
    if (::lstat(QFile::encodeName(absolute).constData(), &link) != 0)
        return refuse(systemReason(errno));
    if (link.st_uid != ::getuid())
        return refuse(u"belongs to another user"_s);
    const QFileInfo info(absolute);
    if (!info.isDir())
        return refuse(systemReason(ENOTDIR));
    if (info.ownerId() != ::getuid())
        return refuse(u"belongs to another user"_s);
    if (info.permissions() & groupOrOther) {
        if (!QFile::setPermissions(absolute, ownerOnlyFolder))
            return refuse(u"cannot make it private"_s);
    }
    return std::nullopt;
}

namespace {

// Removes the side files in `folder` whose target name `targets` accepts; see removeStaleSideFiles.
template <typename Targets>
int removeStale(const QString &folder, Targets targets)
{
    const QDir dir(folder);
    int removed = 0;
    // Compared by hand: a name filter compiles a regular expression, on every start, for each store.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!name.startsWith(u'.'))
            continue;
        const qsizetype mark = name.lastIndexOf(u".tmp-"_s);
        if (mark <= 1 || !targets(QStringView(name).sliced(1, mark - 1)))
            continue;
        const QByteArray side = QFile::encodeName(dir.filePath(name));
        struct stat st {};
        if (::lstat(side.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid())
            continue;
        const QStringView rest = QStringView(name).sliced(mark + 5);
        const qsizetype dash = rest.indexOf(u'-');
        bool numbered = false;
        const qint64 pid = dash > 0 ? rest.first(dash).toLongLong(&numbered) : 0;
        bool gone = false;
        if (numbered && pid > 0)
            gone = pid != ::getpid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
        else
            gone = ::time(nullptr) - st.st_mtime > staleSideFileAgeSeconds;
        if (gone && ::unlink(side.constData()) == 0)
            ++removed;
    }
    return removed;
}

}  // namespace

int removeStaleSideFiles(const QString &path)
{
    const QFileInfo target(path);
    const QString name = target.fileName();
    return removeStale(target.absolutePath(), [&name](QStringView t) { return t == name; });
}

int removeStaleSideFilesIn(const QString &folder, QStringView targetPrefix)
{
    return removeStale(folder, [targetPrefix](QStringView t) { return t.startsWith(targetPrefix); });
}

std::optional<Error> syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Error{folder, QFileDevice::WriteError, systemReason(errno)};
    const int done = ::fsync(fd);
    const int code = errno;
    ::close(fd);
    // Some file systems cannot sync a folder and say so; their renames are as durable as they get.
    if (done != 0 && code != EINVAL && code != ENOTSUP)
        return Error{folder, QFileDevice::WriteError, systemReason(code)};
    return std::nullopt;
}

std::optional<Error> moveAside(const QString &path, QString *movedTo)
{
    const QString stem = path + u".damaged-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
    QString target = stem;
    for (int n = 2; QFileInfo(target).exists() || QFileInfo(target).isSymLink(); ++n)
        target = stem + u'-' + QString::number(n);
    QString reason;
    if (!renameOver(path, target, &reason))
        return Error{path, QFileDevice::RenameError, reason};
    if (movedTo)
        *movedTo = target;
    return std::nullopt;
}

}  // namespace paceloom::PrivateFile
