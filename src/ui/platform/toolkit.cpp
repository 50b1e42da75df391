// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit.h"
#include "pointer_input.h"

#include "file_transfer.h"
#include "icon_table.h"

#include <QCoreApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QDrag>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace paceloom {

using namespace Qt::StringLiterals;

Toolkit::Toolkit(QObject *parent) : QObject(parent) {}

QString Toolkit::glyph(const QString &symbol)
{
    const auto glyph = symbolGlyph(symbol);
    return glyph ? QString(*glyph) : QString();
}

bool Toolkit::hasGlyph(const QString &symbol) { return symbolGlyph(symbol).has_value(); }

QStringList Toolkit::symbolNames()
{
    QStringList names;
    // Names come out in the table's order, with the length passed explicitly so that no terminator
    // is relied on.
    for (const SymbolIconTraits &t : symbolIconTable)
        names.append(QString::fromUtf16(t.symbol.data(), qsizetype(t.symbol.size())));
    return names;
}

QString Toolkit::upperLatin(const QString &text)
{
    QString out = text;
    // Works one UTF-16 unit at a time, so the length never changes: ß, whose full upper case is
    // two letters, stays ß.
    for (QChar &c : out) {
        if (c.script() == QChar::Script_Latin)
            c = c.toUpper();
    }
    return out;
}

bool Toolkit::showInFolder(const QString &filePath)
{
    return QDesktopServices::openUrl(folderOf(filePath));
}

void Toolkit::copyText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

QUrl Toolkit::folderOf(const QString &filePath)
{
    return QUrl::fromLocalFile(QFileInfo(filePath).absolutePath());
}

QUrl Toolkit::homeFolder() { return QUrl::fromLocalFile(QDir::homePath()); }

bool Toolkit::openFile(const QString &filePath)
{
    return QFileInfo(filePath).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(filePath));
}

bool Toolkit::fileExists(const QUrl &file) { return file.isLocalFile() && QFileInfo::exists(file.toLocalFile()); }

bool Toolkit::dragFile(QQuickItem *source, const QString &filePath)
{
    std::unique_ptr<QMimeData> data = FileTransfer::fileMimeData({filePath});
    if (!source || !data)
        return false;
    // QDrag::exec runs its own event loop; started from inside a pointer handler's signal it would
    // leave that handler's grab half-done.
    QPointer<QQuickItem> item(source);
    QTimer::singleShot(0, source, [item, mime = data.release()] {
        if (!item) {
            delete mime;
            return;
        }
        auto *drag = new QDrag(item);
        drag->setMimeData(mime);
        drag->exec(Qt::CopyAction, Qt::CopyAction);
        drag->deleteLater();
    });
    // True says the drag is queued, not that anything was dropped.
    return true;
}

QList<QUrl> Toolkit::localFiles(const QList<QUrl> &urls) { return FileTransfer::localFiles(urls); }

QUrl Toolkit::chosenFile(const QUrl &url) { return FileTransfer::chosenFile(url); }

bool Toolkit::isQuickDialog(QObject *dialog)
{
    // QtQuick.Dialogs makes its Quick fallback as a child helper of the dialog; a platform dialog
    // helper is not a child. There is no public property that says which one a dialog uses.
    if (!dialog)
        return false;
    const QObjectList children = dialog->children();
    return std::any_of(children.begin(), children.end(),
                       [](const QObject *child) { return child->inherits("QQuickPlatformFileDialog"); });
}

void Toolkit::exitNow(int status)
{
    // _Exit runs no destructors or exit handlers and need not flush stdio, so the buffers are
    // flushed first.
    std::fflush(nullptr);
    std::_Exit(status);
}

void Toolkit::stackAfter(QQuickItem *item, QQuickItem *sibling)
{
    if (item && sibling && item != sibling && item->parentItem() && item->parentItem() == sibling->parentItem())
        item->stackAfter(sibling);
}

bool Toolkit::revealFocus(QQuickItem *item)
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

bool Toolkit::revealItem(QQuickItem *item, qreal margin)
{
    bool moved = false;
    // The part that has to show: the item in its innermost view, then that view in the next.
    QQuickItem *target = item;
    for (QQuickItem *view = item ? item->parentItem() : nullptr; view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable"))
            continue;
        auto *content = view->property("contentItem").value<QQuickItem *>();
        // The item is inside the view but not in its scrolled content, so scrolling cannot move
        // it; the view itself becomes what the next one out must show.
        if (!content || !content->isAncestorOf(target)) {
            target = view;
            continue;
        }
        // Content coordinates are those of contentY and do not change as the view scrolls.
        const QRectF shape = target->mapRectToItem(content, QRectF(0, 0, target->width(), target->height()));
        const qreal height = view->height();
        const qreal originY = view->property("originY").toReal();
        const qreal lowest = originY;
        // The furthest contentY: 1000 of content in a view of 400 from origin 0 gives 600, and
        // content shorter than the view gives the origin.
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
            // With the view at 0 and 400 high, an item from 450 to 490 and a margin of 12 ends at
            // 502, so the view moves to 102.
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

QRect Toolkit::fitWindow(const QRect &saved, const QSize &preferred, const QSize &minimum, const QRect &available)
{
    if (available.isEmpty())
        return saved.isValid() ? saved : QRect(QPoint(0, 0), preferred);
    const bool useSaved = saved.isValid() && saved.intersects(available);
    QSize size = useSaved ? saved.size() : preferred;
    // The area is applied last, so it wins over `minimum` on a small screen.
    size = size.expandedTo(minimum).boundedTo(available.size());
    QPoint place = useSaved ? saved.topLeft()
                            : available.center() - QPoint(size.width() / 2, size.height() / 2);
    // QRect's right() is left + width - 1, hence the + 1. The size already fits the area, so the
    // upper bound is never below the lower one, which std::clamp requires.
    place.setX(std::clamp(place.x(), available.left(), available.right() + 1 - size.width()));
    place.setY(std::clamp(place.y(), available.top(), available.bottom() + 1 - size.height()));
    return QRect(place, size);
}

}  // namespace paceloom
