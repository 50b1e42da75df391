// The app as a whole: the terms gate across launches, the quit path as its own process, the icon
// table against every symbol the screens name, and the desktop share actions.
#include "quick_fixture.h"
#include "toolkit.h"
#include "synthesis/models.h"

#include <QDirIterator>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <optional>

using namespace paceloom;
using namespace paceloom::fixtures;
using namespace Qt::StringLiterals;

namespace {

// One launch of the app over the stores kept in `folder`.
struct Launch {
    explicit Launch(const QString &folder)
        : preferences(folder + u"/Paceloom.ini"_s),
          settings(preferences),
          quota(preferences, QTimeZone::systemTimeZone()),
          history(folder + u"/history.json"_s),
          routes(folder + u"/routes.json"_s),
          health(std::make_shared<SqliteHealthStore>(folder + u"/health/health.sqlite"_s, u"org.paceloom.tests"_s)),
          preferencesStore(preferences)
    {
        engine.addImportPath(u"qrc:/"_s);
        installStores(engine, {&preferencesStore, &settings, &quota, &history, &routes, &health});
        engine.load(QUrl(u"qrc:/Paceloom/UI/qml/MainWindow.qml"_s));
        window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        if (window) {
            window->resize(430, 900);
            window->show();
        }
    }

    QQuickItem *find(const QString &name) const { return window ? window->findChild<QQuickItem *>(name) : nullptr; }

    // Tabs to the button as a keyboard user would (the page scrolls it into view) and presses it.
    bool press(const QString &name) const
    {
        QQuickItem *item = find(name);
        if (!item || !QTest::qWaitForWindowExposed(window))
            return false;
        for (int tabs = 0; tabs < 20 && !item->hasActiveFocus(); ++tabs)
            QTest::keyClick(window, Qt::Key_Tab);
        if (!item->hasActiveFocus())
            return false;
        QTest::qWait(50);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        if (!QRectF(0, 0, window->width(), window->height()).contains(centre))
            return false;  // not scrolled into view
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        return true;
    }

    SettingsPreferences preferences;
    AppSettings settings;
    QuotaStore quota;
    HistoryStore history;
    RouteLibrary routes;
    HealthAccess health;
    PreferencesStore preferencesStore;
    QQmlApplicationEngine engine;  // last: destroyed before the stores
    QQuickWindow *window = nullptr;
};

// The child process of quitRefusingTerms(): presses "不同意，退出". Returning at all is a failure.
int quitChild(const QString &folder)
{
    Launch app(folder);
    if (!app.window || !app.find(u"quitButton"_s))
        return 3;
    app.press(u"quitButton"_s);
    QTest::qWait(2000);
    return 4;
}

std::optional<QVariant> storedFlag(const QString &folder)
{
    const QVariant value = SettingsPreferences(folder + u"/Paceloom.ini"_s).object(u"terms_v1"_s);
    return value.isValid() ? std::optional(value) : std::nullopt;
}

}  // namespace

