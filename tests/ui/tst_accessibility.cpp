// SPDX-License-Identifier: GPL-3.0-or-later
// The app as a screen reader drives it: through Qt's own accessibility interface on the real
// window, with no mouse or key event. It accepts the terms, writes a workout through the consent
// dialog, reads the preview, switches every tab, runs a batch, saves and deletes a route, changes
// settings and undoes a cleared history; and on every screen each control has a name, a role and
// the action that operates it. What a screen reader is told is heard through Qt's update handler
// (the events an AT-SPI bridge would pass on), and after every dialog and action the focus is
// checked: on the control that belongs, drawn and on screen. Real stores in a temporary folder,
// the real SQLite database.
#include "file_dialog_face.h"
#include "quick_accessible.h"
#include "screen_reader.h"
#include "temporary_stores.h"
#include "work_in_flight.h"
#include "generate_preview.h"
#include "health/health_writer.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace paceloom;
using namespace paceloom::fixtures;
using namespace Qt::StringLiterals;

namespace {

// What a node offers, as read back in failure messages.
QString describe(QAccessibleInterface *node)
{
    // The keyboard check in everyControlIsOperable() describes items that may have no accessible
    // interface, so a null node has to give readable text here.
    if (!node)
        return u"(none)"_s;
    // The role is printed in hexadecimal, the form in which the QAccessible::Role values are
    // written: a button named 允许 reads 2b "允许". The name is substituted last, so a "%1" inside it
    // stays as it is.
    return u"%1 \"%2\""_s.arg(int(node->role()), 0, 16).arg(node->text(QAccessible::Name));
}

// Tested in this order because an interface whose object is gone must not be asked for its state.
bool isShown(QAccessibleInterface *node) { return node && node->isValid() && !node->state().invisible; }

// Every shown node under `node`, depth first (the reading order).
void collect(QAccessibleInterface *node, QList<QAccessibleInterface *> &out)
{
    // The starting node itself is not added, so a list begun at root() holds the window's contents
    // but not the window. Its name is read through root() instead.
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        // Skipping a hidden node drops its whole subtree, even children that call themselves
        // visible, as on a closed page.
        if (!isShown(child))
            continue;
        // A parent goes in before its children, so when both have the same role and name, find()
        // returns the outer one.
        out.append(child);
        collect(child, out);
    }
}

// What a screen reader has been told since the window opened: the events the app hands to
// Qt's accessibility (which passes them on only while a reader is attached, never offscreen) and
// each move of the focus, with the role and name of the node they are about at that moment.
struct Heard {
    QAccessible::Event type;
    QAccessible::Role role;
    QString name;
    QVariant value;
    QAccessible::State changed = {};  // of a StateChanged
};
QList<Heard> &heard()
{
    static QList<Heard> events;
    return events;
}
void hear(QObject *object, QAccessible::Event type, const QVariant &value)
{
    QAccessibleInterface *node = object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    heard().append({type, node ? node->role() : QAccessible::NoRole, node ? node->text(QAccessible::Name) : QString(), value});
}

void hearStateChange(QObject *object, QAccessible::State changed)
{
    QAccessibleInterface *node = object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    heard().append({QAccessible::StateChanged,
                    node ? node->role() : QAccessible::NoRole,
                    node ? node->text(QAccessible::Name) : QString(),
                    {},
                    changed});
}

// Where assistive technology is told `item` is: its place on the screen in the window system's
// pixels (Qt's device-independent ones times the screen's scale; the offscreen screen is at 0, 0).
QRect nativePlace(const QQuickItem *item)
{
    const qreal scale = item->window()->screen()->devicePixelRatio();
    const QPointF topLeft = QPointF(item->window()->mapToGlobal(item->mapToScene(QPointF(0, 0)).toPoint())) * scale;
    return QRect(topLeft.toPoint(), (QSizeF(int(item->width()), int(item->height())) * scale).toSize());
}
bool near(const QRect &a, const QRect &b, int slack)
{
    return std::abs(a.x() - b.x()) <= slack && std::abs(a.y() - b.y()) <= slack
        && std::abs(a.width() - b.width()) <= slack && std::abs(a.height() - b.height()) <= slack;
}

bool offers(QAccessibleInterface *node, const QString &action)
{
    // Nodes that cannot be operated may have no action interface at all; they count as offering
    // nothing.
    return node->actionInterface() && node->actionInterface()->actionNames().contains(action);
}

// The roles a user operates, and the action each must offer.
QString requiredAction(QAccessible::Role role)
{
    // An empty result marks a role that is not operated, and everyControlIsOperable() skips such
    // nodes. Sliders and spin boxes are given increase here; their decrease action and their value
    // are checked separately there.
    switch (role) {
    case QAccessible::Button:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::ComboBox:
        return QAccessibleActionInterface::pressAction();
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
        return QAccessibleActionInterface::toggleAction();
    case QAccessible::Slider:
    case QAccessible::SpinBox:
        return QAccessibleActionInterface::increaseAction();
    case QAccessible::EditableText:
        return QAccessibleActionInterface::setFocusAction();
    default:
        return {};
    }
}

class App {
public:
    explicit App(bool termsAccepted = true)
    {
        heard().clear();
        QObject::connect(QuickAccessibleEvents::instance(), &QuickAccessibleEvents::stateChanged, &start.engine(),
                         hearStateChange);
        stores.preferences.setBool(u"terms_v1"_s, termsAccepted);
        window = start.loadWindow(stores);
        if (auto *reader =
                start.engine().singletonInstance<ScreenReader *>(qmlTypeId("Paceloom.UI", 1, 0, "ScreenReader")))
            QObject::connect(reader, &ScreenReader::told, reader, hear);
        if (window) {
            QObject::connect(window, &QQuickWindow::activeFocusItemChanged, window, [w = window] {
                if (w->activeFocusItem())
                    hear(w->activeFocusItem(), QAccessible::Focus, {});
            });
            window->resize(430, 900);
            window->show();
            if (!QTest::qWaitForWindowExposed(window))
                window = nullptr;
        }
    }

    // As main ends: a write or batch a failed check left running ends before the stores go.
    ~App() { WorkInFlight::settle(stores.health, std::chrono::seconds(30)); }
    App(const App &) = delete;
    App &operator=(const App &) = delete;

