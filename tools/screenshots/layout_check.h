// SPDX-License-Identifier: GPL-3.0-or-later
// Walks a window's visible items and reports what a person would see as broken: two texts over
// each other, a text or control past the window or outside its card, a text wrapped one character
// a line, a word split across lines, a text elided.
#pragma once

#include <QString>
#include <QStringList>

class QQuickWindow;

namespace paceloom::layout {

// Every fault found in the window as it is now, each naming the item's path and its text. What is
// only untidy (a lone character on a text's last line) goes to `notes`.
QStringList check(QQuickWindow &window, QStringList *notes = nullptr);

}  // namespace paceloom::layout
