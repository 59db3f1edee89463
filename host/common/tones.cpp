#include "tones.h"

namespace gw::host {

std::vector<ToneChange> ToneFollower::take(const std::vector<pc::SpeakerState>& record) {
    std::vector<ToneChange> out;
    for (; seen_ < record.size(); ++seen_) {
        const pc::SpeakerState& s = record[seen_];
        const double hz = s.tone() ? s.frequency() : 0;
        if (hz == hz_) continue;  // a register written, the sound the same
        hz_ = hz;
        out.push_back({s.time_ns, hz});
    }
    return out;
}

}  // namespace gw::host
