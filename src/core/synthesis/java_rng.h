// SPDX-License-Identifier: GPL-3.0-or-later
// Mulberry32: the small deterministic generator behind every seeded shape, so the same seed
// gives the same route everywhere.
#pragma once

#include <cstdint>

namespace paceloom {

struct JavaRng {
    std::uint32_t t = 0;

    constexpr explicit JavaRng(std::uint32_t state) : t(state) {}

    // Advances the state and returns the 32-bit output as a 64-bit value (upper half zero).
    constexpr std::uint64_t next() {
        t += 0x6D2B79F5u;
        std::uint32_t z = (t ^ (t >> 15)) * (t | 1u);
        z ^= z + (z ^ (z >> 7)) * (z | 61u);
        z ^= z >> 14;
        return z;
    }

    // Uniform in [0, 1): the output divided by 2^32, which is exact.
    constexpr double nextDouble() { return static_cast<double>(next()) / 4294967296.0; }
};

}  // namespace paceloom
