// SPDX-License-Identifier: GPL-3.0-or-later
// The random moments at which the kill tests stop a writer. The seed is printed, and
// PACELOOM_KILL_SEED=<that seed> replays a failed run's moments.
#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QtGlobal>

namespace paceloom::testing {

inline QRandomGenerator killDelays()
{
    bool given = false;
    const quint32 chosen = qEnvironmentVariable("PACELOOM_KILL_SEED").toUInt(&given);
    const quint32 seed = given ? chosen : QRandomGenerator::system()->generate();
    qInfo("kill delays from PACELOOM_KILL_SEED=%u", seed);
    return QRandomGenerator(seed);
}

}  // namespace paceloom::testing
