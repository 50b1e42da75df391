// SPDX-License-Identifier: GPL-3.0-or-later
// A "另存为…" copy of an export file, made on the thread pool so that a slow disk or mount never
// stalls the window; the result comes back on the object's thread.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace paceloom {

class FileCopy : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit FileCopy(QObject *parent = nullptr);

    // Copies `sourcePath` whole to `destination` in the background; finished() tells how it
    // went. Nothing is reported once this object is gone.
    Q_INVOKABLE void start(const QString &sourcePath, const QUrl &destination);
    bool busy() const { return m_running > 0; }

    // The copy itself, on the calling thread: written atomically, empty text on success,
    // otherwise the reason. Only regular files are read or replaced; a pipe or a device is
    // refused at once, never waited on.
    static QString copy(const QString &sourcePath, const QUrl &destination);

signals:
    void finished(const QUrl &destination, const QString &reason);
    void busyChanged();

private:
    int m_running = 0;
};

}  // namespace paceloom
