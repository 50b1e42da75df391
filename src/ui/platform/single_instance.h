// SPDX-License-Identifier: GPL-3.0-or-later
// One Paceloom window per user. The first launch takes a lock file and listens on a local socket,
// both in the user's runtime folder (mode 0700, so no other user can connect); a later launch
// finds the lock taken, hands its files to the first over the socket and leaves. The lock, not
// the socket, decides who is first: two launches at the same moment cannot both listen, and
// neither removes the other's socket. The lock is an flock() the kernel drops when its holder
// ends, so a crash leaves none behind.
#pragma once

#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>


namespace paceloom {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `name` names the lock and the socket; `folder` is where they live (the runtime folder when
    // empty; tests give their own).
    explicit SingleInstance(const QString &name, const QString &folder = {}, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first one: it holds the lock and listens from now on. Also
    // true, with error() saying why, when there is no runtime folder or lock file to decide by.
    bool claim();
    // Stops listening and lets go of the lock, as leaving does; for a process that ends without
    // unwinding, so that the next launch does not find a lock to take over.
    void release();
    // Hands the files to the first process, which raises its window; true once it has answered.
    bool handOver(const QList<QUrl> &files, int timeoutMs = 5000) const;
    // Why claim() or handOver() failed, for the message on standard error.
    QString error() const { return m_error; }
    QString socketPath() const;

    // The local files among the program's arguments (paths or file: URLs, relative ones against
    // the working folder); options and other URLs are left out.
    static QList<QUrl> fileArguments(const QStringList &arguments, const QString &workingFolder);

signals:
    // A later launch asked for the window, with the files it was given (maybe none).
    void activated(const QList<QUrl> &files);

private:
    void readRequest(QLocalSocket *socket);

    QString m_folder;
    QString m_name;
    int m_lockFd = -1;
    QLocalServer m_server;
    mutable QString m_error;
};

}  // namespace paceloom
