// SPDX-License-Identifier: GPL-3.0-or-later
// paceloom-cli's composition root, in the shape of the app's Stores: main() owns one and hands it
// to the command it runs. Each store opens on first use over the user's own files, so a command
// opens only what it needs and one it refuses leaves no folder behind; nothing in core keeps an
// instance of its own, and tests point the tool at their folders through XDG_* as for a user.
#pragma once

#include "health/health_writer.h"
#include "prefs/app_settings.h"
#include "prefs/preferences.h"
#include "prefs/quota_store.h"
#include "records/history_store.h"
#include "records/route_library.h"

#include <memory>

namespace paceloom::cli {

class CliStores {
public:
    CliStores() = default;
    CliStores(const CliStores &) = delete;
    CliStores &operator=(const CliStores &) = delete;

    // The settings file (Paceloom.ini) and what is read through it.
    Preferences &preferences();
    AppSettings &settings();
    QuotaStore &quota();
    HistoryStore &history();
    // The library of saved routes, shared with the app's Routes tab.
    RouteLibrary &routes();
    // The writer over the health database at its default location.
    const HealthWriter &healthWriter();

private:
    // Declared in the order of their dependencies; destroyed the other way round.
    std::unique_ptr<SettingsPreferences> m_preferences;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<QuotaStore> m_quota;
    std::unique_ptr<HistoryStore> m_history;
    std::unique_ptr<RouteLibrary> m_routes;
    std::unique_ptr<HealthWriter> m_healthWriter;
};

}  // namespace paceloom::cli
