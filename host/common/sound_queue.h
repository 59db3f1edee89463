// The sound a front end queues ahead of its device. The square wave is rendered from
// the speaker's record as the virtual clock reaches each retrace; what waits at the
// device just before a retrace is kept near a mark of one and a quarter frames, so
// that the device, which takes its own buffer at a time, never runs dry between two
// retraces. The device's clock and the host's drift apart slowly: a sample or two a
// frame, left out or said twice where the wave is flat, make up the difference
// without a sound. Should the device run dry all the same (the host fell behind), the
// last level is held, which does not click, and the lead is laid again; should more
// than the mark and a frame and a half be waiting (or, for a device that takes more at
// a time, the mark and its buffer), the oldest new samples give way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gw::host {

// One frame of the library's mode (800 dots x 527 lines at 25.175 MHz), in seconds.
inline constexpr double kFrameSeconds = 800.0 * 527 / 25'175'000;

// What to hand the device at each retrace, from the samples rendered since the last one
// and what the device still has waiting. No SDL here: the tests drive it against a
// device of their own; the window and the page drive it against theirs.
class SoundQueue {
public:
    // `device_buffer`: the samples the device takes at a time.
    SoundQueue(int rate, std::size_t device_buffer);
    // The samples to queue now (`fresh` is used up).
    const std::vector<std::int16_t>& feed(std::vector<std::int16_t>& fresh, std::size_t queued);

    std::size_t frame() const { return frame_; }
    std::size_t target() const { return target_; }  // the mark, just before a retrace
    std::size_t high() const { return high_; }
    // Samples said twice or left out to follow the device's clock, and the times the
    // lead was laid again (the device ran dry) or new samples were cut (too many waiting).
    std::size_t stretched() const { return stretched_; }
    int relaid() const { return relaid_; }
    int cut() const { return cut_; }

private:
    std::size_t frame_, target_, high_;
    double average_;  // samples waiting just before a retrace, smoothed
    std::vector<std::int16_t> out_;
    std::int16_t last_ = 0;
    bool started_ = false;
    bool changed_ = true;  // the level changed since the last sample stretched
    std::size_t stretched_ = 0;
    int relaid_ = 0, cut_ = 0;
};

}  // namespace gw::host
