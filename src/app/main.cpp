// SPDX-License-Identifier: GPL-3.0-or-later
// Paceloom's composition root: the stores made once and shown in the one window (AppStart), one
// window per user: a later launch hands its route files to it and leaves.
#include "app_start.h"
#include "command_line.h"
#include "files/user_folders.h"
#include "quick_accessible.h"
#include "quit_signals.h"
#include "single_instance.h"
#include "window_placement.h"
#include "work_in_flight.h"
#include "prefs/preferences.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QQuickWindow>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <optional>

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
    window.setGeometry(fitWindow(saved, QSize(430, 900), window.minimumSize(), available));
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
    std::optional<StartStores> stores;
    AppStart start;
    stores.emplace(StoreFiles{.afterFirstFrame = true});
    QObject::connect(
        &start.engine(), &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    // The window's icon waits for the first frame too: its nine sizes are decoded PNGs (some 15 ms).
    QQuickWindow *window = start.loadWindow(
        *stores, {.storedLanguage = true, .afterFirstFrame = [] { QGuiApplication::setWindowIcon(appIcon()); }});
    if (!window)
        return 1;
    restoreGeometry(*window, stores->windowPlace);
    // For the start-up benchmark and the install tests: leave once the first frame is on screen,
    // the socket and the lock let go as a quit lets go of them.
    if (qEnvironmentVariableIsSet("PACELOOM_EXIT_AFTER_FIRST_FRAME"))
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&instance] {
            instance.release();
            std::_Exit(0);
        });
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
    const int exitCode = app.exec();
    // The window is gone; the writes and batches still running end before the engine and the
    // stores they use do. A launch meanwhile opens a window of its own rather than handing over to
    // this one. The bound is past the health database's lock wait (10 s); beyond it the stores are
    // left as a crash leaves them, which the next start completes.
    instance.release();
    if (!WorkInFlight::settle(stores->health, std::chrono::seconds(30))) {
        std::fprintf(stderr, "Paceloom: work still running 30 s after quitting; the next start completes it\n");
        std::_Exit(1);
    }
    return exitCode;
}
