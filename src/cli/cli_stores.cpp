// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_stores.h"

#include <QTimeZone>

namespace paceloom::cli {

// Builds each store the first time it is asked for and returns that same object from then on. The
// settings and the quota store both work over preferences(), so asking for either one first also
// creates the preferences object they share.
Preferences &CliStores::preferences()
{
    if (!m_preferences)
        m_preferences = std::make_unique<SettingsPreferences>();
    return *m_preferences;
}

AppSettings &CliStores::settings()
{
    if (!m_settings)
        m_settings = std::make_unique<AppSettings>(preferences());
    return *m_settings;
}

QuotaStore &CliStores::quota()
{
    // The time zone is looked up once, when the store is built.
    if (!m_quota)
        m_quota = std::make_unique<QuotaStore>(preferences(), QTimeZone::systemTimeZone());
    return *m_quota;
}

HistoryStore &CliStores::history()
{
    if (!m_history)
        m_history = std::make_unique<HistoryStore>();
    return *m_history;
}

RouteLibrary &CliStores::routes()
{
    if (!m_routes)
        m_routes = std::make_unique<RouteLibrary>();
    return *m_routes;
}

const HealthWriter &CliStores::healthWriter()
{
    if (!m_healthWriter)
        m_healthWriter = std::make_unique<HealthWriter>();
    return *m_healthWriter;
}

}  // namespace paceloom::cli
