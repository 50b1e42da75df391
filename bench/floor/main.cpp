// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for the app's first frame: the same Qt, style and font on a window with a handful of
// controls, started and timed the same way as the app (see bench_ui's first-frame benchmark).
#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdlib>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC")));
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/PaceloomFloor/Floor.qml")));
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    if (qEnvironmentVariableIsSet("PACELOOM_EXIT_AFTER_FIRST_FRAME"))
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [] { std::_Exit(0); });
    window->show();
    return app.exec();
}
