#include "sound_queue.h"

#include <algorithm>
#include <cstdlib>

namespace gw::host {

namespace {

// Takes `n` samples out of (n > 0) or puts -n more into (n < 0) a stretch of sound,
// spread out and each where the wave is flat, one to a level between two changes (or
// one in 256 samples of silence): a square wave's half period a sample longer or
// shorter here and there sounds the same.
std::size_t stretch(std::vector<std::int16_t>& v, int n, bool& changed) {
    if (n == 0 || v.size() < 2) return 0;
    const std::size_t count = std::size_t(std::abs(n));
    const std::size_t spacing = v.size() / (count + 1);
    std::vector<std::int16_t> out;
    out.reserve(v.size() + count);
    std::size_t done = 0, last = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i > 0 && v[i] != v[i - 1]) changed = true;
        const bool flat = i > 0 && v[i] == v[i - 1];
        if (done < count && flat && i >= last + spacing && (changed || i >= last + 256)) {
            ++done;
            last = i;
            changed = false;
            if (n > 0) continue;  // leave this one out
            out.push_back(v[i]);  // or say it twice
        }
        out.push_back(v[i]);
    }
    v.swap(out);
    return done;
}

}  // namespace

SoundQueue::SoundQueue(int rate, std::size_t device_buffer)
    : frame_(std::size_t(rate * kFrameSeconds)),
      // The device takes its buffer at once: the mark leaves room for that.
      target_(std::max(std::size_t(rate * kFrameSeconds * 1.25),
                       device_buffer + std::size_t(rate * kFrameSeconds * 0.65))),
      // A device that takes more than a frame and a half at a time (SDL's disk and dummy
      // drivers take a tenth of a second) leaves that much more waiting just before it
      // takes: only more than that is too much.
      high_(target_ + std::max(std::size_t(rate * kFrameSeconds * 1.5), device_buffer)),
      average_(double(target_)) {}

const std::vector<std::int16_t>& SoundQueue::feed(std::vector<std::int16_t>& fresh, std::size_t queued) {
    out_.clear();
    if (queued == 0) {
        // The start, or the device ran dry (the host fell behind): lay a lead that puts
        // this retrace's sound the mark and a frame ahead of the device, holding the
        // last level, which does not click.
        out_.assign(target_ + frame_ - std::min(fresh.size(), target_ + frame_), last_);
        if (started_) ++relaid_;
        average_ = double(target_);
    } else if (queued > high_) {
        // Far too much waiting (the device stalled, or its clock is far slower): the
        // oldest of the new samples give way.
        const std::size_t skip = std::min(fresh.size(), queued + fresh.size() - target_ - frame_);
        fresh.erase(fresh.begin(), fresh.begin() + std::ptrdiff_t(skip));
        ++cut_;
        average_ = double(target_);
    } else {
        // The two clocks drift apart slowly: keep the queue at its mark by a few
        // samples a frame, 1% at most.
        average_ += (double(queued) - average_) / 32;
        const int most = int(fresh.size() / 100) + 1;
        const int n = std::clamp(int((average_ - double(target_)) / 64), -most, most);
        stretched_ += stretch(fresh, n, changed_);
    }
    started_ = true;
    out_.insert(out_.end(), fresh.begin(), fresh.end());
    fresh.clear();
    if (!out_.empty()) last_ = out_.back();
    return out_;
}

}  // namespace gw::host
