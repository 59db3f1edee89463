#include "audio.h"

#include <SDL.h>

#include <algorithm>

namespace gw::host {

SdlSpeaker::~SdlSpeaker() { close(); }

bool SdlSpeaker::open(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kWantedRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 256;  // 5 ms a buffer: the device adds little of its own latency
    want.callback = nullptr;  // samples are queued
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    rate_ = have.freq;
    target_ = std::size_t(rate_ * kFrame * 2);
    low_ = std::size_t(rate_ * kFrame * 1.25);
    high_ = std::size_t(rate_ * kFrame * 2.75);
    return true;
}

void SdlSpeaker::start(const pc::Speaker& speaker) {
    if (!device_) return;
    renderer_ = std::make_unique<pc::SpeakerRenderer>(speaker, rate_);
    out_.assign(target_, 0);  // the lead: silence until the first retrace tops it up
    SDL_QueueAudio(device_, out_.data(), std::uint32_t(out_.size() * sizeof out_[0]));
    SDL_PauseAudioDevice(device_, 0);
}

std::size_t SdlSpeaker::queued_samples() const {
    return device_ ? SDL_GetQueuedAudioSize(device_) / sizeof(std::int16_t) : 0;
}

void SdlSpeaker::update(std::uint64_t virtual_ns) {
    if (!device_ || !renderer_) return;
    fresh_.clear();
    renderer_->render_until(virtual_ns, fresh_);
    const std::size_t queued = queued_samples();
    const std::size_t total = queued + fresh_.size();
    out_.clear();
    std::size_t skip = 0;
    if (total < low_) out_.assign(target_ - total, last_);  // hold the level: no click
    else if (total > high_) skip = std::min(fresh_.size(), total - target_);
    out_.insert(out_.end(), fresh_.begin() + std::ptrdiff_t(skip), fresh_.end());
    if (out_.empty()) return;
    last_ = out_.back();
    SDL_QueueAudio(device_, out_.data(), std::uint32_t(out_.size() * sizeof out_[0]));
}

void SdlSpeaker::close() {
    if (!device_) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    renderer_.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace gw::host