    QAccessibleInterface *root() const { return QAccessible::queryAccessibleInterface(window); }
    QList<QAccessibleInterface *> nodes() const
    {
        // As when a screen reader is attached: the controls made since take their own roles and
        // states (a checkable button reads as checked or not), over what their QML says.
        QAccessible::setActive(true);
        QList<QAccessibleInterface *> out;
        if (QAccessibleInterface *r = root())
            collect(r, out);
        return out;
    }
    // The first shown node of `role` whose name matches `name` whole (a regular expression).
    QAccessibleInterface *find(QAccessible::Role role, const QString &name) const
    {
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(name));
        for (QAccessibleInterface *node : nodes()) {
            if (node->role() == role && pattern.match(node->text(QAccessible::Name)).hasMatch())
                return node;
        }
        return nullptr;
    }
    bool waitFor(QAccessible::Role role, const QString &name, int ms = 10000) const
    {
        return QTest::qWaitFor([&] { return find(role, name) != nullptr; }, ms);
    }
    // Waits for the node, then does `action` on it as assistive technology would.
    bool act(QAccessible::Role role, const QString &name, const QString &action = QAccessibleActionInterface::pressAction())
    {
        if (!waitFor(role, name))
            return false;
        QAccessibleInterface *node = find(role, name);
        if (!offers(node, action))
            return false;
        node->actionInterface()->doAction(action);
        return settled();
    }
    // After an action: every pop-up it showed has finished opening and the window is laid out.
    bool settled() const
    {
        const auto settledNow = [this] {
            const QList<QObject *> objects = window->findChildren<QObject *>();
            for (const QObject *object : objects) {
                if (object->inherits("QQuickPopup") && object->property("visible").toBool()
                    && !object->property("opened").toBool())
                    return false;
            }
            return !QQuickTest::qIsPolishScheduled(window);
        };
        return QTest::qWaitFor(settledNow, 10000);
    }
    bool press(const QString &name) { return act(QAccessible::Button, name); }
    // Presses whatever control bears the name (a button, a tab, a segment).
    bool pressAny(const QString &name)
    {
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(name));
        QAccessibleInterface *found = nullptr;
        (void)QTest::qWaitFor([&] {
            for (QAccessibleInterface *node : nodes()) {
                if (offers(node, QAccessibleActionInterface::pressAction()) && pattern.match(node->text(QAccessible::Name)).hasMatch()) {
                    found = node;
                    return true;
                }
            }
            return false;
        }, 10000);
        if (!found)
            return false;
        found->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        return settled();
    }
    // The first shown node of `role` named `name` under `scope`.
    static QAccessibleInterface *findIn(QAccessibleInterface *scope, QAccessible::Role role, const QString &name)
    {
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(name));
        QList<QAccessibleInterface *> under;
        if (scope)
            collect(scope, under);
        for (QAccessibleInterface *node : std::as_const(under)) {
            if (node->role() == role && pattern.match(node->text(QAccessible::Name)).hasMatch())
                return node;
        }
        return nullptr;
    }
    // Whether a reader has been told `name` (whole, a regular expression) by a node of `role`
    // that appeared or changed: ObjectShow, then Alert. Waits for it.
    bool announced(QAccessible::Role role, const QString &name, int ms = 10000) const
    {
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(name));
        return QTest::qWaitFor([&] {
            bool shown = false;
            for (const Heard &h : std::as_const(heard())) {
                if (h.role != role || !pattern.match(h.name).hasMatch())
                    continue;
                if (h.type == QAccessible::ObjectShow)
                    shown = true;
                else if (h.type == QAccessible::Alert && shown)
                    return true;
            }
            return false;
        }, ms);
    }
    // Whether a reader was told that the node of `role` named `name` became available or not.
    bool heardAvailabilityChange(QAccessible::Role role, const QString &name) const
    {
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(name));
        return std::any_of(heard().cbegin(), heard().cend(), [&](const Heard &h) {
            return h.type == QAccessible::StateChanged && h.changed.disabled && h.role == role
                && pattern.match(h.name).hasMatch();
        });
    }
    // The focus moves a reader heard since event `from`, as "role name" (a move to an item with
    // no accessible interface, such as the window's root while a popup hands the focus back, is
    // told to no one).
    QStringList focusMovesSince(qsizetype from) const
    {
        QStringList moves;
        for (qsizetype i = from; i < heard().size(); ++i) {
            if (heard()[i].type == QAccessible::Focus && heard()[i].role != QAccessible::NoRole)
                moves.append(u"%1 \"%2\""_s.arg(int(heard()[i].role), 0, 16).arg(heard()[i].name));
        }
        return moves;
    }
    bool heardFocusOn(QAccessible::Role role, const QString &name) const
    {
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(name));
        return std::any_of(heard().cbegin(), heard().cend(), [&](const Heard &h) {
            return h.type == QAccessible::Focus && h.role == role && pattern.match(h.name).hasMatch();
        });
    }
    // The values a reader was told for the node of `role` named `name`.
    QVariantList heardValues(QAccessible::Role role, const QString &name) const
    {
        QVariantList values;
        for (const Heard &h : std::as_const(heard())) {
            if (h.type == QAccessible::ValueChanged && h.role == role && h.name == name)
                values.append(h.value);
        }
        return values;
    }
    // The keyboard focus as a reader names it, whether its ring is drawn, and whether it is in
    // the window's sight.
    QString focusText() const
    {
        QQuickItem *item = window->activeFocusItem();
        QAccessibleInterface *node = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        if (!node)
            return u"(no focus)"_s;
        const QVariant visual = item->property("visualFocus");
        const auto *ring = item->findChild<QQuickItem *>(u"focusRing"_s);
        const bool drawn = visual.isValid() ? visual.toBool() : ring && ring->isVisible();
        const QRectF shape = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        const bool inSight = item->isVisible() && shape.intersects(QRectF(0, 0, window->width(), window->height()));
        return describe(node) + (drawn ? u""_s : u" (no ring)"_s) + (inSight ? u""_s : u" (out of sight)"_s);
    }
    // Waits for the focus to be on the node of `role` named `name`, drawn and in sight.
    bool focusOn(QAccessible::Role role, const QString &name, int ms = 10000) const
    {
        const QString wanted = u"%1 \"%2\""_s.arg(int(role), 0, 16).arg(name);
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(wanted));
        if (QTest::qWaitFor([&] { return pattern.match(focusText()).hasMatch(); }, ms))
            return true;
        qWarning("focus is on %s, not %s", qPrintable(focusText()), qPrintable(wanted));
        return false;
    }
    QString rootTab() const { return window->findChild<QQuickItem *>(u"rootView"_s)->property("tab").toString(); }
    QObject *screenModel() const
    {
        auto *screen = window->findChild<QQuickItem *>(u"rootView"_s)->property("currentScreen").value<QObject *>();
        return screen ? screen->property("model").value<QObject *>() : nullptr;
    }

    TemporaryStores stores;
    AppStart start;  // after the stores: destroyed first
    // Owned by the engine, which destroys its root objects with itself; it must not be deleted
    // here.
    QQuickWindow *window = nullptr;
};

