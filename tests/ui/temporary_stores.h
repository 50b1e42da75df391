// SPDX-License-Identifier: GPL-3.0-or-later
// Every store the app creates, real ones, in a temporary folder of their own: what a screen test or
// a screenshot does never reaches the user's files.
#pragma once

#include "app_start.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace paceloom::fixtures {

namespace detail {
// What the stores need before they are made: their folder and the quota's clock.
struct TemporaryFolder {
    QTemporaryDir dir;
    QDateTime clockBase;
    QElapsedTimer clockRun;

    QDateTime now() const
    {
        return clockBase.isValid() ? clockBase.addMSecs(clockRun.elapsed()) : QDateTime::currentDateTimeUtc();
    }
};
}  // namespace detail

// The app's own set of stores (StartStores), made in the temporary folder.
class TemporaryStores : public detail::TemporaryFolder, public StartStores {
public:
    struct Options {
        // The settings in "prefs", the history and routes in "records", the database in "health":
        // each can then be made unwritable alone (see breakFolder).
        bool separateFolders = false;
        QString appId = QStringLiteral("org.paceloom.tests");
    };

    TemporaryStores() : TemporaryStores(Options{}) {}
    explicit TemporaryStores(const Options &options) : StartStores(files(*this, options)) { }

    QString root() const { return dir.path(); }
    QString path(const QString &relative) const { return dir.filePath(relative); }

    // The quota's clock from now on reads `moment` and runs on from there.
    void startClockAt(const QDateTime &moment)
    {
        clockBase = moment;
        clockRun.start();
    }

    // Puts a file where the folder `name` was, so nothing can be written in it (root ignores file
    // modes, so a mode change would not do); mendFolder() puts the folder back.
    bool breakFolder(const QString &name)
    {
        const QString folder = path(name);
        if (!QDir().rename(folder, folder + QStringLiteral(".away")))
            return false;
        QFile blocker(folder);
        return blocker.open(QIODevice::WriteOnly) && blocker.write("not a folder\n") > 0;
    }
    bool mendFolder(const QString &name)
    {
        const QString folder = path(name);
        return QFile::remove(folder) && QDir().rename(folder + QStringLiteral(".away"), folder);
    }

private:
    // From the folder, made before the stores.
    static StoreFiles files(detail::TemporaryFolder &folder, const Options &options)
    {
        const QDir dir(folder.dir.path());
        // The file's path, its folder made first.
        const auto file = [&](const QString &subfolder, const QString &name) {
            const QString path = dir.filePath(options.separateFolders ? subfolder + u'/' + name : name);
            QDir().mkpath(QFileInfo(path).path());
            return path;
        };
        return StoreFiles{
            .preferences = file(QStringLiteral("prefs"), QStringLiteral("Paceloom.ini")),
            .history = file(QStringLiteral("records"), QStringLiteral("history.json")),
            .routes = file(QStringLiteral("records"), QStringLiteral("routes.json")),
            .health = dir.filePath(QStringLiteral("health/health.sqlite")),
            .healthAppId = options.appId,
            .clock = [&folder] { return folder.now(); },  // for unit testing
        };
    }
};

}  // namespace paceloom::fixtures
