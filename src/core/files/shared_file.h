// SPDX-License-Identifier: GPL-3.0-or-later
// A file several Paceloom processes change at once (the app, the command-line tool): every change
// is a read-modify-write of the latest content under a lock beside the file, and a watcher tells
// this process when another one changed it.
#pragma once

#include "private_file.h"

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QLoggingCategory>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace paceloom {

class SharedFile : public QObject {
    Q_OBJECT

public:
    struct Content {
        enum class State { missing, read, unreadable };
        State state = State::missing;
        QByteArray bytes;
        QString reason;  // when unreadable
    };

    // Far above what a store holds (500 history entries are under 1 MB, the settings and the daily
    // count a few KB, a route library of a hundred of the longest routes about 500 MB), so only a
    // file that is not a store's, or a device put in its place, is refused.
    static constexpr qint64 maxBytes = 1024LL * 1024 * 1024;

    // `category` names the subsystem in the warnings.
    SharedFile(QString path, const QLoggingCategory &category, QObject *parent = nullptr);

    const QString &path() const { return m_path; }
    QString lockPath() const { return m_path + QStringLiteral(".lock"); }

    // The file as it is now. Writers replace it by renaming, so this never sees half a file.
    // Unreadable when it is not a regular file, is larger than maxBytes or its folder belongs to
    // another user; withLock() refuses that folder too, so nothing is written there.
    Content read() const;

    // Runs `work` while holding the lock every Paceloom process takes before changing the file.
    // False when the lock could not be had; `error` then says why. read(), withLock(), write()
    // and moveAside() may be called from any thread; threads of this process take turns.
    bool withLock(const std::function<bool()> &work, QString *error);

    // Both warn in the category with the path and the system's reason when they fail.
    bool write(const QByteArray &bytes, QString *error);
    bool moveAside(QString *error);

signals:
    // Something in the file's folder changed; the file may have (our own writes included).
    void changedOnDisk();

private:
    void watch();

    QString m_path;
    const QLoggingCategory &m_category;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    // Threads of this process take the lock one after another.
    QMutex m_threads;
};

}  // namespace paceloom
