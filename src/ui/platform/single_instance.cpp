// SPDX-License-Identifier: GPL-3.0-or-later
#include "single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace paceloom {

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcInstance, "paceloom.instance", QtWarningMsg)

namespace {

// A request is one line of JSON; anything longer than this is not from Paceloom.
constexpr qint64 maxRequestBytes = 1 << 20;

}  // namespace

SingleInstance::SingleInstance(const QString &name, const QString &folder, QObject *parent)
    : QObject(parent),
      m_folder(folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : folder),
      m_name(name)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
            readRequest(socket);
        }
    });
}

SingleInstance::~SingleInstance() { release(); }

void SingleInstance::release()
{
    m_server.close();
    if (m_lockFd >= 0)
        ::close(std::exchange(m_lockFd, -1));
}

QString SingleInstance::socketPath() const { return QDir(m_folder).filePath(m_name + u".socket"_s); }

bool SingleInstance::claim()
{
    if (m_lockFd >= 0)
        return true;
    // Without a runtime folder or a lock file there is no telling: this launch opens its window
    // rather than none.
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder)) {
        m_error = u"no runtime folder"_s;
        return true;
    }
    // flock() on a file that stays: the kernel lets go when the holder ends, however it ends, so
    // there is no stale lock to judge and nothing to write and sync to disk before the window
    // (a QLockFile's fdatasync took 1 to 25 ms of every start where the runtime folder is not
    // tmpfs). The file is never removed: two processes must never lock two files of one name.
    const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(m_name + u".lock"_s));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = u"cannot create the lock file: "_s + QString::fromLocal8Bit(std::strerror(errno));
        return true;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        m_error = held ? u"another Paceloom holds the lock"_s
                       : u"cannot lock the lock file: "_s + QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return !held;
    }
    m_lockFd = fd;
    // Whatever socket is left there belongs to a process that no longer holds the lock.
    QLocalServer::removeServer(socketPath());
    if (!m_server.listen(socketPath())) {
        m_error = m_server.errorString();
        // Still the only window: later launches will find the lock and fail to hand over.
        return true;
    }
    return true;
}

bool SingleInstance::handOver(const QList<QUrl> &files, int timeoutMs) const
{
    QJsonArray list;
    for (const QUrl &file : files)
        list.append(file.toString(QUrl::FullyEncoded));
    const QByteArray request = QJsonDocument(QJsonObject{{u"files"_s, list}}).toJson(QJsonDocument::Compact) + '\n';

    // The first process may still be starting: it holds the lock before it listens.
    QElapsedTimer clock;
    clock.start();
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(int(std::max<qint64>(1, timeoutMs - clock.elapsed()))))
            break;
        if (clock.elapsed() >= timeoutMs) {
            m_error = u"the running Paceloom does not answer: "_s + socket.errorString();
            return false;
        }
        QThread::msleep(50);
    }
    socket.write(request);
    if (!socket.waitForBytesWritten(int(std::max<qint64>(1, timeoutMs - clock.elapsed())))) {
        m_error = socket.errorString();
        return false;
    }
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(int(std::max<qint64>(1, timeoutMs - clock.elapsed())))) {
            m_error = u"the running Paceloom does not answer: "_s + socket.errorString();
            return false;
        }
        answer += socket.readAll();
    }
    return answer.startsWith("ok\n");
}

void SingleInstance::readRequest(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > maxRequestBytes)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(maxRequestBytes);
    const QJsonDocument request = QJsonDocument::fromJson(line);
    if (!request.isObject()) {
        socket->abort();
        return;
    }
    QList<QUrl> files;
    for (const QJsonValue &value : request.object().value(u"files"_s).toArray()) {
        const QUrl url(value.toString(), QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile())
            files.append(url);
    }
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    qCInfo(lcInstance) << "a later launch handed over" << files;
    emit activated(files);
}

QList<QUrl> SingleInstance::fileArguments(const QStringList &arguments, const QString &workingFolder)
{
    QList<QUrl> files;
    for (const QString &argument : arguments.mid(1)) {
        if (argument.isEmpty() || argument.startsWith(u'-'))
            continue;
        const QUrl url = QUrl::fromUserInput(argument, workingFolder, QUrl::AssumeLocalFile);
        if (url.isLocalFile())
            files.append(url);
    }
    return files;
}

}  // namespace paceloom
