// SPDX-License-Identifier: GPL-3.0-or-later
#include "pending_mark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

// Keeps a locked file beside the history file while a write runs. begin() opens and locks it,
// end() unlinks and closes it, and a descriptor of -1 means nothing is held. marksBeside() goes by
// file names and does not look at the locks.
constexpr auto markInfix = ".writing-"_L1;

}  // namespace

QString PendingMark::path(const QString &historyPath, const QUuid &id)
{
    return historyPath + markInfix + id.toString(QUuid::WithoutBraces);
}

QList<QUuid> PendingMark::marksBeside(const QString &historyPath)
{
    const QFileInfo history(historyPath);
    const QString prefix = history.fileName() + markInfix;
    QList<QUuid> ids;
    const QStringList names = QDir(history.absolutePath()).entryList({prefix + u'*'}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        // The pattern also matches names whose tail is no UUID; those parse to a null id and are
        // skipped.
        const QUuid id = QUuid::fromString(QStringView(name).sliced(prefix.size()));
        if (!id.isNull())
            ids.append(id);
    }
    return ids;
}

bool PendingMark::begin(const QString &path, QString *error)
{
    // One object holds one mark: an earlier one is gone even if the open below fails.
    end();
    // O_NOFOLLOW: a link planted at the name is refused, not followed.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // LOCK_NB fails at once instead of waiting. The lock belongs to this open file, so a second
    // PendingMark in the same process is refused too.
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before close(), which may overwrite it.
        if (error)
            *error = path + u": "_s + QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    m_path = path;
    m_fd = fd;
    return true;
}

bool PendingMark::takeOver(const QString &path) { return begin(path, nullptr); }

void PendingMark::end()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so no one takes over a mark whose write has ended.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

}  // namespace paceloom
