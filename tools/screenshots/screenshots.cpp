// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the app's pages offscreen into PNG files, so a person can look at every screen and state:
//   paceloom-screenshots OUTPUT_DIR
// Every picture is taken twice: in Chinese (NAME.png) and in English (NAME-en.png).
//   paceloom-screenshots --check zh|en WIDTH
// walks the same screens and states in one language at one width, writes no picture, and fails
// with every layout fault it finds (layout_check.h); the suite runs it at each width and scale.
// Runs on real stores in a temporary folder; the user's own files are never touched.
#include "layout_check.h"
#include "export/exporters.h"
#include "generate_model.h"
#include "synthesis/generator.h"
#include "prefs/language.h"
#include "route_editor.h"
#include "temporary_stores.h"
#include "file_dialog_face.h"
#include "theme_palette.h"

#include <QDir>
#include <QFile>
#include <QVariantMap>
#include <QFuture>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QRandomGenerator>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace paceloom;
using namespace Qt::StringLiterals;

namespace {

// The editor reads the file on the thread pool; the picture waits until the form has it.
void importAndWait(paceloom::RouteEditor &editor, const QString &path)
{
    QEventLoop loop;
    QObject::connect(&editor, &paceloom::RouteEditor::importFinished, &loop, &QEventLoop::quit);
    if (editor.importFile(QUrl::fromLocalFile(path)) && editor.importing())
        loop.exec();
}

// Real stores in a temporary folder, the database named as the screenshots' own.
struct TemporaryStores : fixtures::TemporaryStores {
    TemporaryStores() : fixtures::TemporaryStores(Options{.appId = u"org.paceloom.screenshots"_s}) {}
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

// What the pass in progress adds to every file name: "" in Chinese, "-en" in English.
QString passSuffix;
// The window's width in the pass: the usual 430, and in English the narrowest the window
// allows, where the longer texts must still fit.
int passWidth = 430;
// Checking, not shooting: the faults found so far, each after its state's name.
bool checking = false;
QStringList layoutFaults;

bool shoot(QQuickWindow &window, const QDir &out, const QString &name, int settleMs = 350)
{
    settle(settleMs);
    if (checking) {
        // Laid out as it is painted: a grab polishes every item first, as a frame does.
        window.grabWindow();
        QStringList notes;
        const QStringList found = layout::check(window, &notes);
        for (const QString &f : found)
            layoutFaults.append(name + u": "_s + f);
        for (const QString &n : std::as_const(notes))
            std::printf("note %s: %s\n", qPrintable(name), qPrintable(n));
        std::printf("%s: %lld faults\n", qPrintable(name), qlonglong(found.size()));
        return true;
    }
    const QImage image = window.grabWindow();
    const QString path = out.filePath(name + passSuffix + u".png"_s);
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

// A popup closed from here hands the focus back as Esc does, ringed, at the end of its exit
// transition; the pictures show a mouse user's window, as a click in the popup leaves it.
void leftByClick(QQuickWindow &window)
{
    QElapsedTimer closing;
    closing.start();
    while (window.activeFocusItem() && window.activeFocusItem()->inherits("QQuickPopupItem")
           && closing.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    settle();
    if (QQuickItem *focused = window.activeFocusItem())
        focused->setProperty("focusReason", int(Qt::MouseFocusReason));
}

// Scrolls a screen's Flickable so that `item` sits at its top (or the end is reached).
void scrollTo(QQuickItem &screen, QQuickItem *item)
{
    auto *flick = screen.findChild<QQuickItem *>(u"scroll"_s);
    if (!flick || !item)
        return;
    const double top = item->mapToItem(flick->property("contentItem").value<QQuickItem *>(), QPointF(0, 0)).y() - 12;
    const double maxY = std::max(0.0, flick->property("contentHeight").toDouble() - flick->height());
    flick->setProperty("contentY", std::clamp(top, 0.0, maxY));
}

// Scrolls a screen's Flickable so that the end of `item` sits at its bottom: a card whose last
// lines (a run's log) matter.
void scrollToEnd(QQuickItem &screen, QQuickItem *item)
{
    auto *flick = screen.findChild<QQuickItem *>(u"scroll"_s);
    if (!flick || !item)
        return;
    QCoreApplication::processEvents();
    if (auto *window = flick->window())
        window->grabWindow();  // lays out the lines added since the last frame
    const double bottom = item->mapToItem(flick->property("contentItem").value<QQuickItem *>(), QPointF(0, item->height())).y() + 12;
    const double maxY = std::max(0.0, flick->property("contentHeight").toDouble() - flick->height());
    flick->setProperty("contentY", std::clamp(bottom - flick->height(), 0.0, maxY));
}

// The Batch tab during a run and after it, with pace-limit failures (walks) in the log.
bool shootBatchRun(QQuickWindow &window, const QDir &out, QQuickItem &root, TemporaryStores &stores)
{
    stores.quota.reset();
    stores.health.store().setAuthorization(HealthWriter::shareTypes(stores.health.store()), AuthorizationStatus::sharingAuthorized);
    root.setProperty("tab", u"batch"_s);
    settle();
    auto *screen = root.property("currentScreen").value<QQuickItem *>();
    QObject *model = screen ? screen->property("model").value<QObject *>() : nullptr;
    if (!model)
        return false;
    model->setProperty("endDay", model->property("startDay").toDateTime().addDays(5));
    model->setProperty("runsPerDay", 4);
    model->setProperty("durationMinutes", 27.0);  // 4'30" a km: too fast for a walk
    model->setProperty("weights", QVariantMap{{u"outdoor_run"_s, 0.4}, {u"indoor_run"_s, 0.2}, {u"outdoor_walk"_s, 0.3}, {u"outdoor_ride"_s, 0.1}});
    scrollTo(*screen, screen->findChild<QQuickItem *>(u"runCard"_s));
    settle();
    QMetaObject::invokeMethod(screen, "startRun");
    QElapsedTimer timer;
    timer.start();
    while (model->property("doneCount").toInt() + model->property("failCount").toInt() < 9 && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    scrollToEnd(*screen, screen->findChild<QQuickItem *>(u"runCard"_s));
    bool ok = shoot(window, out, u"batch-running"_s, 0);
    while (model->property("isRunning").toBool() && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    scrollTo(*screen, screen->findChild<QQuickItem *>(u"runCard"_s));
    ok &= shoot(window, out, u"batch-finished"_s);
    // The daily limit stops a run with its error text.
    stores.quota.reset();
    stores.quota.record(49);
    QMetaObject::invokeMethod(screen, "startRun");
    while (model->property("isRunning").toBool() && timer.elapsed() < 80000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    settle();
    scrollToEnd(*screen, screen->findChild<QQuickItem *>(u"runCard"_s));
    ok &= shoot(window, out, u"batch-limit-stop"_s);
    stores.quota.reset();
    stores.quota.record(3);
    // The calendar of the range's first day, opened as a click opens it.
    scrollTo(*screen, screen->findChild<QQuickItem *>(u"startDay"_s));
    if (auto *field = screen->findChild<QQuickItem *>(u"startDay"_s); field && QMetaObject::invokeMethod(field, "clicked")) {
        ok &= shoot(window, out, u"batch-date-picker"_s, 500);
        if (auto *popup = field->property("popup").value<QObject *>())
            QMetaObject::invokeMethod(popup, "close");
        leftByClick(window);
    } else {
        std::fprintf(stderr, "paceloom-screenshots: no date field on the Batch screen\n");
        ok = false;
    }
    return ok;
}

// The Settings tab scrolled to each of its cards.
bool shootSettingsCards(QQuickWindow &window, const QDir &out, QQuickItem &root, TemporaryStores &)
{
    root.setProperty("tab", u"settings"_s);
    settle();
    auto *screen = root.property("currentScreen").value<QQuickItem *>();
    if (!screen)
        return false;
    bool ok = true;
    const QStringList cards{u"defaultsCard"_s, u"heartRateCard"_s, u"writeCard"_s, u"healthAccessCard"_s,
                            u"unitsCard"_s, u"languageCard"_s, u"limitCard"_s, u"termsCard"_s, u"aboutCard"_s};
    for (const QString &card : cards) {
        scrollTo(*screen, screen->findChild<QQuickItem *>(card));
        ok &= shoot(window, out, u"settings-"_s + card.chopped(4).toLower());
    }
    return ok;
}


// The same for the Generate screen, whose cards sit in a ScrollView.
void scrollGenerateTo(QQuickItem &screen, QQuickItem *item)
{
    auto *scroll = screen.findChild<QQuickItem *>(u"generateScroll"_s);
    auto *flick = scroll ? scroll->property("contentItem").value<QQuickItem *>() : nullptr;
    if (!flick || !item)
        return;
    const double top = item->mapToItem(flick->property("contentItem").value<QQuickItem *>(), QPointF(0, 0)).y() - 12;
    const double maxY = std::max(0.0, flick->property("contentHeight").toDouble() - flick->height());
    flick->setProperty("contentY", std::clamp(top, 0.0, maxY));
}

// A home folder for the file dialog's pictures: folders, tracks, other files and a long name.
QString makeDemoHome(const QString &base)
{
    const QDir home(base);
    for (const QString &d : {u"下载"_s, u"文稿"_s, u"桌面"_s, u"轨迹"_s, u"轨迹/2026 春季"_s, u"照片"_s})
        home.mkpath(d);
    const auto put = [&](const QString &name, qsizetype bytes) {
        QFile file(home.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(bytes, 'x'));
    };
    put(u"轨迹/西湖晨跑.gpx"_s, 182340);
    put(u"轨迹/钱塘江边 10K.tcx"_s, 734202);
    put(u"轨迹/Evening ride along the river with a very long file name that needs eliding.gpx"_s, 48210);
    put(u"轨迹/notes.txt"_s, 300);
    put(u"轨迹/photo.jpg"_s, 1200000);
    return home.path();
}

// Points HOME at a demo folder while it lives, so the dialog's folders read as a user's.
struct DemoHome {
    QTemporaryDir dir;
    QByteArray saved = qgetenv("HOME");
    QString path = makeDemoHome(dir.filePath(u"home"_s));
    DemoHome() { qputenv("HOME", path.toUtf8()); }
    ~DemoHome() { qputenv("HOME", saved); }
};

// "导入文件…": Qt's own file dialog, as it opens where the platform has none, over a refused
// import's message.
bool shootImportDialog(QQuickWindow &window, const QDir &out, QQuickItem &routeView)
{
    DemoHome home;
    auto *dialog = routeView.findChild<QObject *>(u"importDialog"_s);
    if (!dialog)
        return false;
    dialog->setProperty("currentFolder", QUrl::fromLocalFile(home.path + u"/轨迹"_s));
    QMetaObject::invokeMethod(&routeView, "chooseFile");
    const bool ok = shoot(window, out, u"routes-import-dialog"_s, 600);
    QMetaObject::invokeMethod(dialog, "reject");
    settle();
    return ok;
}

// "另存为…" of an export row: Qt's own dialog in save mode, then the question it leaves to the app
// before a file is replaced.
bool shootSaveDialog(QQuickWindow &window, const QDir &out, QQuickItem &generateView)
{
    DemoHome home;
    // Repeater rows are found through the item tree, not the object tree.
    const std::function<QQuickItem *(QQuickItem *)> findRow = [&](QQuickItem *item) -> QQuickItem * {
        if (item->objectName() == u"exportRow")
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = findRow(child))
                return found;
        }
        return nullptr;
    };
    QQuickItem *row = findRow(&generateView);
    auto *menu = row ? row->findChild<QObject *>(u"shareMenu"_s) : nullptr;
    if (!menu) {
        std::fprintf(stderr, "paceloom-screenshots: no export row's menu\n");
        return false;
    }
    const QString name = menu->property("fileName").toString();
    QFile existing(home.path + u"/轨迹/"_s + name);
    if (existing.open(QIODevice::WriteOnly))
        existing.write("an older copy");
    existing.close();
    menu->setProperty("saveFolder", QUrl::fromLocalFile(home.path + u"/轨迹"_s));
    QMetaObject::invokeMethod(menu, "saveAs");
    auto *dialog = qvariant_cast<QObject *>(menu->property("saveDialog"));
    auto *question = qvariant_cast<QObject *>(menu->property("replaceQuestion"));
    if (!dialog || !question) {
        std::fprintf(stderr, "paceloom-screenshots: the save dialog did not open\n");
        return false;
    }
    bool ok = shoot(window, out, u"save-dialog"_s, 600);
    QMetaObject::invokeMethod(dialog, "accept");
    ok &= shoot(window, out, u"save-replace"_s, 500);
    QMetaObject::invokeMethod(question, "close");
    settle();
    QMetaObject::invokeMethod(dialog, "reject");
    settle();
    return ok;
}

// A GPX track of `count` fixes, one a second, around a lake and back along its shore, each with a
// few metres of noise: what a watch records on a long run.
bool writeDenseTrack(const QString &path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"screenshots\" "
                     "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><name>湖边长跑</name><trkseg>\n";
    QRandomGenerator noise(11);
    for (int i = 0; i < count; ++i) {
        const double s = double(i) / (count - 1), a = 2 * M_PI * s;
        const double lat = 30.2450 + 0.012 * std::sin(a) + 0.002 * std::sin(3 * a) + 0.0006 * std::sin(17 * a)
            + 0.00003 * (noise.generateDouble() - 0.5);
        const double lng = 120.1450 + 0.014 * std::cos(a) + 0.001 * std::cos(5 * a) + 0.00003 * (noise.generateDouble() - 0.5);
        gpx += "<trkpt lat=\"" + QByteArray::number(lat, 'f', 7) + "\" lon=\"" + QByteArray::number(lng, 'f', 7) + "\"/>\n";
    }
    gpx += "</trkseg></trk>\n</gpx>\n";
    return file.write(gpx) == gpx.size();
}

// Stores whose folders a picture can make unwritable (a file put where the folder was).
struct BreakableStores : fixtures::TemporaryStores {
    BreakableStores() : fixtures::TemporaryStores(Options{.separateFolders = true, .appId = u"org.paceloom.screenshots"_s}) {}
};

// Each screen with a store's failed write on the card where the user acted.
bool shootWriteErrors(const QDir &out)
{
    BreakableStores stores;
    stores.health.store().setAuthorization(HealthWriter::shareTypes(stores.health.store()), AuthorizationStatus::sharingAuthorized);
    QList<RoutePoint> points;
    for (int i = 0; i <= 40; ++i)
        points.append(RoutePoint{QUuid::createUuid(), 30.25 + 0.004 * std::sin(i / 40.0 * 2 * M_PI), 120.15 + 0.005 * std::cos(i / 40.0 * 2 * M_PI)});
    stores.routes.save(u"西湖环湖"_s, points);
    stores.breakFolder(u"records"_s);
    bool ok = true;
    const auto screen = [&](const QString &file, int height) {
        auto view = std::make_unique<QQuickView>();
        prepareEngine(*view->engine(), stores.stores());
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setColor(QColor::fromRgbF(0.016f, 0.055f, 0.055f));
        view->resize(passWidth, height);
        view->setSource(QUrl(u"qrc:/Paceloom/UI/qml/"_s + file));
        view->show();
        settle();
        return view;
    };
    {
        auto view = screen(u"routes/RouteView.qml"_s, 900);
        auto *editor = view->rootObject()->findChild<RouteEditor *>(u"routeEditor"_s);
        editor->setNewName(u"滨江绿道"_s);
        editor->setNewText(u"30.2087,120.2101\n30.2102,120.2139\n30.2131,120.2165\n"_s);
        editor->save();
        ok &= shoot(*view, out, u"error-routes-save"_s);
    }
    {
        auto view = screen(u"generate/GenerateView.qml"_s, 3000);
        auto *generate = view->rootObject()->findChild<GenerateModel *>(u"generateModel"_s);
        settle();
        generate->write();
        QElapsedTimer timer;
        timer.start();
        while (generate->isWriting() && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        view->resize(passWidth, 900);
        settle();
        scrollGenerateTo(*view->rootObject(), view->rootObject()->findChild<QQuickItem *>(u"actionCard"_s));
        ok &= shoot(*view, out, u"error-generate-history"_s);
        view->rootObject()->setProperty("showHistory", true);
        settle(600);
        QMetaObject::invokeMethod(&stores.history, "removeAll");
        ok &= shoot(*view, out, u"error-history-sheet"_s);
    }
    {
        auto view = screen(u"batch/BatchView.qml"_s, 900);
        QObject *model = view->rootObject()->property("model").value<QObject *>();
        model->setProperty("runsPerDay", 2);
        QMetaObject::invokeMethod(view->rootObject(), "startRun");
        QElapsedTimer timer;
        timer.start();
        while (model->property("isRunning").toBool() && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        scrollTo(*view->rootObject(), view->rootObject()->findChild<QQuickItem *>(u"runCard"_s));
        ok &= shoot(*view, out, u"error-batch-history"_s);
    }
    stores.breakFolder(u"prefs"_s);
    {
        auto view = screen(u"settings/SettingsView.qml"_s, 900);
        stores.settings.setWriteSteps(false);
        scrollTo(*view->rootObject(), view->rootObject()->findChild<QQuickItem *>(u"writeCard"_s));
        ok &= shoot(*view, out, u"error-settings"_s);
    }
    return ok;
}

// One pass over every screen and state, in the language installed now.
int shootAll(const QDir &out)
{
    bool ok = true;
    TemporaryStores stores;
    {
        AppStart start;
        QQuickWindow *window = start.loadWindow(stores);
        if (!window)
            return 1;
        window->resize(passWidth, 900);
        window->show();
        auto *root = window->findChild<QQuickItem *>(u"rootView"_s);

        ok &= shoot(*window, out, u"terms-gate"_s);

        QMetaObject::invokeMethod(root, "acceptTerms");
        settle();
        // The pictures show a mouse user's window: the terms accepted by a click draw no focus ring
        // on the first tab, which would stay there while the others are shown.
        QMetaObject::invokeMethod(root, "focusTab", Q_ARG(QVariant, QVariant(int(Qt::MouseFocusReason))));
        stores.quota.record(3);
        for (const QString &tab : {u"generate"_s, u"batch"_s, u"routes"_s, u"settings"_s}) {
            root->setProperty("tab", tab);
            ok &= shoot(*window, out, u"root-"_s + tab);
        }

        // A write asks for the types not decided yet: before the batch below decides them all.
        root->setProperty("tab", u"generate"_s);
        QFuture<void> asking = stores.health.writer().requestAuthorization();
        QElapsedTimer asked;
        asked.start();
        while (!stores.health.consentPending() && asked.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!stores.health.consentPending()) {
            std::fprintf(stderr, "paceloom-screenshots: the health consent dialog did not open\n");
            ok = false;
        }
        ok &= shoot(*window, out, u"health-consent"_s, 600);
        stores.health.dismissConsent();
        try {
            asking.waitForFinished();
        } catch (const HealthWriterError &) {
            // Dismissed, as intended.
        }
        // Dismissed here as by Esc; the pictures that follow show a mouse user's window.
        leftByClick(*window);

        ok &= shootBatchRun(*window, out, *root, stores);
        ok &= shootSettingsCards(*window, out, *root, stores);
        stores.quota.record(47);
        root->setProperty("tab", u"generate"_s);
        ok &= shoot(*window, out, u"root-quota-full"_s);
        // A keyboard user's focus far down the Generate screen: scrolled into view and ringed.
        if (auto *write = root->findChild<QQuickItem *>(u"writeButton"_s)) {
            write->forceActiveFocus(Qt::TabFocusReason);
            ok &= shoot(*window, out, u"keyboard-generate-write"_s);
        }

        if (QObject *sheet = create(start.engine(), "import Paceloom.UI\nTermsSheet {}\n", root)) {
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
            // A dense recorded track imported from a file, then saved with its drawing open; then
            // the tab left and opened again and the drawing opened in the list it finds.
            const QString track = stores.dir.filePath(u"湖边长跑.gpx"_s);
            if (writeDenseTrack(track, 30000)) {
                importAndWait(*editor, track);
                ok &= shoot(*window, out, u"routes-dense-import"_s);
                editor->save();
                const auto showLibrary = [&] {
                    settle();
                    if (auto *routeView = root->findChild<QQuickItem *>(u"RouteView"_s))
                        scrollTo(*routeView, routeView->findChild<QQuickItem *>(u"libraryCard"_s));
                };
                showLibrary();
                ok &= shoot(*window, out, u"routes-dense-saved"_s);
                const QString id = editor->selectedID();
                root->setProperty("tab", u"generate"_s);
                settle();
                root->setProperty("tab", u"routes"_s);
                settle();
                editor = root->findChild<RouteEditor *>(u"routeEditor"_s);
                if (editor)
                    editor->toggle(id);
                showLibrary();
                ok &= shoot(*window, out, u"routes-reopened"_s);
                // The row menu with "导出 GPX…".
                // A list's delegates are its items' children, not its objects'.
                const std::function<QQuickItem *(QQuickItem *)> findMore = [&](QQuickItem *item) -> QQuickItem * {
                    if (item->objectName() == u"moreButton"_s)
                        return item;
                    for (QQuickItem *child : item->childItems())
                        if (QQuickItem *found = findMore(child))
                            return found;
                    return nullptr;
                };
                if (auto *more = findMore(root)) {
                    QMetaObject::invokeMethod(more, "clicked");
                    ok &= shoot(*window, out, u"routes-row-menu"_s);
                    if (auto *menu = root->findChild<QObject *>(u"rowMenu"_s))
                        QMetaObject::invokeMethod(menu, "close");
                    settle();
                }
            } else {
                ok = false;
            }
        }
        if (auto *editor = root->findChild<RouteEditor *>(u"routeEditor"_s)) {
            // The file dialog of "导入文件…", over a refused import's message, in a demo home.
            importAndWait(*editor, stores.dir.filePath(u"history.json"_s));
            if (auto *routeView = root->findChild<QQuickItem *>(u"RouteView"_s))
                ok &= shootImportDialog(*window, out, *routeView);
        }

        // "另存为…" of an export row in the app's own window, whose colours Qt's dialog takes (a
        // window made after the palette was set would keep the style's light ones).
        root->setProperty("tab", u"generate"_s);
        settle(1500);
        auto *generateView = root->findChild<QQuickItem *>(u"GenerateView"_s);
        auto *generate = generateView ? generateView->findChild<GenerateModel *>(u"generateModel"_s) : nullptr;
        if (generate) {
            // "从记录导入…" with last week's ride: the fields filled and the line saying what was taken.
            RunPlan ride;
            ride.kind = ActivityKind::outdoorRide;
            ride.startDate = QDateTime(QDate(2024, 4, 24), QTime(18, 40), QTimeZone::systemTimeZone()).toUTC();
            ride.durationMinutes = 75;
            ride.distanceKm = 28.4;
            ride.hrProfile = HrProfile{60, 190, 240};
            ride.weightKg = 62;
            ride.routeMode = RouteMode::track;
            ride.track = standardTrack;
            ride.seed = 5;
            QFile recorded(stores.dir.filePath(u"last-ride.fit"_s));
            if (recorded.open(QIODevice::WriteOnly) && recorded.write(Exporters::fitData(Generator::generate(ride))) > 0) {
                recorded.close();
                generate->applyRecording(QUrl::fromLocalFile(recorded.fileName()));
                QElapsedTimer reading;
                reading.start();
                while (generate->recordingSummary().isEmpty() && reading.elapsed() < 10000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                scrollGenerateTo(*generateView, generateView->findChild<QQuickItem *>(u"activityCard"_s));
                ok &= shoot(*window, out, u"generate-from-recording"_s);
            } else {
                ok = false;
            }
            generate->setExportDirectory(stores.dir.filePath(u"exports"_s));
            QDir().mkpath(stores.dir.filePath(u"exports"_s));
            generate->refreshPreview();
            generate->prepareExports();
            settle(800);
            if (auto *card = generateView->findChild<QQuickItem *>(u"exportCard"_s))
                scrollGenerateTo(*generateView, card);
            ok &= shootSaveDialog(*window, out, *generateView);
        } else {
            std::fprintf(stderr, "paceloom-screenshots: no Generate screen in the window\n");
            ok = false;
        }

        window->resize(820, 700);
        ok &= shoot(*window, out, u"root-wide"_s);
    }
    {
        QQuickView view;
        prepareEngine(*view.engine(), stores.stores());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setColor(QColor::fromRgbF(0.016f, 0.055f, 0.055f));
        view.resize(passWidth, 1500);
        view.setSource(QUrl::fromLocalFile(QStringLiteral(PACELOOM_GALLERY_QML)));
        if (view.status() != QQuickView::Ready)
            return 1;
        view.show();
        ok &= shoot(view, out, u"components"_s);
    }
    {
        // The Generate screen in each state, tall enough to show the whole column.
        QQuickView view;
        prepareEngine(*view.engine(), stores.stores());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setColor(QColor::fromRgbF(0.016f, 0.055f, 0.055f));
        view.resize(passWidth, 3000);
        view.setSource(QUrl(u"qrc:/Paceloom/UI/qml/generate/GenerateView.qml"_s));
        if (view.status() != QQuickView::Ready)
            return 1;
        view.show();
        QObject *screen = view.rootObject();
        auto *generate = screen->findChild<GenerateModel *>(u"generateModel"_s);
        settle();
        ok &= shoot(view, out, u"generate-track"_s);

        generate->setChosenRouteMode(RouteMode::paste);
        generate->setPastedText(u"30.2687,120.1551\n30.2702,120.1569\n30.2721,120.1575\n30.2735,120.1561\n30.2729,120.1540\n30.2708,120.1533\n30.2687,120.1551"_s);
        generate->parsePastedCoordinates();
        ok &= shoot(view, out, u"generate-paste"_s);

        // The Routes pictures above filled the library; this one shows it as a first start finds it.
        stores.routes.removeAll();
        generate->setChosenRouteMode(RouteMode::library);
        ok &= shoot(view, out, u"generate-library-empty"_s);
        if (const auto saved = stores.routes.save(u"西湖环线"_s, generate->parsedPoints()))
            generate->setSelectedRouteUuid(saved->id);
        ok &= shoot(view, out, u"generate-library"_s);

        generate->setKind(u"outdoor_ride"_s);
        generate->setChosenRouteMode(RouteMode::none);
        generate->setDistanceKm(30);
        generate->setDurationMinutes(70);
        generate->refreshPreview();
        ok &= shoot(view, out, u"generate-ride-no-route"_s);

        generate->setKind(u"indoor_run"_s);
        generate->setDistanceKm(12);
        generate->setDurationMinutes(65);
        generate->refreshPreview();
        generate->setExportDirectory(stores.dir.filePath(u"exports"_s));
        QDir().mkpath(stores.dir.filePath(u"exports"_s));
        generate->prepareExports();
        settle(600);
        ok &= shoot(view, out, u"generate-indoor-exports"_s);

        generate->setKind(u"outdoor_run"_s);
        generate->setDistanceKm(60);
        generate->refreshPreview();
        generate->setPastedText({});
        generate->setChosenRouteMode(RouteMode::paste);
        generate->write();
        settle();
        ok &= shoot(view, out, u"generate-errors"_s);

        // The history sheet with written and failed entries.
        const QDateTime start = QDateTime::currentDateTime().addDays(-1);
        stores.history.add({QUuid::createUuid(), start, ActivityKind::outdoorRun, 10020, 3125, 152, 181, 612, 9640, true, {}, start});
        stores.history.add({QUuid::createUuid(), start.addSecs(3600), ActivityKind::outdoorRide, 30000, 4200, 138, 166, 720, 0, true,
                            u"心率样本部分未写入；路线未保存"_s, start});
        stores.history.add({QUuid::createUuid(), start.addSecs(7200), ActivityKind::indoorRun, 5000, 1800, 147, 172, 330, 5300, false,
                            u"健康权限被拒绝：去「设置 → 健康数据访问」里打开写入权限"_s, start});
        view.resize(passWidth, 900);
        screen->setProperty("showHistory", true);
        settle(600);
        ok &= shoot(view, out, u"history-sheet"_s);
        if (auto *sheet = screen->findChild<QObject *>(u"historyView"_s)) {
            // Cleared: the undo bar offers the entries back for a few seconds.
            QMetaObject::invokeMethod(sheet, "removeAll");
            ok &= shoot(view, out, u"history-undo"_s);
            if (auto *bar = sheet->findChild<QQuickItem *>(u"undoBar"_s))
                QMetaObject::invokeMethod(bar, "dismiss");
        }
        stores.history.removeAll();
        settle();
        ok &= shoot(view, out, u"history-empty"_s);
        screen->setProperty("showHistory", false);
    }
    ok &= shootWriteErrors(out);
    return ok ? 0 : 1;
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
    if (args.value(1) == u"--check") {
        checking = true;
        passSuffix = args.value(2) == u"en" ? u"-en"_s : QString();
        passWidth = args.value(3, u"430"_s).toInt();
        if (!Language::apply(passSuffix.isEmpty() ? u"zh"_s : u"en"_s) || passWidth < 200) {
            std::fprintf(stderr, "usage: paceloom-screenshots --check zh|en WIDTH\n");
            return 2;
        }
        const int status = shootAll(QDir::temp());
        for (const QString &f : std::as_const(layoutFaults))
            std::fprintf(stderr, "FAIL %s %d px x%s: %s\n", passSuffix.isEmpty() ? "zh" : "en", passWidth,
                         qgetenv("QT_SCALE_FACTOR").constData(), qPrintable(f));
        std::printf("%lld layout faults\n", qlonglong(layoutFaults.size()));
        return status != 0 ? status : layoutFaults.isEmpty() ? 0 : 1;
    }
    const QDir out(args.value(1, u"screenshots"_s));
    if (!QDir().mkpath(out.path())) {
        std::fprintf(stderr, "paceloom-screenshots: cannot create %s\n", qPrintable(out.path()));
        return 2;
    }
    // One pass on request (paceloom-screenshots DIR zh|en WIDTH): the pairs the full set leaves out.
    if (args.size() == 4) {
        const bool english = args.value(2) == u"en"_s;
        passSuffix = english ? u"-en"_s : QString();
        passWidth = args.value(3).toInt();
        if ((!english && args.value(2) != u"zh"_s) || passWidth < 200
            || !Language::apply(english ? u"en"_s : u"zh"_s)) {
            std::fprintf(stderr, "usage: paceloom-screenshots DIR [zh|en WIDTH]\n");
            return 2;
        }
        return shootAll(out);
    }
    // The pictures show the texts as written, whatever the desktop's language.
    Language::apply(u"zh"_s);
    int status = shootAll(out);
    if (!Language::apply(u"en"_s)) {
        std::fprintf(stderr, "paceloom-screenshots: the English catalogue did not load\n");
        return 1;
    }
    passSuffix = u"-en"_s;
    passWidth = 360;
    status = std::max(status, shootAll(out));
    return status;
}
