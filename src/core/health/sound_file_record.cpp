// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound_file_record.h"

#include "files/bounded_read.h"
#include "files/private_file.h"
#include "files/user_folders.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace paceloom::SoundFileRecord {

using namespace Qt::StringLiterals;

namespace {

// 32 entries are about 5 KB; anything much larger is not this record.
constexpr qint64 maxRecordBytes = 1024 * 1024;

qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// SQLite's file change counter, the big-endian 4 bytes at offset 24 of the header.
std::optional<quint32> changeCounter(const QByteArray &native)
{
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    unsigned char bytes[4] = {};
    ssize_t got;
    do
        got = ::pread(fd, bytes, sizeof bytes, 24);
    while (got < 0 && errno == EINTR);
    ::close(fd);
    if (got != ssize_t(sizeof bytes))
        return std::nullopt;
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | quint32(bytes[3]);
}

QJsonArray entries(const QString &recordPath)
{
    const BoundedRead::Outcome in = BoundedRead::file(recordPath, maxRecordBytes);
    if (!in.ok())
        return {};
    return QJsonDocument::fromJson(in.bytes).object().value(u"databases"_s).toArray();
}

}  // namespace

std::optional<QByteArray> stampOf(const QString &databasePath)
{
    const QByteArray native = QFile::encodeName(databasePath);
    struct stat st { };
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const auto counter = changeCounter(native);
    if (!counter)
        return std::nullopt;
    // The write-ahead log: an empty one (each connection makes it) holds nothing; one with frames
    // is part of the file's state, and one we did not leave behind was written by someone else.
    qint64 logSize = 0, logTime = 0;
    struct stat log { };
    if (::stat(QFile::encodeName(databasePath + u"-wal"_s).constData(), &log) == 0) {
        if (!S_ISREG(log.st_mode))
            return std::nullopt;
        if (log.st_size > 0) {
            logSize = log.st_size;
            logTime = nanoseconds(log.st_mtim);
        }
    } else if (errno != ENOENT) {
        return std::nullopt;
    }
    return QByteArray::number(qulonglong(st.st_dev)) + ' ' + QByteArray::number(qulonglong(st.st_ino)) + ' '
        + QByteArray::number(qlonglong(st.st_size)) + ' ' + QByteArray::number(nanoseconds(st.st_mtim)) + ' '
        + QByteArray::number(nanoseconds(st.st_ctim)) + ' ' + QByteArray::number(*counter) + ' '
        + QByteArray::number(logSize) + ' ' + QByteArray::number(logTime);
}

// Only found, never made: the folder comes with the first history entry, and a store that has
// none yet is small enough to scan. A folder that cannot be had costs scans, never a message.
QString defaultPath()
{
    const QString data = UserFolders::location(UserFolders::Kind::data);
    return data.isEmpty() ? QString() : data + u"/Paceloom/health-checks.json"_s;
}

bool matches(const QString &recordPath, const QString &databasePath, const QByteArray &stamp)
{
    const QString key = QFileInfo(databasePath).canonicalFilePath();
    if (key.isEmpty() || stamp.isEmpty())
        return false;
    // Read without the lock: the record is replaced by renaming, so this sees a whole one.
    for (const QJsonValue &entry : entries(recordPath)) {
        const QJsonObject o = entry.toObject();
        if (o.value(u"path"_s).toString() == key)
            return o.value(u"stamp"_s).toString().toLatin1() == stamp;
    }
    return false;
}

void remember(const QString &recordPath, const QString &databasePath, const QByteArray &stamp)
{
    const QString key = QFileInfo(databasePath).canonicalFilePath();
    if (key.isEmpty() || recordPath.isEmpty() || !QFileInfo(QFileInfo(recordPath).absolutePath()).isDir())
        return;
    // Another process's update takes milliseconds; one that hangs costs this one nothing but the
    // next scan. Nothing here is reported: a record that cannot be kept (a full or read-only
    // folder, which the history reports already) only costs that scan.
    QLockFile lock(recordPath + u".lock"_s);
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(2000))
        return;
    QJsonArray kept;
    if (!stamp.isEmpty())
        kept.append(QJsonObject{{u"path"_s, key}, {u"stamp"_s, QString::fromLatin1(stamp)}});
    bool found = false;
    for (const QJsonValue &entry : entries(recordPath)) {
        const QJsonObject o = entry.toObject();
        if (o.value(u"path"_s).toString() == key) {
            if (o.value(u"stamp"_s).toString().toLatin1() == stamp)
                return;  // already kept as it is
            found = true;
        } else if (kept.size() < maxEntries && !o.value(u"path"_s).toString().isEmpty()) {
            kept.append(o);
        }
    }
    if (stamp.isEmpty() && !found)
        return;
    const QByteArray bytes = QJsonDocument(QJsonObject{{u"databases"_s, kept}}).toJson(QJsonDocument::Compact);
    PrivateFile::write(recordPath, bytes, PrivateFile::Access::ownerOnly);
}

}  // namespace paceloom::SoundFileRecord
