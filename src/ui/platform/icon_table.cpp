// SPDX-License-Identifier: GPL-3.0-or-later
#include "icon_table.h"

#include <algorithm>

namespace paceloom {

std::optional<QChar> symbolGlyph(QStringView symbol)
{
    const auto it = std::find_if(symbolIconTable.begin(), symbolIconTable.end(), [&](const SymbolIconTraits &t) {
        return QStringView(t.symbol.data(), qsizetype(t.symbol.size())) == symbol;
    });
    if (it == symbolIconTable.end())
        return std::nullopt;
    return QChar(it->glyph);
}

}  // namespace paceloom
