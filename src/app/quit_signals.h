// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM (a logout, a service manager, kill) and SIGHUP (the terminal went away) end the app as
// closing its window does: the window's place is saved and the stores settle, where the default
// action would end the process on the spot.
#pragma once

#include <functional>

class QObject;

namespace paceloom::QuitSignals {

// Calls `quit` on `context`'s thread when either signal arrives; a second one ends the process
// at once, as the default action does, for an app that no longer answers.
void install(QObject *context, std::function<void()> quit);

}  // namespace paceloom::QuitSignals