// In the order of the shortcuts: index 0 is Ctrl+1 and index 3 is Ctrl+4.
// acceptTermsAndSwitchTabs() pairs these with the tab ids by index.
const QStringList tabNames = {u"生成"_s, u"批量"_s, u"路线"_s, u"设置"_s};

}  // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void acceptTermsAndSwitchTabs()
    {
        App app(false);
        QVERIFY(app.window);
        QCOMPARE(app.root()->text(QAccessible::Name), u"Paceloom"_s);
        QVERIFY(!app.find(QAccessible::PageTab, u"生成"_s));
        QVERIFY(app.act(QAccessible::Button, u"我已阅读并同意"_s, QAccessibleActionInterface::setFocusAction()));
        QVERIFY(app.focusOn(QAccessible::Button, u"我已阅读并同意"_s));
        QVERIFY(app.press(u"我已阅读并同意"_s));
        QVERIFY(app.waitFor(QAccessible::PageTab, u"生成"_s));
        QCOMPARE(app.stores.preferences.boolValue(u"terms_v1"_s), std::optional(true));
        QVERIFY(app.find(QAccessible::Heading, u"运动数据生成"_s));
        // The tabs are one list of pages.
        QVERIFY(App::findIn(app.find(QAccessible::PageTabList, u"页面"_s), QAccessible::PageTab, u"设置"_s));
        // The gate's button is gone: the focus starts on the selected tab.
        QVERIFY(app.focusOn(QAccessible::PageTab, u"生成"_s));

        const QStringList ids = {u"generate"_s, u"batch"_s, u"routes"_s, u"settings"_s};
        for (const QString &order : {u"3120"_s, u"0"_s}) {
            for (QChar c : order) {
                const int i = c.digitValue();
                QVERIFY2(app.act(QAccessible::PageTab, tabNames[i]), qPrintable(tabNames[i]));
                QTRY_COMPARE(app.rootTab(), ids[i]);
                QVERIFY(app.find(QAccessible::PageTab, tabNames[i])->state().checked);
                QCOMPARE(app.find(QAccessible::PageTab, tabNames[i])->text(QAccessible::Description), u"Ctrl+%1"_s.arg(i + 1));
            }
        }
        // Ctrl+1 … 4 switch screens; the focus, whose screen is gone, goes to the tab.
        for (int i : {1, 3, 0}) {
            QTest::keyClick(app.window, Qt::Key(Qt::Key_1 + i), Qt::ControlModifier);
            QTRY_COMPARE(app.rootTab(), ids[i]);
            QVERIFY2(app.focusOn(QAccessible::PageTab, tabNames[i]), qPrintable(tabNames[i]));
        }
        // Toggle selects a tab too, as it would a segment.
        QVERIFY(app.act(QAccessible::PageTab, u"路线"_s, QAccessibleActionInterface::toggleAction()));
        QTRY_COMPARE(app.rootTab(), u"routes"_s);
    }

    // A write through the consent dialog, its status read back from the tree.
    void writeThroughConsent()
    {
        App app;
        QVERIFY(app.window);
        const QString write = u"生成并写入「健康」"_s;
        QVERIFY(app.act(QAccessible::Button, write, QAccessibleActionInterface::setFocusAction()));
        QVERIFY(app.press(write));
        QVERIFY(app.waitFor(QAccessible::Heading, u"「健康」数据访问"_s));
        QVERIFY(app.focusOn(QAccessible::Button, u"允许"_s));
        // Busy behind the dialog: the button reads unavailable, and a reader was told so, but it
        // can still hold the focus.
        const QString busy = u"正在写入健康…"_s;
        // (Checked once the write goes on: it must not be left waiting as the test ends.)
        QAccessibleInterface *button = app.find(QAccessible::Button, busy);
        const bool readBusy = button && button->state().disabled && button->state().focusable
            && app.heardAvailabilityChange(QAccessible::Button, u"(正在写入健康…|生成并写入「健康」)"_s);
        const qsizetype allowed = heard().size();
        QVERIFY(app.press(u"允许"_s));
        QVERIFY(readBusy);
        // Said as it appears, and the focus is back on the button, the outcome under it.
        const QString outcome = u"已写入健康：训练 1 条 · 样本 \\d+ 条（心率 \\d+）.*"_s;
        QVERIFY(app.announced(QAccessible::StatusBar, outcome, 30000));
        QVERIFY(app.find(QAccessible::StatusBar, outcome));
        QVERIFY(app.focusOn(QAccessible::Button, write));
        QCOMPARE(app.stores.history.count(), 1);
        QVERIFY(!app.find(QAccessible::Heading, u"「健康」数据访问"_s));
        QVERIFY(app.find(QAccessible::StaticText, u"今日 1/50"_s));
        QVERIFY(!app.find(QAccessible::Button, write)->state().disabled);
        // From the dialog's close to the outcome the focus was only ever on the button.
        const QRegularExpression onButton(u"2b \"(正在写入健康…|生成并写入「健康」)\""_s);
        for (const QString &move : app.focusMovesSince(allowed))
            QVERIFY2(onButton.match(move).hasMatch(), qPrintable(move));

        // Allowed once, the next write asks nothing: the button keeps the focus throughout.
        const qsizetype second = heard().size();
        QVERIFY(app.press(write));
        QTRY_COMPARE_WITH_TIMEOUT(app.stores.history.count(), 2, 30000);
        QVERIFY(app.focusOn(QAccessible::Button, write));
        for (const QString &move : app.focusMovesSince(second))
            QVERIFY2(onButton.match(move).hasMatch(), qPrintable(move));
        QVERIFY(app.find(QAccessible::StaticText, u"今日 2/50"_s));
    }

    // Esc in the consent dialog: the refusal is said, in sight, next to the focus.
    void refusalAfterClosingConsent()
    {
        App app;
        QVERIFY(app.window);
        const QString write = u"生成并写入「健康」"_s;
        QVERIFY(app.act(QAccessible::Button, write, QAccessibleActionInterface::setFocusAction()));
        QVERIFY(app.press(write));
        QVERIFY(app.waitFor(QAccessible::Heading, u"「健康」数据访问"_s));
        QVERIFY(app.focusOn(QAccessible::Button, u"允许"_s));
        QTest::keyClick(app.window, Qt::Key_Escape);
        const QString refusal = u"健康权限被拒绝.*"_s;
        QVERIFY(app.announced(QAccessible::AlertMessage, refusal, 30000));
        QVERIFY(app.focusOn(QAccessible::Button, write));
        QAccessibleInterface *alert = app.find(QAccessible::AlertMessage, refusal);
        QVERIFY(alert);
        const QRect sight(app.window->mapToGlobal(QPoint(0, 0)), app.window->size());
        QVERIFY2(sight.contains(alert->rect()), qPrintable(u"%1,%2"_s.arg(alert->rect().y()).arg(sight.bottom())));
        QCOMPARE(app.stores.history.count(), 1);
    }

    // The preview's figures, splits and plots, as the model holds them.
    void readPreview()
    {
        App app;
        QVERIFY(app.window);
        // The model is read after the distance shows, so that a finished preview is what gets
        // compared.
        QVERIFY(app.waitFor(QAccessible::StaticText, u"距离 .*"_s));
        QObject *model = app.screenModel();
        QVERIFY(model);
        // A copy of the figures, so the checks that follow compare the tree with one and the same
        // preview.
        const PreviewFigures preview = model->property("preview").value<PreviewFigures>();
        QVERIFY(preview.valid);

        // The tile shows kilometres with two decimals, so 5000 metres would be looked for as
        // "5.00". The text is escaped below to make its dot match a dot and nothing else.
        const QString distance = QString::number(preview.distanceMeters / 1000, 'f', 2);
        QVERIFY2(app.find(QAccessible::StaticText, u"距离 "_s + QRegularExpression::escape(distance) + u" km"_s),
                 qPrintable(distance));
        // The last group is optional: both 30:00 and 1:02:03 fit.
        QVERIFY(app.find(QAccessible::StaticText, u"时长 \\d+:\\d\\d(:\\d\\d)? h:m:s"_s));
        QVERIFY(app.find(QAccessible::StaticText, u"平均配速 \\d+'\\d\\d\" /km"_s));
        QVERIFY(app.find(QAccessible::StaticText, u"卡路里 \\d+ kcal"_s));
        QVERIFY(app.find(QAccessible::StaticText, u"平均心率 %1 bpm"_s.arg(preview.averageHeartRate)));
        QVERIFY(app.find(QAccessible::StaticText, u"步数 %1 步"_s.arg(preview.steps)));
        QVERIFY(app.find(QAccessible::StaticText, u"第 1 km \\d+'\\d\\d\""_s));
        QVERIFY(app.find(QAccessible::StaticText, u"轨迹点 \\d+ 点 · 心率 \\d+ 个采样"_s));
        QVERIFY(app.find(QAccessible::StaticText, u"心率区间 %1 – %2 bpm"_s.arg(preview.lowestHeartRate)
                                                      .arg(preview.highestHeartRate)));
        // The plot is a drawing, so its range and mean have to be in its name for anyone who
        // cannot see it.
        QVERIFY(app.find(QAccessible::Chart, u"心率 %1–%2 bpm，平均 %3 bpm"_s.arg(preview.lowestHeartRate)
                                                 .arg(preview.highestHeartRate)
                                                 .arg(preview.averageHeartRate)));
        // The model counts splits from zero and the text from one: index 0 is read out as 第 1 km.
        const int fastest = model->property("fastestSplit").toInt() + 1;
        const int slowest = model->property("slowestSplit").toInt() + 1;
        QVERIFY(app.find(QAccessible::Chart, u"最快 \\d+'\\d\\d\" 第 %1 km，最慢 \\d+'\\d\\d\" 第 %2 km"_s.arg(fastest).arg(slowest)));

        // A kind without steps: the tile says so, and the kind reads as selected.
        QVERIFY(app.act(QAccessible::RadioButton, u"户外骑行"_s));
        QTRY_VERIFY(app.find(QAccessible::RadioButton, u"户外骑行"_s)->state().checked);
        // The kinds exclude each other, so selecting the ride must also clear the run.
        QVERIFY(!app.find(QAccessible::RadioButton, u"户外跑步"_s)->state().checked);
        QVERIFY(app.press(u"重新生成"_s));
        QVERIFY(app.waitFor(QAccessible::StaticText, u"步数 —"_s));
        // A ride is given in speed where the run above was given in pace.
        QVERIFY(app.find(QAccessible::StaticText, u"平均时速 [\\d.]+ km/h"_s));
    }

    void sliderAndSegmentOnGenerate()
    {
        App app;
        QVERIFY(app.window);
        QObject *model = app.screenModel();
        QVERIFY(model);
        QVERIFY(app.waitFor(QAccessible::Slider, u"时长（分钟）"_s));
        const double minutes = model->property("durationMinutes").toDouble();
        QVERIFY(app.act(QAccessible::Slider, u"时长（分钟）"_s, QAccessibleActionInterface::increaseAction()));
        QTRY_COMPARE(model->property("durationMinutes").toDouble(), minutes + 1);
        QAccessibleInterface *slider = app.find(QAccessible::Slider, u"时长（分钟）"_s);
        QCOMPARE(slider->valueInterface()->currentValue().toDouble(), minutes + 1);
        QCOMPARE(slider->text(QAccessible::Description), u"%1 min"_s.arg(minutes + 1));
        // A value set from outside is snapped to the slider's step and reaches the model.
        slider->valueInterface()->setCurrentValue(42.4);
        QTRY_COMPARE(model->property("durationMinutes").toDouble(), 42.0);
        QTRY_VERIFY(app.heardValues(QAccessible::Slider, u"时长（分钟）"_s).contains(42.0));

        // Its real range, and the keys that cross it: a tenth of it a page, Home and End its ends.
        const double lowest = slider->valueInterface()->minimumValue().toDouble();
        const double highest = slider->valueInterface()->maximumValue().toDouble();
        const double step = slider->valueInterface()->minimumStepSize().toDouble();
        QVERIFY2(lowest < highest && step > 0, qPrintable(u"%1 – %2 by %3"_s.arg(lowest).arg(highest).arg(step)));
        QVERIFY(app.act(QAccessible::Slider, u"时长（分钟）"_s, QAccessibleActionInterface::setFocusAction()));
        QVERIFY(app.focusOn(QAccessible::Slider, u"时长（分钟）"_s));
        QTest::keyClick(app.window, Qt::Key_PageUp);
        const double page = std::max(step, std::round((highest - lowest) / step / 10) * step);
        QTRY_COMPARE(model->property("durationMinutes").toDouble(), std::min(highest, 42.0 + page));
        QTest::keyClick(app.window, Qt::Key_End);
        QTRY_COMPARE(model->property("durationMinutes").toDouble(), highest);
        QTest::keyClick(app.window, Qt::Key_Home);
        QTRY_COMPARE(model->property("durationMinutes").toDouble(), lowest);
        QTRY_COMPARE(slider->valueInterface()->currentValue().toDouble(), lowest);
        QTRY_VERIFY(app.heardValues(QAccessible::Slider, u"时长（分钟）"_s).contains(lowest));

        QVERIFY(app.act(QAccessible::PageTab, u"粘贴坐标"_s, QAccessibleActionInterface::toggleAction()));
        QTRY_COMPARE(model->property("routeMode").toString(), u"paste"_s);
        QVERIFY(app.find(QAccessible::PageTab, u"粘贴坐标"_s)->state().checked);
        QVERIFY(app.find(QAccessible::EditableText, u"粘贴坐标"_s));
    }

    void batchOfTwo()
    {
        App app;
        QVERIFY(app.window);
        app.stores.database->setAuthorization(HealthWriter::shareTypes(*app.stores.database), AuthorizationStatus::sharingAuthorized);
        QVERIFY(app.act(QAccessible::PageTab, u"批量"_s));
        QVERIFY(app.waitFor(QAccessible::SpinBox, u"每天条数"_s));
        QAccessibleInterface *perDay = app.find(QAccessible::SpinBox, u"每天条数"_s);
        perDay->valueInterface()->setCurrentValue(1);
        QObject *model = app.screenModel();
        QTRY_COMPARE(model->property("runsPerDay").toInt(), 1);
        QVERIFY(app.act(QAccessible::SpinBox, u"每天条数"_s, QAccessibleActionInterface::increaseAction()));
        QTRY_COMPARE(model->property("runsPerDay").toInt(), 2);
        QVERIFY(app.find(QAccessible::StaticText, u"合计 2 条 / 1 天 · 今日余量 50 条"_s));
        // A stepper's range is its own, not 0 to 0.
        QCOMPARE(perDay->valueInterface()->minimumValue().toInt(), 1);
        QVERIFY(perDay->valueInterface()->maximumValue().toInt() > 2);
        QVERIFY(app.heardValues(QAccessible::SpinBox, u"每天条数"_s).contains(2));

        // The start button hides while the run goes on: the focus goes to 中止, and comes back
        // with the run's totals said.
        const QString start = u"开始批量生成并写入"_s;
        QVERIFY(app.act(QAccessible::Button, start, QAccessibleActionInterface::setFocusAction()));
        QVERIFY(app.press(start));
        QVERIFY(app.announced(QAccessible::StaticText, u"· 完成：成功 2 条 / 失败 0 条"_s, 60000));
        QVERIFY(app.heardFocusOn(QAccessible::Button, u"中止"_s));
        QVERIFY(app.focusOn(QAccessible::Button, start));
        QVERIFY(app.find(QAccessible::StaticText, u"✓ .*"_s));
        QCOMPARE(app.stores.history.count(), 2);
        // The progress bar told its value as it went, up to the end.
        const QVariantList progress = app.heardValues(QAccessible::ProgressBar, u"进度"_s);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().toDouble(), 1.0);

        // The log is the next stop after the start button, and is scrolled into sight.
        QTest::keyClick(app.window, Qt::Key_Tab);
        QVERIFY(app.focusOn(QAccessible::List, u"日志"_s));
        QAccessibleInterface *log = app.find(QAccessible::List, u"日志"_s);
        QVERIFY(log && log->childCount() >= 3);
    }

    void saveAndDeleteRoute()
    {
        App app;
        QVERIFY(app.window);
        QVERIFY(app.act(QAccessible::PageTab, u"路线"_s));
        QVERIFY(app.press(u"填入田径场示例"_s));
        QAccessibleInterface *name = app.find(QAccessible::EditableText, u"路线名字"_s);
        QVERIFY(name);
        name->setText(QAccessible::Value, u"晨跑操场"_s);
        QVERIFY(app.press(u"保存路线"_s));
        QVERIFY(app.waitFor(QAccessible::RadioButton, u"晨跑操场"_s));
        QVERIFY(app.announced(QAccessible::StatusBar, u".*晨跑操场.*"_s));
        QCOMPARE(app.stores.routes.count(), 1);
        QVERIFY(app.find(QAccessible::StaticText, u"1 条"_s));

        // Pressing the route opens its drawing; deleting it can be undone.
        const bool open = app.find(QAccessible::RadioButton, u"晨跑操场"_s)->state().checked;
        QVERIFY(app.act(QAccessible::RadioButton, u"晨跑操场"_s));
        QTRY_COMPARE(bool(app.find(QAccessible::RadioButton, u"晨跑操场"_s)->state().checked), !open);
        if (open)
            QVERIFY(app.act(QAccessible::RadioButton, u"晨跑操场"_s));
        QVERIFY(app.waitFor(QAccessible::Graphic, u"路线草图，\\d+ 点"_s));
        QVERIFY(app.press(u"删除 晨跑操场"_s));
        QTRY_COMPARE(app.stores.routes.count(), 0);
        // Said, and holding the focus: the deleted row's button is gone.
        QVERIFY(app.announced(QAccessible::AlertMessage, u"已删除路线「晨跑操场」"_s));
        QVERIFY(app.focusOn(QAccessible::Button, u"撤销"_s));
        QVERIFY(app.press(u"撤销"_s));
        QTRY_COMPARE(app.stores.routes.count(), 1);
        QVERIFY(app.waitFor(QAccessible::RadioButton, u"晨跑操场"_s));
        QVERIFY(app.announced(QAccessible::AlertMessage, u"已撤销"_s));
        QVERIFY(app.focusOn(QAccessible::RadioButton, u"晨跑操场"_s));
        QCOMPARE(RouteLibrary(app.stores.path(u"routes.json"_s)).count(), 1);

        // A newer route shows first, and Tab goes through the rows in that order.
        QVERIFY(app.press(u"填入田径场示例"_s));
        name = app.find(QAccessible::EditableText, u"路线名字"_s);
        QVERIFY(name);
        name->setText(QAccessible::Value, u"晚跑"_s);
        QVERIFY(app.press(u"保存路线"_s));
        QVERIFY(app.waitFor(QAccessible::RadioButton, u"晚跑"_s));
        QVERIFY(app.act(QAccessible::RadioButton, u"晚跑"_s, QAccessibleActionInterface::setFocusAction()));
        QVERIFY(app.focusOn(QAccessible::RadioButton, u"晚跑"_s));
        QTest::keyClick(app.window, Qt::Key_Tab);
        QVERIFY(app.focusOn(QAccessible::Button, u"晚跑 的更多操作"_s));
        QTest::keyClick(app.window, Qt::Key_Tab);
        QVERIFY(app.focusOn(QAccessible::Button, u"删除 晚跑"_s));
        QTest::keyClick(app.window, Qt::Key_Tab);
        QVERIFY(app.focusOn(QAccessible::RadioButton, u"晨跑操场"_s));
    }

    // "导入文件…" where the desktop has no dialog: Qt's own, in the app's look, operated the same
    // way — a file's row is pressed to choose it, then 导入.
    void importThroughQtsOwnDialog()
    {
        App app;
        QVERIFY(app.window);
        QTemporaryDir folder;
        QVERIFY(QFile::copy(QStringLiteral(PACELOOM_TEST_DATA "/routes/west-lake.gpx"), folder.filePath(u"west-lake.gpx"_s)));
        QVERIFY(QFile::copy(QStringLiteral(PACELOOM_TEST_DATA "/routes/river-course.tcx"), folder.filePath(u"river-course.tcx"_s)));
        QVERIFY(app.act(QAccessible::PageTab, u"路线"_s));
        QObject *dialog = nullptr;
        QTRY_VERIFY((dialog = app.window->findChild<QObject *>(u"importDialog"_s)));
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(folder.path()));
        QVERIFY(app.press(u"导入文件…"_s));
        QVERIFY(app.waitFor(QAccessible::Heading, u"导入路线文件"_s));
        // Drawn disabled until a file is chosen, and read so: not focusable, no SetFocus.
        QAccessibleInterface *accept = app.find(QAccessible::Button, u"导入"_s);
        QVERIFY(accept);
        QVERIFY(!qobject_cast<QQuickItem *>(accept->object())->isEnabled());
        QVERIFY(accept->state().disabled);
        QVERIFY(!accept->state().focusable);
        QVERIFY(!offers(accept, QAccessibleActionInterface::setFocusAction()));
        QVERIFY(app.pressAny(u"west-lake.gpx"_s));
        // Chosen, it is available, and a reader is told.
        QTRY_VERIFY(!app.find(QAccessible::Button, u"导入"_s)->state().disabled);
        QVERIFY(app.heardAvailabilityChange(QAccessible::Button, u"导入"_s));
        QCOMPARE(app.find(QAccessible::Button, u"导入"_s)->actionInterface()->actionNames().first(),
                 QAccessibleActionInterface::pressAction());
        QVERIFY(app.press(u"导入"_s));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QAccessibleInterface *name = nullptr;
        QTRY_VERIFY((name = app.find(QAccessible::EditableText, u"路线名字"_s)) && name->text(QAccessible::Value) == u"西湖晨跑"_s);
        QCOMPARE(app.stores.routes.count(), 0);  // read into the form, not saved
    }

    void changeSettings()
    {
        App app;
        QVERIFY(app.window);
        QVERIFY(app.act(QAccessible::PageTab, u"设置"_s));
        const bool heartRate = app.stores.settings.writeHeartRate();
        QVERIFY(app.act(QAccessible::CheckBox, u"写入心率序列"_s, QAccessibleActionInterface::toggleAction()));
        QTRY_COMPARE(app.stores.settings.writeHeartRate(), !heartRate);
        QCOMPARE(bool(app.find(QAccessible::CheckBox, u"写入心率序列"_s)->state().checked), !heartRate);

        QAccessibleInterface *weight = app.find(QAccessible::Slider, u"默认体重（kg）"_s);
        QVERIFY(weight);
        weight->valueInterface()->setCurrentValue(70.3);
        QTRY_COMPARE(app.stores.settings.defaultWeightKg(), 70.5);
        QVERIFY(app.act(QAccessible::Slider, u"默认体重（kg）"_s, QAccessibleActionInterface::decreaseAction()));
        QTRY_COMPARE(app.stores.settings.defaultWeightKg(), 70.0);

        const int cadence = app.stores.settings.defaultCadence();
        QVERIFY(app.act(QAccessible::SpinBox, u"默认步频"_s, QAccessibleActionInterface::decreaseAction()));
        QTRY_COMPARE(app.stores.settings.defaultCadence(), cadence - 1);

        // A choice of one among a few: radio buttons in a group named as the setting.
        QAccessibleInterface *units = app.find(QAccessible::Grouping, u"单位"_s);
        QVERIFY(units);
        QVERIFY(App::findIn(units, QAccessible::RadioButton, u"英里"_s));
        QVERIFY(app.act(QAccessible::RadioButton, u"英里"_s));
        QTRY_COMPARE(app.stores.settings.unitsRawValue(), u"imperial"_s);

        // A language chosen from the keyboard: its segment, made anew in the new language,
        // keeps the focus.
        for (const QString &language : {u"English"_s, u"中文"_s}) {
            QVERIFY(app.act(QAccessible::RadioButton, language, QAccessibleActionInterface::setFocusAction()));
            QVERIFY(app.focusOn(QAccessible::RadioButton, language));
            QTest::keyClick(app.window, Qt::Key_Space);
            QTRY_VERIFY(app.find(QAccessible::RadioButton, language)->state().checked);
            QVERIFY2(app.focusOn(QAccessible::RadioButton, language), qPrintable(language));
        }
    }

    // Where a closed popup hands the focus back, the ring shows for the keyboard that closed it,
    // not for a click.
    void ringAfterAPopupFollowsWhatClosedIt()
    {
        App app;
        QVERIFY(app.window);
        HistoryEntry entry;
        entry.id = QUuid::createUuid();
        entry.startDate = QDateTime(QDate(2024, 5, 1), QTime(7, 30), Qt::UTC);
        entry.distanceMeters = 5000;
        entry.durationSeconds = 1800;
        entry.createdAt = entry.startDate;
        app.stores.history.add(entry);
        QVERIFY(app.press(u"历史记录"_s));
        QVERIFY(app.waitFor(QAccessible::Heading, u"历史记录"_s));
        QVERIFY(app.act(QAccessible::Button, u"清空"_s, QAccessibleActionInterface::setFocusAction()));
        QVERIFY(app.focusOn(QAccessible::Button, u"清空"_s));

        const QString question = u"清空全部 1 条记录？"_s;
        const auto clickCancel = [&] {
            QAccessibleInterface *cancel =
                App::findIn(app.find(QAccessible::Dialog, question), QAccessible::Button, u"取消"_s);
            auto *item = cancel ? qobject_cast<QQuickItem *>(cancel->object()) : nullptr;
            if (!item)
                return false;
            QTest::mouseClick(app.window, Qt::LeftButton, {},
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
            return true;
        };
        // Asked from the keyboard, answered by a click: back on 清空, not ringed.
        QTest::keyClick(app.window, Qt::Key_Space);
        QVERIFY(app.waitFor(QAccessible::Dialog, question));
        QVERIFY(app.focusOn(QAccessible::Button, u"取消"_s));
        QVERIFY(app.settled());
        QVERIFY(clickCancel());
        QTRY_VERIFY(!app.find(QAccessible::Dialog, question));
        QTRY_COMPARE(app.focusText(), u"2b \"清空\" (no ring)"_s);
        // Asked and answered from the keyboard (Esc): ringed.
        QTest::keyClick(app.window, Qt::Key_Space);
        QVERIFY(app.waitFor(QAccessible::Dialog, question));
        QVERIFY(app.settled());
        QTest::keyClick(app.window, Qt::Key_Escape);
        QTRY_VERIFY(!app.find(QAccessible::Dialog, question));
        QVERIFY(app.focusOn(QAccessible::Button, u"清空"_s));
        QCOMPARE(app.stores.history.count(), 1);
    }

    void clearHistoryAndUndo()
    {
        App app;
        QVERIFY(app.window);
        for (int n = 0; n < 3; ++n) {
            HistoryEntry entry;
            entry.id = QUuid::createUuid();
            entry.startDate = QDateTime(QDate(2024, 5, 1 + n), QTime(7, 30), Qt::UTC);
            entry.distanceMeters = 5000;
            entry.durationSeconds = 1800;
            entry.averageHeartRate = 150;
            entry.wroteToHealth = true;
            entry.createdAt = entry.startDate;
            app.stores.history.add(entry);
        }
        QVERIFY(app.press(u"历史记录"_s));
        QVERIFY(app.waitFor(QAccessible::Heading, u"历史记录"_s));
        QVERIFY(app.find(QAccessible::ListItem, u"户外跑步，已写入，.+"_s));
        QVERIFY(app.find(QAccessible::StaticText, u"记录 3 条"_s));
        QVERIFY(app.focusOn(QAccessible::Button, u"关闭"_s));

        // 清空 asks first, on 取消; 取消 keeps all and gives the focus back to 清空.
        QVERIFY(app.act(QAccessible::Button, u"清空"_s, QAccessibleActionInterface::setFocusAction()));
        QVERIFY(app.press(u"清空"_s));
        QVERIFY(app.waitFor(QAccessible::Heading, u"清空全部 3 条记录？"_s));
        QVERIFY(app.focusOn(QAccessible::Button, u"取消"_s));
        QVERIFY(app.press(u"取消"_s));
        QTRY_VERIFY(!app.find(QAccessible::Heading, u"清空全部 3 条记录？"_s));
        QVERIFY(app.focusOn(QAccessible::Button, u"清空"_s));
        QCOMPARE(app.stores.history.count(), 3);

        QVERIFY(app.press(u"清空"_s));
        QVERIFY(app.waitFor(QAccessible::Dialog, u"清空全部 3 条记录？"_s));
        QAccessibleInterface *confirm = App::findIn(app.find(QAccessible::Dialog, u"清空全部 3 条记录？"_s), QAccessible::Button, u"清空"_s);
        QVERIFY(confirm);
        confirm->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(app.stores.history.count(), 0);
        QVERIFY(app.announced(QAccessible::AlertMessage, u"已清空 3 条记录"_s));
        QVERIFY(app.focusOn(QAccessible::Button, u"撤销"_s));
        // It waits for the reader while it has the focus, however short its time.
        QObject *undoBar = app.window->findChild<QObject *>(u"undoBar"_s);
        QVERIFY(undoBar);
        undoBar->setProperty("timeout", 50);
        QVERIFY(!QTest::qWaitFor([&] { return !undoBar->property("shown").toBool(); }, 600));
        QVERIFY(app.press(u"撤销"_s));
        QTRY_COMPARE(app.stores.history.count(), 3);
        QVERIFY(app.waitFor(QAccessible::StaticText, u"记录 3 条"_s));
        QVERIFY(app.announced(QAccessible::AlertMessage, u"已撤销"_s));
        QVERIFY(app.focusOn(QAccessible::Button, u"删除 户外跑步 .+"_s));
        // Let go, it goes by itself.
        QTRY_VERIFY(!undoBar->property("shown").toBool());
        QVERIFY(app.press(u"关闭"_s));
        QTRY_VERIFY(!app.find(QAccessible::Heading, u"历史记录"_s));
    }

};

