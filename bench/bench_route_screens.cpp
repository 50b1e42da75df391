// SPDX-License-Identifier: GPL-3.0-or-later
// The route library's two screens with a long-time user's library (1,000 routes of 1,000 points,
// and 500 history entries): the Routes tab from its creation to its first frame, and the Generate
// screen's library picker from switching the route source to "路线库" to the open menu's frame.
// Each is also run on an empty library, in the same run, for the ratio.
#include "app_stores.h"
#include "health_access.h"
#include "health/sqlite_health_store.h"
#include "prefs/app_settings.h"
#include "prefs/preferences.h"
#include "prefs/quota_store.h"
#include "store_fixture.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <memory>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

// The app's stores over a data folder of `routeCount` routes (written before the stores read it),
// and an engine and window showing one screen.
struct Screen {
    QTemporaryDir dir;
    bool filled;
    SettingsPreferences preferences{dir.filePath(u"Paceloom.ini"_s)};
    AppSettings settings{preferences};
    QuotaStore quota{preferences, QTimeZone::systemTimeZone()};
    HistoryStore history{dir.filePath(u"data/history.json"_s)};
    RouteLibrary routes{dir.filePath(u"data/routes.json"_s)};
    HealthAccess health{std::make_shared<SqliteHealthStore>(dir.filePath(u"health/health.sqlite"_s))};
    PreferencesStore preferencesStore{preferences};
    QQmlEngine engine;
    QQuickWindow window;

    explicit Screen(int routeCount)
        : filled(routeCount == 0 || bench::writeStores(dir.filePath(u"data"_s), routeCount, 1000, 500))
    {
        engine.addImportPath(u"qrc:/"_s);
        installStores(engine, AppStores{&preferencesStore, &settings, &quota, &history, &routes, &health});
        window.resize(430, 800);
        window.show();
    }

    // The screen's file made and shown in the window; null when it did not load.
    QQuickItem *create(const QString &file)
    {
        QQmlComponent component(&engine, QUrl(u"qrc:/Paceloom/UI/qml/"_s + file));
        auto *item = qobject_cast<QQuickItem *>(component.create());
        if (!item) {
            qWarning().noquote() << component.errorString();
            return nullptr;
        }
        item->setParentItem(window.contentItem());
        item->setSize(window.size());
        return item;
    }
};

// The Routes tab: created, laid out and drawn.
void BM_RoutesTabOpen(benchmark::State &state)
{
    Screen screen(int(state.range(0)));
    if (!screen.filled || screen.routes.count() != state.range(0)) {
        state.SkipWithError("the library was not written or read");
        return;
    }
    for (auto _ : state) {
        QQuickItem *view = screen.create(u"routes/RouteView.qml"_s);
        if (!view) {
            state.SkipWithError("RouteView did not load");
            return;
        }
        benchmark::DoNotOptimize(screen.window.grabWindow());
        state.PauseTiming();
        delete view;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["routes"] = screen.routes.count();
}
BENCHMARK(BM_RoutesTabOpen)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(10);

// The Generate screen made beforehand; timed: "路线库" chosen and drawn, the menu opened and drawn.
void BM_LibraryPickerOpen(benchmark::State &state)
{
    Screen screen(int(state.range(0)));
    if (!screen.filled || screen.routes.count() != state.range(0)) {
        state.SkipWithError("the library was not written or read");
        return;
    }
    QQuickItem *view = screen.create(u"generate/GenerateView.qml"_s);
    QObject *model = view ? view->property("model").value<QObject *>() : nullptr;
    QObject *picker = view ? view->findChild<QObject *>(u"routePicker"_s) : nullptr;
    QObject *popup = picker ? picker->property("popup").value<QObject *>() : nullptr;
    if (!model || !popup) {
        state.SkipWithError("GenerateView did not load");
        return;
    }
    screen.window.grabWindow();
    double options = 0;
    for (auto _ : state) {
        model->setProperty("routeMode", u"library"_s);
        benchmark::DoNotOptimize(screen.window.grabWindow());
        QMetaObject::invokeMethod(popup, "open");
        benchmark::DoNotOptimize(screen.window.grabWindow());
        state.PauseTiming();
        options = picker->property("count").toDouble();
        QMetaObject::invokeMethod(popup, "close");
        model->setProperty("routeMode", u"track"_s);
        screen.window.grabWindow();
        state.ResumeTiming();
    }
    state.counters["options"] = options;
    delete view;
}
BENCHMARK(BM_LibraryPickerOpen)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setFont(QFont(u"Noto Sans CJK SC"_s));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