class TestApp : public QObject {
    Q_OBJECT

private slots:
    void gateAcceptRelaunch()
    {
        QTemporaryDir dir;
        {
            Launch first(dir.path());
            QVERIFY(first.window);
            QVERIFY(first.find(u"termsGate"_s));
            QVERIFY(!first.find(u"tabBar"_s));
            QVERIFY(first.press(u"acceptButton"_s));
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
        if (storedFalse)
            SettingsPreferences(dir.filePath(u"Paceloom.ini"_s)).setBool(u"terms_v1"_s, false);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {u"--quit-child"_s, dir.path()});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(storedFlag(dir.path()), storedFalse ? std::optional(QVariant(false)) : std::nullopt);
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
        QTRY_VERIFY((button = app.find(u"importButton"_s)));
        QTest::mouseMove(app.window, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        QObject *tip = nullptr;
        QTRY_VERIFY((tip = QQmlProperty::read(button, u"ToolTip.toolTip"_s, qmlContext(button)).value<QObject *>())
                    && tip->property("visible").toBool());
        QCOMPARE(tip->property("text").toString(), u"读入 GPX / TCX 文件里的轨迹点"_s);
        const auto colorOf = [&](const char *part) {
            auto *item = tip->property(part).value<QObject *>();
            return item ? item->property("color").value<QColor>() : QColor();
        };
        QCOMPARE(colorOf("background").name(), QColor::fromRgbF(0.082f, 0.165f, 0.157f).name());
        QCOMPARE(colorOf("contentItem").name(), QColor::fromRgbF(0.906f, 0.945f, 0.929f).name());
    }

    // Every symbol a screen, a component or a kind names has a glyph, and the font draws it.
    void everySymbolHasAnIcon()
    {
        QSet<QString> used;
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
        QVERIFY(fileCount >= 10);
        for (const ActivityKindTraits &kind : activityKindTable)
            used.insert(QString::fromLatin1(kind.symbol.data(), qsizetype(kind.symbol.size())));
        QVERIFY(used.contains(u"point.topleft.down.curvedto.point.bottomright.up"_s));

        for (const QString &symbol : std::as_const(used))
            QVERIFY2(Toolkit::hasGlyph(symbol), qPrintable(u"no icon for "_s + symbol));

        const QFont iconFont(u"Material Icons"_s);
        QCOMPARE(QFontInfo(iconFont).family(), u"Material Icons"_s);
        const QRawFont raw = QRawFont::fromFont(iconFont);
        for (const QString &symbol : Toolkit::symbolNames())
            QVERIFY2(raw.supportsCharacter(Toolkit::glyph(symbol).at(0)), qPrintable(u"the font lacks "_s + symbol));
        QVERIFY(Toolkit::glyph(u"no.such.symbol"_s).isEmpty());
    }

    void copyFile()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(u"paceloom-2024-05-01-0730-run.fit"_s);
        QFile out(source);
        QVERIFY(out.open(QIODevice::WriteOnly));
        const QByteArray bytes = QByteArray(300000, '\x2a') + QByteArray("\x00\x01\xff", 3);
        out.write(bytes);
        out.close();

        const QString target = dir.filePath(u"copy.fit"_s);
        QCOMPARE(Toolkit::copyFile(source, QUrl::fromLocalFile(target)), QString());
        QFile copied(target);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), bytes);

        // Failures name their reason and leave nothing behind.
        const QString missing = dir.filePath(u"gone.fit"_s);
        const QString elsewhere = dir.filePath(u"other.fit"_s);
        QVERIFY(!Toolkit::copyFile(missing, QUrl::fromLocalFile(elsewhere)).isEmpty());
        QVERIFY(!QFile::exists(elsewhere));
        QVERIFY(!Toolkit::copyFile(source, QUrl::fromLocalFile(dir.filePath(u"no/such/folder/x.fit"_s))).isEmpty());
        QVERIFY(!Toolkit::copyFile(source, QUrl(u"https://example.com/x.fit"_s)).isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);

        QCOMPARE(Toolkit::folderOf(source), QUrl::fromLocalFile(dir.path()));
    }

    // The window fits the screen it opens on, in both directions.
    void fitWindow_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        const QRect none;
        QTest::newRow("first launch, large screen") << none << QRect(0, 0, 1920, 1040) << QRect(744, 69, 430, 900);
        QTest::newRow("first launch, 360 x 600") << none << QRect(0, 0, 360, 600) << QRect(0, 0, 360, 600);
        QTest::newRow("first launch, panel on top") << none << QRect(0, 32, 360, 568) << QRect(0, 32, 360, 568);
        QTest::newRow("first launch, second screen") << none << QRect(1920, 0, 1280, 720) << QRect(2344, 0, 430, 720);
        QTest::newRow("saved, fits") << QRect(100, 50, 500, 700) << QRect(0, 0, 1920, 1040) << QRect(100, 50, 500, 700);
        QTest::newRow("saved, hangs off the right") << QRect(1700, 50, 430, 900) << QRect(0, 0, 1920, 1040) << QRect(1490, 50, 430, 900);
        QTest::newRow("saved, left of the screen") << QRect(-36, 0, 430, 600) << QRect(0, 0, 360, 600) << QRect(0, 0, 360, 600);
        QTest::newRow("saved, too tall") << QRect(10, 10, 430, 1400) << QRect(0, 0, 1280, 700) << QRect(10, 0, 430, 700);
        QTest::newRow("saved on a screen gone") << QRect(4000, 100, 430, 900) << QRect(0, 0, 1280, 1000) << QRect(424, 49, 430, 900);
    }

    void fitWindow()
    {
        QFETCH(QRect, saved);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        const QRect fitted = Toolkit::fitWindow(saved, QSize(430, 900), QSize(360, 600).boundedTo(available.size()), available);
        QCOMPARE(fitted, expected);
        QVERIFY(available.contains(fitted));
    }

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
        QCOMPARE(Toolkit::upperLatin(text), expected);
    }
};

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setFont(QFont(u"Noto Sans CJK SC"_s));
    if (argc == 3 && QByteArray(argv[1]) == "--quit-child")
        return quitChild(QString::fromLocal8Bit(argv[2]));
    TestApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app.moc"
