// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard_focus.h"
#include "pointer_input.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>

#include <algorithm>

namespace paceloom {

void KeyboardFocus::stackAfter(QQuickItem *item, QQuickItem *sibling)
{
    if (item && sibling && item != sibling && item->parentItem() && item->parentItem() == sibling->parentItem())
        item->stackAfter(sibling);
}

bool KeyboardFocus::revealFocus(QQuickItem *item)
{
    if (!item)
        return false;
    // Controls say how they got focus; other items do not, and are shown.
    const QVariant reason = item->property("focusReason");
    if (reason.isValid() && reason.toInt() == Qt::MouseFocusReason)
        return false;
    // Focus put there by no key and no click (a closing popup handing it back, assistive
    // technology's SetFocus, the app's own move) is drawn as the keyboard's is, unless a click
    // caused it (a popup closed, an action pressed by the mouse): a mouse user sees no ring.
    if (reason.isValid() && PointerInput::lastPressWasPointer(item->window()))
        item->setProperty("focusReason", int(Qt::MouseFocusReason));
    else if (reason.isValid() && (reason.toInt() == Qt::OtherFocusReason || reason.toInt() == Qt::PopupFocusReason))
        item->setProperty("focusReason", int(Qt::TabFocusReason));
    return revealItem(item);
}

bool KeyboardFocus::revealItem(QQuickItem *item, qreal margin)
{
    bool moved = false;
    // The part that has to show: the item in its innermost view, then that view in the next.
    QQuickItem *target = item;
    for (QQuickItem *view = item ? item->parentItem() : nullptr; view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable"))
            continue;
        auto *content = view->property("contentItem").value<QQuickItem *>();
        if (!content || !content->isAncestorOf(target)) {
            target = view;
            continue;
        }
        const QRectF shape = target->mapRectToItem(content, QRectF(0, 0, target->width(), target->height()));
        const qreal height = view->height();
        const qreal originY = view->property("originY").toReal();
        const qreal lowest = originY;
        const qreal highest = originY + std::max<qreal>(0, view->property("contentHeight").toReal() - height);
        const qreal was = view->property("contentY").toReal();
        const qreal top = shape.top() - margin;
        const qreal bottom = shape.bottom() + margin;
        qreal y = was;
        if (bottom - top > height) {
            if (shape.bottom() <= was || shape.top() >= was + height)
                y = top;
        } else if (top < was) {
            y = top;
        } else if (bottom > was + height) {
            y = bottom - height;
        }
        y = std::clamp(y, lowest, std::max(lowest, highest));
        if (y != was) {
            view->setProperty("contentY", y);
            moved = true;
        }
        target = view;
    }
    return moved;
}

}  // namespace paceloom
