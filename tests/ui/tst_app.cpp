// SPDX-License-Identifier: GPL-3.0-or-later
// The app as a whole: the terms gate across launches, the quit path as its own process, the icon
// table against every symbol the screens name, the desktop share actions, the drag out of the
// window, the dark palette and one instance per user across real processes.
#include "child_process.h"
#include "file_copy.h"
#include "file_dialog_face.h"
#include "file_transfer.h"
#include "single_instance.h"
#include "temporary_stores.h"
#include "test_files.h"
#include "theme_palette.h"
#include "icon_table.h"
#include "formatter.h"
#include "window_placement.h"
#include "synthesis/models.h"

#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLockFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlProperty>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <optional>

using namespace paceloom;
using namespace paceloom::fixtures;
using namespace Qt::StringLiterals;

namespace {

// One launch of the app over the stores kept in `folder`.
struct Launch {
    // Every store lives under the one folder, so a second Launch on the same folder reads what the
    // first one left, and a fresh temporary folder behaves as a very first launch.
    explicit Launch(const QString &folder)
        : stores(StoreFiles{.preferences = folder + u"/Paceloom.ini"_s,
                            .history = folder + u"/history.json"_s,
                            .routes = folder + u"/routes.json"_s,
                            .health = folder + u"/health/health.sqlite"_s,
                            .healthAppId = u"org.paceloom.tests"_s})
    {
        // Null when the window could not be loaded, so callers check it before anything else. The
        // fixed size keeps the layout the same from run to run, which matters to tests that aim at
        // a fixed point such as (200, 400).
        window = start.loadWindow(stores);
        if (window) {
            window->resize(430, 900);
            window->show();
        }
    }

    // Searches by object name through the whole tree below the window. Null stands for no window
    // as well as for no such item, and the tests read it as "not on screen".
    QQuickItem *find(const QString &name) const { return window ? window->findChild<QQuickItem *>(name) : nullptr; }

    // Tabs to the button as a keyboard user would (the page scrolls it into view) and presses it.
    bool press(const QString &name) const
    {
        QQuickItem *item = find(name);
        if (!item || !QTest::qWaitForWindowExposed(window))
            return false;
        // The limit of 20 makes a button that keyboard focus never reaches fail the press instead
        // of looping for ever. No key is sent if the button already has focus.
        for (int tabs = 0; tabs < 20 && !item->hasActiveFocus(); ++tabs)
            QTest::keyClick(window, Qt::Key_Tab);
        if (!item->hasActiveFocus())
            return false;
        // The page scrolls the focused item into view; clicked once it is there and laid out.
        const auto centre = [&] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); };
        // Two conditions together: no polish pending, so that item positions are settled, and the
        // button's centre inside the window. A click aimed earlier could land where the button was
        // before the scroll.
        const auto inView = [&] {
            return !QQuickTest::qIsPolishScheduled(window)
                && QRectF(0, 0, window->width(), window->height()).contains(centre());
        };
        if (!QTest::qWaitFor(inView, 5000))
            return false;
        // The centre is worked out again here, since scrolling moved the button after the function
        // was entered.
        QTest::mouseClick(window, Qt::LeftButton, {}, centre().toPoint());
        // True means the click was sent, not that it took effect. Callers wait for the effect
        // themselves, as with QTRY_VERIFY after acceptButton.
        return true;
    }

    // Declared before `start` because members are destroyed in reverse order: the app, which uses
    // the stores, has to go first. Reordering these two lines would leave it running on destroyed
    // stores.
    StartStores stores;
    AppStart start;  // last: destroyed before the stores
    QQuickWindow *window = nullptr;
};

// The child process of quitRefusingTerms(): presses "不同意，退出". Returning at all is a failure.
int quitChild(const QString &folder)
{
    // Exit codes tell the parent what went wrong: 3 when the window or the quit button never
    // appeared, 4 when the process was still alive two seconds after the press. Only a quit from
    // inside the event loop gives the expected 0.
    Launch app(folder);
    if (!app.window || !app.find(u"quitButton"_s))
        return 3;
    // The result is dropped on purpose: a press that fails lets the wait run out and shows up as
    // exit code 4.
    app.press(u"quitButton"_s);
    QTest::qWait(2000);
    return 4;
}

// The children of the single-instance tests. The first listens and prints what later launches hand
// it ("listening", then "files: <url> <url>…"); a later one hands over its arguments and exits 0.
constexpr auto instanceName = "org.paceloom.tests";

// Exit codes: 0 once a later launch has handed over, 2 if another process is already the first, 3
// if nobody came within 20 seconds.
int instanceFirst(const QString &folder)
{
    SingleInstance instance(QString::fromLatin1(instanceName), folder);
    if (!instance.claim()) {
        std::printf("not first\n");
        return 2;
    }
    std::printf("listening\n");
    // Output to a pipe is held in a buffer, so without the flush the parent waiting for
    // "listening" would see nothing until this process ended.
    std::fflush(stdout);
    QObject::connect(&instance, &SingleInstance::activated, [](const QList<QUrl> &files) {
        QStringList urls;
        // Full encoding turns a space inside a file name into %20, so the spaces put in by join()
        // below can only be separators.
        for (const QUrl &file : files)
            urls << file.toString(QUrl::FullyEncoded);
        std::printf("files: %s\n", qPrintable(urls.join(u' ')));
        std::fflush(stdout);
        // Leaves exec() with 0 after the first hand-over, so a test can take this process ending
        // as a sign that the message arrived.
        QCoreApplication::exit(0);
    });
    // A bound on the child's life, so that a test which fails before handing anything over does
    // not leave it listening.
    QTimer::singleShot(20000, [] { QCoreApplication::exit(3); });
    return QCoreApplication::exec();
}

