// SPDX-License-Identifier: GPL-3.0-or-later
// Qt Quick 6.4's own accessible interfaces, put right where they mislead a screen reader or a
// magnifier and QML cannot reach (see quick_accessible.cpp).
#pragma once

#include <QAccessible>
#include <QObject>
#include <QRect>

class QWindow;

namespace paceloom {

// The state changes the wrapped interfaces send, as they are handed to Qt's accessibility (which
// passes them on only while a reader is attached, never offscreen): what tests listen to.
class QuickAccessibleEvents : public QObject {
    Q_OBJECT

public:
    static QuickAccessibleEvents *instance();

signals:
    void stateChanged(QObject *object, QAccessible::State changed);
};

// Wraps every Qt Quick item's and window's accessible interface from now on; once, at start,
// before the window is made.
void installQuickAccessible();

// `rect`, in Qt's device-independent pixels on `window`'s screen, in the window system's own,
// which assistive technology reads (an X11 screen's pixels).
QRect nativeScreenRect(const QRect &rect, const QWindow *window);

}  // namespace paceloom
