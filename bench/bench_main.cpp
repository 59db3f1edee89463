// Runs the benchmarks, then prints each figure as a ratio to its baseline.
#include <cstdio>
#include <map>

#include "bench_support.h"

namespace gwbench {

std::vector<Ratio>& ratios() {
    static std::vector<Ratio> r;
    return r;
}

namespace {

class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations == 0) continue;
            double per = r.GetAdjustedRealTime();  // in the run's time unit
            per *= benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                   benchmark::GetTimeUnitMultiplier(r.time_unit);
            auto it = r.counters.find("items");
            if (it != r.counters.end() && it->second.value > 0) per /= it->second.value;
            // By the function's name: "/real_time" and the like are left off; the
            // aggregates of repetitions have theirs added ("_median").
            const std::string& name = r.run_name.function_name;
            ns_per_item[r.aggregate_name.empty() ? name : name + "_" + r.aggregate_name] = per;
            auto x = r.counters.find("x_real_time");
            if (x != r.counters.end() && r.aggregate_name == "median") x_real_time[name] = x->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ns_per_item;
    std::map<std::string, double> x_real_time;  // median of the repetitions, by benchmark
};

}  // namespace
}  // namespace gwbench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    gwbench::Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    std::printf("\n%-44s %12s %12s %8s %6s\n", "figure / baseline", "ns/item", "base ns", "ratio", "goal");
    for (const auto& r : gwbench::ratios()) {
        // With --benchmark_repetitions, the medians.
        auto find = [&](const std::string& name) {
            auto it = collector.ns_per_item.find(name + "_median");
            return it != collector.ns_per_item.end() ? it : collector.ns_per_item.find(name);
        };
        auto f = find(r.figure), b = find(r.baseline);
        if (f == collector.ns_per_item.end() || b == collector.ns_per_item.end()) continue;
        const double ratio = f->second / b->second;
        char goal[32] = "-";
        if (r.goal > 0) std::snprintf(goal, sizeof goal, "%s%.3gx", ratio <= r.goal ? "ok " : "MISS ", r.goal);
        std::printf("%-44s %12.2f %12.2f %7.2fx %6s\n", r.label.c_str(), f->second, b->second, ratio, goal);
    }
    for (const auto& [name, x] : collector.x_real_time)
        std::printf("%-44s %12.1f %12s %8s %6s\n", (name + ", x real time (median)").c_str(), x, "-", "-",
                    name == "BM_DemoRunHeadless" ? (x >= 10000 ? "ok >=1e4" : "MISS >=1e4") : "-");
    benchmark::Shutdown();
    return 0;
}
