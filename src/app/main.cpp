// SPDX-License-Identifier: GPL-3.0-or-later
// Paceloom's composition root: every store is created here once, installed in the QML engine and
// shown in the one window — one per user: a later launch hands its route files to it and leaves.
#include "app_stores.h"
#include "command_line.h"
#include "files/shared_file.h"
#include "files/user_folders.h"
#include "health_access.h"
#include "quick_accessible.h"
#include "quit_signals.h"
#include "single_instance.h"
#include "file_dialog_face.h"
#include "theme_palette.h"
#include "toolkit.h"
#include "health/sqlite_health_store.h"
#include "prefs/app_settings.h"
#include "prefs/language.h"
#include "prefs/preferences.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"
#include "records/route_library.h"
#include "recording/workout_recorder.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QTimeZone>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

// The window's size and place live apart from the user's preferences, in window.ini beside them.
QRect savedGeometry(const Preferences &window)
{
    const auto x = window.intValue(u"x"_s), y = window.intValue(u"y"_s);
    const auto width = window.intValue(u"width"_s), height = window.intValue(u"height"_s);
    if (!x || !y || !width || !height)
        return {};
    return QRect(*x, *y, *width, *height);
}

// The saved place on the screen it was on, else the phone-like 430 × 900 centred; always wholly on
// that screen, which may be smaller than the window's usual minimum.
void restoreGeometry(QQuickWindow &window, const Preferences &stored)
{
    const QRect saved = savedGeometry(stored);
    const QScreen *screen = nullptr;
    if (saved.isValid())
        screen = QGuiApplication::screenAt(saved.center());
    if (!screen)
        screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 430, 900);
    if (screen && screen != window.screen())
        window.setScreen(const_cast<QScreen *>(screen));
    window.setMinimumSize(window.minimumSize().boundedTo(available.size()));
    window.setGeometry(Toolkit::fitWindow(saved, QSize(430, 900), window.minimumSize(), available));
}

