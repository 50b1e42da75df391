// SPDX-License-Identifier: GPL-3.0-or-later
// A keyboard user's focus kept in view and in order: scrolled into sight, drawn with its ring when
// no click put it there, and Tab going through a list's rows in their shown order.
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace paceloom {

class KeyboardFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit KeyboardFocus(QObject *parent = nullptr) : QObject(parent) { }

    // Scrolls each Flickable that holds `item` (innermost first) just enough to show it with
    // `margin` around it, so that a keyboard user's focus never sits out of view. An item taller
    // than a view is only brought in when none of it shows (a long text area keeps its own cursor
    // in view). Whether anything moved.
    Q_INVOKABLE static bool revealItem(QQuickItem *item, qreal margin = 12);
    // revealItem() for the window's new focus, unless a click put it there; a control focused
    // by anything but a click (a closing popup, assistive technology) draws its ring. Told here rather than
    // in QML: reading Qt.MouseFocusReason there builds the table of the Qt namespace's names on
    // the window's first focus, some 2 ms of its first frame.
    Q_INVOKABLE static bool revealFocus(QQuickItem *item);

    // Puts `item` right after `sibling` among their parent's children, which is the order Tab
    // follows (a list's rows are made in no particular order). Nothing when they are not siblings.
    Q_INVOKABLE static void stackAfter(QQuickItem *item, QQuickItem *sibling);
};

}  // namespace paceloom
