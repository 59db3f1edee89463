// What the speaker plays, as a list of changes: from each moment on, a tone of some
// frequency or silence. A front end that hands the sound on reports it this way too,
// so that what it played can be compared with another run's.
#pragma once

#include <cstdint>
#include <vector>

#include "speaker.h"

namespace gw::host {

struct ToneChange {
    std::uint64_t time_ns = 0;
    double hz = 0;  // 0: silence (no periodic tone reaches the speaker)
    bool operator==(const ToneChange&) const = default;
};

// Follows the speaker's record as it grows.
class ToneFollower {
public:
    // The changes in the record's entries not seen yet (the record only grows).
    std::vector<ToneChange> take(const std::vector<pc::SpeakerState>& record);

private:
    std::size_t seen_ = 0;
    double hz_ = 0;
};

}  // namespace gw::host
