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
#include <QFontMetricsF>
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
    // Once a process: the tests start the window many times.
    static bool added = false;
    if (std::exchange(added, true))
        return;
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

QList<QFont> AppStart::firstFrameFonts()
{
    struct Face {
        const char16_t *family;
        int pixelSize;
        QFont::Weight weight;
    };
    static constexpr const char16_t *sans = u"Noto Sans CJK SC", *mono = u"Noto Sans Mono CJK SC",
                                    *icons = u"Material Icons";
    static constexpr Face faces[] = {
        {sans, 10, QFont::Normal},   {sans, 11, QFont::Normal},   {sans, 12, QFont::Normal},
        {sans, 13, QFont::Normal},   {sans, 10, QFont::Medium},   {sans, 14, QFont::Medium},
        {sans, 11, QFont::DemiBold}, {sans, 13, QFont::DemiBold}, {sans, 19, QFont::Bold},
        {mono, 11, QFont::Normal},   {mono, 13, QFont::Normal},   {mono, 11, QFont::Medium},
        {mono, 13, QFont::DemiBold}, {mono, 14, QFont::DemiBold}, {icons, 13, QFont::Normal},
        {icons, 15, QFont::Normal},  {icons, 16, QFont::Normal},
    };
    QList<QFont> fonts;
    for (const Face &face : faces) {
        QFont font = QGuiApplication::font();
        font.setFamily(QString::fromUtf16(face.family));
        font.setPixelSize(face.pixelSize);
        font.setWeight(face.weight);
        fonts.append(font);
    }
    return fonts;
}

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
    m_fontDatabase = std::jthread([this] {
        QFontDatabase::families();
        m_fontsRead = true;
        // Wakes the main thread where it waits for the window's types.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    });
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

// The QML loader thread reads the window's types, and has each module's plugin initialised on this
// thread, waiting for it; this thread meanwhile takes in the system's fonts once the worker has read
// them and makes the engines of `fonts` (some 0.6 ms of fontconfig matching each, made by Qt on the
// thread that first lays out text in them). Only queued calls and timers are served until the
// window is made: no input, no socket (a later launch's files wait for the window).
void AppStart::waitForWindowTypes(QList<QFont> fonts)
{
    constexpr auto serve = QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers;
    bool fontsTakenIn = false;
    const auto takeInFonts = [&] {
        if (m_fontDatabase.joinable())
            m_fontDatabase.join();
        // Here, so that the database's change signal reaches its receivers at once, as before;
        // before the engines, since a font added empties their cache.
        preferPlainIconFont();
        fontsTakenIn = true;
    };
    while (m_windowTypes->isLoading()) {
        if (!fontsTakenIn && m_fontsRead.load())
            takeInFonts();
        if (fontsTakenIn && !fonts.isEmpty()) {
            (void)QFontMetricsF(fonts.takeFirst()).height();
            QCoreApplication::processEvents(serve);
        } else {
            QCoreApplication::processEvents(serve | QEventLoop::WaitForMoreEvents);
        }
    }
    if (!fontsTakenIn)
        takeInFonts();
    for (const QFont &font : std::as_const(fonts))
        (void)QFontMetricsF(font).height();
}

QQuickWindow *AppStart::loadWindow(StartStores &stores, const Window &options)
{
    // No text exists before the window is made, so the language applies to all of it.
    if (options.storedLanguage)
        Language::applyStored(stores.preferences);
    // Writes a crash or a kill cut short last time get their history entries completed.
    WorkoutRecorder(stores.quota, stores.history, stores.health.writer()).settleInterrupted(&stores.history);
    installStores(m_engine, stores.stores());
    // The terms gate (until RootView's termsKey is stored) draws other fonts.
    const bool mainScreens = stores.preferencesStore.boolValue(u"terms_v1"_s, false);
    waitForWindowTypes(mainScreens ? firstFrameFonts() : QList<QFont>{});
    // The types are in: the window is made at once.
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
