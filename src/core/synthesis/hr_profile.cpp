// SPDX-License-Identifier: GPL-3.0-or-later
#include "hr_profile.h"

#include "checked_number.h"

#include <algorithm>
#include <cmath>

namespace paceloom {

using namespace Qt::StringLiterals;

namespace {

// The exponent below 1 makes the share rise steeply at low speed: 0.35 at rest, about 0.72 at half
// speed and 1 at full speed.
double intensity(double relativeSpeed)
{
    return std::clamp(0.35 + 0.65 * std::pow(relativeSpeed, 0.8), 0.3, 1.0);
}

}  // namespace

HrProfile HrProfile::fromEditedValues(double restBpm, double maxBpm, double paceMaxSec)
{
    // Clamped before the conversion so absurd values cannot reach the int limits; NaN reads as 0.
    auto whole = [](double v) { return CheckedNumber::saturatedRound<int>(std::clamp(v, -1e6, 1e6)); };
    return HrProfile{whole(restBpm), whole(maxBpm), whole(paceMaxSec)}.sanitized();
}

HrProfile HrProfile::sanitized() const
{
    const int rest = std::clamp(restBpm, 35, 110);
    // A resting rate of 110 lifts the maximum to at least 130, so the reserve never falls below
    // 20.
    const int max = std::max(std::clamp(maxBpm, 120, 230), rest + 20);
    const int pace = std::clamp(paceMaxSec, 150, 600);
    return HrProfile{rest, max, pace};
}

int HrProfile::hrAt(double speedMetresPerSecond, double elapsed, double duration) const
{
    const double rest = restBpm;
    const double max = maxBpm;
    const double vmax = 1000.0 / std::max(paceMaxSec, 1);
    const double r = std::clamp(speedMetresPerSecond / vmax, 0.0, 1.0);
    const double steady = rest + intensity(r) * (max - rest);

    // The climb is linear over the first 180 s. Drift starts after 600 s at 3 percent per hour, a
    // factor of 1.03 at 4200 s.
    double h = rest + std::min(elapsed / 180.0, 1.0) * (steady - rest);
    if (elapsed > 600)
        h *= 1.0 + 0.03 * (elapsed - 600.0) / 3600.0;
    const double remaining = duration - elapsed;
    if (remaining > 0 && remaining < 90)
        h += 7.0 * (1.0 - remaining / 90.0);
    // Applied last, so that neither drift nor the final rise can carry the rate past the maximum.
    h = std::max(std::min(h, max), 0.85 * rest);
    return CheckedNumber::saturatedRound<int>(h);
}

int HrProfile::steadyBpm(double paceSecondsPerKm) const
{
    if (!(paceSecondsPerKm > 0))
        return restBpm;
    const double vmax = 1000.0 / std::max(paceMaxSec, 1);
    const double r = std::min((1000.0 / paceSecondsPerKm) / vmax, 1.0);
    return CheckedNumber::saturatedRound<int>(restBpm + intensity(r) * (maxBpm - restBpm));
}

}  // namespace paceloom
