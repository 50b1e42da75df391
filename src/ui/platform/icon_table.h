// SPDX-License-Identifier: GPL-3.0-or-later
// System symbol names the screens use, mapped to glyphs of the Material Icons font. Icons are drawn
// as text so they take their label's size and colour.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>
#include <string_view>

namespace paceloom {

struct SymbolIconTraits {
    std::u16string_view symbol;  // the design's system symbol name
    char16_t glyph;              // Material Icons code point
    std::u16string_view material;  // the glyph's Material name, for people reading the table
};

inline constexpr std::array<SymbolIconTraits, 44> symbolIconTable{{
    // Tabs
    {u"waveform.path.ecg", 0xeaa2, u"monitor_heart"},
    {u"square.stack.3d.up", 0xe53b, u"layers"},
    {u"point.topleft.down.curvedto.point.bottomright.up", 0xeacd, u"route"},
    {u"slider.horizontal.3", 0xe429, u"tune"},
    // Activity kinds
    {u"figure.run", 0xe566, u"directions_run"},
    // A runner in a ring: the dumbbell once here read as a resize arrow at 16 px.
    {u"figure.run.treadmill", 0xef6f, u"run_circle"},
    {u"figure.walk", 0xe536, u"directions_walk"},
    {u"figure.outdoor.cycle", 0xe52f, u"directions_bike"},
    // A distance, told apart from the walker of the step count.
    {u"ruler", 0xe41c, u"straighten"},
    // Buttons of the screens
    {u"checkmark.seal", 0xef76, u"verified"},
    {u"xmark", 0xe5cd, u"close"},
    {u"xmark.circle", 0xe888, u"highlight_off"},
    {u"arrow.counterclockwise", 0xe5d5, u"refresh"},
    {u"clock.arrow.circlepath", 0xe889, u"history"},
    {u"dice", 0xeb40, u"casino"},
    {u"doc.badge.plus", 0xe89c, u"note_add"},
    {u"doc.text", 0xe873, u"description"},
    {u"heart.text.square", 0xe87d, u"favorite"},
    {u"play.fill", 0xe037, u"play_arrow"},
    {u"stop.fill", 0xe047, u"stop"},
    {u"square.and.arrow.up", 0xe6b8, u"ios_share"},
    {u"text.magnifyingglass", 0xf02f, u"manage_search"},
    {u"tray.and.arrow.down.fill", 0xe168, u"move_to_inbox"},
    {u"trash", 0xe872, u"delete"},
    {u"ellipsis", 0xe5d3, u"more_horiz"},
    // The desktop toolkit's own
    {u"calendar", 0xe935, u"calendar_today"},
    {u"clock", 0xe8b5, u"schedule"},
    {u"chevron.left", 0xe5cb, u"chevron_left"},
    {u"chevron.right", 0xe5cc, u"chevron_right"},
    {u"chevron.down", 0xe5cf, u"expand_more"},
    {u"plus", 0xe145, u"add"},
    {u"minus", 0xe15b, u"remove"},
    {u"checkmark", 0xe5ca, u"check"},
    {u"folder", 0xe2c8, u"folder_open"},
    {u"doc.on.doc", 0xe14d, u"content_copy"},
    {u"square.and.arrow.down", 0xe171, u"save_alt"},
    {u"heart.circle", 0xe1d5, u"health_and_safety"},
    {u"flame", 0xef55, u"local_fire_department"},
    {u"arrow.up.forward.app", 0xe89e, u"open_in_new"},
    // The question before replacing a file
    {u"exclamationmark.triangle", 0xe002, u"warning"},
    {u"arrow.triangle.2.circlepath", 0xe863, u"autorenew"},
    // Qt's file dialog, where the desktop has none
    {u"arrow.up", 0xe5d8, u"arrow_upward"},
    {u"folder.fill", 0xe2c7, u"folder"},
    {u"doc", 0xe24d, u"insert_drive_file"},
}};

// The glyph of a symbol name; nothing for a name the table lacks.
std::optional<QChar> symbolGlyph(QStringView symbol);

// The table as the screens read it.
class SymbolIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit SymbolIcons(QObject *parent = nullptr) : QObject(parent) { }

    // The icon font's glyph for a system symbol name; empty text for an unknown name.
    Q_INVOKABLE static QString glyph(const QString &symbol);
    Q_INVOKABLE static bool hasGlyph(const QString &symbol);
    Q_INVOKABLE static QStringList symbolNames();
};

}  // namespace paceloom
