// SPDX-License-Identifier: GPL-3.0-or-later
#include "fresh_ids.h"

#include <QRandomGenerator>

#include <vector>

namespace paceloom {

void assignFreshIds(QList<RoutePoint> &points)
{
    if (points.isEmpty())
        return;
    // Four 32-bit words make the 128 bits of one id, so point i takes words 4i to 4i+3 and no word
    // is used twice.
    std::vector<quint32> words(static_cast<std::size_t>(points.size()) * 4);
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    const quint32 *w = words.data();
    for (RoutePoint &p : points) {
        QUuid &id = p.id;
        id.data1 = w[0];
        id.data2 = ushort(w[1] >> 16);
        // Version 4 and the RFC 4122 variant, as QUuid::createUuid() sets them.
        id.data3 = ushort((w[1] & 0x0FFFu) | 0x4000u);
        for (int i = 0; i < 4; ++i)
            id.data4[i] = uchar(w[2] >> (8 * i));
        for (int i = 0; i < 4; ++i)
            id.data4[4 + i] = uchar(w[3] >> (8 * i));
        // Must follow the loops that fill data4, which would overwrite the variant. The low six
        // bits stay random: 0xFF becomes 0xBF.
        id.data4[0] = uchar((id.data4[0] & 0x3Fu) | 0x80u);
        w += 4;
    }
}

}  // namespace paceloom
