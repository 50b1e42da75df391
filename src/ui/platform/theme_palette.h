// SPDX-License-Identifier: GPL-3.0-or-later
// The application palette made from Theme's colours, so what Qt draws by itself — the Quick file
// dialog, menus and tooltips, any control that takes its colours from the palette — is as dark as
// the screens.
#pragma once

#include <QPalette>

class QObject;
class QQmlEngine;

namespace paceloom {

// Theme's colours (an object with Theme's colour properties) as a dark palette.
QPalette themePalette(const QObject &theme);
// The engine's instance of the Theme singleton, or none when the module cannot be loaded.
QObject *themeSingleton(QQmlEngine &engine);
// Sets the application palette from the engine's Theme singleton; false when there is none.
bool applyThemePalette(QQmlEngine &engine);

}  // namespace paceloom
