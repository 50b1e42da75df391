// SPDX-License-Identifier: GPL-3.0-or-later
// hrAt over the 10 s grid of a 4-hour workout: the generator's per-sample cost.
#include "synthesis/hr_profile.h"

#include <benchmark/benchmark.h>

using paceloom::HrProfile;

static void BM_HrAtFourHourGrid(benchmark::State &state)
{
    const HrProfile profile = HrProfile{}.sanitized();
    const double duration = 14400;
    const double speed = 1000.0 / 350.0;
    for (auto _ : state) {
        long long sum = 0;
        // The 0.001 margin keeps rounding from letting t reach 14400 here, as the end is sampled
        // separately below. The loop gives 1440 calls (0 to 14390) and the last one makes the 1441
        // counted as items.
        for (double t = 0; t < duration - 0.001; t += 10)
            sum += profile.hrAt(speed, t, duration);
        sum += profile.hrAt(speed, duration, duration);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1441);
}
BENCHMARK(BM_HrAtFourHourGrid);

BENCHMARK_MAIN();
