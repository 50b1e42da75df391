// SPDX-License-Identifier: GPL-3.0-or-later
// Mounts a test makes for the programs it runs: a small tmpfs (a disk that fills up) and a
// read-only view of a folder (which stops root too, where a folder's mode does not). They live
// in a mount namespace of the test's own main thread, which the child processes it starts share
// and nothing else on the machine sees. Without the privilege for one, available() is false and
// the caller falls back or skips.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <sched.h>
#include <sys/mount.h>

namespace paceloom::testing {

class PrivateMounts {
public:
    PrivateMounts()
    {
        // Mounts made after this do not reach the machine's own namespace.
        m_available = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }
    ~PrivateMounts()
    {
        while (!m_mounted.isEmpty())
            unmount(m_mounted.constLast());
    }
    PrivateMounts(const PrivateMounts &) = delete;
    PrivateMounts &operator=(const PrivateMounts &) = delete;

    bool available() const { return m_available; }

    // An empty tmpfs of `bytes` at the folder `path`.
    bool tmpfs(const QString &path, qint64 bytes)
    {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        return remember(path, m_available && ::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0,
                                                     options.constData()) == 0);
    }

    // The folder `path` as it is, read-only: its own bind mount, remounted without writes.
    bool readOnly(const QString &path)
    {
        const QByteArray native = QFile::encodeName(path);
        if (!m_available || ::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        remember(path, true);
        return ::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }

    bool unmount(const QString &path)
    {
        m_mounted.removeOne(path);
        return ::umount2(QFile::encodeName(path).constData(), MNT_DETACH) == 0;
    }

private:
    bool remember(const QString &path, bool mounted)
    {
        if (mounted)
            m_mounted.append(path);
        return mounted;
    }

    bool m_available = false;
    QStringList m_mounted;
};

}  // namespace paceloom::testing
