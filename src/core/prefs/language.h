// SPDX-License-Identifier: GPL-3.0-or-later
// The interface language: the user's choice on the Settings screen ("system" follows the desktop),
// and the translator that carries it. Chinese is the source text of every string, so choosing
// Chinese installs nothing; English installs the compiled catalogue embedded in this library.
// The app and paceloom-cli both start from here, so they always speak the same language.
#pragma once

#include "preferences.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace paceloom {

enum class LanguageChoice { system, chinese, english };

namespace Language {

inline constexpr const char16_t *key = u"paceloom.settings.language";
inline constexpr const char16_t *chinese = u"zh";
inline constexpr const char16_t *english = u"en";

// "system", "zh", "en".
QString rawValue(LanguageChoice choice);
std::optional<LanguageChoice> parseChoice(QStringView raw);

// The stored choice; "system" when absent or unknown.
LanguageChoice storedChoice(const Preferences &preferences);
bool storeChoice(Preferences &preferences, LanguageChoice choice);

// The desktop's language as gettext reads it: the first entry of LANGUAGE that names Chinese or
// English, else the first set of LC_ALL, LC_MESSAGES, LANG. Chinese for zh*, for C/POSIX and
// when nothing is set (the design's own language); English for every other language, since a
// reader of neither is better served by English. `neutral` stands in for Chinese where the
// environment names no language: paceloom-cli's own words are English, so it passes English.
QString fromEnvironment(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                        QStringView neutral = chinese);

// "zh" or "en" for a choice, the environment deciding "system".
QString effective(LanguageChoice choice,
                  const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                  QStringView neutral = chinese);

// Installs (or removes) the English catalogue in the running application; false when the
// catalogue could not be loaded, and Chinese stays. Needs a QCoreApplication.
bool apply(const QString &language);
// The language apply() last installed: "zh" until English was.
QString current();

// The stored choice, resolved and applied: what a program's main calls at start.
QString applyStored(const Preferences &preferences, QStringView neutral = chinese);
// The same from the standard settings file, which `open` opens, called only when the file is
// there (the system's choice otherwise): paceloom-cli's start, so a command it refuses leaves no
// settings folder behind.
QString applyStoredIfAny(const std::function<const Preferences &()> &open, QStringView neutral = chinese);

// Calls `changed` each time a catalogue is installed or removed, for as long as `owner` lives: a
// property whose texts are translated when read gives its NOTIFY signal from here, so a binding
// reads it again in the new language. Nothing happens without a QCoreApplication or when `owner`
// lives in another thread.
void watchChanges(QObject *owner, std::function<void()> changed);

}  // namespace Language

}  // namespace paceloom
