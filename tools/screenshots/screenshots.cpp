// Renders the app's pages offscreen into PNG files, so a person can look at every screen and state:
//   paceloom-screenshots OUTPUT_DIR
// Runs on real stores in a temporary folder; the user's own files are never touched.
#include "app_stores.h"
#include "health_access.h"
#include "health/sqlite_health_store.h"
#include "prefs/app_settings.h"
#include "prefs/preferences.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"
#include "records/route_library.h"
#include "route_editor.h"

#include <QDir>
#include <QFuture>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <memory>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

struct TemporaryStores {
    QTemporaryDir dir;
    SettingsPreferences preferences{dir.filePath(u"Paceloom.ini"_s)};
    AppSettings settings{preferences};
    QuotaStore quota{preferences, QTimeZone::systemTimeZone()};
    HistoryStore history{dir.filePath(u"history.json"_s)};
    RouteLibrary routes{dir.filePath(u"routes.json"_s)};
    HealthAccess health{std::make_shared<SqliteHealthStore>(dir.filePath(u"health/health.sqlite"_s), u"org.paceloom.screenshots"_s)};
    PreferencesStore preferencesStore{preferences};

    AppStores stores() { return {&preferencesStore, &settings, &quota, &history, &routes, &health}; }
};

void settle(int ms = 350)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool shoot(QQuickWindow &window, const QDir &out, const QString &name)
{
    settle();
    const QImage image = window.grabWindow();
    const QString path = out.filePath(name + u".png"_s);
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "paceloom-screenshots: could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s (%dx%d)\n", qPrintable(path), image.width(), image.height());
    return true;
}

// Creates a QML object from text inside `parent` (a popup finds its window's overlay that way).
QObject *create(QQmlEngine &engine, const QByteArray &qml, QQuickItem *parent)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(u"qrc:/screenshots/inline.qml"_s));
    QObject *object = component.create();
    if (!object) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    object->setParent(parent);
    if (auto *item = qobject_cast<QQuickItem *>(object))
        item->setParentItem(parent);
    else
        object->setProperty("parent", QVariant::fromValue(parent));
    return object;
}

}  // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    if (qgetenv("QT_SCALE_FACTOR").isEmpty())
        qputenv("QT_SCALE_FACTOR", "2");
    QGuiApplication app(argc, argv);
    QGuiApplication::setFont(QFont(u"Noto Sans CJK SC"_s));
    const QStringList args = QCoreApplication::arguments();
    const QDir out(args.value(1, u"screenshots"_s));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "paceloom-screenshots: cannot create %s\n", qPrintable(out.path()));
        return 2;
    }

    bool ok = true;
    TemporaryStores stores;
    {
        QQmlApplicationEngine engine;
        engine.addImportPath(u"qrc:/"_s);
        installStores(engine, stores.stores());
        engine.load(QUrl(u"qrc:/Paceloom/UI/qml/MainWindow.qml"_s));
        auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        if (!window)
            return 1;
        window->resize(430, 900);
        window->show();
        auto *root = window->findChild<QQuickItem *>(u"rootView"_s);

        ok &= shoot(*window, out, u"terms-gate"_s);

        QMetaObject::invokeMethod(root, "acceptTerms");
        stores.quota.record(3);
        for (const QString &tab : {u"generate"_s, u"batch"_s, u"routes"_s, u"settings"_s}) {
            root->setProperty("tab", tab);
            ok &= shoot(*window, out, u"root-"_s + tab);
        }
        stores.quota.record(47);
        root->setProperty("tab", u"generate"_s);
        ok &= shoot(*window, out, u"root-quota-full"_s);

        // A write asks for the types not decided yet.
        QFuture<void> asking = stores.health.writer().requestAuthorization();
        settle(600);
        ok &= shoot(*window, out, u"health-consent"_s);
        stores.health.dismissConsent();
        try {
            asking.waitForFinished();
        } catch (const HealthWriterError &) {
            // Dismissed, as intended.
        }

        if (QObject *sheet = create(engine, "import Paceloom.UI\nTermsSheet {}\n", root)) {
            QMetaObject::invokeMethod(sheet, "open");
            ok &= shoot(*window, out, u"terms-sheet"_s);
            QMetaObject::invokeMethod(sheet, "close");
            settle();
        }

        // Routes: a small library, the sample just saved with its drawing open, then a refused save.
        root->setProperty("tab", u"routes"_s);
        settle();
        if (auto *editor = root->findChild<RouteEditor *>(u"routeEditor"_s)) {
            QList<RoutePoint> lake;
            for (int i = 0; i <= 60; ++i) {
                const double a = i / 60.0 * 2 * M_PI;
                lake.append(RoutePoint{QUuid::createUuid(), 30.2450 + 0.012 * std::sin(a) + 0.002 * std::sin(3 * a),
                                       120.1450 + 0.014 * std::cos(a)});
            }
            stores.routes.save(u"西湖环湖"_s, lake);
            stores.routes.save(u"滨江绿道"_s, lake.mid(0, 25));
            editor->fillSample();
            editor->save();
            ok &= shoot(*window, out, u"routes-sketch"_s);
            editor->setNewName(u"  "_s);
            editor->setNewText(u"30.2687,120.1551\n30.2690,120.1555\n"_s);
            editor->save();
            ok &= shoot(*window, out, u"routes-message"_s);
            // The file chooser of "导入文件…", over a refused import's message.
            editor->importPath(stores.dir.filePath(u"history.json"_s));
            if (auto *routeView = root->findChild<QQuickItem *>(u"RouteView"_s)) {
                QMetaObject::invokeMethod(routeView, "chooseFile");
                ok &= shoot(*window, out, u"routes-import-dialog"_s);
                if (QObject *dialog = routeView->findChild<QObject *>(u"importDialog"_s))
                    QMetaObject::invokeMethod(dialog, "reject");
                settle();
            }
        }

        window->resize(820, 700);
        ok &= shoot(*window, out, u"root-wide"_s);
    }
    {
        QQuickView view;
        view.engine()->addImportPath(u"qrc:/"_s);
        installStores(*view.engine(), stores.stores());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setColor(QColor::fromRgbF(0.016f, 0.055f, 0.055f));
        view.resize(430, 1500);
        view.setSource(QUrl::fromLocalFile(QStringLiteral(PACELOOM_GALLERY_QML)));
        if (view.status() != QQuickView::Ready)
            return 1;
        view.show();
        ok &= shoot(view, out, u"components"_s);
    }
    return ok ? 0 : 1;
}