// Exit codes: 0 when the files were handed over, 4 when this process turned out to be the first
// itself, 5 when the hand-over failed, with the reason on stderr.
int instanceLater(const QString &folder, int timeoutMs, const QStringList &arguments)
{
    SingleInstance instance(QString::fromLatin1(instanceName), folder);
    if (instance.claim())
        return 4;
    // "app" takes the place of the program name that a real argument list starts with. Relative
    // names are resolved against the current folder, which is why startChild() can set the child's
    // working folder.
    const QList<QUrl> files = SingleInstance::fileArguments(QStringList{u"app"_s} + arguments, QDir::currentPath());
    if (instance.handOver(files, timeoutMs))
        return 0;
    std::fprintf(stderr, "%s\n", qPrintable(instance.error()));
    return 5;
}

// The child of dialogIsThePlatforms(): opens a save dialog in a window and prints whether it is
// Qt's own Quick dialog ("quick") or the platform's ("platform").
int dialogChild()
{
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/"_s);
    // Done before any QML is loaded on this engine, so that it already applies when the dialog's
    // own files are fetched.
    useFileDialogFace(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport QtQuick.Dialogs\n"
                      "Window { width: 400; height: 300; visible: true\n"
                      "  property FileDialog dialog: FileDialog { fileMode: FileDialog.SaveFile } }\n",
                      QUrl());
    // create() returns null when the QML does not compile or one of its imports is missing;
    // errorString() then holds the reason.
    std::unique_ptr<QObject> window(component.create());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 2;
    }
    // The dialog is reached through the window's property because FileDialog is created inside the
    // QML. The wait after open() ignores its result, as the second printed word, "shown" or
    // "hidden", reports it.
    auto *dialog = window->property("dialog").value<QObject *>();
    QMetaObject::invokeMethod(dialog, "open");
    (void)QTest::qWaitFor([dialog] { return dialog->property("visible").toBool(); }, 10000);
    std::printf("%s %s\n", FileDialogs::isQuickDialog(dialog) ? "quick" : "platform",
                dialog->property("visible").toBool() ? "shown" : "hidden");
    std::fflush(stdout);
    // Closes the dialog while its window and engine still exist; both are destroyed on return.
    QMetaObject::invokeMethod(dialog, "reject");
    return 0;
}

// Runs this same test binary again; main() picks the child's role from the first argument. It
// returns without waiting for the process to start. With a null parent the caller owns the
// QProcess, whose destructor kills a child that is still running, so a failed test leaves none
// behind.
QProcess *startChild(QObject *parent, const QStringList &arguments, const QString &workingFolder = {})
{
    auto *child = new QProcess(parent);
    // Kept apart so that warnings on stderr cannot mix with the lines the tests read from stdout.
    child->setProcessChannelMode(QProcess::SeparateChannels);
    child->setWorkingDirectory(workingFolder);
    child->start(QCoreApplication::applicationFilePath(), arguments);
    return child;
}

// Tells a flag never written (nullopt) from one stored as false. quitRefusingTerms() needs the
// difference: refusing must neither add the key nor change it.
std::optional<QVariant> storedFlag(const QString &folder)
{
    const QVariant value = SettingsPreferences(folder + u"/Paceloom.ini"_s).object(u"terms_v1"_s);
    return value.isValid() ? std::optional(value) : std::nullopt;
}

}  // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Tests that write files do so in a temporary folder of their own, so they
// do not depend on the order they run in.
class TestApp : public QObject {
    Q_OBJECT

private slots:
    void gateAcceptRelaunch()
    {
        QTemporaryDir dir;
        {
            // The inner scope ends the first launch completely before its file is read and the
            // second launch opens the same stores. Without it two apps would share them.
            Launch first(dir.path());
            QVERIFY(first.window);
            QVERIFY(first.find(u"termsGate"_s));
            QVERIFY(!first.find(u"tabBar"_s));
            QVERIFY(first.press(u"acceptButton"_s));
            // Retried because the gate gives way to the tabs in the event loop after the click,
            // not during it.
            QTRY_VERIFY(first.find(u"tabBar"_s));
            QVERIFY(!first.find(u"termsGate"_s));
        }
        QCOMPARE(storedFlag(dir.path()), std::optional(QVariant(true)));
        Launch second(dir.path());
        QVERIFY(second.window);
        QVERIFY(!second.find(u"termsGate"_s));
        QVERIFY(second.find(u"tabBar"_s));
        QCOMPARE(second.find(u"rootView"_s)->property("tab").toString(), u"generate"_s);
    }

    // Both rows must bring up the gate: a child that finds no quit button exits with 3, and the
    // test asks for 0.
    void quitRefusingTerms_data()
    {
        QTest::addColumn<bool>("storedFalse");
        QTest::newRow("flag absent") << false;
        QTest::newRow("flag false") << true;
    }

    void quitRefusingTerms()
    {
        QFETCH(bool, storedFalse);
        QTemporaryDir dir;
        // The temporary preferences object is gone by the end of this statement, before the child
        // opens the same file.
        if (storedFalse)
            SettingsPreferences(dir.filePath(u"Paceloom.ini"_s)).setBool(u"terms_v1"_s, false);
        QProcess child;
        // The child's warnings appear in this test's own output, which helps when the exit code is
        // not 0.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {u"--quit-child"_s, dir.path()});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // The flag must be just as it was before the child ran: still absent in one row, still
        // false in the other.
        QCOMPARE(storedFlag(dir.path()), storedFalse ? std::optional(QVariant(false)) : std::nullopt);
    }

