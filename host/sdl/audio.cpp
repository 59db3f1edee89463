#include "audio.h"

#include "sdl_library.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace gw::host {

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
    if (!load_sdl(why)) return false;
    quiet_alsa();
    if (sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = sdl().GetError();
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kWantedRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 480;  // 10 ms a buffer: the device holds little of its own
    // SDL's file and null drivers keep time by sleeping once a buffer, which runs a few
    // percent slow on buffers this short; on a tenth of a second they keep good time.
    const char* driver = sdl().GetCurrentAudioDriver();
    if (driver && (std::strcmp(driver, "disk") == 0 || std::strcmp(driver, "dummy") == 0)) want.samples = 4800;
    want.callback = nullptr;  // samples are queued
    device_ = sdl().OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        why = sdl().GetError();
        sdl().QuitSubSystem(SDL_INIT_AUDIO);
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
    return device_ ? sdl().GetQueuedAudioSize(device_) / sizeof(std::int16_t) : 0;
}

void SdlSpeaker::update(std::uint64_t virtual_ns) {
    if (!device_ || !renderer_) return;
    renderer_->render_until(virtual_ns, fresh_);
    const std::vector<std::int16_t>& out = queue_->feed(fresh_, queued_samples());
    if (out.empty()) return;
    sdl().QueueAudio(device_, out.data(), std::uint32_t(out.size() * sizeof out[0]));
    if (!playing_) sdl().PauseAudioDevice(device_, 0);
    playing_ = true;
}

void SdlSpeaker::close() {
    if (!device_) return;
    // What is queued is the end of the run's sound: let it play (a few frames at most).
    for (int i = 0; i < 20 && playing_ && queued_samples() > 0; ++i) sdl().Delay(5);
    sdl().CloseAudioDevice(device_);
    device_ = 0;
    renderer_.reset();
    sdl().QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace gw::host
