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
