// SPDX-License-Identifier: GPL-3.0-or-later
// Every store the app creates, real ones, in a temporary folder of their own: what a screen test or
// a screenshot does never reaches the user's files.
#pragma once

#include "app_stores.h"
#include "health_access.h"
#include "health/sqlite_health_store.h"
#include "prefs/app_settings.h"
#include "prefs/preferences.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"
#include "records/route_library.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>

namespace paceloom::fixtures {

class TemporaryStores {
public:
    struct Options {
        // The settings in "prefs", the history and routes in "records", the database in "health":
        // each can then be made unwritable alone (see breakFolder).
        bool separateFolders = false;
        QString appId = QStringLiteral("org.paceloom.tests");
    };

    TemporaryStores() : TemporaryStores(Options{}) {}
    explicit TemporaryStores(Options options) : m_options(std::move(options)) {}
    TemporaryStores(const TemporaryStores &) = delete;
    TemporaryStores &operator=(const TemporaryStores &) = delete;

    AppStores stores() { return {&preferencesStore, &settings, &quota, &history, &routes, &health}; }
    QString root() const { return dir.path(); }
    QString path(const QString &relative) const { return dir.filePath(relative); }

    // The quota's clock from now on reads `moment` and runs on from there.
    void startClockAt(const QDateTime &moment)
    {
        m_clockBase = moment;
        m_clockRun.start();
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
    // The file's path, its folder made first.
    QString file(const QString &folder, const QString &name) const
    {
        const QString relative = m_options.separateFolders ? folder + u'/' + name : name;
        QDir().mkpath(QFileInfo(path(relative)).path());
        return path(relative);
    }

    Options m_options;
    QDateTime m_clockBase;
    QElapsedTimer m_clockRun;

public:
    QTemporaryDir dir;
    SettingsPreferences preferences{file(QStringLiteral("prefs"), QStringLiteral("Paceloom.ini"))};
    AppSettings settings{preferences};
    QuotaStore quota{preferences, QTimeZone::systemTimeZone(), [this] {  // for unit testing
                         return m_clockBase.isValid() ? m_clockBase.addMSecs(m_clockRun.elapsed())
                                                      : QDateTime::currentDateTimeUtc();
                     }};
    HistoryStore history{file(QStringLiteral("records"), QStringLiteral("history.json"))};
    RouteLibrary routes{file(QStringLiteral("records"), QStringLiteral("routes.json"))};
    std::shared_ptr<SqliteHealthStore> database =
        std::make_shared<SqliteHealthStore>(path(QStringLiteral("health/health.sqlite")), m_options.appId);
    HealthAccess health{database};
    PreferencesStore preferencesStore{preferences};
};

}  // namespace paceloom::fixtures
