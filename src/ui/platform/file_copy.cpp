// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_copy.h"

#include "files/bounded_read.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>
#include <unistd.h>

namespace paceloom {

namespace {

// No export comes near this; it only keeps a file that grows without end from being copied.
constexpr qint64 largestCopy = qint64(4) << 30;

QString notRegular(const QString &path)
{
    return QCoreApplication::translate("FileCopy", "「%1」不是普通文件（管道、设备或文件夹）").arg(QFileInfo(path).fileName());
}

}  // namespace

FileCopy::FileCopy(QObject *parent) : QObject(parent) {}

void FileCopy::start(const QString &sourcePath, const QUrl &destination)
{
    ++m_running;
    if (m_running == 1)
        emit busyChanged();
    QtConcurrent::run([sourcePath, destination] { return copy(sourcePath, destination); })
        .then(this, [this, destination](const QString &reason) {
            --m_running;
            if (m_running == 0)
                emit busyChanged();
            emit finished(destination, reason);
        });
}

QString FileCopy::copy(const QString &sourcePath, const QUrl &destination)
{
    if (!destination.isLocalFile())
        return QCoreApplication::translate("FileCopy", "只能存到本机的文件夹");
    const QString target = destination.toLocalFile();
    // A pipe, a device or a folder at the chosen name is not replaced by a copy.
    struct stat st {};
    const QByteArray targetName = QFile::encodeName(target);
    if (::stat(targetName.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return notRegular(target);

    const BoundedRead::Opened opened = BoundedRead::open(sourcePath, largestCopy);
    if (opened.status == BoundedRead::Status::notRegularFile)
        return notRegular(sourcePath);
    if (opened.status != BoundedRead::Status::read)
        return opened.reason;
    QFile source;
    if (!source.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        return source.errorString();
    }
    // Saving the file onto itself: it is already there.
    if (QFileInfo::exists(target) && QFileInfo(target).canonicalFilePath() == QFileInfo(sourcePath).canonicalFilePath())
        return {};
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    // Whole-file copy through a temporary, so a failure never leaves half a file behind.
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            out.cancelWriting();
            return source.errorString();
        }
        if (chunk.isEmpty())
            break;
        if (out.write(chunk) != chunk.size()) {
            const QString reason = out.errorString();
            out.cancelWriting();
            return reason;
        }
    }
    if (!out.commit())
        return out.errorString();
    return {};
}

}  // namespace paceloom
