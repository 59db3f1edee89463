// The speaker through an SDL sound device. The square wave is rendered from the
// speaker's record as the virtual clock reaches each retrace and queued a little
// ahead of the device: about two frames (33 ms), kept between one and a quarter and
// two and three quarters frames, so the device never runs dry between two retraces
// and the sound stays well under 60 ms behind the picture. When the queue runs low
// (the host fell behind) the last level is held, which does not click; when it runs
// long (the device's clock runs slow against the host's) the oldest new samples give way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render.h"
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
    bool is_open() const { return device_ != 0; }
    void start(const pc::Speaker& speaker);
    void update(std::uint64_t virtual_ns);  // everything up to this moment, queued
    void close();

    int rate() const { return rate_; }
    std::size_t queued_samples() const;
    // The queue's bounds, in samples.
    std::size_t target() const { return target_; }
    std::size_t low() const { return low_; }
    std::size_t high() const { return high_; }

    static constexpr int kWantedRate = 48000;
    static constexpr double kFrame = 800.0 * 527 / 25'175'000;  // one frame, in seconds

private:
    std::uint32_t device_ = 0;
    int rate_ = 0;
    std::size_t target_ = 0, low_ = 0, high_ = 0;
    std::unique_ptr<pc::SpeakerRenderer> renderer_;
    std::vector<std::int16_t> fresh_, out_;
    std::int16_t last_ = 0;
};

}  // namespace gw::host
