// SPDX-License-Identifier: GPL-3.0-or-later
// What Qt Quick 6.4's own accessible interface for an item (QAccessibleQuickItem, private to Qt)
// gets wrong for a reader, put right around it, since QML can change none of it:
// - every label (StaticText) says it is focusable and offers SetFocus, which no key reaches: here
//   an item is focusable only when the keyboard can give it the focus (a control's focusPolicy,
//   another item's activeFocusOnTab), and SetFocus is offered exactly then;
// - a page tab lists SetFocus before Press, and the QML action handlers repeat Toggle and Press:
//   a reader's default is the first action, so the one that operates the control comes first,
//   and each once;
// - a disabled control reads enabled (Qt 6.4 looks at the role and the QML Accessible properties
//   only: the file dialog's 导入 said enabled while drawn disabled); here it reads disabled and
//   not focusable, and a control drawn disabled that keeps the keyboard focus while it is busy
//   (`shownDisabled`) reads disabled; each change of either is sent as a state change, which Qt
//   6.4 never sends;
// - positions are in the window system's pixels: Qt gives them in its device-independent ones and
//   its AT-SPI bridge passes them on as they are, so with QT_SCALE_FACTOR=1.5 a focus-following
//   magnifier looked at two thirds of the real place.
// Qt's interface is made by Qt's own factory, asked through queryAccessibleInterface while this
// factory steps aside for that object; the cache then holds it under an id of its own, which is
// let go with the item.
#include "quick_accessible.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopedValueRollback>
#include <QScreen>

#include <utility>

using namespace Qt::StringLiterals;

namespace paceloom {

QuickAccessibleEvents *QuickAccessibleEvents::instance()
{
    static QuickAccessibleEvents events;
    return &events;
}

QRect nativeScreenRect(const QRect &rect, const QWindow *window)
{
    const QScreen *screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // Wayland has no global positions; the compositor scales what it is given.
    if (rect.isNull() || !screen || QGuiApplication::platformName().startsWith(u"wayland"_s))
        return rect;
    const qreal factor = screen->devicePixelRatio();
    if (factor == 1)
        return rect;
    // Qt scales a screen's content about the screen's corner, which it keeps where it is.
    const QPoint origin = screen->geometry().topLeft();
    const QPointF topLeft = QPointF(origin) + QPointF(rect.topLeft() - origin) * factor;
    return QRect(qRound(topLeft.x()), qRound(topLeft.y()), qRound(rect.width() * factor),
                 qRound(rect.height() * factor));
}

namespace {

// The object whose interface Qt's own factory is making right now.
QObject *steppingAsideFor = nullptr;

bool isQuick(QObject *object)
{
    return qobject_cast<QQuickItem *>(object) || qobject_cast<QQuickWindow *>(object);
}

// Whether the keyboard can give `item` the focus.
bool takesKeyboardFocus(const QQuickItem *item)
{
    if (item->hasActiveFocus())
        return true;
    const QVariant policy = item->property("focusPolicy");
    if (policy.isValid())
        return policy.toInt() != Qt::NoFocus;
    return item->activeFocusOnTab();
}

// The action that operates a control of `role`, which comes first.
QString operatingAction(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::ComboBox:
    case QAccessible::Link:
        return QAccessibleActionInterface::pressAction();
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
        return QAccessibleActionInterface::toggleAction();
    default:
        return {};
    }
}

// The roles a user operates.
bool isControl(QAccessible::Role role)
{
    return !operatingAction(role).isEmpty() || role == QAccessible::Slider || role == QAccessible::SpinBox
        || role == QAccessible::EditableText || role == QAccessible::ScrollBar;
}

// Sends a control's change of availability, which Qt Quick 6.4 leaves unsaid.
class AvailabilityWatcher : public QObject {
    Q_OBJECT

public:
    explicit AvailabilityWatcher(QQuickItem *item) : QObject(item)
    {
        setObjectName(u"availabilityWatcher"_s);
        connect(item, &QQuickItem::enabledChanged, this, &AvailabilityWatcher::changed);
        const QMetaObject *meta = item->metaObject();
        const int shown = meta->indexOfProperty("shownDisabled");
        if (shown >= 0 && meta->property(shown).hasNotifySignal())
            connect(item, meta->property(shown).notifySignal(), this,
                    metaObject()->method(metaObject()->indexOfSlot("changed()")));
    }

public slots:
    void changed()
    {
        QAccessible::State what;
        what.disabled = true;
        what.focusable = true;
        QAccessibleStateChangeEvent event(parent(), what);
        QAccessible::updateAccessibility(&event);
        emit QuickAccessibleEvents::instance()->stateChanged(parent(), what);
    }
};

class QuickAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit QuickAccessible(QAccessibleInterface *qt) : m_qt(qt) { }

