// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a window's user last pressed a pointer (mouse, touch, pen) or a key. Focus that moves
// by no key and no click of its own (a popup closing, the app's move after an action) is drawn
// for a keyboard user and not for a mouse user, and its reason does not tell which one caused it.
#pragma once

class QWindow;

namespace paceloom::PointerInput {

// True when the last press in `window` was a pointer's; watches the window from the first call
// on (false until then).
bool lastPressWasPointer(QWindow *window);

}  // namespace paceloom::PointerInput
