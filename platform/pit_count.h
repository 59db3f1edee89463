// The 8254 timer's count rule, shared by channel 0 (the tick and a program's own rate)
// and channel 2 (the speaker).
#pragma once

#include <cstdint>

namespace pc {

// What a counter of divisor n (1 to 65,536) holds `phase` input counts into its period
// (0 <= phase < n). In mode 3 it counts down by two, twice a period: an even N from N to 2
// in each half; an odd N loads N - 1 and counts the longer half, (N + 1) / 2 counts, from
// N - 1 to 0, and the shorter one from N - 1 to 2, so only even values show. In the other
// modes it counts down by one from N to 1. 65,536 reads as 0.
inline std::uint16_t pit_count(std::uint64_t n, int mode, std::uint64_t phase) {
    if (mode != 3) return std::uint16_t(n - phase);
    const std::uint64_t first_half = (n + 1) / 2;
    const std::uint64_t into = phase < first_half ? phase : phase - first_half;
    return std::uint16_t((n & ~std::uint64_t{1}) - 2 * into);
}

}  // namespace pc
