// SPDX-License-Identifier: GPL-3.0-or-later
// Environment changes that last for one scope: the old value (or its absence) comes back when the
// scope ends, also when a failed check returns early.
#pragma once

#include <QByteArray>
#include <QScopeGuard>

#include <ctime>

namespace paceloom::testing {

[[nodiscard]] inline auto overrideEnvironment(const char *name, const QByteArray &value)
{
    const bool wasSet = qEnvironmentVariableIsSet(name);
    const QByteArray saved = qgetenv(name);
    qputenv(name, value);
    return qScopeGuard([name, wasSet, saved] {
        if (wasSet)
            qputenv(name, saved);
        else
            qunsetenv(name);
        tzset();  // in case it was TZ
    });
}

}  // namespace paceloom::testing
