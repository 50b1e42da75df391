// SPDX-License-Identifier: GPL-3.0-or-later
// What the health store accepts: each check returns why an object is refused, or nothing.
#pragma once

#include "health_store.h"

#include <optional>

namespace paceloom::HealthValidation {

std::optional<QString> invalidReason(const Workout &workout);
std::optional<QString> invalidReason(const QuantitySample &sample);
std::optional<QString> invalidReason(const Location &location);

}  // namespace paceloom::HealthValidation
