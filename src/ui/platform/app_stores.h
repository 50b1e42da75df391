// SPDX-License-Identifier: GPL-3.0-or-later
// The stores one QML engine works with. The composition root (the app's main, or a test) creates
// each store once and installs them in its engine; the QML singletons below hand them out. There is
// no fallback: a store that was not installed is an error, never the user's real files.
#pragma once

#include "prefs/app_settings.h"
#include "prefs/preferences.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"
#include "records/route_library.h"

#include <QJSEngine>
#include <QObject>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

namespace paceloom {

class HealthAccess;
class PreferencesStore;

struct AppStores {
    PreferencesStore *preferences = nullptr;
    AppSettings *settings = nullptr;
    QuotaStore *quota = nullptr;
    HistoryStore *history = nullptr;
    RouteLibrary *routes = nullptr;
    HealthAccess *health = nullptr;
};

// The engine keeps pointers only; the caller keeps the stores alive longer than the engine.
void installStores(QQmlEngine &engine, const AppStores &stores);
const AppStores *installedStores(const QQmlEngine *engine);

// The installed store, owned by C++; a QML error naming it when there is none.
template <typename T>
T *installedStore(QQmlEngine *engine, T *AppStores::*member, const char *name)
{
    const AppStores *stores = installedStores(engine);
    T *store = stores ? stores->*member : nullptr;
    if (!store) {
        const QString message = QStringLiteral("Paceloom: no %1 was installed in this QML engine").arg(QLatin1StringView(name));
        qCritical("%s", qPrintable(message));
        if (engine)
            engine->throwError(QJSValue::ReferenceError, message);
        return nullptr;
    }
    QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
    return store;
}

// The key-value store as QML reads it: the terms flag and other single keys.
class PreferencesStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PreferencesStore(Preferences &preferences, QObject *parent = nullptr)
        : QObject(parent), m_preferences(preferences) {}
    static PreferencesStore *create(QQmlEngine *engine, QJSEngine *)
    {
        return installedStore(engine, &AppStores::preferences, "PreferencesStore");
    }

    Preferences &preferences() const { return m_preferences; }

    Q_INVOKABLE bool boolValue(const QString &key, bool fallback) const { return m_preferences.boolean(key, fallback); }
    // Stored at once.
    Q_INVOKABLE void setBool(const QString &key, bool value)
    {
        m_preferences.setBool(key, value);
        emit changed(key);
    }

signals:
    void changed(const QString &key);

private:
    Preferences &m_preferences;
};

// The core stores, published under their own names.
struct AppSettingsSingleton {
    Q_GADGET
    QML_FOREIGN(paceloom::AppSettings)
    QML_NAMED_ELEMENT(AppSettings)
    QML_SINGLETON
public:
    static AppSettings *create(QQmlEngine *engine, QJSEngine *)
    {
        return installedStore(engine, &AppStores::settings, "AppSettings");
    }
};

struct QuotaStoreSingleton {
    Q_GADGET
    QML_FOREIGN(paceloom::QuotaStore)
    QML_NAMED_ELEMENT(QuotaStore)
    QML_SINGLETON
public:
    static QuotaStore *create(QQmlEngine *engine, QJSEngine *)
    {
        return installedStore(engine, &AppStores::quota, "QuotaStore");
    }
};

struct HistoryStoreSingleton {
    Q_GADGET
    QML_FOREIGN(paceloom::HistoryStore)
    QML_NAMED_ELEMENT(HistoryStore)
    QML_SINGLETON
public:
    static HistoryStore *create(QQmlEngine *engine, QJSEngine *)
    {
        return installedStore(engine, &AppStores::history, "HistoryStore");
    }
};

struct RouteLibrarySingleton {
    Q_GADGET
    QML_FOREIGN(paceloom::RouteLibrary)
    QML_NAMED_ELEMENT(RouteLibrary)
    QML_SINGLETON
public:
    static RouteLibrary *create(QQmlEngine *engine, QJSEngine *)
    {
        return installedStore(engine, &AppStores::routes, "RouteLibrary");
    }
};

}  // namespace paceloom
