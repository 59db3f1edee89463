// Pictures asked for at virtual times (--screenshot, --inspect), kept in time order:
// which frames a front end must compose to have the one shown at each, and which are
// due. The one schedule of every front end's screenshots.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine.h"

namespace gw::host {

struct Screenshot {
    std::uint64_t time_ns = 0;
    std::string path;
};

class ShotTimes {
public:
    // Frames come about every 17 ms; composing those that come within this margin
    // before a time asked for is enough to have the one shown at it.
    static constexpr std::uint64_t kMargin = 60 * pc::kMs;

    explicit ShotTimes(std::vector<Screenshot> shots);
    bool empty() const { return pending_.empty(); }
    const Screenshot& next() const { return pending_.front(); }
    // Whether a frame at `t` may be the one shown at the next time asked for.
    bool near(std::uint64_t t) const { return !empty() && t + kMargin >= next().time_ns; }
    // Hands each picture due before `t` (with `including`, at `t` too) to `take`, in
    // time order, and forgets it.
    void take_before(std::uint64_t t, const std::function<void(const Screenshot&)>& take, bool including = false);
    // At the end of a run at `end_ns`: hands what it reached to `take` and returns the
    // rest, which the run never reached. Nothing is pending afterwards.
    std::vector<Screenshot> finish(std::uint64_t end_ns, const std::function<void(const Screenshot&)>& take);

private:
    std::vector<Screenshot> pending_;  // sorted by time; equal times as asked
};

}  // namespace gw::host
