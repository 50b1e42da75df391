// SPDX-License-Identifier: GPL-3.0-or-later
#include "pointer_input.h"

#include <QEvent>
#include <QWindow>

namespace paceloom::PointerInput {

namespace {

// Sees every press on its way into the window.
class PressWatcher : public QObject {
    Q_OBJECT

public:
    // As the window's child, the watcher is deleted with it and can be found again by
    // lastPressWasPointer().
    explicit PressWatcher(QWindow *window) : QObject(window) { window->installEventFilter(this); }
    bool pointer = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            pointer = true;
            break;
        case QEvent::KeyPress:
            pointer = false;
            break;
        default:
            break;
        }
        // False lets the event go on to the window; the watcher only takes note.
        return false;
    }
};

}  // namespace

bool lastPressWasPointer(QWindow *window)
{
    if (!window)
        return false;
    // The child lookup finds the watcher of an earlier call, so repeated calls do not stack up
    // filters and the remembered press is kept.
    auto *watcher = window->findChild<PressWatcher *>(QString(), Qt::FindDirectChildrenOnly);
    if (!watcher)
        watcher = new PressWatcher(window);
    return watcher->pointer;
}

}  // namespace paceloom::PointerInput

#include "pointer_input.moc"
