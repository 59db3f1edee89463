#include "audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace gw::host {

// ------------------------------------------------------------------ the queue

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
    : frame_(std::size_t(rate * SdlSpeaker::kFrame)),
      // The device takes its buffer at once: the mark leaves room for that.
      target_(std::max(std::size_t(rate * SdlSpeaker::kFrame * 1.25),
                       device_buffer + std::size_t(rate * SdlSpeaker::kFrame * 0.65))),
      // A device that takes more than a frame and a half at a time (SDL's disk and dummy
      // drivers take a tenth of a second) leaves that much more waiting just before it
      // takes: only more than that is too much.
      high_(target_ + std::max(std::size_t(rate * SdlSpeaker::kFrame * 1.5), device_buffer)),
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

// ----------------------------------------------------------------- the device

namespace {

void say_nothing(const char*, int, const char*, int, const char*, ...) {}

// ALSA's library prints its own lines when it finds no sound card ("ALSA lib
// confmisc.c:855:(parse_card) cannot find card '0'", eight of them, twice): the run
// says what matters in one line of its own. SDL loads the library by name as it opens
// the device; loaded here first (and kept), its error handler is set to say nothing.
void quiet_alsa() {
    static const bool done = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa) return true;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (set) set(say_nothing);
        return true;
    }();
    (void)done;
}

}  // namespace

SdlSpeaker::~SdlSpeaker() { close(); }

bool SdlSpeaker::open(std::string& why) {
    quiet_alsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kWantedRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 480;  // 10 ms a buffer: the device holds little of its own
    // SDL's file and null drivers keep time by sleeping once a buffer, which runs a few
    // percent slow on buffers this short; on a tenth of a second they keep good time.
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver && (std::strcmp(driver, "disk") == 0 || std::strcmp(driver, "dummy") == 0)) want.samples = 4800;
    want.callback = nullptr;  // samples are queued
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    rate_ = have.freq;
    device_samples_ = have.samples;
    return true;
}

void SdlSpeaker::start(const pc::Speaker& speaker) {
    if (!device_) return;
    renderer_ = std::make_unique<pc::SpeakerRenderer>(speaker, rate_);
    queue_ = std::make_unique<SoundQueue>(rate_, device_samples_);
    playing_ = false;  // the device starts with the first retrace's sound
}

std::size_t SdlSpeaker::queued_samples() const {
    return device_ ? SDL_GetQueuedAudioSize(device_) / sizeof(std::int16_t) : 0;
}

void SdlSpeaker::update(std::uint64_t virtual_ns) {
    if (!device_ || !renderer_) return;
    renderer_->render_until(virtual_ns, fresh_);
    const std::vector<std::int16_t>& out = queue_->feed(fresh_, queued_samples());
    if (out.empty()) return;
    SDL_QueueAudio(device_, out.data(), std::uint32_t(out.size() * sizeof out[0]));
    if (!playing_) SDL_PauseAudioDevice(device_, 0);
    playing_ = true;
}

void SdlSpeaker::close() {
    if (!device_) return;
    // What is queued is the end of the run's sound: let it play (a few frames at most).
    for (int i = 0; i < 20 && playing_ && queued_samples() > 0; ++i) SDL_Delay(5);
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    renderer_.reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace gw::host