// Every size the build rendered from the SVG; the window manager picks what fits. Qt decodes
// each file as it is added, so the icon is made after the first frame.
QIcon appIcon()
{
    QIcon icon;
    const QString file = QStringLiteral(PACELOOM_APP_ID ".png");
    for (const QString &size : QDir(u":/icons"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const int side = size.section(u'x', 0, 0).toInt();
        icon.addFile(u":/icons/"_s + size + u'/' + file, side > 0 ? QSize(side, side) : QSize());
    }
    return icon;
}

void saveGeometry(const QQuickWindow &window, Preferences &stored)
{
    const QRect g = window.geometry();
    stored.update([&] {
        stored.setInteger(u"x"_s, g.x());
        stored.setInteger(u"y"_s, g.y());
        stored.setInteger(u"width"_s, g.width());
        stored.setInteger(u"height"_s, g.height());
    });
}

// Brings the window to the front, as asked by a later launch.
void raiseWindow(QQuickWindow &window)
{
    if (window.windowStates() & Qt::WindowMinimized)
        window.showNormal();
    else
        window.show();
    window.raise();
    window.requestActivate();
}

// Hands route files to the window, which imports the first on the Routes tab.
void openFiles(QQuickWindow &window, const QList<QUrl> &files)
{
    if (files.isEmpty())
        return;
    QVariantList urls;
    for (const QUrl &file : files)
        urls.append(file);
    QMetaObject::invokeMethod(&window, "openFiles", Q_ARG(QVariant, QVariant(urls)));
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

// The stores the screens are handed, made once.
struct Stores {
    SettingsPreferences preferences;
    SettingsPreferences windowPlace{SettingsPreferences::standardFile(u"window.ini"_s)};
    AppSettings settings{preferences};
    QuotaStore quota{preferences, QTimeZone::systemTimeZone()};
    HistoryStore history;
    // Read on a worker once the first frame is out: that frame does not show the routes, and a
    // large library takes seconds to decode.
    RouteLibrary routes{{}, nullptr, RouteLibrary::Loading::later};
    HealthAccess health{std::make_shared<SqliteHealthStore>()};
    PreferencesStore preferencesStore{preferences};
};

}  // namespace

int main(int argc, char *argv[])
{
    if (const auto exitCode = answerCommandLine(argc, argv))
        return *exitCode;
    QGuiApplication app(argc, argv);
    // Before any window: every accessible interface of the screens is made through it.
    installQuickAccessible();
    QGuiApplication::setApplicationName(u"Paceloom"_s);
    QGuiApplication::setOrganizationName(u"Paceloom"_s);
    QGuiApplication::setApplicationDisplayName(u"Paceloom"_s);
    // Names the desktop entry: Wayland's app id, and how a desktop matches the window to its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(PACELOOM_APP_ID));
    QGuiApplication::setFont(QFont(u"Noto Sans CJK SC"_s));
    // Reading the system's fonts into Qt's database takes some 8 ms; a worker does it while this
    // thread makes the engine and the stores (QFontDatabase is thread-safe).
    std::jthread fontDatabase([] { QFontDatabase::families(); });

    // Without a home for its stores the app would scatter them somewhere else; say why and stop.
    if (const auto why = UserFolders::problem()) {
        std::fprintf(stderr, "Paceloom: %s\n", qUtf8Printable(*why));
        return 1;
    }

    // Route files given on the command line (the desktop entry's %F, or a terminal's paths).
    const QList<QUrl> files = SingleInstance::fileArguments(QCoreApplication::arguments(), QDir::currentPath());
    SingleInstance instance(QStringLiteral(PACELOOM_APP_ID));
    if (!instance.claim()) {
        if (instance.handOver(files))
            return 0;
        std::fprintf(stderr, "Paceloom: %s\n", qUtf8Printable(instance.error()));
        return 1;
    }

    // The engine is made before the stores, so that the QML loader thread reads the window's types
    // while this thread opens them; declared first, the stores still outlive it.
    std::optional<Stores> stores;
    QQmlApplicationEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    useFileDialogFace(engine);
    // Installed, the module's qmldir and plugin sit in the app's own QML folder beside the
    // libraries; in the build tree that folder does not exist and the resources serve alone.
    const QString installedQml = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(PACELOOM_QML_DIR_FROM_BIN));
    if (QFileInfo::exists(installedQml))
        engine.addImportPath(installedQml);
    const QUrl windowUrl(u"qrc:/Paceloom/UI/qml/MainWindow.qml"_s);
    const QQmlComponent windowTypes(&engine, windowUrl, QQmlComponent::Asynchronous);

    // Watchers of the stores' files come after the first frame, which does not need them.
    SharedFile::setWatching(SharedFile::Watching::later);
    stores.emplace();
    // No text exists before the window is made, so the language applies to all of it.
    Language::applyStored(stores->preferences);
    // Writes a crash or a kill cut short last time get their history entries completed.
    WorkoutRecorder(stores->quota, stores->history, stores->health.writer()).settleInterrupted(&stores->history);
    installStores(engine, AppStores{&stores->preferencesStore, &stores->settings, &stores->quota, &stores->history,
                                    &stores->routes, &stores->health});
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
                     Qt::QueuedConnection);
    fontDatabase.join();
    // Here, so that the database's change signal reaches its receivers at once, as before.
    preferPlainIconFont();
    // Waits for the window's types where the loader thread is still at them.
    engine.load(windowUrl);
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    // Whatever Qt draws by itself (the Quick file dialog, menus) is as dark as the screens.
    applyThemePalette(engine);
    restoreGeometry(*window, stores->windowPlace);
    // For the start-up benchmark and the install tests: leave once the first frame is on screen,
    // the socket and the lock let go as a quit lets go of them.
    if (qEnvironmentVariableIsSet("PACELOOM_EXIT_AFTER_FIRST_FRAME"))
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&instance] {
            instance.release();
            std::_Exit(0);
        });
    // What the first frame does not show waits for it: the routes (read on a worker), the
    // watchers of the stores' files, and the window's icon, whose nine sizes are decoded PNGs
    // (some 15 ms). A window that never draws (hidden, minimised at start) gets them all the same.
    bool settled = false;
    const auto settle = [&settled, &routes = stores->routes] {
        if (std::exchange(settled, true))
            return;
        routes.loadInBackground();
        SharedFile::startWatchingAll();
        QGuiApplication::setWindowIcon(appIcon());
    };
    QObject::connect(window, &QQuickWindow::frameSwapped, &stores->routes, settle,
                     Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(2000, &stores->routes, settle);
    window->show();
    openFiles(*window, files);
    QObject::connect(&instance, &SingleInstance::activated, window, [window](const QList<QUrl> &handed) {
        raiseWindow(*window);
        openFiles(*window, handed);
    });
    QObject::connect(&app, &QGuiApplication::aboutToQuit, window,
                     [window, &windowPlace = stores->windowPlace] { saveGeometry(*window, windowPlace); });
    // A signal to end closes the window, as the user would, and quits (a hidden window's close
    // would not).
    QuitSignals::install(window, [window] {
        window->close();
        QCoreApplication::quit();
    });
    return app.exec();
}
