// SPDX-License-Identifier: GPL-3.0-or-later
#include "icon_table.h"

#include <algorithm>

namespace paceloom {

// Finds a symbol's glyph by scanning the table from the start and comparing whole names, case
// included. glyph() and hasGlyph() both rest on this search, so they agree on which names are
// known, while symbolNames() lists the table in its own order.
std::optional<QChar> symbolGlyph(QStringView symbol)
{
    const auto it = std::find_if(symbolIconTable.begin(), symbolIconTable.end(), [&](const SymbolIconTraits &t) {
        return QStringView(t.symbol.data(), qsizetype(t.symbol.size())) == symbol;
    });
    if (it == symbolIconTable.end())
        return std::nullopt;
    return QChar(it->glyph);
}

QString SymbolIcons::glyph(const QString &symbol)
{
    const auto glyph = symbolGlyph(symbol);
    return glyph ? QString(*glyph) : QString();
}

bool SymbolIcons::hasGlyph(const QString &symbol)
{
    return symbolGlyph(symbol).has_value();
}

QStringList SymbolIcons::symbolNames()
{
    QStringList names;
    for (const SymbolIconTraits &t : symbolIconTable)
        names.append(QString::fromUtf16(t.symbol.data(), qsizetype(t.symbol.size())));
    return names;
}

}  // namespace paceloom
