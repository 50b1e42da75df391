// SPDX-License-Identifier: GPL-3.0-or-later
// Where the main window opens.
#pragma once

#include <QRect>
#include <QSize>

namespace paceloom {

// Where the window opens on a screen whose free area is `available`: the saved geometry when
// it is valid and meets the area, else `preferred` centred; either way shrunk to the area and
// moved wholly inside it, in both directions (a 360-point-wide screen gets a 360-point-wide
// window at its left edge), and no smaller than `minimum` where the area allows.
QRect fitWindow(const QRect &saved, const QSize &preferred, const QSize &minimum, const QRect &available);

}  // namespace paceloom