// Run apart from the flows (--controls): one process making all their windows stalls.
class TestAccessibleControls : public QObject {
    Q_OBJECT

private slots:
    // Every control on every screen: a name, a role, the action that operates it; no empty
    // heading or alert; every control the keyboard reaches is in the tree under a name.
    void everyControlIsOperable_data()
    {
        QTest::addColumn<bool>("termsAccepted");
        QTest::addColumn<QStringList>("steps");
        // A heading the last step shows when it shows it later than the press (after work on
        // another thread); the tree is read once it is there.
        QTest::addColumn<QString>("shows");
        QTest::newRow("terms gate") << false << QStringList{} << QString();
        for (const QString &tab : tabNames)
            QTest::newRow(qPrintable(tab)) << true << QStringList{tab} << QString();
        QTest::newRow("生成, paste editor") << true << QStringList{u"生成"_s, u"粘贴坐标"_s} << QString();
        QTest::newRow("生成, route library") << true << QStringList{u"生成"_s, u"路线库"_s} << QString();
        QTest::newRow("生成, ride") << true << QStringList{u"生成"_s, u"户外骑行"_s} << QString();
        QTest::newRow("history sheet") << true << QStringList{u"生成"_s, u"历史记录"_s} << u"历史记录"_s;
        QTest::newRow("consent dialog") << true << QStringList{u"生成"_s, u"生成并写入「健康」"_s}
                                        << u"「健康」数据访问"_s;
        QTest::newRow("terms sheet") << true << QStringList{u"设置"_s, u"查看完整须知"_s} << QString();
        QTest::newRow("date picker") << true << QStringList{u"批量"_s, u"起始日 .*"_s} << QString();
        QTest::newRow("file dialog") << true << QStringList{u"路线"_s, u"导入文件…"_s} << u"导入路线文件"_s;
    }

