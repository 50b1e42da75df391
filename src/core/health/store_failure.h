// SPDX-License-Identifier: GPL-3.0-or-later
// What the SQLite health store tells its caller when it refuses or fails; the texts appear inside
// the writer's messages and the command-line tool's errors.
#pragma once

#include "health_store.h"

#include <QString>

namespace paceloom {

enum class StoreFailure {
    noDataLocation,
    cannotOpen,
    newerSchema,
    olderSchema,
    foreignDatabase,
    database,
    notAuthorized,
    notDetermined,
    invalidObject,
    duplicateObject,
    workoutMissing,
    emptyRoute,
    routeFinished,
};

QString failureText(StoreFailure failure, const QString &detail = {});

inline HealthStoreOutcome fail(StoreFailure failure, const QString &detail = {})
{
    return HealthStoreOutcome::failure(failureText(failure, detail));
}

}  // namespace paceloom
