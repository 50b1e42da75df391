// SPDX-License-Identifier: GPL-3.0-or-later
#include "shown_text.h"

namespace paceloom {

QString shownText(QStringView text, qsizetype limit)
{
    if (limit < 1)
        limit = 1;
    // Counted in code points, so a value of CJK or emoji is cut after as many characters.
    qsizetype cut = 0;
    for (qsizetype kept = 0; cut < text.size(); ++kept) {
        const qsizetype width = text[cut].isHighSurrogate() && cut + 1 < text.size() && text[cut + 1].isLowSurrogate() ? 2 : 1;
        if (kept == limit - 1) {
            // The last place goes to the character itself when nothing follows it.
            if (cut + width == text.size())
                return text.toString();
            return text.first(cut).toString() + u'…';
        }
        cut += width;
    }
    return text.toString();
}

}  // namespace paceloom
