// SPDX-License-Identifier: GPL-3.0-or-later
#include "interface_language.h"

#include "app_stores.h"
#include "prefs/language.h"

namespace paceloom {

// Ties the stored language choice to the running interface. The getters read the preferences and
// Language afresh, so nothing here can go stale; setChoice() parses, stores, applies and
// retranslates in that order.
InterfaceLanguage::InterfaceLanguage(Preferences &preferences, QQmlEngine *engine, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_engine(engine)
{
}

InterfaceLanguage *InterfaceLanguage::create(QQmlEngine *engine, QJSEngine *)
{
    PreferencesStore *store = installedStore(engine, &AppStores::preferences, "PreferencesStore");
    return store ? new InterfaceLanguage(store->preferences(), engine) : nullptr;
}

QString InterfaceLanguage::choice() const { return Language::rawValue(Language::storedChoice(m_preferences)); }

QString InterfaceLanguage::language() const { return Language::current(); }

bool InterfaceLanguage::isEnglish() const { return Language::current() == QString::fromUtf16(Language::english); }

void InterfaceLanguage::setChoice(const QString &raw)
{
    const std::optional<LanguageChoice> choice = Language::parseChoice(raw);
    if (!choice)
        return;
    if (Language::storeChoice(m_preferences, *choice)) {
        // Read before apply() changes it. Going from "zh" to "system" on a Chinese desktop leaves
        // the language as it was, so the bindings are not evaluated again.
        const QString before = Language::current();
        Language::apply(Language::effective(*choice));
        if (m_engine && Language::current() != before)
            m_engine->retranslate();
    }
    // Sent even when storing failed, so the control reads the old choice back.
    emit changed();
}

}  // namespace paceloom
