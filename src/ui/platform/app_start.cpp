// SPDX-License-Identifier: GPL-3.0-or-later
#include "app_start.h"

#include "file_dialog_face.h"
#include "theme_palette.h"
#include "files/shared_file.h"
#include "prefs/language.h"
#include "recording/workout_recorder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimeZone>
#include <QTimer>

#include <utility>

using namespace Qt::StringLiterals;

namespace paceloom {

namespace {

QString windowPlaceFile(const StoreFiles &files)
{
    if (files.preferences.isEmpty())
        return SettingsPreferences::standardFile(u"window.ini"_s);
    return QFileInfo(files.preferences).dir().filePath(u"window.ini"_s);
}

// Made before the stores: a file made from now on waits for startWatchingAll().
const StoreFiles &watchingFrom(const StoreFiles &files)
{
    if (files.afterFirstFrame)
        SharedFile::setWatching(SharedFile::Watching::later);
    return files;
}

// The icon font as plain TrueType where the package installs one beside the WOFF2 that
// fontconfig lists last: the same glyphs without decoding brotli at start (0.4 ms to open the face
// against 8 ms). Registered after the system's fonts (hasFamily reads those in), it is the file
// the family name resolves to; without it the WOFF2 serves as before.
void preferPlainIconFont()
{
    const QString file = QStandardPaths::locate(QStandardPaths::FontsLocation,
                                                u"truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"_s);
    if (!file.isEmpty() && QFontDatabase::hasFamily(u"Material Icons"_s))
        QFontDatabase::addApplicationFont(file);
}

}  // namespace

StartStores::StartStores(const StoreFiles &files)
    : preferences(watchingFrom(files).preferences.isEmpty() ? SettingsPreferences::standardFile(u"Paceloom.ini"_s)
                                                            : files.preferences),
      windowPlace(windowPlaceFile(files)),
      settings(preferences),
      quota(preferences, QTimeZone::systemTimeZone(),
            files.clock ? files.clock : QuotaStore::Clock([] { return QDateTime::currentDateTimeUtc(); })),
      history(files.history),
      routes(files.routes, nullptr, files.afterFirstFrame ? RouteLibrary::Loading::later : RouteLibrary::Loading::now),
      database(files.health.isEmpty() ? std::make_shared<SqliteHealthStore>()
                                      : std::make_shared<SqliteHealthStore>(files.health, files.healthAppId)),
      health(database),
      preferencesStore(preferences)
{ }

void prepareEngine(QQmlEngine &engine, const AppStores &stores)
{
    engine.addImportPath(u"qrc:/"_s);
    useFileDialogFace(engine);
    installStores(engine, stores);
}

QUrl AppStart::windowUrl()
{
    return QUrl(u"qrc:/Paceloom/UI/qml/MainWindow.qml"_s);
}

AppStart::AppStart()
{
    QGuiApplication::setFont(QFont(u"Noto Sans CJK SC"_s));
    // Reading the system's fonts into Qt's database takes some 8 ms; a worker does it while this
    // thread makes the engine and the caller the stores (QFontDatabase is thread-safe).
    m_fontDatabase = std::jthread([] { QFontDatabase::families(); });
    m_engine.addImportPath(u"qrc:/"_s);
    useFileDialogFace(m_engine);
    // Installed, the module's qmldir and plugin sit in the app's own QML folder beside the
    // libraries; in the build tree that folder does not exist and the resources serve alone.
    const QString installedQml =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(PACELOOM_QML_DIR_FROM_BIN));
    if (QFileInfo::exists(installedQml))
        m_engine.addImportPath(installedQml);
    m_windowTypes = std::make_unique<QQmlComponent>(&m_engine, windowUrl(), QQmlComponent::Asynchronous);
}

AppStart::~AppStart() = default;

QQuickWindow *AppStart::loadWindow(StartStores &stores, const Window &options)
{
    // No text exists before the window is made, so the language applies to all of it.
    if (options.storedLanguage)
        Language::applyStored(stores.preferences);
    // Writes a crash or a kill cut short last time get their history entries completed.
    WorkoutRecorder(stores.quota, stores.history, stores.health.writer()).settleInterrupted(&stores.history);
    installStores(m_engine, stores.stores());
    if (m_fontDatabase.joinable())
        m_fontDatabase.join();
    // Here, so that the database's change signal reaches its receivers at once, as before.
    preferPlainIconFont();
    // Waits for the window's types where the loader thread is still at them.
    m_engine.load(windowUrl());
    auto *window =
        m_engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(m_engine.rootObjects().first());
    if (!window)
        return nullptr;
    // Whatever Qt draws by itself (the Quick file dialog, menus) is as dark as the screens.
    applyThemePalette(m_engine);

    // What the first frame does not show waits for it: the routes (read on a worker), the
    // watchers of the stores' files and whatever the caller adds. A window that never draws
    // (hidden, minimised at start) gets them all the same.
    auto settled = std::make_shared<bool>(false);
    const auto settle = [settled, &routes = stores.routes, more = options.afterFirstFrame] {
        if (std::exchange(*settled, true))
            return;
        routes.loadInBackground();
        SharedFile::startWatchingAll();
        if (more)
            more();
    };
    QObject::connect(window, &QQuickWindow::frameSwapped, &stores.routes, settle,
                     Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(2000, &stores.routes, settle);
    return window;
}

}  // namespace paceloom