    bool isValid() const override { return m_qt->isValid(); }
    QObject *object() const override { return m_qt->object(); }
    QWindow *window() const override { return m_qt->window(); }
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        return m_qt->relations(match);
    }
    QAccessibleInterface *focusChild() const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *parent() const override { return m_qt->parent(); }
    QAccessibleInterface *child(int index) const override { return m_qt->child(index); }
    int childCount() const override { return m_qt->childCount(); }
    int indexOfChild(const QAccessibleInterface *child) const override { return m_qt->indexOfChild(child); }
    QString text(QAccessible::Text type) const override { return m_qt->text(type); }
    void setText(QAccessible::Text type, const QString &text) override { m_qt->setText(type, text); }
    QRect rect() const override { return nativeScreenRect(m_qt->rect(), window()); }
    QAccessible::Role role() const override { return m_qt->role(); }
    QAccessible::State state() const override;
    QColor foregroundColor() const override { return m_qt->foregroundColor(); }
    QColor backgroundColor() const override { return m_qt->backgroundColor(); }
    void virtual_hook(int id, void *data) override { m_qt->virtual_hook(id, data); }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return m_qt->actionInterface() ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
        return m_qt->interface_cast(type);
    }

    QStringList actionNames() const override;
    void doAction(const QString &name) override
    {
        if (actionNames().contains(name))
            m_qt->actionInterface()->doAction(name);
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        return m_qt->actionInterface()->keyBindingsForAction(name);
    }

private:
    QAccessibleInterface *m_qt;
};

QAccessible::State QuickAccessible::state() const
{
    QAccessible::State state = m_qt->state();
    const auto *item = qobject_cast<const QQuickItem *>(object());
    if (!item)
        return state;
    // A text field is focusable as Qt says.
    if (role() != QAccessible::EditableText)
        state.focusable = takesKeyboardFocus(item);
    if (!item->isEnabled()) {
        state.disabled = true;
        state.focusable = false;
    } else if (item->property("shownDisabled").toBool()) {
        state.disabled = true;
    }
    return state;
}

QStringList QuickAccessible::actionNames() const
{
    QStringList names = m_qt->actionInterface()->actionNames();
    names.removeDuplicates();
    const QString setFocus = QAccessibleActionInterface::setFocusAction();
    if (!state().focusable)
        names.removeAll(setFocus);
    else if (!names.contains(setFocus))
        names.append(setFocus);
    if (const qsizetype at = names.indexOf(operatingAction(role())); at > 0)
        names.move(at, 0);
    return names;
}

QAccessibleInterface *QuickAccessible::focusChild() const
{
    auto *window = qobject_cast<QQuickWindow *>(object());
    if (!window)
        return m_qt->focusChild();
    // Qt's own compares the focus's interface with itself, which this one is not: it would ask
    // this window again, round and round.
    QObject *focus = window->focusObject();
    if (!focus || focus == window)
        return const_cast<QuickAccessible *>(this);
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(focus);
    if (!node)
        return nullptr;
    QAccessibleInterface *inner = node->focusChild();
    return inner ? inner : node;
}

QAccessibleInterface *QuickAccessible::childAt(int x, int y) const
{
    // As Qt's own, but against the children's rectangles in the same pixels as the point.
    const auto *item = qobject_cast<const QQuickItem *>(object());
    if (item && item->clip() && !rect().contains(x, y))
        return nullptr;
    for (int i = childCount() - 1; i >= 0; --i) {
        QAccessibleInterface *node = child(i);
        if (!node || node->state().invisible)
            continue;
        if (QAccessibleInterface *inner = node->childAt(x, y))
            return inner;
        if (node->rect().contains(x, y))
            return node;
    }
    return nullptr;
}

QAccessibleInterface *quickFactory(const QString &, QObject *object)
{
    if (!object || object == steppingAsideFor || !isQuick(object))
        return nullptr;
    QAccessibleInterface *qt = nullptr;
    {
        const QScopedValueRollback aside(steppingAsideFor, object);
        qt = QAccessible::queryAccessibleInterface(object);
    }
    if (!qt)
        return nullptr;
    // Qt's interface goes with its object, after the cache has let go of this one.
    const QAccessible::Id qtId = QAccessible::uniqueId(qt);
    QObject::connect(object, &QObject::destroyed, [qtId] {
        if (QCoreApplication::instance() && QAccessible::accessibleInterface(qtId))
            QAccessible::deleteAccessibleInterface(qtId);
    });
    auto *item = qobject_cast<QQuickItem *>(object);
    if (item && isControl(qt->role()) && !item->findChild<AvailabilityWatcher *>(QString(), Qt::FindDirectChildrenOnly))
        new AvailabilityWatcher(item);
    return new QuickAccessible(qt);
}

}  // namespace

void installQuickAccessible()
{
    static bool installed = false;
    if (!std::exchange(installed, true))
        QAccessible::installFactory(quickFactory);
}

}  // namespace paceloom

#include "quick_accessible.moc"
