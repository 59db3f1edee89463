// Shared by the benchmarks: one PC in the library's mode, and the ratio table that
// puts every figure beside its baseline from the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "internal.h"
#include "machine.h"

namespace gwbench {

inline pc::Machine& machine() {
    static std::unique_ptr<pc::Machine> m;
    if (!m) {
        m = std::make_unique<pc::Machine>();
        _gw_reset_state();
        video_mode();
    }
    return *m;
}

// The baselines' plain linear 320 x 240 frame buffer, one byte a pixel, and its point
// and getcolor: the same checks and the same 16-bit wrap as the library's, a store or a
// load where the library programs the adapter.
inline std::uint8_t plain[320 * 240];

[[gnu::noinline]] inline int plain_point(int x, int y, std::uint8_t c) {
    if (x < 0 || x > 319 || y < 0 || y > 239) return -1;
    plain[y * 320 + x] = c;
    return 0;
}

[[gnu::noinline]] inline int plain_getcolor(int x, int y) { return plain[std::uint16_t(y * 320 + x)]; }

// "figure" took `ratio` times as long per item as "baseline"; the goal is a ratio of at
// most `goal` (0: no goal, the figure is reported for its own sake).
struct Ratio {
    std::string label, figure, baseline;
    double goal;
};

std::vector<Ratio>& ratios();

struct RegisterRatio {
    RegisterRatio(std::string label, std::string figure, std::string baseline, double goal) {
        ratios().push_back({std::move(label), std::move(figure), std::move(baseline), goal});
    }
};

#define GW_CONCAT2(a, b) a##b
#define GW_CONCAT(a, b) GW_CONCAT2(a, b)
#define GW_RATIO(label, figure, baseline, goal) \
    static ::gwbench::RegisterRatio GW_CONCAT(gw_ratio_, __LINE__)(label, #figure, #baseline, goal)

}  // namespace gwbench
