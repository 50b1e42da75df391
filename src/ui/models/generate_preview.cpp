// SPDX-License-Identifier: GPL-3.0-or-later
#include "generate_preview.h"

#include <algorithm>

namespace paceloom {

// Copies a finished result into the plain values the Generate screen shows, here the figures and
// below the plot series. Both functions only read the result and keep the header's defaults for an
// empty list: 0 for the heart-rate range, -1 for the split indexes.
PreviewFigures previewFigures(const RunResult &r)
{
    PreviewFigures f;
    f.valid = true;
    f.kind = rawValue(r.kind);
    f.showsPace = showsPace(r.kind);
    f.countsSteps = countsSteps(r.kind);
    f.durationSeconds = r.durationSeconds;
    f.distanceMeters = r.distanceMeters;
    f.averagePaceSecondsPerKm = r.averagePaceSecondsPerKm();
    f.speedKmh = r.speedKmh();
    f.activeEnergyKcal = r.activeEnergyKcal;
    f.averageHeartRate = r.averageHeartRate;
    f.steps = r.steps;
    f.hasRoute = r.hasRoute();
    f.routePointCount = int(r.route.size());
    f.heartRateCount = int(r.heartRates.size());
    if (!r.heartRates.isEmpty()) {
        const auto [lo, hi] = std::minmax_element(r.heartRates.cbegin(), r.heartRates.cend(),
                                                  [](const HeartRateSample &a, const HeartRateSample &b) { return a.bpm < b.bpm; });
        f.lowestHeartRate = lo->bpm;
        f.highestHeartRate = hi->bpm;
    }
    f.splitCount = int(r.splits.size());
    return f;
}

PreviewPlots previewPlots(const RunResult &r)
{
    PreviewPlots p;
    p.heartRates.reserve(r.heartRates.size());
    for (const HeartRateSample &s : r.heartRates)
        p.heartRates.append(s.bpm);
    // The first pair of samples sets the step for the whole plot. secsTo gives whole seconds, so
    // samples 400 ms apart would yield 0; the floor of 1 keeps the step positive.
    if (r.heartRates.size() >= 2)
        p.heartRateStepSeconds = std::max<qint64>(1, r.heartRates.at(0).date.secsTo(r.heartRates.at(1).date));
    p.splitPaces.reserve(r.splits.size());
    for (const KilometreSplit &s : r.splits)
        p.splitPaces.append(s.paceSecondsPerKm());
    if (!p.splitPaces.isEmpty()) {
        // Indexes count from 0 and a tie goes to the earlier split: paces 300, 290, 290 give
        // fastest 1 and slowest 0.
        p.fastestSplit = int(std::min_element(p.splitPaces.cbegin(), p.splitPaces.cend()) - p.splitPaces.cbegin());
        p.slowestSplit = int(std::max_element(p.splitPaces.cbegin(), p.splitPaces.cend()) - p.splitPaces.cbegin());
    }
    return p;
}

}  // namespace paceloom
