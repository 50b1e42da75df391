// SPDX-License-Identifier: GPL-3.0-or-later
// How Paceloom puts files on disk: whole or not at all, never through a symbolic link planted at
// the target name, and private to the user where the file is the app's own.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

namespace paceloom::PrivateFile {

enum class Access {
    ownerOnly,  // 0600, whatever the umask: the app's own records and settings
    shared,     // a new file follows the umask and a replaced one keeps its mode, as editors do
};

struct Error {
    QString path;
    QFileDevice::FileError error = QFileDevice::WriteError;
    QString reason;  // the system's text, e.g. "Permission denied"

    QString description() const { return path + QStringLiteral(": ") + reason; }
};

// One file written aside in the target's folder and renamed over the target at commit(), so a
// reader sees the old file or the new one. A symbolic link at the target name is replaced by the
// file, never followed. Not committed by destruction: the side file is then removed.
class AtomicFile {
public:
    AtomicFile(QString path, Access access);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    bool open();
    bool write(const char *bytes, qsizetype size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    bool commit();
    void cancel();

    // commit() in steps, for a set of files that appear together: startSync() hands what was
    // written to the disk without waiting, so the syncs of several files overlap; sync() waits
    // until the data is on disk (and closes the side file); publish() renames it over the target.
    void startSync();
    bool sync();
    bool publish();

    // What went wrong, once open(), write() or commit() returned false.
    const Error &error() const { return m_error; }
    qint64 size() const { return m_size; }
    // The file written aside, until it is published or cancelled.
    QString sidePath() const { return m_side.fileName(); }

private:
    bool fail(QFileDevice::FileError error, const QString &reason);

    QString m_path;
    Access m_access;
    QFile m_side;
    qint64 m_size = 0;
    Error m_error;
};

// The whole of `bytes` as `path`, through AtomicFile.
std::optional<Error> write(const QString &path, const QByteArray &bytes, Access access = Access::ownerOnly);

// Makes `path` a folder only its owner can enter: missing folders (parents too) are created 0700
// and an existing one is tightened to 0700. Refused, with the reason, when `path` is not a folder
// of this user, or is a symbolic link another user made.
std::optional<Error> makePrivateDirectory(const QString &path);

// Removes the side files AtomicFile left beside `path` in writers that were killed before they
// committed (".history.json.tmp-<pid>-<random>"): only this user's plain files whose writing
// process has ended, or, named by an earlier version without the process, older than
// staleSideFileAge. A side file of a live writer is never touched. Returns how many went.
int removeStaleSideFiles(const QString &path);
// The same for every target in `folder` whose name starts with `targetPrefix` (the export files,
// whose names vary): ".paceloom-2024-05-01-0730-run.tcx.tmp-<pid>-<random>".
int removeStaleSideFilesIn(const QString &folder, QStringView targetPrefix);

// Makes the renames into `folder` survive a power cut: the folder's own entries are synced.
// Nothing, or the folder and the system's reason.
std::optional<Error> syncFolder(const QString &folder);

// Far longer than any write of the app's own small files takes.
inline constexpr int staleSideFileAgeSeconds = 3600;

// "history.json" → "history.json.damaged-20261215-101500" (local time; "-2", "-3" … when taken):
// moves a file that could not be read out of the way, so nothing replaces it.
std::optional<Error> moveAside(const QString &path, QString *movedTo = nullptr);

}  // namespace paceloom::PrivateFile