    void everyControlIsOperable()
    {
        QFETCH(bool, termsAccepted);
        QFETCH(QStringList, steps);
        QFETCH(QString, shows);
        App app(termsAccepted);
        QVERIFY(app.window);
        app.stores.routes.save(u"西湖"_s, {RoutePoint{QUuid::createUuid(), 30.25, 120.15}, RoutePoint{QUuid::createUuid(), 30.26, 120.16}});
        for (const QString &step : std::as_const(steps)) {
            QVERIFY2(app.pressAny(step), qPrintable(step));
        }
        if (!shows.isEmpty())
            QVERIFY2(app.waitFor(QAccessible::Heading, shows), qPrintable(shows));
        QVERIFY(app.settled());

        const QList<QAccessibleInterface *> nodes = app.nodes();
        int controls = 0;
        for (QAccessibleInterface *node : nodes) {
            const QAccessible::Role role = node->role();
            const QString name = node->text(QAccessible::Name);
            QVERIFY2(role != QAccessible::Heading || !name.isEmpty(), "an empty heading");
            QVERIFY2(role != QAccessible::AlertMessage || !name.isEmpty(), "an empty alert");
            QVERIFY2(role != QAccessible::ScrollBar || !name.isEmpty(),
                     qPrintable(u"a nameless scroll bar in "_s + (node->parent() && node->parent()->object() ? QString::fromLatin1(node->parent()->object()->metaObject()->className()) + u" "_s + node->parent()->object()->objectName() : QString())));
            // A tab is a page's, in a list of them; a choice of one among a few is a radio button.
            if (role == QAccessible::PageTab)
                QVERIFY2(node->parent() && node->parent()->role() == QAccessible::PageTabList, qPrintable(describe(node)));
            QVERIFY2(!name.startsWith(u'。'), qPrintable(describe(node)));
            // What Qt Quick 6.4 says wrongly by itself. Each action once, the one that operates
            // the control first; SetFocus only where the focus can go, which a label's cannot;
            // a control drawn disabled reads disabled.
            const QStringList actions =
                node->actionInterface() ? node->actionInterface()->actionNames() : QStringList();
            QVERIFY2(actions.size() == QSet<QString>(actions.cbegin(), actions.cend()).size(),
                     qPrintable(describe(node) + u" "_s + actions.join(u',')));
            const QString operating = requiredAction(role);
            if (!operating.isEmpty() && role != QAccessible::EditableText)
                QVERIFY2(!actions.isEmpty() && actions.first() == operating,
                         qPrintable(describe(node) + u" "_s + actions.join(u',')));
            QVERIFY2(
                actions.contains(QAccessibleActionInterface::setFocusAction()) == bool(node->state().focusable),
                qPrintable(describe(node) + u" "_s + actions.join(u',')
                           + (node->object() ? u" "_s + QString::fromLatin1(node->object()->metaObject()->className())
                                             : QString())));
            auto *item = qobject_cast<QQuickItem *>(node->object());
            if (item && (role == QAccessible::StaticText || role == QAccessible::Heading) && !item->activeFocusOnTab())
                QVERIFY2(!node->state().focusable, qPrintable(describe(node)));
            if (item && !item->isEnabled())
                QVERIFY2(node->state().disabled && !node->state().focusable, qPrintable(describe(node)));
            // In the window system's pixels, where a magnifier looks (the screen's scale is 1.5
            // in tst_accessibility_scaled).
            if (item && item->width() >= 1 && item->height() >= 1)
                QVERIFY2(near(node->rect(), nativePlace(item), 2), qPrintable(describe(node)));
            const QString action = requiredAction(role);
            if (action.isEmpty())
                continue;
            ++controls;
            QVERIFY2(!name.trimmed().isEmpty(), qPrintable(u"no name: "_s + describe(node)));
            QVERIFY2(offers(node, action), qPrintable(describe(node) + u" lacks "_s + action));
            if (role == QAccessible::Slider || role == QAccessible::SpinBox) {
                QVERIFY2(offers(node, QAccessibleActionInterface::decreaseAction()), qPrintable(describe(node)));
                QVERIFY2(node->valueInterface() && node->valueInterface()->currentValue().isValid(), qPrintable(describe(node)));
            }
        }
        QVERIFY2(controls >= 2, qPrintable(QString::number(controls)));
        // The window's place, and what lies at the middle of the focused control, in the same
        // pixels.
        const qreal scale = app.window->screen()->devicePixelRatio();
        const QRect frame(QPointF(QPointF(app.window->position()) * scale).toPoint(),
                          QSizeF(QSizeF(app.window->size()) * scale).toSize());
        QVERIFY2(near(app.root()->rect(), frame, 2),
                 qPrintable(u"%1,%2 %3x%4"_s.arg(app.root()->rect().x())
                                .arg(app.root()->rect().y())
                                .arg(app.root()->rect().width())
                                .arg(app.root()->rect().height())));
        if (QQuickItem *focus = app.window->activeFocusItem(); focus && QAccessible::queryAccessibleInterface(focus)) {
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(focus);
            const QPoint middle = node->rect().center();
            // The control itself or a part of it.
            QAccessibleInterface *hit = app.root()->childAt(middle.x(), middle.y());
            QAccessibleInterface *up = hit;
            while (up && up->object() != focus)
                up = up->parent();
            QVERIFY2(up, qPrintable(describe(node) + u" hit "_s + describe(hit)));
        }

        // The keyboard's controls, each reachable in the tree by name.
        QList<QQuickItem *> items{app.window->contentItem()};
        for (qsizetype i = 0; i < items.size(); ++i) {
            QQuickItem *item = items[i];
            if (!item->isVisible())
                continue;
            items.append(item->childItems());
            if (!item->activeFocusOnTab() || qstrcmp(item->metaObject()->className(), "QQuickTextInput") == 0)
                continue;  // a spin box's own text field goes with the spin box
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(item);
            // A calendar is operated through its days, a time wheel by stepping.
            bool operable = node && (!requiredAction(node->role()).isEmpty() || offers(node, QAccessibleActionInterface::pressAction())
                                     || offers(node, QAccessibleActionInterface::increaseAction()));
            for (int c = 0; node && !operable && c < node->childCount(); ++c)
                operable = offers(node->child(c), QAccessibleActionInterface::pressAction());
            QVERIFY2(operable && !node->text(QAccessible::Name).isEmpty(),
                     qPrintable(u"focusable but not operable: "_s + QString::fromLatin1(item->metaObject()->className())
                                + u" "_s + item->objectName() + u" "_s + describe(node)));
        }

        // A write left waiting for consent is answered, so it ends before the stores do.
        if (app.find(QAccessible::Heading, u"「健康」数据访问"_s)) {
            QVERIFY(app.press(u"不允许"_s));
            QTRY_VERIFY_WITH_TIMEOUT(!app.screenModel()->property("isWriting").toBool(), 20000);
        }
    }
};

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    installQuickAccessible();
    QGuiApplication::setFont(QFont(u"Noto Sans CJK SC"_s));
    QStringList args = QCoreApplication::arguments();
    if (args.removeAll(u"--controls"_s) > 0) {
        TestAccessibleControls controls;
        return QTest::qExec(&controls, args);
    }
    TestAccessibility test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessibility.moc"
