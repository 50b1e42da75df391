// SPDX-License-Identifier: GPL-3.0-or-later
// What the app answers on its command line without a window: --help and --version. Asked first
// thing in main, before a QGuiApplication exists, so neither needs a display.
#pragma once

#include <optional>

namespace paceloom {

// The exit code when the arguments ask for help or the version (printed on standard output);
// nothing when the app should start.
std::optional<int> answerCommandLine(int argc, const char *const *argv);

}  // namespace paceloom
