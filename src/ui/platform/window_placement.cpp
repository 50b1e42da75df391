// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_placement.h"

#include <algorithm>

namespace paceloom {

// Picks a size first and then a position, because the position's limits depend on the final size;
// the result depends on the four arguments alone.
QRect fitWindow(const QRect &saved, const QSize &preferred, const QSize &minimum, const QRect &available)
{
    if (available.isEmpty())
        return saved.isValid() ? saved : QRect(QPoint(0, 0), preferred);
    const bool useSaved = saved.isValid() && saved.intersects(available);
    QSize size = useSaved ? saved.size() : preferred;
    // The bound comes last, so the area wins over `minimum` when they conflict.
    size = size.expandedTo(minimum).boundedTo(available.size());
    QPoint place = useSaved ? saved.topLeft() : available.center() - QPoint(size.width() / 2, size.height() / 2);
    // right() is left + width - 1, hence the + 1: a 360-wide window in a 360-wide area at 0 clamps
    // to 0 … 0.
    place.setX(std::clamp(place.x(), available.left(), available.right() + 1 - size.width()));
    place.setY(std::clamp(place.y(), available.top(), available.bottom() + 1 - size.height()));
    return QRect(place, size);
}

}  // namespace paceloom
