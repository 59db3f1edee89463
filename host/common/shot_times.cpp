#include "shot_times.h"

#include <algorithm>

namespace gw::host {

ShotTimes::ShotTimes(std::vector<Screenshot> shots) : pending_(std::move(shots)) {
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const Screenshot& a, const Screenshot& b) { return a.time_ns < b.time_ns; });
}

void ShotTimes::take_before(std::uint64_t t, const std::function<void(const Screenshot&)>& take, bool including) {
    while (!pending_.empty() && (pending_.front().time_ns < t || (including && pending_.front().time_ns == t))) {
        const Screenshot s = pending_.front();
        pending_.erase(pending_.begin());
        take(s);
    }
}

std::vector<Screenshot> ShotTimes::finish(std::uint64_t end_ns, const std::function<void(const Screenshot&)>& take) {
    take_before(end_ns, take, true);
    std::vector<Screenshot> late = std::move(pending_);
    pending_.clear();
    return late;
}

}  // namespace gw::host
