// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen_reader.h"

#include <QAccessible>
#include <QQuickItem>

namespace paceloom {

ScreenReader::ScreenReader(QObject *parent) : QObject(parent) {}

void ScreenReader::announce(QQuickItem *region)
{
    if (!region || !region->isVisible())
        return;
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(region);
    if (!node || node->text(QAccessible::Name).isEmpty())
        return;
    QAccessibleEvent shown(region, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    QAccessibleEvent alert(region, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void ScreenReader::valueChanged(QQuickItem *item, const QVariant &value)
{
    if (!item)
        return;
    QAccessibleValueChangeEvent event(item, value);
    QAccessible::updateAccessibility(&event);
}

}  // namespace paceloom
