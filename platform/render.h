// Turns the speaker's record into sound: 16-bit mono PCM at a chosen rate. Each sample
// is the speaker line averaged over the sample's own stretch of time (so tones up to
// the rate's limit come out without the worst aliasing), passed through a DC block
// the way the real cone, coupled through its capacitor, only moves on changes.
#pragma once

#include <cstdint>
#include <vector>

#include "speaker.h"

namespace pc {

class SpeakerRenderer {
public:
    SpeakerRenderer(const Speaker& speaker, int rate_hz) : speaker_(speaker), rate_(rate_hz) {}

    // Appends the samples that lie wholly before `until_ns` and were not rendered yet.
    void render_until(std::uint64_t until_ns, std::vector<std::int16_t>& out);
    int rate() const { return rate_; }

private:
    double high_time(const SpeakerState& s, double from_ns, double to_ns) const;
    double average_level(double from_ns, double to_ns);

    const Speaker& speaker_;
    int rate_;
    std::uint64_t next_sample_ = 0;
    std::size_t state_index_ = 0;
    double last_in_ = 0, last_out_ = 0;
};

}  // namespace pc
