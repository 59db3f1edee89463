// The speaker through an SDL sound device. The square wave is rendered from the
// speaker's record as the virtual clock reaches each retrace and queued ahead of the
// device: what waits there just before a retrace is kept near a mark of one and a
// quarter frames (21 ms), so that just after it about two frames wait (38 ms; with the
// device's own buffer of 11 ms the sound is heard some 40 to 50 ms after its frame is
// shown) and the device, which takes 11 ms at a time, never runs dry between two
// retraces. The device's clock and the host's drift apart slowly; a sample or two a
// frame, left out or said twice where the wave is flat, make up the difference
// without a sound. Should the device run dry all the same (the host fell behind), the
// last level is held, which does not click, and the lead is laid again; should more
// than two and three quarter frames be waiting (or, for a device that takes more at a
// time, the mark and its buffer), the oldest new samples give way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render.h"
#include "sound_queue.h"
#include "speaker.h"

namespace gw::host {

class SdlSpeaker {
public:
    SdlSpeaker() = default;
    ~SdlSpeaker();
    SdlSpeaker(const SdlSpeaker&) = delete;
    SdlSpeaker& operator=(const SdlSpeaker&) = delete;

    // Opens the default device; false, with the reason, when there is none.
    bool open(std::string& why);
    void start(const pc::Speaker& speaker);
    void update(std::uint64_t virtual_ns);  // everything up to this moment, queued
    void close();                           // after what is queued has played

    int rate() const { return rate_; }
    std::size_t queued_samples() const;
    const SoundQueue* queue() const { return queue_.get(); }

    static constexpr int kWantedRate = 48000;
    static constexpr double kFrame = 800.0 * 527 / 25'175'000;  // one frame, in seconds

private:
    std::uint32_t device_ = 0;
    int rate_ = 0;
    std::size_t device_samples_ = 0;
    std::unique_ptr<pc::SpeakerRenderer> renderer_;
    std::unique_ptr<SoundQueue> queue_;
    std::vector<std::int16_t> fresh_;
    bool playing_ = false;
};

}  // namespace gw::host
