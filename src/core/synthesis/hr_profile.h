// SPDX-License-Identifier: GPL-3.0-or-later
// The user's heart-rate profile and the heart-rate-reserve model built on it.
#pragma once

#include <QString>

namespace paceloom {

struct HrProfile {
    static constexpr int defaultRest = 60;
    static constexpr int defaultMax = 190;
    static constexpr int defaultPaceMaxSec = 240;

    int restBpm = defaultRest;
    int maxBpm = defaultMax;
    int paceMaxSec = defaultPaceMaxSec;  // pace (s/km) at which the rate reaches maxBpm

    // The profile of three edited values (sliders hold floats): each rounded, halves away from
    // zero, then sanitized.
    static HrProfile fromEditedValues(double restBpm, double maxBpm, double paceMaxSec);

    int reserve() const { return maxBpm - restBpm; }

    // Every field forced into its range; later computations are then well defined.
    HrProfile sanitized() const;
    // Heart rate at `elapsed` seconds of a `duration`-second workout run at a constant speed.
    int hrAt(double speedMetresPerSecond, double elapsed, double duration) const;
    // Steady-state rate for a pace, without warm-up, drift or finish.
    int steadyBpm(double paceSecondsPerKm) const;

    bool operator==(const HrProfile &) const = default;
};

}  // namespace paceloom