    // The fonts made while the window's types load are those its first frame lays out: none
    // missing (made then on the frame's time), none made for nothing.
    void firstFrameFontsAreTheFrames()
    {
        QTemporaryDir dir;
        // With the terms already accepted the first frame is the main screen rather than the gate,
        // which would use other text.
        SettingsPreferences(dir.filePath(u"Paceloom.ini"_s)).setBool(u"terms_v1"_s, true);
        Launch app(dir.path());
        QVERIFY(app.window);
        // The size goes through QFontInfo, which resolves it to pixels, so a font given in points
        // and the same one given in pixels get the same name.
        const auto name = [](const QFont &font) {
            return u"%1 %2 px %3"_s.arg(font.family()).arg(QFontInfo(font).pixelSize()).arg(font.weight());
        };
        QStringList drawn;
        // A std::function because the walk calls itself. Items are recognised by class name, as
        // Qt's text item classes are private. The walk does not look at visibility, so hidden text
        // items count too, and each distinct font is noted once.
        const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            if (item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) {
                const QString font = name(item->property("font").value<QFont>());
                if (!drawn.contains(font))
                    drawn.append(font);
            }
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        // Only the first frame that has text is taken; afterwards `drawn` is not empty and later
        // frames are ignored. Giving the window as the context object makes the lambda run on the
        // window's thread even when the signal comes from a render thread, so walking the items is
        // allowed.
        QObject::connect(app.window, &QQuickWindow::frameSwapped, app.window, [&] {
            if (drawn.isEmpty())
                collect(app.window->contentItem());
        });
        QTRY_VERIFY(!drawn.isEmpty());
        QStringList listed;
        for (const QFont &font : AppStart::firstFrameFonts())
            listed.append(name(font));
        // The tree gives one order and the list another, and order is not what is tested. Only
        // `drawn` had its duplicates removed, so a font listed twice in firstFrameFonts() fails
        // the comparison as well.
        drawn.sort();
        listed.sort();
        QCOMPARE(drawn, listed);
    }

    // Tooltips are dark like everything else in the window: the import button's, as a mouse user
    // sees it, is the inner tile's colour with text in ink.
    void tooltipsAreDark()
    {
        QTemporaryDir dir;
        SettingsPreferences(dir.filePath(u"Paceloom.ini"_s)).setBool(u"terms_v1"_s, true);
        Launch app(dir.path());
        QVERIFY(app.window);
        QVERIFY(QTest::qWaitForWindowExposed(app.window));
        app.find(u"rootView"_s)->setProperty("tab", u"routes"_s);
        QQuickItem *button = nullptr;
        // The assignment sits inside the retried condition because the Routes screen, and the
        // button with it, may appear only some time after the tab property changes.
        QTRY_VERIFY((button = app.find(u"importButton"_s)));
        // A plain mouse move with no press: hovering alone has to bring the tooltip up.
        QTest::mouseMove(app.window, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QObject *tip = nullptr;
        // The tooltip is an attached object, not a child of the button, so it is read by its QML
        // name. The button's own context is passed because that is where the name ToolTip is
        // imported.
        QTRY_VERIFY((tip = QQmlProperty::read(button, u"ToolTip.toolTip"_s, qmlContext(button)).value<QObject *>())
                    && tip->property("visible").toBool());
        QCOMPARE(tip->property("text").toString(), u"读入 GPX / TCX / FIT 文件里的轨迹点"_s);
        // A part that is missing gives an invalid colour, which does not match either expected
        // value, so the comparison fails without a null pointer being followed.
        const auto colorOf = [&](const char *part) {
            auto *item = tip->property(part).value<QObject *>();
            return item ? item->property("color").value<QColor>() : QColor();
        };
        // Comparing name() brings both colours down to eight bits a channel, so tiny differences
        // in the stored fractions do not count.
        QCOMPARE(colorOf("background").name(), QColor::fromRgbF(0.082f, 0.165f, 0.157f).name());
        QCOMPARE(colorOf("contentItem").name(), QColor::fromRgbF(0.906f, 0.945f, 0.929f).name());
    }

    // Every symbol a screen, a component or a kind names has a glyph, and the font draws it.
    void everySymbolHasAnIcon()
    {
        QSet<QString> used;
        // Matches a literal directly after the colon, such as symbol: "figure.run", and captures
        // figure.run. The look-behind keeps out longer property names that merely end in one of
        // these words. A lower-case literal given to any property called `name` counts as a symbol
        // too, so it would need an icon.
        const QRegularExpression named(uR"re((?<![A-Za-z])(?:systemImage|symbol|name)\s*:\s*"([a-z][a-z0-9]*(?:\.[a-z0-9]+)*)")re"_s);
        QDirIterator files(QStringLiteral(PACELOOM_QML_DIR), {u"*.qml"_s}, QDir::Files, QDirIterator::Subdirectories);
        int fileCount = 0;
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++fileCount;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto it = named.globalMatch(text); it.hasNext();)
                used.insert(it.next().captured(1));
        }
        // A wrong folder would leave the set nearly empty and every later check would pass with
        // nothing to check.
        QVERIFY(fileCount >= 10);
        // The symbol is passed with its length, as the characters it views need not end in a zero
        // byte.
        for (const ActivityKindTraits &kind : activityKindTable)
            used.insert(QString::fromLatin1(kind.symbol.data(), qsizetype(kind.symbol.size())));
        // A known long name has to come through whole, dots included, as a check on the collection
        // itself.
        QVERIFY(used.contains(u"point.topleft.down.curvedto.point.bottomright.up"_s));

        for (const QString &symbol : std::as_const(used))
            QVERIFY2(SymbolIcons::hasGlyph(symbol), qPrintable(u"no icon for "_s + symbol));

