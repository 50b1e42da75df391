// SPDX-License-Identifier: GPL-3.0-or-later
// The app's start in one place, for the app, the tests that drive its window and the screenshot
// tool alike: the stores the screens are handed, the QML engine over them, the window, and what
// waits for the window's first frame. The app's main adds only what belongs to a process of its
// own: one instance per user, the window's saved place, the signals that end it.
#pragma once

#include "app_stores.h"
#include "health_access.h"
#include "health/sqlite_health_store.h"
#include "prefs/app_settings.h"
#include "prefs/preferences.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"
#include "records/route_library.h"

#include <QQmlApplicationEngine>
#include <QFont>
#include <QList>
#include <QQmlComponent>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QQuickWindow;

namespace paceloom {

// Where the stores keep their files; an empty path is the user's own place for that store.
struct StoreFiles {
    QString preferences = {};  // Paceloom.ini; the window's place is kept beside it, in window.ini
    QString history = {};
    QString routes = {};
    QString health = {};
    QString healthAppId = SqliteHealthStore::defaultAppId();
    QuotaStore::Clock clock = {};  // the quota's; empty: the system's
    // The app's way: the routes read on a worker and the files watched only once the first frame
    // is out (AppStart::loadWindow), which that frame does not need; a large library takes
    // seconds to decode. Otherwise both at once.
    bool afterFirstFrame = false;
};

// The stores the screens are handed, made once; they outlive every engine they are installed in.
struct StartStores {
    explicit StartStores(const StoreFiles &files = {});
    StartStores(const StartStores &) = delete;
    StartStores &operator=(const StartStores &) = delete;

    AppStores stores() { return {&preferencesStore, &settings, &quota, &history, &routes, &health}; }

    SettingsPreferences preferences;
    SettingsPreferences windowPlace;  // the window's size and place, apart from the preferences
    AppSettings settings;
    QuotaStore quota;
    HistoryStore history;
    RouteLibrary routes;
    std::shared_ptr<SqliteHealthStore> database;
    HealthAccess health;
    PreferencesStore preferencesStore;
};

// Makes `engine` ready for the app's QML: its module found in the resources, Qt's own file dialog
// in the app's face, the stores installed.
void prepareEngine(QQmlEngine &engine, const AppStores &stores);

// The engine and the one window over a set of stores. Made before the stores, so that the QML
// loader thread reads the window's types and a worker the system's fonts while the caller opens
// them; the stores must outlive it (declare them first, make them after).
class AppStart {
public:
    struct Window {
        // The stored language (else the desktop's) before any text is made, as the app starts;
        // the tests and the screenshot tool choose their own.
        bool storedLanguage = false;
        // Run with the rest of what waits for the first frame.
        std::function<void()> afterFirstFrame = {};
    };

    AppStart();
    ~AppStart();
    AppStart(const AppStart &) = delete;
    AppStart &operator=(const AppStart &) = delete;

    QQmlApplicationEngine &engine() { return m_engine; }

    // Completes the writes a crash or a kill cut short, installs the stores and makes the window,
    // which shows Qt's own controls in the screens' colours; nullptr when it could not be made.
    // Not shown yet: the caller sizes and places it first. Once its first frame is out (or after
    // 2 s, for a window that never draws) the routes are read and the files watched where the
    // stores were made so, then `options.afterFirstFrame` runs.
    QQuickWindow *loadWindow(StartStores &stores, const Window &options);
    QQuickWindow *loadWindow(StartStores &stores) { return loadWindow(stores, Window{}); }

    static QUrl windowUrl();

    // The fonts the window's first frame draws once the terms are accepted (the header, the
    // Generate screen above the fold, the tab bar), made while the window's types load; a font
    // missing here is made when its first text is laid out. tst_app holds the list to the frame.
    static QList<QFont> firstFrameFonts();

private:
    void waitForWindowTypes(QList<QFont> fonts);

    std::atomic<bool> m_fontsRead = false;
    std::jthread m_fontDatabase;
    QQmlApplicationEngine m_engine;
    std::unique_ptr<QQmlComponent> m_windowTypes;
};

}  // namespace paceloom
