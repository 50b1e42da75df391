// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen_reader.h"

#include <QQuickItem>

namespace paceloom {

// Each method builds a short-lived accessibility event on the stack, passes it to Qt, then emits
// told() with the same details.
ScreenReader::ScreenReader(QObject *parent) : QObject(parent) {}

void ScreenReader::announce(QQuickItem *region)
{
    if (!region || !region->isVisible())
        return;
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(region);
    // A visible region without an accessible name sends neither event, so told() stays silent too.
    if (!node || node->text(QAccessible::Name).isEmpty())
        return;
    for (const QAccessible::Event type : {QAccessible::ObjectShow, QAccessible::Alert}) {
        QAccessibleEvent event(region, type);
        QAccessible::updateAccessibility(&event);
        emit told(region, type, {});
    }
}

void ScreenReader::valueChanged(QQuickItem *item, const QVariant &value)
{
    // Only null is dropped here: unlike announce(), a hidden item still reports its value.
    if (!item)
        return;
    QAccessibleValueChangeEvent event(item, value);
    QAccessible::updateAccessibility(&event);
    emit told(item, QAccessible::ValueChanged, value);
}

}  // namespace paceloom
