// SPDX-License-Identifier: GPL-3.0-or-later
// Marks a write in flight with a small file its process holds locked (flock) while the write runs.
// The system lets go of the lock when the process ends, however it ends, so another process can
// tell a write that was cut short from one that is still running.
#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

namespace paceloom {

class PendingMark {
public:
    PendingMark() = default;
    ~PendingMark() { end(); }
    PendingMark(const PendingMark &) = delete;
    PendingMark &operator=(const PendingMark &) = delete;

    // "history.json.writing-<ID>" beside the history file.
    static QString path(const QString &historyPath, const QUuid &id);
    // The ids of the marks beside the history file, whoever holds them.
    static QList<QUuid> marksBeside(const QString &historyPath);

    // Creates the mark (0600) and holds it; false, with the path and the system's reason in
    // `error`, when it cannot.
    bool begin(const QString &path, QString *error);
    // Holds the mark when no running process does (its writer ended or died); false while one
    // does, or when the mark cannot be opened.
    bool takeOver(const QString &path);
    // Removes the mark and lets go of it.
    void end();

private:
    QString m_path;
    int m_fd = -1;
};

}  // namespace paceloom