        const QFont iconFont(u"Material Icons"_s);
        // Qt quietly substitutes another font when the one asked for is missing. Checked first,
        // since the glyph test below would otherwise examine the substitute.
        QCOMPARE(QFontInfo(iconFont).family(), u"Material Icons"_s);
        const QRawFont raw = QRawFont::fromFont(iconFont);
        // Goes through the whole table, including symbols no screen uses. Only the first UTF-16
        // unit is looked up, so each glyph is expected to be a single unit.
        for (const QString &symbol : SymbolIcons::symbolNames())
            QVERIFY2(raw.supportsCharacter(SymbolIcons::glyph(symbol).at(0)),
                     qPrintable(u"the font lacks "_s + symbol));
        QVERIFY(SymbolIcons::glyph(u"no.such.symbol"_s).isEmpty());
    }

    void copyFile()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(u"paceloom-2024-05-01-0730-run.fit"_s);
        QFile out(source);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // 300003 bytes ending in 0, 1 and 255, so a copy that stops at a zero byte or treats the
        // data as text is noticed. The length 3 is needed because the literal starts with a zero
        // byte and would otherwise be taken as empty.
        const QByteArray bytes = QByteArray(300000, '\x2a') + QByteArray("\x00\x01\xff", 3);
        out.write(bytes);
        out.close();

        const QString target = dir.filePath(u"copy.fit"_s);
        // An empty string means success; any other text is the reason for the failure.
        QCOMPARE(FileCopy::copy(source, QUrl::fromLocalFile(target)), QString());
        QFile copied(target);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), bytes);

        // Failures name their reason and leave nothing behind.
        const QString missing = dir.filePath(u"gone.fit"_s);
        const QString elsewhere = dir.filePath(u"other.fit"_s);
        QVERIFY(!FileCopy::copy(missing, QUrl::fromLocalFile(elsewhere)).isEmpty());
        QVERIFY(!QFile::exists(elsewhere));
        // The target's folder is not created on the way: a missing one is an error.
        QVERIFY(!FileCopy::copy(source, QUrl::fromLocalFile(dir.filePath(u"no/such/folder/x.fit"_s))).isEmpty());
        QVERIFY(!FileCopy::copy(source, QUrl(u"https://example.com/x.fit"_s)).isEmpty());
        // Exactly the source and the good copy remain, so none of the three failed copies left a
        // partial file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);

        QCOMPARE(FileTransfer::folderOf(source), QUrl::fromLocalFile(dir.path()));
    }

    // A named pipe with no writer, as the source or at the chosen name, is refused at once by
    // name; nothing waits on it, nothing is written.
    void copyRefusesWhatIsNotARegularFile()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(u"run.gpx"_s);
        QFile out(source);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write("<gpx/>") == 6);
        out.close();
        const QString pipe = dir.filePath(u"pipe.gpx"_s);
        // encodeName() gives the path in the bytes the file system uses, which the C call needs.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

        // Opening a pipe for reading blocks until a writer appears, so the kind of file has to be
        // checked before it is opened. Otherwise this call would hang the test instead of failing
        // it.
        QCOMPARE(FileCopy::copy(pipe, QUrl::fromLocalFile(dir.filePath(u"copy.gpx"_s))),
                 u"「pipe.gpx」不是普通文件（管道、设备或文件夹）"_s);
        QVERIFY(!QFile::exists(dir.filePath(u"copy.gpx"_s)));
        QCOMPARE(FileCopy::copy(source, QUrl::fromLocalFile(pipe)), u"「pipe.gpx」不是普通文件（管道、设备或文件夹）"_s);
        // A folder as the target gets the same message, with only the last part of its path as the
        // name.
        QCOMPARE(FileCopy::copy(source, QUrl::fromLocalFile(dir.path())),
                 u"「"_s + QFileInfo(dir.path()).fileName() + u"」不是普通文件（管道、设备或文件夹）"_s);
        // QDir::Files alone leaves pipes out; QDir::System adds them. The two entries are run.gpx
        // and the pipe, so nothing was written beside them.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 2);
        QVERIFY(!FileTransfer::fileMimeData({pipe}));
    }

    // start() copies off this thread and reports on it, busy meanwhile.
    void copyInTheBackground()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(u"run.gpx"_s);
        QFile out(source);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write("<gpx/>") == 6);
        out.close();
        FileCopy copy;
        QSignalSpy finished(&copy, &FileCopy::finished);
        const QUrl target = QUrl::fromLocalFile(dir.filePath(u"copy.gpx"_s));
        copy.start(source, target);
        // Busy must already hold when start() returns, before the event loop has run. A button
        // bound to it is then disabled at once.
        QVERIFY(copy.busy());
        QVERIFY(finished.wait(10000));
        // The signal carries the target first and the error text second, the text being empty on
        // success.
        QCOMPARE(finished.first().at(0).toUrl(), target);
        QCOMPARE(finished.first().at(1).toString(), QString());
        QVERIFY(!copy.busy());
        QCOMPARE(testing::readFile(target.toLocalFile()), QByteArray("<gpx/>"));

        // The same object is used again after finishing. The spy keeps the earlier signal, so the
        // result of this copy is read with last().
        copy.start(dir.filePath(u"gone.gpx"_s), QUrl::fromLocalFile(dir.filePath(u"other.gpx"_s)));
        QVERIFY(finished.wait(10000));
        QVERIFY(!finished.last().at(1).toString().isEmpty());
        QVERIFY(!QFile::exists(dir.filePath(u"other.gpx"_s)));
    }

    // The type goes by the suffix whatever its case, and a suffix that is not an export format
    // gives an empty string.
    void dragCarriesTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mimeType");
        QTest::newRow("gpx") << u"paceloom-2024-05-01-0730-run.gpx"_s << u"application/gpx+xml"_s;
        QTest::newRow("tcx") << u"paceloom-2024-05-01-0730-run.tcx"_s << u"application/vnd.garmin.tcx+xml"_s;
        QTest::newRow("fit") << u"paceloom-2024-05-01-0730-run.fit"_s << u"application/vnd.ant.fit"_s;
        QTest::newRow("upper-case suffix") << u"RIDE.FIT"_s << u"application/vnd.ant.fit"_s;
        QTest::newRow("a Chinese name with a space") << u"晨跑 记录.gpx"_s << u"application/gpx+xml"_s;
        QTest::newRow("not an export format") << u"notes.txt"_s << QString();
    }

    // What a file manager or a browser's upload field gets from a dragged export row: the file's
    // URL only. Its bytes are not read for the drag, which starts on the GUI thread.
    void dragCarriesTheFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, mimeType);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // The length 8 is given because the header contains zero bytes, at which a plain literal
        // would be cut off.
        const QByteArray bytes = QByteArray("\x0e\x10\x00\x00.FIT", 8) + QByteArray(4000, '\x2a');
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();

        QCOMPARE(FileTransfer::exportMimeType(path), mimeType);
        const std::unique_ptr<QMimeData> data = FileTransfer::fileMimeData({path});
        QVERIFY(data);
        QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
        // The list as it travels: one file: URL per line, percent-encoded.
        const QByteArray list = data->data(u"text/uri-list"_s);
        // trimmed() removes the line break that ends each entry of a URI list, leaving the one URL
        // to compare.
        QCOMPARE(list.trimmed(), QUrl::fromLocalFile(path).toEncoded());
        QVERIFY(list.startsWith("file:///"));
        // The export type is known, as checked above, yet the drag must not offer it: offering it
        // would mean supplying the file's contents.
        QCOMPARE(data->formats(), QStringList{u"text/uri-list"_s});
        if (!mimeType.isEmpty())
            QVERIFY(!data->hasFormat(mimeType));
    }

    // A file that is gone is not offered; two files travel as two URLs.
    void dragOfFilesThatAreGoneOrMany()
    {
        QTemporaryDir dir;
        // A missing file, a folder and an empty list each give null, so a caller has to check the
        // result before starting a drag.
        QVERIFY(!FileTransfer::fileMimeData({dir.filePath(u"gone.fit"_s)}));
        QVERIFY(!FileTransfer::fileMimeData({dir.path()}));
        QVERIFY(!FileTransfer::fileMimeData({}));
        QVERIFY(!FileTransfer::dragFile(nullptr, dir.filePath(u"gone.fit"_s)));
        QStringList paths;
        for (const QString &name : {u"a.gpx"_s, u"b.gpx"_s}) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(name.toUtf8()) > 0);
            paths << file.fileName();
        }
        const std::unique_ptr<QMimeData> data = FileTransfer::fileMimeData(paths);
        QVERIFY(data);
        // The URLs keep the order of the paths given.
        QCOMPARE(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(paths[0]), QUrl::fromLocalFile(paths[1])}));
        QCOMPARE(data->formats(), QStringList{u"text/uri-list"_s});
        // Used on what is dropped in: web addresses and empty URLs are left out, and what remains
        // keeps its file: form.
        QCOMPARE(FileTransfer::localFiles({QUrl(u"https://example.com/a.gpx"_s), QUrl::fromLocalFile(paths[1]), QUrl()}),
                 QList<QUrl>{QUrl::fromLocalFile(paths[1])});
    }

    // Qt's own file dialog, in whichever style's file, is loaded as the app's; nothing else is.
    void fileDialogFaceReplacesOnlyQtsFileDialog_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("replaced");
        // Inside this folder the file may sit directly or in exactly one "+Style" folder. The rows
        // below vary one thing at a time: the file name, an empty style name, one folder too many,
        // another module and another scheme.
        const QString qt = u"qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/"_s;
        QTest::newRow("the plain style's") << QUrl(qt + u"FileDialog.qml"_s) << true;
        QTest::newRow("a style's own") << QUrl(qt + u"+Material/FileDialog.qml"_s) << true;
        QTest::newRow("the folder dialog") << QUrl(qt + u"FolderDialog.qml"_s) << false;
        QTest::newRow("its row") << QUrl(qt + u"FileDialogDelegate.qml"_s) << false;
        QTest::newRow("a style with no name") << QUrl(qt + u"+/FileDialog.qml"_s) << false;
        QTest::newRow("a folder below a style") << QUrl(qt + u"+Material/more/FileDialog.qml"_s) << false;
        QTest::newRow("a longer name") << QUrl(qt + u"MyFileDialog.qml"_s) << false;
        QTest::newRow("another module's") << QUrl(u"qrc:/qt-project.org/imports/QtQuick/Dialogs/FileDialog.qml"_s) << false;
        QTest::newRow("a file of the same name on disk") << QUrl(u"file:///tmp/qml/FileDialog.qml"_s) << false;
        QTest::newRow("the app's own screens") << QUrl(u"qrc:/Paceloom/UI/qml/MainWindow.qml"_s) << false;
    }

    void fileDialogFaceReplacesOnlyQtsFileDialog()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, replaced);
        const QUrl face = fileDialogFace(url);
        // An address that is not to be replaced comes back unchanged, so a difference is the sign
        // of a replacement.
        QCOMPARE(face != url, replaced);
        if (!replaced)
            return;
        // What Qt does with it: make a dialog from the file, which must be its kind of dialog.
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/"_s);
        // A qrc: file loads synchronously, so isReady() can be asked straight away without waiting
        // for a status change.
        QQmlComponent component(&engine, face);
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        const std::unique_ptr<QObject> dialog(component.create());
        QVERIFY2(dialog, qPrintable(component.errorString()));
        // Compared by class name because the type is private to Qt. The QML file's root has to be
        // of this type for Qt to use it as its file dialog.
        QVERIFY(dialog->inherits("QQuickFileDialogImpl"));
    }

    void dialogChoiceIsALocalFile_data()
    {
        QTest::addColumn<QUrl>("chosen");
        QTest::addColumn<QUrl>("file");
        // Only a bare absolute path is turned into a file: URL. A relative name has no folder to
        // resolve against and stays as it is, as do other schemes and an empty URL.
        const QUrl local = QUrl::fromLocalFile(u"/home/u/晨跑 记录.gpx"_s);
        QTest::newRow("a file: URL") << local << local;
        // What Qt's own dialog reports for a name typed into it.
        QTest::newRow("a bare absolute path") << QUrl(u"/home/u/晨跑 记录.gpx"_s) << local;
        QTest::newRow("a relative name") << QUrl(u"a.gpx"_s) << QUrl(u"a.gpx"_s);
        QTest::newRow("another scheme") << QUrl(u"https://example.com/a.gpx"_s) << QUrl(u"https://example.com/a.gpx"_s);
        QTest::newRow("nothing") << QUrl() << QUrl();
    }

    void dialogChoiceIsALocalFile()
    {
        QFETCH(QUrl, chosen);
        QFETCH(QUrl, file);
        QCOMPARE(FileTransfer::chosenFile(chosen), file);
        // Checked separately so that a row also states whether the result can be used as a path on
        // disk.
        QCOMPARE(FileTransfer::chosenFile(chosen).isLocalFile(), file.isLocalFile());
    }

    void droppedRouteFileIsImported_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("on the Generate tab") << u"generate"_s << u"west-lake.gpx"_s << u"西湖晨跑"_s << true;
        QTest::newRow("on the Routes tab") << u"routes"_s << u"river-course.tcx"_s << u"钱塘江边"_s << true;
        // A FIT course the FIT SDK wrote (tools/fitsdk/encode_activity.mjs), with developer fields.
        QTest::newRow("a FIT course") << u"routes"_s << u"huangpu-course.fit"_s << u"黄浦江边"_s << true;
        // The empty file name makes the test drop a web address instead.
        QTest::newRow("not a local file") << u"generate"_s << QString() << QString() << false;
    }

    // A route file a file manager drops anywhere on the window is read into the Routes tab's form.
    void droppedRouteFileIsImported()
    {
        QFETCH(QString, tab);
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        // The terms are accepted beforehand, as the tabs and the import form are not there while
        // the gate is up.
        SettingsPreferences(dir.filePath(u"Paceloom.ini"_s)).setBool(u"terms_v1"_s, true);
        Launch app(dir.path());
        QVERIFY(app.window && QTest::qWaitForWindowExposed(app.window));
        QQuickItem *root = app.find(u"rootView"_s);
        root->setProperty("tab", tab);

        // The drag events hold only a pointer to this object, so it has to outlive all three of
        // them and is deleted at the end by the test.
        auto *data = new QMimeData;
        data->setUrls({file.isEmpty() ? QUrl(u"https://example.com/a.gpx"_s)
                                      : QUrl::fromLocalFile(QStringLiteral(PACELOOM_TEST_DATA "/routes/") + file)});
        const QPointF at(200, 400);
        // The whole sequence of enter, move and drop is sent because a drop area first has to be
        // entered before it takes a drop. sendEvent() delivers each one before returning.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(app.window, &enter);
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(app.window, &move);
        QDropEvent drop(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(app.window, &drop);
        if (accepted) {
            // Compared without retrying: the switch to the Routes tab happens while the drop is
            // handled, whereas the form is filled in later.
            QCOMPARE(root->property("tab").toString(), u"routes"_s);
            QQuickItem *nameField = app.find(u"nameField"_s);
            QVERIFY(nameField);
            // Read off the window's thread: the form changes once the file is read.
            QTRY_COMPARE_WITH_TIMEOUT(nameField->property("text").toString(), name, 20000);
            // Three lines in every accepted row. A line break at the end of the text would make
            // split() give a fourth, empty part.
            QCOMPARE(app.find(u"coordinateEditor"_s)->property("text").toString().split(u'\n').size(), 3);
        } else {
            // A refused drop leaves the user on the tab they were on.
            QCOMPARE(root->property("tab").toString(), tab);
        }
        delete data;
    }

    // The application palette is Theme's: what Qt draws by itself (the Quick file dialog, menus) is
    // dark with light text, like the screens.
    void themePaletteIsDark()
    {
        QTemporaryDir dir;
        Launch app(dir.path());
        QVERIFY(app.window);
        // The palette belongs to the whole process. It is put back before the first comparison, as
        // a failed check leaves the function at once and would otherwise pass the dark palette on
        // to later tests.
        const QPalette before = QGuiApplication::palette();
        QVERIFY(applyThemePalette(app.start.engine()));
        const QPalette palette = QGuiApplication::palette();
        QGuiApplication::setPalette(before);
        // Theme's colours as a screen reads them.
        QQuickItem *root = app.find(u"rootView"_s);
        QVERIFY(root);
        // Evaluated as an expression in the root view's context, so the name Theme resolves
        // through that screen's own imports.
        const auto theme = [root](const QString &name) {
            return QQmlExpression(qmlContext(root), root, u"Theme."_s + name).evaluate().value<QColor>();
        };
        // A name that does not resolve gives an invalid colour. This makes such a failure plain
        // before the palette is compared with it.
        QVERIFY(theme(u"bg"_s).isValid());
        QCOMPARE(palette.color(QPalette::Window), theme(u"bg"_s));
        QCOMPARE(palette.color(QPalette::Highlight), theme(u"accent"_s));
        QCOMPARE(palette.color(QPalette::Text), theme(u"ink"_s));
        QCOMPARE(palette.color(QPalette::HighlightedText), theme(u"accentInk"_s));
        QCOMPARE(palette.color(QPalette::Disabled, QPalette::Text), theme(u"faint"_s));
        // Each background role stands with the text role drawn on it. Backgrounds must be below
        // 0.25 in lightness and text above 0.75, which keeps every pair at least half the scale
        // apart.
        const QList<std::pair<QPalette::ColorRole, QPalette::ColorRole>> pairs{
            {QPalette::Window, QPalette::WindowText}, {QPalette::Base, QPalette::Text},
            {QPalette::Button, QPalette::ButtonText}, {QPalette::ToolTipBase, QPalette::ToolTipText},
            {QPalette::Light, QPalette::WindowText}};
        for (const auto &[back, front] : pairs) {
            QVERIFY2(palette.color(back).lightnessF() < 0.25, qPrintable(QString::number(back)));
            QVERIFY2(palette.color(front).lightnessF() > 0.75, qPrintable(QString::number(front)));
        }
        // Styles draw raised edges from these roles, so their order has to hold on a dark base as
        // well: Dark no lighter than Window, Light above it.
        QVERIFY(palette.color(QPalette::Dark).lightnessF() <= palette.color(QPalette::Window).lightnessF());
        QVERIFY(palette.color(QPalette::Light).lightnessF() > palette.color(QPalette::Window).lightnessF());
    }

    // Two real processes: the later launch hands its files to the first and exits 0.
    void laterLaunchHandsItsFilesOver()
    {
        QTemporaryDir dir;
        std::unique_ptr<QProcess> first(startChild(nullptr, {u"--instance-first"_s, dir.path()}));
        // Waiting for the first line makes sure the first process holds the claim. Started
        // together, the second could win it and exit with 4.
        QVERIFY(first->waitForReadyRead(10000));
        QCOMPARE(first->readLine().trimmed(), QByteArray("listening"));

        // A space and Chinese characters in the name test the encoding on the way between the
        // processes. Neither this file nor west.gpx is created, so names are passed on without a
        // check that the files exist.
        const QString absolute = dir.filePath(u"路线 1.tcx"_s);
        // Four arguments of different kinds: the relative name is resolved against the working
        // folder, the option and the web address are dropped, and the absolute path is kept. Two
        // URLs are therefore expected, in the order given.
        std::unique_ptr<QProcess> later(startChild(nullptr, {u"--instance-later"_s, dir.path(), u"5000"_s, u"west.gpx"_s, u"-x"_s,
                                                             u"https://example.com/a.gpx"_s, absolute},
                                                   dir.path()));
        QVERIFY(later->waitForFinished(10000));
        QCOMPARE(later->exitStatus(), QProcess::NormalExit);
        QVERIFY2(later->exitCode() == 0, later->readAllStandardError().constData());

        QVERIFY(first->waitForFinished(10000));
        QCOMPARE(first->exitCode(), 0);
        const QByteArray handed = first->readAll().trimmed();
        QCOMPARE(handed, "files: " + QUrl::fromLocalFile(dir.filePath(u"west.gpx"_s)).toEncoded() + ' ' +
                             QUrl::fromLocalFile(absolute).toEncoded());
    }

    // Started at the same moment, exactly one of two launches is the first.
    void simultaneousLaunchesElectOne()
    {
        QTemporaryDir dir;
        std::unique_ptr<QProcess> a(startChild(nullptr, {u"--instance-first"_s, dir.path()}));
        std::unique_ptr<QProcess> b(startChild(nullptr, {u"--instance-first"_s, dir.path()}));
        QVERIFY(a->waitForReadyRead(10000) && b->waitForReadyRead(10000));
        QStringList lines{QString::fromUtf8(a->readLine().trimmed()), QString::fromUtf8(b->readLine().trimmed())};
        // Which of the two wins is left to chance, so the lines are sorted before they are
        // compared.
        lines.sort();
        QCOMPARE(lines, (QStringList{u"listening"_s, u"not first"_s}));
        // The one listening is reachable.
        SingleInstance later(QString::fromLatin1(instanceName), dir.path());
        // This process joins as a third launch. Failing to claim shows that the winner still holds
        // its place.
        QVERIFY(!later.claim());
        // An empty list is still delivered: a launch without files has to reach the first one too,
        // and it is what makes the listening child exit.
        QVERIFY2(later.handOver({}), qPrintable(later.error()));
        // The ten seconds are shorter than the child's own 20-second limit, so the listener can
        // only end in time because the message reached it.
        for (QProcess *p : {a.get(), b.get()})
            QVERIFY(p->waitForFinished(10000));
    }

    // A first launch that was killed leaves its lock and socket; the next launch is the first, and
    // a later one reaches it (this process, answering while the later one waits).
    void killedFirstIsReplaced()
    {
        QTemporaryDir dir;
        std::unique_ptr<QProcess> first(startChild(nullptr, {u"--instance-first"_s, dir.path()}));
        QVERIFY(first->waitForReadyRead(10000));
        // A kill lets no destructor run, so the child cannot tidy up its lock or its socket.
        first->kill();
        QVERIFY(first->waitForFinished(5000));

        SingleInstance instance(QString::fromLatin1(instanceName), dir.path());
        // Confirms the situation under test: the dead process's socket is still in the way when
        // claim() is called.
        QVERIFY(QFileInfo::exists(instance.socketPath()));
        QVERIFY(instance.claim());
        QSignalSpy activated(&instance, &SingleInstance::activated);
        // Started without waiting for its end. The child needs an answer from this process, which
        // can only give one while the retries below run the event loop; blocking here would make
        // the child time out.
        std::unique_ptr<QProcess> later(startChild(nullptr, {u"--instance-later"_s, dir.path(), u"5000"_s, u"/tmp/a.gpx"_s}));
        QTRY_COMPARE_WITH_TIMEOUT(activated.size(), 1, 10000);
        QCOMPARE(activated.first().first().value<QList<QUrl>>(), QList<QUrl>{QUrl::fromLocalFile(u"/tmp/a.gpx"_s)});
        // The event loop above may already have seen it leave; waitForFinished() is then false.
        QTRY_COMPARE_WITH_TIMEOUT(later->state(), QProcess::NotRunning, 10000);
        QCOMPARE(later->exitStatus(), QProcess::NormalExit);
        QCOMPARE(later->exitCode(), 0);
    }

    // A first that holds the lock but does not answer: the later launch gives up in its time and
    // says so, rather than opening a second window or hanging.
    void silentFirstIsReported()
    {
        QTemporaryDir dir;
        // The name has to match the lock file SingleInstance uses in that folder. Holding the lock
        // without listening imitates a first launch that hangs.
        QLockFile lock(dir.filePath(QString::fromLatin1(instanceName) + u".lock"_s));
        QVERIFY(lock.tryLock(0));
        // 300 ms for the hand-over, far below the ten seconds allowed for the child to end, so a
        // launch that ignored its limit would fail the test.
        std::unique_ptr<QProcess> later(startChild(nullptr, {u"--instance-later"_s, dir.path(), u"300"_s}));
        QVERIFY(later->waitForFinished(10000));
        // 5 says the hand-over failed. A 4 would mean the launch had wrongly taken the place of
        // the lock's holder.
        QCOMPARE(later->exitCode(), 5);
        QVERIFY(later->readAllStandardError().contains("does not answer"));
    }

    void dialogIsThePlatforms_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no platform dialog") << u"offscreen"_s << QString() << u"quick shown"_s;
        QTest::newRow("GTK") << u"xcb"_s << u"gtk3"_s << u"platform shown"_s;
    }

    // Which dialog a FileDialog opened decides who asks before a save replaces a file: the
    // platform's asks by itself, Qt's own does not and the app asks (ShareMenu).
    void dialogIsThePlatforms()
    {
        QFETCH(QString, platform);
        QFETCH(QString, theme);
        QFETCH(QString, expected);
        // The platform and its theme are chosen when the application object is created, so each
        // row needs a process of its own with these variables set beforehand.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, platform);
        env.insert(u"QT_QPA_PLATFORMTHEME"_s, theme);
        QStringList command{QCoreApplication::applicationFilePath(), u"--dialog-child"_s};
        // The xcb platform needs an X server. xvfb-run provides a virtual one, and -a makes it
        // look for a free display number, so parallel runs do not collide.
        if (platform == u"xcb"_s) {
            command = QStringList{u"xvfb-run"_s, u"-a"_s} + command;
            // Under `make sanitize` GTK's dialog leaves glib's and fontconfig's process-long blocks
            // behind; only this child is let off them, the later option winning.
            QStringList leakOptions{env.value(u"LSAN_OPTIONS"_s)};
            leakOptions.append(u"suppressions="_s + QStringLiteral(PACELOOM_GTK_DIALOG_LSAN));
            // An unset variable gives an empty first entry. Removing it leaves just the
            // suppressions option, instead of a string that starts with a colon.
            leakOptions.removeAll(QString());
            env.insert(u"LSAN_OPTIONS"_s, leakOptions.join(u':'));
        }
        const testing::ChildRun child = testing::runChild(command.first(), command.mid(1), env, {}, {}, 60000);
        // Only the last 2000 characters of the child's errors are shown, which is where the cause
        // usually stands.
        QVERIFY2(child.exitCode == 0, qPrintable(child.err.right(2000)));
        QCOMPARE(child.out.trimmed(), expected);
    }

    // The window fits the screen it opens on, in both directions.
    void fitWindow_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        const QRect none;
        // The centred figures follow QRect::center(), which rounds down: across 1920 pixels the
        // centre is (0 + 1919) / 2 = 959, less half of 430 gives 744; down 1040 it is 519, less
        // 450 gives 69.
        QTest::newRow("first launch, large screen") << none << QRect(0, 0, 1920, 1040) << QRect(744, 69, 430, 900);
        QTest::newRow("first launch, 360 x 600") << none << QRect(0, 0, 360, 600) << QRect(0, 0, 360, 600);
        QTest::newRow("first launch, panel on top") << none << QRect(0, 32, 360, 568) << QRect(0, 32, 360, 568);
        // Centring respects the screen's offset: (1920 + 3199) / 2 = 2559, less 215 gives 2344.
        // The height of 900 is cut to the 720 available.
        QTest::newRow("first launch, second screen") << none << QRect(1920, 0, 1280, 720) << QRect(2344, 0, 430, 720);
        QTest::newRow("saved, fits") << QRect(100, 50, 500, 700) << QRect(0, 0, 1920, 1040) << QRect(100, 50, 500, 700);
        // The size is kept and the window is moved in by the least amount: 1920 - 430 = 1490.
        QTest::newRow("saved, hangs off the right") << QRect(1700, 50, 430, 900) << QRect(0, 0, 1920, 1040) << QRect(1490, 50, 430, 900);
        QTest::newRow("saved, left of the screen") << QRect(-36, 0, 430, 600) << QRect(0, 0, 360, 600) << QRect(0, 0, 360, 600);
        // Only the height is cut, to 700, which leaves 0 as the only possible top; the left edge
        // stays at 10.
        QTest::newRow("saved, too tall") << QRect(10, 10, 430, 1400) << QRect(0, 0, 1280, 700) << QRect(10, 0, 430, 700);
        // A saved place that does not touch the screen is dropped and the window centred, 639 -
        // 215 = 424. Merely moving it in would have put it at the right edge.
        QTest::newRow("saved on a screen gone") << QRect(4000, 100, 430, 900) << QRect(0, 0, 1280, 1000) << QRect(424, 49, 430, 900);
    }

    void fitWindow()
    {
        QFETCH(QRect, saved);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        // The smallest size is itself limited to the space available: with a panel on top it
        // becomes 360 x 568. The namespace has to be written out because this slot has the same
        // name and would hide the function.
        const QRect fitted =
            paceloom::fitWindow(saved, QSize(430, 900), QSize(360, 600).boundedTo(available.size()), available);
        QCOMPARE(fitted, expected);
        // Holds for every row, whatever the expected rectangle says: no part of the window lies
        // outside the usable area.
        QVERIFY(available.contains(fitted));
    }

    // Only Latin letters change, including accented and fullwidth ones. Cyrillic stays in lower
    // case although it has capitals, and the emoji, which takes two UTF-16 units, must not be
    // split.
    void upperLatin_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("karvonen") << u"心率（Karvonen 心率储备）· 步频 · 体重"_s << u"心率（KARVONEN 心率储备）· 步频 · 体重"_s;
        QTest::newRow("latin with marks") << u"ñandú"_s << u"ÑANDÚ"_s;
        QTest::newRow("fullwidth latin is latin") << u"ｋｍ"_s << u"ＫＭ"_s;
        QTest::newRow("cyrillic untouched") << u"км km"_s << u"км KM"_s;
        QTest::newRow("emoji survive") << u"🏃 run"_s << u"🏃 RUN"_s;
    }

    void upperLatin()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Formatter::upperLatin(text), expected);
    }
};

// The binary is both the test runner and every child process the tests start. The child modes are
// checked before QtTest sees the arguments, as it would reject these options as unknown.
int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    // Set before any window is made, for the children as well as the tests, so text is laid out
    // with the same family throughout.
    QGuiApplication::setFont(QFont(u"Noto Sans CJK SC"_s));
    if (argc == 3 && QByteArray(argv[1]) == "--quit-child")
        return quitChild(QString::fromLocal8Bit(argv[2]));
    if (argc == 2 && QByteArray(argv[1]) == "--dialog-child")
        return dialogChild();
    if (argc == 3 && QByteArray(argv[1]) == "--instance-first")
        return instanceFirst(QString::fromLocal8Bit(argv[2]));
    // At least four, as the files are optional: silentFirstIsReported() passes none. mid(4) skips
    // the program, the option, the folder and the timeout.
    if (argc >= 4 && QByteArray(argv[1]) == "--instance-later")
        return instanceLater(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), QCoreApplication::arguments().mid(4));
    TestApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app.moc"
