// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader is told beyond what Qt Quick 6.4 tells it by itself. Qt 6.4 has no
// announcement event (QAccessibleAnnouncementEvent arrives in 6.8), and a label whose text changes
// only sends NameChanged, which readers speak for the focused object alone. So a result or a
// refusal is an alert or status line that (re)appears: ObjectShow (AT-SPI "showing", which Orca
// speaks for an alert) and Alert, after the NameChanged its new text sent. Qt 6.4's Quick items
// also send no value change for a slider, spin box, progress bar or wheel, and read their range
// from properties the Controls do not have; valueChanged() sends the event.
#pragma once

#include <QAccessible>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace paceloom {

class ScreenReader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ScreenReader(QObject *parent = nullptr);

    // Says the alert or status line `region` as it now reads; nothing while it is hidden or empty.
    Q_INVOKABLE void announce(QQuickItem *region);
    // The value `item` shows changed to `value`.
    Q_INVOKABLE void valueChanged(QQuickItem *item, const QVariant &value);

signals:
    // Each event as it is handed to Qt's accessibility, which passes it on only while a reader
    // is attached: what tests listen to.
    void told(QObject *object, QAccessible::Event event, const QVariant &value);
};

}  // namespace paceloom
