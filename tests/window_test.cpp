// The window front end: its pure parts (where the picture goes, keys into the BIOS
// buffer, holding the clock to wall time), then the window itself under an X server
// of the test's own (Xvfb, with SDL's X11 driver): its size, what it shows, keys,
// closing, and the sound through SDL's disk driver.
#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

#include "common/inspector.h"
#include "common/keys.h"
#include "common/pacing.h"
#include "common/picture.h"
#include "options.h"
#include "dump.h"
#include "pictures.h"
#include "process.h"
#include "sound.h"
#include "x_server.h"
#include "sdl/audio.h"


namespace gwtest {
namespace {

using namespace std::chrono_literals;
using gw::host::Pacer;
using gw::host::picture_rect;
using gw::host::PictureRect;

// ------------------------------------------------------------------ options

TEST(WindowOptions, ScaleFullScreenRecordAndContactSheet) {
    auto r = gw::host::parse_options({"--scale", "2", "--fullscreen", "--record", "run video.mp4",
                                      "--contact-sheet=sheet.png"});
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.options.scale, 2);
    EXPECT_TRUE(r.options.fullscreen);
    EXPECT_EQ(r.options.record_path, "run video.mp4");
    EXPECT_EQ(r.options.contact_sheet_path, "sheet.png");
    EXPECT_EQ(gw::host::parse_options({}).options.scale, 3);
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--scale"}, {"--scale", "0"}, {"--scale", "9"}, {"--scale", "2.5"},
                                               {"--scale", "-1"}, {"--scale", "12"}, {"--fullscreen=no"},
                                               {"--record"}, {"--record="}, {"--contact-sheet"}})
        EXPECT_NE(gw::host::parse_options(bad).error, "") << bad[0] << (bad.size() > 1 ? " " + bad[1] : "");
}

// ------------------------------------------------------- the picture's place

TEST(Letterbox, WholeMultiplesOf320By240CentredElseTheLargest4By3) {
    struct Case {
        int w, h;
        PictureRect want;
    };
    const Case cases[] = {
        {960, 720, {0, 0, 960, 720}},       // the window as it opens
        {1000, 720, {20, 0, 960, 720}},     // wider: bars left and right
        {960, 1000, {0, 140, 960, 720}},    // taller: bars above and below
        {1279, 959, {159, 119, 960, 720}},  // just short of x4: stays x3
        {1280, 960, {0, 0, 1280, 960}},
        {1920, 1080, {320, 60, 1280, 960}},  // full screen on a 16:9 monitor
        {320, 240, {0, 0, 320, 240}},
        {300, 300, {0, 37, 300, 225}},       // smaller than the picture: fitted
        {200, 100, {33, 0, 133, 100}},
    };
    for (const Case& c : cases) EXPECT_EQ(picture_rect(c.w, c.h), c.want) << c.w << " x " << c.h;
}

TEST(Letterbox, OtherFrameSizesFillThe4By3AreaByNearestNeighbour) {
    // Mode 13h's 200 lines over 240: every fifth line shown twice.
    std::vector<std::uint32_t> src(320 * 200), dst(320 * 240);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) src[y * 320 + x] = std::uint32_t(y << 12 | x);
    gw::host::scale_nearest(src.data(), 320, 200, dst.data(), 320, 240);
    std::vector<int> rows;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) ASSERT_EQ(dst[y * 320 + x] & 0xFFF, std::uint32_t(x)) << y;
        rows.push_back(int(dst[y * 320] >> 12));
    }
    EXPECT_EQ(rows.front(), 0);
    EXPECT_EQ(rows.back(), 199);
    int doubled = 0;
    for (int y = 1; y < 240; ++y) {
        EXPECT_GE(rows[y] - rows[y - 1], 0);
        EXPECT_LE(rows[y] - rows[y - 1], 1);
        doubled += rows[y] == rows[y - 1];
    }
    EXPECT_EQ(doubled, 40);
    // The text mode's 720 x 400 into 960 x 720: every column and line lands somewhere
    // sensible, the corners on the corners.
    std::vector<std::uint32_t> text(720 * 400), big(960 * 720);
    for (int i = 0; i < 720 * 400; ++i) text[i] = std::uint32_t(i);
    gw::host::scale_nearest(text.data(), 720, 400, big.data(), 960, 720);
    EXPECT_EQ(big[0], 0u);
    EXPECT_EQ(big[960 * 720 - 1], 720u * 400 - 1);
}

TEST(Letterbox, ThePointerAsAFractionOfThePicture) {
    using gw::host::picture_fraction;
    using F = gw::host::PictureFraction;
    struct Case {
        int x, y, w, h, ow, oh;
        F want;
    };
    const Case cases[] = {
        {0, 0, 960, 720, 960, 720, {0.5 / 960, 0.5 / 720}},          // the first pixel's middle
        {959, 719, 960, 720, 960, 720, {959.5 / 960, 719.5 / 720}},  // the last
        {480, 360, 960, 720, 960, 720, {480.5 / 960, 360.5 / 720}},
        {10, 10, 1000, 720, 1000, 720, {0, 10.5 / 720}},    // over the bar on the left: the edge
        {999, 700, 1000, 720, 1000, 720, {1, 700.5 / 720}},
        {500, 400, 1000, 800, 1000, 800, {480.5 / 960, 360.5 / 720}},  // bars all round
        {240, 180, 480, 360, 960, 720, {481.0 / 960, 361.0 / 720}},    // a high-density screen
    };
    for (const Case& c : cases) {
        const F got = picture_fraction(c.x, c.y, c.w, c.h, c.ow, c.oh);
        EXPECT_NEAR(got.x, c.want.x, 1e-9) << c.x << "," << c.y << " in " << c.w << " x " << c.h;
        EXPECT_NEAR(got.y, c.want.y, 1e-9) << c.x << "," << c.y << " in " << c.w << " x " << c.h;
    }
}

// -------------------------------------------------------------------- keys

TEST(Keys, TheBiosWordsOfAUsKeyboard) {
    using gw::host::bios_key;
    struct Case {
        SDL_Scancode key;
        std::uint16_t mod;
        std::optional<std::uint16_t> want;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, 0, 0x1E61},          {SDL_SCANCODE_A, KMOD_LSHIFT, 0x1E41},
        {SDL_SCANCODE_A, KMOD_CAPS, 0x1E41},  {SDL_SCANCODE_A, KMOD_CAPS | KMOD_RSHIFT, 0x1E61},
        {SDL_SCANCODE_A, KMOD_LCTRL, 0x1E01}, {SDL_SCANCODE_A, KMOD_LALT, 0x1E00},
        {SDL_SCANCODE_Q, 0, 0x1071},          {SDL_SCANCODE_M, 0, 0x326D},
        {SDL_SCANCODE_Z, 0, 0x2C7A},          {SDL_SCANCODE_1, 0, 0x0231},
        {SDL_SCANCODE_0, 0, 0x0B30},          {SDL_SCANCODE_2, KMOD_LSHIFT, 0x0340},
        {SDL_SCANCODE_1, KMOD_LALT, 0x7800},  {SDL_SCANCODE_SPACE, 0, 0x3920},
        {SDL_SCANCODE_RETURN, 0, 0x1C0D},     {SDL_SCANCODE_KP_ENTER, 0, 0x1C0D},
        {SDL_SCANCODE_ESCAPE, 0, 0x011B},     {SDL_SCANCODE_BACKSPACE, 0, 0x0E08},
        {SDL_SCANCODE_TAB, 0, 0x0F09},        {SDL_SCANCODE_TAB, KMOD_LSHIFT, 0x0F00},
        {SDL_SCANCODE_UP, 0, 0x4800},         {SDL_SCANCODE_DOWN, 0, 0x5000},
        {SDL_SCANCODE_LEFT, 0, 0x4B00},       {SDL_SCANCODE_RIGHT, KMOD_LSHIFT, 0x4D00},
        {SDL_SCANCODE_F1, 0, 0x3B00},         {SDL_SCANCODE_F10, 0, 0x4400},
        {SDL_SCANCODE_F1, KMOD_LSHIFT, 0x5400}, {SDL_SCANCODE_F2, KMOD_LCTRL, 0x5F00},
        {SDL_SCANCODE_F10, KMOD_LALT, 0x7100},  {SDL_SCANCODE_SLASH, KMOD_LSHIFT, 0x353F},
        // Ctrl with the cursor keys and the punctuation that has a control character.
        {SDL_SCANCODE_LEFT, KMOD_LCTRL, 0x7300}, {SDL_SCANCODE_PAGEUP, KMOD_RCTRL, 0x8400},
        {SDL_SCANCODE_UP, KMOD_LCTRL, std::nullopt}, {SDL_SCANCODE_LEFT, KMOD_LALT, std::nullopt},
        {SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, 0x1A1B}, {SDL_SCANCODE_MINUS, KMOD_LCTRL, 0x0C1F},
        {SDL_SCANCODE_2, KMOD_LCTRL, 0x0300},  {SDL_SCANCODE_1, KMOD_LCTRL, std::nullopt},
        // The keypad: digits with Num Lock, cursor keys without (or with Shift).
        {SDL_SCANCODE_KP_8, KMOD_NUM, 0x4838},  {SDL_SCANCODE_KP_8, 0, 0x4800},
        {SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_LSHIFT, 0x4800}, {SDL_SCANCODE_KP_0, KMOD_NUM, 0x5230},
        {SDL_SCANCODE_KP_PERIOD, KMOD_NUM, 0x532E}, {SDL_SCANCODE_KP_1, KMOD_LCTRL, 0x7500},
        {SDL_SCANCODE_KP_5, 0, std::nullopt},  {SDL_SCANCODE_KP_5, KMOD_NUM, 0x4C35},
        {SDL_SCANCODE_KP_PLUS, 0, 0x4E2B},     {SDL_SCANCODE_KP_MINUS, KMOD_NUM, 0x4A2D},
        {SDL_SCANCODE_KP_MULTIPLY, 0, 0x372A}, {SDL_SCANCODE_KP_DIVIDE, 0, 0x352F},
        // The 101-key keyboard's F11 and F12, buffered after all the others.
        {SDL_SCANCODE_F11, 0, 0x8500},        {SDL_SCANCODE_F12, 0, 0x8600},
        {SDL_SCANCODE_F11, KMOD_LSHIFT, 0x8700}, {SDL_SCANCODE_F12, KMOD_RSHIFT, 0x8800},
        {SDL_SCANCODE_F11, KMOD_LCTRL, 0x8900}, {SDL_SCANCODE_F12, KMOD_LCTRL, 0x8A00},
        {SDL_SCANCODE_F11, KMOD_LALT, 0x8B00},  {SDL_SCANCODE_F12, KMOD_RALT, 0x8C00},
        // Keys alone that put nothing in the buffer.
        {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, std::nullopt}, {SDL_SCANCODE_CAPSLOCK, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = bios_key(c.key, c.mod);
        EXPECT_EQ(got, c.want) << SDL_GetScancodeName(c.key) << " mod " << c.mod << ": got "
                               << (got ? std::to_string(*got) : "nothing");
    }
}

// A script's key by name is the key pressed in the window: the same word for every
// key of the main block and the cursor block, alone and with each modifier.
TEST(Keys, NamedInAScriptAsTypedInTheWindow) {
    using gw::host::bios_key;
    using gw::host::parse_key;
    std::vector<SDL_Scancode> keys;
    for (int k = SDL_SCANCODE_A; k <= SDL_SCANCODE_F12; ++k)
        if (k != SDL_SCANCODE_NONUSHASH && k != SDL_SCANCODE_CAPSLOCK) keys.push_back(SDL_Scancode(k));
    for (int k = SDL_SCANCODE_INSERT; k <= SDL_SCANCODE_UP; ++k) keys.push_back(SDL_Scancode(k));
    const std::pair<std::uint16_t, const char*> mods[] = {
        {0, ""}, {KMOD_LSHIFT, "Shift+"}, {KMOD_LCTRL, "Ctrl+"}, {KMOD_LALT, "Alt+"}};
    for (SDL_Scancode k : keys) {
        std::string name = SDL_GetScancodeName(k);
        if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') name[0] = char(name[0] - 'A' + 'a');
        for (const auto& [mod, prefix] : mods) {
            const auto typed = bios_key(k, mod);
            const auto named = parse_key(prefix + name);
            EXPECT_EQ(named, typed) << prefix << name;
        }
    }
}

// The make codes port 60h reads, for the keys that type and the keys that do not.
TEST(Keys, EveryPlaceHasTheKeyboardsMakeCode) {
    using gw::host::make_code;
    const struct {
        SDL_Scancode key;
        std::uint8_t make;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_A, 0x1E},      {SDL_SCANCODE_Z, 0x2C},
        {SDL_SCANCODE_0, 0x0B},      {SDL_SCANCODE_SPACE, 0x39},  {SDL_SCANCODE_F10, 0x44},
        {SDL_SCANCODE_F11, 0x57},    {SDL_SCANCODE_F12, 0x58},    {SDL_SCANCODE_UP, 0x48},
        {SDL_SCANCODE_KP_8, 0x48},   {SDL_SCANCODE_KP_5, 0x4C},   {SDL_SCANCODE_KP_ENTER, 0x1C},
        {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_RSHIFT, 0x36},
        {SDL_SCANCODE_LCTRL, 0x1D},  {SDL_SCANCODE_RCTRL, 0x1D},  {SDL_SCANCODE_LALT, 0x38},
        {SDL_SCANCODE_RALT, 0x38},   {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
        {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_LGUI, 0},   {SDL_SCANCODE_F13, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(make_code(c.key), c.make) << SDL_GetScancodeName(c.key);
}

// A key comes up for the PC once, only if the PC saw it go down, and not while its
// twin with the same code (the other Ctrl) is still down.
TEST(Keys, HeldKeysTellEachReleaseOnceAndOnlyForAPressSeen) {
    gw::host::HeldKeys h;
    EXPECT_EQ(h.release(SDL_SCANCODE_A), 0);  // never seen going down (a window's own key)
    EXPECT_EQ(h.press(SDL_SCANCODE_LCTRL), 0x1D);
    EXPECT_EQ(h.press(SDL_SCANCODE_RCTRL), 0x1D);
    EXPECT_EQ(h.press(SDL_SCANCODE_A), 0x1E);
    EXPECT_EQ(h.press(SDL_SCANCODE_A), 0x1E);  // repeating
    EXPECT_EQ(h.press(SDL_SCANCODE_LGUI), 0);
    EXPECT_EQ(h.release(SDL_SCANCODE_LGUI), 0);
    EXPECT_EQ(h.release(SDL_SCANCODE_LCTRL), 0);  // the right one still holds 1Dh
    EXPECT_EQ(h.release(SDL_SCANCODE_A), 0x1E);
    EXPECT_EQ(h.release(SDL_SCANCODE_A), 0);
    EXPECT_EQ(h.press(SDL_SCANCODE_LSHIFT), 0x2A);
    auto all = h.release_all();
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::uint8_t>{0x1D, 0x2A}));
    EXPECT_TRUE(h.release_all().empty());
}

// ----------------------------------------------------------- the wall clock

TEST(Pacing, AheadSleepsLateGoesOnAndFarBehindStartsAfresh) {
    Pacer p;
    const auto t0 = Pacer::Clock::time_point(100s);
    p.anchor(5'000'000'000, t0);
    // Virtual 5.5 s is due half a second after the anchor.
    EXPECT_EQ(p.due(5'500'000'000, t0), t0 + 500ms);
    EXPECT_EQ(p.due(5'500'000'000, t0 + 499ms), t0 + 500ms);
    // Due already, or a little late: no sleep, and the anchor stays.
    EXPECT_EQ(p.due(5'500'000'000, t0 + 500ms), std::nullopt);
    EXPECT_EQ(p.due(5'500'000'000, t0 + 530ms), std::nullopt);
    EXPECT_EQ(p.reanchored(), 0);
    EXPECT_EQ(p.due(6'000'000'000, t0 + 530ms), t0 + 1000ms);
    // Far behind: no rush to catch up; time goes on from here at the normal pace.
    EXPECT_EQ(p.due(6'000'000'000, t0 + 3s), std::nullopt);
    EXPECT_EQ(p.reanchored(), 1);
    EXPECT_EQ(p.due(6'016'000'000, t0 + 3s), t0 + 3s + 16ms);
}

// ------------------------------------------------------------- the sound queue

// The queue the sound device plays from, fed at each retrace, against a device of the
// test's own that takes 512 samples at a time (or `buffer`) on a clock of its own: a
// steady tone must come out whole, about two frames behind, the device never running dry.
struct Playback {
    // Samples ahead of the device just after each retrace: waiting, and waiting with
    // what the device still holds (how long the newest sample takes to be heard).
    std::size_t waiting_min = ~std::size_t{0};
    double ahead_max = 0;
    std::size_t dry = 0;                                          // samples the device lacked
    std::vector<std::int16_t> played;
};

Playback play(gw::host::SoundQueue& q, double device_speed, int frames, int late_frame = -1,
              std::size_t buffer = 512) {
    const int rate = 48000;
    const double frame = gw::host::SdlSpeaker::kFrame;
    std::vector<std::int16_t> waiting, fresh;
    Playback p;
    double next_take = 0;  // when the device next takes a buffer (it starts with the first feed)
    bool started = false;
    std::uint64_t rendered = 0;
    for (int k = 1; k <= frames; ++k) {
        const double now = k * frame + (late_frame > 0 && k >= late_frame ? 2.5 * frame : 0);
        // The device plays what it took, and takes more, up to now.
        while (started && next_take <= now) {
            const std::size_t n = std::min<std::size_t>(buffer, waiting.size());
            p.played.insert(p.played.end(), waiting.begin(), waiting.begin() + std::ptrdiff_t(n));
            waiting.erase(waiting.begin(), waiting.begin() + std::ptrdiff_t(n));
            if (k > 3) p.dry += buffer - n;
            next_take += double(buffer) / (rate * device_speed);
        }
        // The host renders up to this retrace: a 300 Hz square wave, +-12000.
        const std::uint64_t until = std::uint64_t(k * frame * rate);
        for (; rendered < until; ++rendered) fresh.push_back((rendered * 600 / rate) % 2 ? 12000 : -12000);
        const auto& out = q.feed(fresh, waiting.size());
        waiting.insert(waiting.end(), out.begin(), out.end());
        if (!started) {
            started = true;
            next_take = now;
        }
        if (k > 10) {
            p.waiting_min = std::min(p.waiting_min, waiting.size());
            const double held = (next_take - now) * rate * device_speed;  // of the device's buffer
            p.ahead_max = std::max(p.ahead_max, double(waiting.size()) + held);
        }
    }
    return p;
}

// The half periods of the 300 Hz wave that are not a whole number of samples near 80,
// counted from the first change after two seconds.
int odd_half_periods(const std::vector<std::int16_t>& played) {
    int run = -1, odd = 0;
    for (std::size_t i = 2 * 48000; i + 1 < played.size(); ++i) {
        if (run >= 0) ++run;
        if (played[i + 1] != played[i]) {
            odd += run >= 0 && std::abs(run - 80) > 1;
            run = 0;
        }
    }
    return odd;
}

TEST(SoundQueue, StaysAboutTwoFramesAheadAndFollowsTheDevicesClock) {
    const double frame = 48000 * gw::host::SdlSpeaker::kFrame;
    for (double speed : {1.0, 0.995, 1.005}) {
        gw::host::SoundQueue q(48000, 512);
        const Playback p = play(q, speed, 1200);  // 20 seconds
        EXPECT_EQ(p.dry, 0u) << speed;
        EXPECT_EQ(q.relaid(), 0) << speed;
        EXPECT_EQ(q.cut(), 0) << speed;
        // Just after a retrace about a frame and the mark wait, give or take the
        // device's buffer of 512 samples: under 60 ms from frame to ear.
        EXPECT_GT(double(p.waiting_min), 1.25 * frame) << speed;
        EXPECT_LT(p.ahead_max, 2.25 * frame + 512 + 100) << speed;
        EXPECT_LT(p.ahead_max / 48000, 0.060) << speed;
        // Following a clock 0.5% off takes that many samples, no more.
        EXPECT_NEAR(double(q.stretched()), std::abs(1 - speed) * 1200 * frame, 0.2 * 1200 * frame / 100 + 400)
            << speed;
        // The tone comes out whole, whatever was stretched.
        EXPECT_EQ(odd_half_periods(p.played), 0) << speed;
    }
}

// The same tone whole through a device that takes a tenth of a second at a time, as
// SDL's disk and dummy drivers do: what waits swings by that much between its takes,
// and none of it is cut.
TEST(SoundQueue, ADeviceThatTakesMuchAtATimeGetsItWhole) {
    for (double speed : {1.0, 0.995, 1.005}) {
        gw::host::SoundQueue q(48000, 4800);
        const Playback p = play(q, speed, 1200, -1, 4800);
        EXPECT_EQ(p.dry, 0u) << speed;
        EXPECT_EQ(q.relaid(), 0) << speed;
        EXPECT_EQ(q.cut(), 0) << speed;
        EXPECT_EQ(odd_half_periods(p.played), 0) << speed;
    }
}

TEST(SoundQueue, AHostThatFallsBehindLaysTheLeadAgainOnce) {
    gw::host::SoundQueue q(48000, 512);
    const Playback p = play(q, 1.0, 300, 100);
    EXPECT_EQ(q.relaid(), 1);
    EXPECT_EQ(q.cut(), 0);
    EXPECT_GT(p.dry, 0u);  // the device did run dry while the host was away
}

// ------------------------------------------------------- the window itself

class WindowRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new XServer; }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        ASSERT_FALSE(server_->display().empty())
            << "Xvfb did not start: the window's tests need it (Debian package xvfb; scripts/test.sh installs it)";
    }

    Child::Env env(Child::Env more = {}) const {
        Child::Env e = {{"DISPLAY", server_->display()}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "x11"},
                        {"SDL_AUDIODRIVER", "dummy"}};
        // Under the sanitizers: the libraries SDL loads for the window and unloads at
        // its end (X11's, D-Bus, the GL drivers) leave allocations no stack can name,
        // so the leak check is for the headless runs, whose code is all ours.
        if (const char* asan = std::getenv("ASAN_OPTIONS")) e.push_back({"ASAN_OPTIONS", std::string(asan) + ":detect_leaks=0"});
        for (auto& kv : more) {
            auto it = std::find_if(e.begin(), e.end(), [&](auto& x) { return x.first == kv.first; });
            if (it != e.end()) it->second = kv.second;
            else e.push_back(kv);
        }
        return e;
    }
    std::unique_ptr<Child> program(const std::vector<std::string>& args, Child::Env more = {}) {
        std::vector<std::string> argv = {GW_TEST_PROGRAMS};
        argv.insert(argv.end(), args.begin(), args.end());
        return std::make_unique<Child>(argv, env(std::move(more)), dir_);
    }
    std::pair<int, std::string> x(std::vector<std::string> argv) {
        return run_command(argv, {{"DISPLAY", server_->display()}}, 30);
    }
    // The window's id, once it is there.
    std::string find_window(const std::string& title) {
        for (int i = 0; i < 200; ++i) {
            auto [status, out] = x({"xdotool", "search", "--name", "^" + title + "$"});
            if (status == 0 && !out.empty()) return out.substr(0, out.find('\n'));
            std::this_thread::sleep_for(50ms);
        }
        return "";
    }
    std::pair<int, int> window_size(const std::string& id) {
        auto [status, out] = x({"xdotool", "getwindowgeometry", id});
        const auto at = out.find("Geometry: ");
        int w = 0, h = 0;
        if (status == 0 && at != std::string::npos) std::sscanf(out.c_str() + at, "Geometry: %dx%d", &w, &h);
        return {w, h};
    }
    // Tries `done` until it holds, for up to `seconds`: what the window shows follows
    // the program as fast as a loaded machine lets it, so a test looks until it sees it.
    static bool eventually(double seconds, const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            if (done()) return true;
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(100ms);
        }
    }
    // What the window shows now.
    Rgb capture(const std::string& id, const std::string& name) {
        const fs::path shot = dir_ / (name + ".png");
        fs::remove(shot);
        auto [status, out] = x({"import", "-window", id, "png:" + shot.string()});
        return status == 0 ? read_rgb_png(shot) : Rgb{};
    }
    void ask_to_close(const std::string& id) { ASSERT_TRUE(gwtest::ask_to_close(server_->display(), id)); }
    static XServer* server_;
    ScratchDir dir_{"window"};
};

XServer* WindowRun::server_ = nullptr;

// The picture program drawn headless, at a moment after it is drawn, three times as large.
Rgb headless_picture(const fs::path& dir) {
    const fs::path shot = dir / "headless.png";
    auto [status, out] = run_command({GW_TEST_PROGRAMS, "picture", "--headless", "--key-at", "100", "--screenshot",
                                      "2=" + shot.string()});
    EXPECT_EQ(status, 0) << out;
    return magnified(read_rgb_png(shot), 3);
}

TEST_F(WindowRun, OpensAtThreeTimesThePictureAndShowsWhatTheHeadlessRunShows) {
    auto p = program({"picture"});
    ASSERT_TRUE(p->wait_for("ready", 20)) << p->err();
    const std::string id = find_window("picture - GLIMWAVE");
    ASSERT_NE(id, "") << p->err();
    EXPECT_EQ(window_size(id), std::make_pair(960, 720));
    const Rgb want = headless_picture(dir_);
    ASSERT_EQ(want.width, 960);
    long differing = -1;
    EXPECT_TRUE(eventually(20, [&] { return (differing = differing_pixels(capture(id, "window"), want)) == 0; }))
        << differing << " pixels differ";
    // F12: the picture as shown, under a name no file has yet.
    x({"xdotool", "key", "--window", id, "F12"});
    x({"xdotool", "key", "--window", id, "F12"});
    x({"xdotool", "key", "--window", id, "space"});
    ASSERT_EQ(p->wait(20), 0) << p->err();
    EXPECT_EQ(differing_pixels(read_rgb_png(dir_ / "picture-shot-0001.png"), want), 0);
    EXPECT_EQ(differing_pixels(read_rgb_png(dir_ / "picture-shot-0002.png"), want), 0);
    EXPECT_NE(p->err().find("screenshot: " + (dir_ / "picture-shot-0001.png").string()), std::string::npos)
        << p->err();
    EXPECT_NE(p->err().find("picture-shot-0002.png"), std::string::npos);
}

// The picture's part of a capture of the whole window, and whether all else is black.
Rgb crop(const Rgb& img, int x0, int y0, int w, int h, bool& bars_black) {
    Rgb out;
    out.width = w;
    out.height = h;
    bars_black = true;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            if (!inside) {
                bars_black = bars_black && img.at(x, y) == 0;
                continue;
            }
            const std::uint8_t* p = &img.pixels[(std::size_t(y) * img.width + x) * 3];
            out.pixels.insert(out.pixels.end(), p, p + 3);
        }
    return out;
}

TEST_F(WindowRun, AResizedWindowShowsAWholeMultipleCentredBetweenBlackBars) {
    auto p = program({"picture"});
    ASSERT_TRUE(p->wait_for("ready", 20)) << p->err();
    const std::string id = find_window("picture - GLIMWAVE");
    ASSERT_NE(id, "");
    struct Case {
        int w, h, scale, x, y;
    };
    const Rgb headless = headless_picture(dir_);  // three times as large
    x({"xdotool", "windowmove", id, "0", "0"});  // room on the screen for the largest
    for (const Case& c : {Case{1000, 800, 3, 20, 40}, Case{1280, 1000, 4, 0, 20}, Case{700, 500, 2, 30, 10}}) {
        x({"xdotool", "windowsize", id, std::to_string(c.w), std::to_string(c.h)});
        Rgb native;  // the headless frame at its own size, then at this window's scale
        native.width = 320;
        native.height = 240;
        for (int yy = 0; yy < 240; ++yy)
            for (int xx = 0; xx < 320; ++xx) {
                const std::uint8_t* q = &headless.pixels[(std::size_t(yy * 3) * headless.width + xx * 3) * 3];
                native.pixels.insert(native.pixels.end(), q, q + 3);
            }
        const Rgb want = magnified(native, c.scale);
        Rgb img;
        bool bars_black = false;
        long differing = -1;
        EXPECT_TRUE(eventually(20, [&] {
            img = capture(id, "resized-" + std::to_string(c.w));
            if (img.width != c.w || img.height != c.h) return false;
            const Rgb pic = crop(img, c.x, c.y, 320 * c.scale, 240 * c.scale, bars_black);
            return bars_black && (differing = differing_pixels(pic, want)) == 0;
        })) << c.w << " x " << c.h << ": the capture is " << img.width << " x " << img.height << ", the bars "
            << (bars_black ? "black" : "not black") << ", " << differing << " pixels differ";
    }
    x({"xdotool", "key", "--window", id, "space"});
    ASSERT_EQ(p->wait(20), 0) << p->err();
}

TEST_F(WindowRun, Mode13hAndTheTextModeFillTheSame4By3Area) {
    auto p = program({"stages"});
    ASSERT_TRUE(p->wait_for("bands", 20)) << p->err();
    const std::string id = find_window("stages - GLIMWAVE");
    ASSERT_NE(id, "");
    x({"xdotool", "key", "--window", id, "space"});
    ASSERT_TRUE(p->wait_for("13h", 20)) << p->err();
    // 200 lines over 720: red above the middle, blue below, from edge to edge.
    Rgb m13;
    EXPECT_TRUE(eventually(20, [&] {
        m13 = capture(id, "13h");
        if (m13.width != 960 || m13.height != 720) return false;
        for (int x0 : {0, 480, 959})
            if (m13.at(x0, 0) != 0xAA0000u || m13.at(x0, 355) != 0xAA0000u || m13.at(x0, 365) != 0x0000AAu ||
                m13.at(x0, 719) != 0x0000AAu)
                return false;
        return true;
    })) << m13.width << " x " << m13.height;
    x({"xdotool", "key", "--window", id, "space"});
    ASSERT_TRUE(p->wait_for("text", 20)) << p->err();
    // The 720 x 400 text screen over the same area: the word the program printed after
    // text_mode() in its first row's first four cells (48 of 960 columns, 29 of 720
    // lines), the cursor in the next row, and black below them and beside the word.
    EXPECT_TRUE(eventually(20, [&] {
        const Rgb text = capture(id, "text");
        if (text.width != 960 || text.height != 720) return false;
        int word = 0, elsewhere = 0;
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 960; ++x) {
                if (text.at(x, y) == 0) continue;
                if (y < 29 && x < 48) ++word;
                else if (y >= 58 || (y < 29 && x >= 50)) ++elsewhere;
            }
        return word > 50 && elsewhere == 0;
    }));
    x({"xdotool", "key", "--window", id, "space"});
    ASSERT_EQ(p->wait(20), 0) << p->err();
}

TEST_F(WindowRun, ScaleSetsTheSizeAndScreenshotsNeverOverwrite) {
    { std::ofstream(dir_ / "picture-shot-0001.png") << "keep me"; }
    auto p = program({"picture", "--scale", "2"});
    ASSERT_TRUE(p->wait_for("ready", 20)) << p->err();
    const std::string id = find_window("picture - GLIMWAVE");
    ASSERT_NE(id, "");
    EXPECT_EQ(window_size(id), std::make_pair(640, 480));
    // Handled in order, after the frame with the picture (the program said "ready").
    x({"xdotool", "key", "--window", id, "F12"});
    x({"xdotool", "key", "--window", id, "Escape"});
    ASSERT_EQ(p->wait(20), 0) << p->err();
    EXPECT_EQ(read_file(dir_ / "picture-shot-0001.png"), "keep me");
    const Rgb shot = read_rgb_png(dir_ / "picture-shot-0002.png");
    EXPECT_EQ(shot.width, 640);
    EXPECT_EQ(shot.height, 480);
}

TEST_F(WindowRun, KeysReachTheProgramButTheWindowsOwnKeysDoNot) {
    auto p = program({"key"});
    ASSERT_TRUE(p->wait_for("ready", 20)) << p->err();
    const std::string id = find_window("key - GLIMWAVE");
    ASSERT_NE(id, "");
    x({"xdotool", "key", "--window", id, "F12"});            // a screenshot, not a key
    x({"xdotool", "key", "--window", id, "F11", "F11"});     // full screen and back
    x({"xdotool", "key", "--window", id, "alt+Return", "alt+Return"});
    x({"xdotool", "key", "--window", id, "F1", "F1"});        // the inspector opened and closed
    x({"xdotool", "key", "--window", id, "shift+a"});
    ASSERT_EQ(p->wait(20), 0) << p->err();
    EXPECT_NE(p->out().find("key 1E41"), std::string::npos) << p->out();
    EXPECT_TRUE(fs::exists(dir_ / "key-shot-0001.png"));
}

// Keys held down stay held for the program as long as they are, two at once.
TEST_F(WindowRun, KeysHeldDownAreHeldForTheProgramUntilLetGo) {
    auto p = program({"held"});
    ASSERT_TRUE(p->wait_for("ready", 20)) << p->err();
    const std::string id = find_window("held - GLIMWAVE");
    ASSERT_NE(id, "");
    x({"xdotool", "keydown", "--window", id, "shift", "a"});
    ASSERT_TRUE(p->wait_for("both held", 20)) << p->err();
    // Held well past a typed key's moment, they are still down.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(p->out().find("both up"), std::string::npos) << p->out();
    x({"xdotool", "keyup", "--window", id, "a", "shift"});
    ASSERT_EQ(p->wait(20), 0) << p->err();
    EXPECT_NE(p->out().find("both held\nboth up\n"), std::string::npos) << p->out();
}

TEST_F(WindowRun, AKeyPressedEarlyWaitsInTheBuffer) {
    // The program looks at the keyboard only once the keys have been pressed.
    auto p = program({"late_key"});
    ASSERT_TRUE(p->wait_for("ready", 20)) << p->err();
    const std::string id = find_window("late_key - GLIMWAVE");
    ASSERT_NE(id, "");
    x({"xdotool", "key", "--window", id, "Up", "F2", "Return"});
    std::ofstream(dir_ / "go").close();
    ASSERT_EQ(p->wait(20), 0) << p->err();
    EXPECT_NE(p->out().find("keys 4800 3C00 1C0D\n"), std::string::npos) << p->out();
}

// A click comes as a press and a release close together, often between two of the
// window's looks at its events; the program, asking between them, sees both of each,
// and a key pressed after the clicks comes after them.
TEST_F(WindowRun, EveryClickReachesTheProgramAsAPressAndThenARelease) {
    auto p = program({"clicks"});
    ASSERT_TRUE(p->wait_for("ready", 20)) << p->err();
    const std::string id = find_window("clicks - GLIMWAVE");
    ASSERT_NE(id, "");
    x({"xdotool", "mousemove", "--window", id, "480", "360"});
    // The usual click (press, 12 ms, release), three times; the right button's press
    // and release at once; the middle button's twice, the first twice in one go.
    x({"xdotool", "click", "--repeat", "3", "--delay", "150", "1"});
    x({"xdotool", "mousedown", "3", "mouseup", "3"});
    x({"xdotool", "mousedown", "2", "mouseup", "2", "mousedown", "2", "mouseup", "2"});
    x({"xdotool", "key", "--window", id, "space"});
    ASSERT_EQ(p->wait(20), 0) << p->err();
    EXPECT_EQ(p->out().substr(p->out().find('\n') + 1), "left 3/3 right 1/1 middle 2/2\n");
}

TEST_F(WindowRun, ClosingEndsTheRunAndTheRecordersFinish) {
    auto p = program({"forever", "--record", "run.mp4", "--contact-sheet", "sheet.png"});
    ASSERT_TRUE(p->wait_for("ready", 20)) << p->err();
    const std::string id = find_window("forever - GLIMWAVE");
    ASSERT_NE(id, "");
    ASSERT_TRUE(p->wait_for("second 1", 20)) << p->err();  // a virtual second into the pause
    ask_to_close(id);
    ASSERT_EQ(p->wait(30), 0) << p->err();
    // The video is whole and as long as the run was; the sheet has the checkpoint and the exit.
    auto [status, out] = run_command({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                      "default=nw=1:nk=1", (dir_ / "run.mp4").string()});
    ASSERT_EQ(status, 0) << out;
    EXPECT_GT(std::stod(out), 1.0);
    const Rgb sheet = read_rgb_png(dir_ / "sheet.png");
    EXPECT_EQ(sheet.height, 8 + 2 * (240 + 14 + 8));  // a row for the checkpoint, one for the exit
}

TEST_F(WindowRun, AVideoThatCannotBeWrittenEndsTheRunWithTheCause) {
    fs::create_symlink("/dev/full", dir_ / "full.mp4");
    auto p = program({"pause", "--record", "full.mp4"});
    EXPECT_EQ(p->wait(60), 1) << p->err();
    EXPECT_EQ(p->err(), "pause: --record: cannot write full.mp4: No space left on device\n");
}

// Without a sound card the run is silent and says so in one line of its own: the sound
// library's own complaints stay off standard error.
TEST_F(WindowRun, NoSoundDeviceIsOneLine) {
    auto p = program({"key"}, {{"SDL_AUDIODRIVER", "alsa"}});
    ASSERT_TRUE(p->wait_for("ready", 20)) << p->err();
    x({"xdotool", "key", "--window", find_window("key - GLIMWAVE"), "space"});
    ASSERT_EQ(p->wait(20), 0) << p->err();
    EXPECT_EQ(p->err().find("ALSA lib"), std::string::npos) << p->err();
    // A machine with a card plays it and says nothing.
    if (!p->err().empty()) {
        EXPECT_EQ(p->err().rfind("key: no sound device (", 0), 0u) << p->err();
        EXPECT_NE(p->err().find("); the run is silent\n"), std::string::npos) << p->err();
        EXPECT_EQ(std::count(p->err().begin(), p->err().end(), '\n'), 1) << p->err();
    }
}

TEST_F(WindowRun, TheClockKeepsToWallTime) {
    // Two virtual seconds of pause take two seconds of wall time, as the program
    // measures it: never less; more only by what a loaded machine costs.
    auto p = program({"pause"});
    ASSERT_EQ(p->wait(30), 0) << p->err();
    double wall = 0, virtual_s = 0;
    const auto at = p->out().find("paused ");
    ASSERT_NE(at, std::string::npos) << p->out();
    std::sscanf(p->out().c_str() + at, "paused %lf s for %lf", &wall, &virtual_s);
    EXPECT_GT(virtual_s, 1.9);
    // A frame's sleep may end a little early, and a run that fell a few frames behind
    // wall time while a loaded machine kept it from running catches up.
    EXPECT_GT(wall, virtual_s - 0.1);
    EXPECT_LT(wall, virtual_s + 1.0);
}

TEST_F(WindowRun, NoDisplayMeansHeadlessSaidOnce) {
    Child c({GW_TEST_PROGRAMS, "key"}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}});
    ASSERT_EQ(c.wait(30), 0);
    EXPECT_NE(c.out().find("key 3920"), std::string::npos);  // the headless run's own key
    EXPECT_EQ(c.err(), "key: no display (DISPLAY and WAYLAND_DISPLAY are not set); running headless\n");
    // A display that is not there: the same, with SDL's reason.
    Child gone({GW_TEST_PROGRAMS, "key"}, env({{"DISPLAY", ":9999"}}));
    ASSERT_EQ(gone.wait(30), 0);
    EXPECT_NE(gone.err().find("running headless"), std::string::npos);
    EXPECT_EQ(std::count(gone.err().begin(), gone.err().end(), '\n'), 1) << gone.err();
    // --headless with a display at hand: no window, no word about it.
    Child forced({GW_TEST_PROGRAMS, "key", "--headless"}, env());
    ASSERT_EQ(forced.wait(30), 0);
    EXPECT_EQ(forced.err(), "");
}

// The speaker through SDL audio, written to a file by SDL's disk driver as the device
// plays it, beside the speaker's record of the same run (--audio). The record is
// rendered in virtual time: its tones have their pitches and lengths exactly. The
// device's sound follows wall time: where a loaded machine kept the device from taking
// its sound in time, the window leaves a frame's sound out (or, where the device ran
// dry, holds the last level), which shortens a tone or breaks it in two. So what came
// out of the device is judged against the record: the same pitches in the same order,
// no tone longer than it is there, most of the sound there.
TEST_F(WindowRun, TheSpeakersTonesComeOutAtTheirPitchesAndLengths) {
    const fs::path raw = dir_ / "sound.raw", wav = dir_ / "sound.wav";
    auto p = program({"tones", "--audio", wav.string()},
                     {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", raw.string()}});
    ASSERT_EQ(p->wait(30), 0) << p->err();
    ASSERT_NE(printed_number(p->out(), "tone"), 0u) << p->out();
    auto list = [](const std::vector<Tone>& tones) {
        std::ostringstream found;
        for (const Tone& t : tones) found << t.hz << " Hz from " << t.start << " s for " << t.length << " s\n";
        return found.str();
    };

    // The record: 261 Hz for three ticks, then 106, 203, 300 and 397 Hz for one each.
    const Sound record = read_wav(wav);
    const auto tones = find_tones(record.samples, record.rate);
    ASSERT_EQ(tones.size(), 5u) << list(tones) << p->err();
    const double tick = 65536 / 1193182.0;
    const double want_hz[] = {261, 106, 203, 300, 397};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(tones[i].hz, want_hz[i], want_hz[i] * 0.005) << i << '\n' << list(tones);
        // Within half a period at either end, where the tone finder splits the period
        // across a change of tone.
        EXPECT_NEAR(tones[i].length, (i == 0 ? 3 : 1) * tick, 0.010) << i << '\n' << list(tones);
    }

    // The device's sound, the pieces of one tone put together.
    std::vector<Tone> played;
    for (const Tone& t : find_tones(read_raw_samples(raw), 48000)) {
        if (!played.empty() && std::abs(t.hz - played.back().hz) <= 0.03 * t.hz) played.back().length += t.length;
        else played.push_back(t);
    }
    const std::string heard = "device:\n" + list(played) + "record:\n" + list(tones) + p->err();
    ASSERT_FALSE(played.empty()) << heard;
    std::size_t next = 0;  // the record's tone the next one played may be
    double total = 0;
    for (const Tone& t : played) {
        while (next < tones.size() && std::abs(t.hz - tones[next].hz) > 0.005 * tones[next].hz) ++next;
        ASSERT_LT(next, tones.size()) << "a tone the record does not have, or out of its order\n" << heard;
        EXPECT_LT(t.length, (next == 0 ? 3 : 1) * tick + 0.010) << heard;
        total += t.length;
        ++next;
    }
    // The first tone, three ticks long, is never lost whole; and a loaded machine costs
    // a frame's sound here and there, not half of it.
    EXPECT_NEAR(played.front().hz, tones.front().hz, 0.005 * tones.front().hz) << heard;
    EXPECT_GT(total, 0.5 * 7 * tick) << heard;
}

// The demonstration itself in a window, in real time (about two minutes): the pointer
// moved over the window moves the cursor on the mouse screen, the ordering screen
// shows what the headless run shows at three times its size, a key ends it, and the
// tones of the sound screen and of the closing screen are in the speaker's record. The
// test follows the run by its dump (a folder appears at each checkpoint) and judges
// what the run produced: the video of what the window showed, the window's own
// screenshots (F12) and the sound the speaker made, none of which a loaded machine
// changes. The run starts in a scratch folder with the pictures, where they land.
TEST_F(WindowRun, TheDemonstrationInAWindowWithItsMouseKeyAndSound) {
    const fs::path demo_dir = fs::path(GW_SOURCE_DIR) / "demo";
    for (const char* pcx : {"GW_DEMO.PCX", "KESTOLOG.PCX", "GLIMWAVE.PCX"}) fs::copy_file(demo_dir / pcx, dir_ / pcx);
    const fs::path video = dir_ / "demo.mp4", sound = dir_ / "demo.wav", dump = dir_ / "dump";
    Child demo({GW_DEMO_PATH, "--record", video.string(), "--audio", sound.string(), "--dump", dump.string()}, env(),
               dir_);
    const std::string id = find_window("gw_demo - GLIMWAVE");
    ASSERT_NE(id, "") << demo.err();
    auto reached = [&](const std::string& checkpoint) { return fs::exists(dump / checkpoint); };
    auto shots = [&] {
        std::vector<fs::path> v;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename().string().rfind("gw_demo-shot-", 0) == 0) v.push_back(e.path());
        std::sort(v.begin(), v.end());
        return v;
    };

    // The mouse screen runs from the font screen's checkpoint to its own, and shows the
    // cursor walking on its own for its last few seconds; the pointer held over (280,
    // 100) of the picture draws it there between the walk's steps.
    ASSERT_TRUE(eventually(240, [&] { return reached("08-font"); })) << demo.err();
    for (int i = 0; !reached("09-mouse_support") && i < 6000; ++i) {
        x({"xdotool", "mousemove", "--window", id, std::to_string(3 * 280 + (i & 1)), "300"});
        std::this_thread::sleep_for(30ms);
    }
    ASSERT_TRUE(reached("09-mouse_support"));

    // The ordering screen is drawn after the library screen's checkpoint and waits for a
    // key: the window shows what the headless run shows, three times as large.
    const fs::path shot = dir_ / "ordering.png";
    auto [hs, hout] = run_command({GW_DEMO_PATH, "--headless", "--screenshot", "122.5=" + shot.string()}, {}, 60,
                                  demo_dir);
    ASSERT_EQ(hs, 0) << hout;
    const Rgb want = magnified(read_rgb_png(shot), 3);
    ASSERT_TRUE(eventually(120, [&] { return reached("12-lib_info"); })) << demo.err();
    long best = -1;
    EXPECT_TRUE(eventually(60, [&] {
        x({"xdotool", "key", "--window", id, "F12"});
        std::this_thread::sleep_for(200ms);
        for (const fs::path& p : shots()) {
            const long d = differing_pixels(read_rgb_png(p), want);
            if (d >= 0 && (best < 0 || d < best)) best = d;
        }
        return best == 0;
    })) << "the window's ordering screen differs from the headless frame x3 by " << best << " pixels";
    x({"xdotool", "key", "--window", id, "space"});
    ASSERT_EQ(demo.wait(60), 0) << demo.err();
    EXPECT_NE(demo.out().find("Thank you for watching"), std::string::npos);
    EXPECT_TRUE(reached("13-order_info"));

    // The cursor at the pointer, in the video of what the window showed during the mouse
    // screen: some frames have the arrow's black outline at (280, 100).
    const double from = read_checkpoint(dump / "08-font").time_s();
    const double to = read_checkpoint(dump / "09-mouse_support").time_s();
    ASSERT_GT(to, from + 3);
    auto [vs, frames] = run_command({"ffmpeg", "-v", "error", "-ss", std::to_string(from), "-t",
                                     std::to_string(to - from), "-i", video.string(), "-vf", "crop=36:36:840:300",
                                     "-pix_fmt", "gray", "-f", "rawvideo", "pipe:1"},
                                    {}, 120);
    ASSERT_EQ(vs, 0);
    int with_cursor = 0, seen = 0;
    for (std::size_t f = 0; f + 36 * 36 <= frames.size(); f += 36 * 36, ++seen) {
        int dark = 0;
        for (std::size_t i = 0; i < 36 * 36; ++i) dark += std::uint8_t(frames[f + i]) < 64;
        with_cursor += dark > 40;
    }
    EXPECT_GT(seen, int((to - from) * 50));
    EXPECT_GT(with_cursor, 0) << "the pointer never brought the cursor to (280, 100)";

    // The sound: the rising run of one-tick tones (106 to 397 Hz, 3 Hz apart; neighbours
    // 1% apart can read as one longer tone) and the four 261 Hz beeps of three ticks.
    const Sound wav = read_wav(sound);
    ASSERT_EQ(wav.rate, 44100);
    const auto tones = find_tones(wav.samples, wav.rate);
    const double tick = 65536 / 1193182.0;
    // The run: from its first tones (106 Hz and up; the very first may be cut short,
    // since its one-tick wait can end at once) to its last (397 Hz) about 98 ticks pass,
    // and every tone between lies in the run's range and keeps rising.
    std::size_t first = tones.size(), last = tones.size();
    for (std::size_t i = 0; i < tones.size() && last == tones.size(); ++i) {
        if (first == tones.size() && tones[i].hz > 104 && tones[i].hz < 116) first = i;
        else if (first != tones.size() && std::abs(tones[i].hz - 397) < 4) last = i;
    }
    std::ostringstream heard;
    for (const Tone& t : tones) heard << t.hz << " Hz at " << t.start << " s for " << t.length << " s\n";
    ASSERT_LT(last, tones.size()) << "no run of tones from 106 to 397 Hz in:\n" << heard.str();
    const double span = tones[last].start + tones[last].length - tones[first].start;
    EXPECT_NEAR(span / tick, 97, 3) << "the rising run of tones";
    double highest = 0;
    for (std::size_t i = first; i <= last; ++i) {
        EXPECT_GT(tones[i].hz, 100);
        EXPECT_LT(tones[i].hz, 402);
        EXPECT_GT(tones[i].hz, highest - 8) << "the run falls at " << tones[i].start << " s";
        highest = std::max(highest, tones[i].hz);
    }
    int beeps = 0;
    for (const Tone& t : tones)
        beeps += std::abs(t.hz - 1193182.0 / 4571) < 2.0 && t.length > 1.8 * tick && t.length < 3.2 * tick;
    EXPECT_EQ(beeps, 4) << "the four beeps of the closing screen, in:\n" << heard.str();
}

// ------------------------------------------------------------ the inspector

// The picture program's frame as the headless run has it, at its own size.
Rgb headless_native(const fs::path& dir) {
    const fs::path shot = dir / "native.png";
    auto [status, out] = run_command({GW_TEST_PROGRAMS, "picture", "--headless", "--key-at", "100", "--screenshot",
                                      "2=" + shot.string()});
    EXPECT_EQ(status, 0) << out;
    return read_rgb_png(shot);
}

// Where the panel prints a field.
gw::host::Field field_place(const std::string& id) {
    pc::Machine machine;
    gw::host::Inspector layout;
    layout.draw(machine, gw::host::read_library_view());
    const gw::host::Field* f = layout.model().find(id);
    return f ? *f : gw::host::Field{};
}

// The pixels of a field's line in `img` (the panel at `left`).
std::vector<std::uint32_t> field_pixels(const Rgb& img, int left, const std::string& id) {
    const gw::host::Field f = field_place(id);
    std::vector<std::uint32_t> px;
    if (f.x < 0 || img.width < left + gw::host::Inspector::kWidth) return px;
    for (int y = f.y; y < f.y + 8; ++y)
        for (int x = f.x; x < gw::host::Inspector::kWidth; ++x) px.push_back(img.at(left + x, y));
    return px;
}

// Whether `img` (the panel at `left`) shows `text` where the field is printed, in the
// ROM font, pixel for pixel.
bool shows_field(const Rgb& img, int left, const std::string& id, const std::string& text) {
    const gw::host::Field field = field_place(id);
    const gw::host::Field* f = &field;
    if (f->x < 0 || img.width < left + gw::host::Inspector::kWidth) return false;
    gw::host::Canvas want(gw::host::Inspector::kWidth, gw::host::Inspector::kHeight);
    want.text(f->x, f->y, text, 0xFFFFFF);
    for (int y = f->y; y < f->y + 8; ++y)
        for (int x = f->x; x < f->x + int(text.size() + 2) * 8; ++x)
            if ((want.at(x, y) == 0xFFFFFF) != (img.at(left + x, y) == 0xE8EAED)) return false;
    return true;
}

// F1 opens the panel beside the picture, which keeps its place and scale, and closes
// it again, giving the room back.
TEST_F(WindowRun, F1OpensTheInspectorBesideThePictureWhichKeepsItsScale) {
    using gw::host::Inspector;
    auto p = program({"picture", "--scale", "2"});
    ASSERT_TRUE(p->wait_for("ready", 20)) << p->err();
    const std::string id = find_window("picture - GLIMWAVE");
    ASSERT_NE(id, "");
    x({"xdotool", "windowmove", id, "0", "0"});
    EXPECT_EQ(window_size(id), std::make_pair(640, 480));
    x({"xdotool", "key", "--window", id, "F1"});
    const int w = 640 + Inspector::kWidth, h = Inspector::kHeight;
    EXPECT_TRUE(eventually(20, [&] { return window_size(id) == std::make_pair(w, h); })) << window_size(id).first;
    const Rgb native = headless_native(dir_);
    ASSERT_EQ(native.width, 320);
    const Rgb want = magnified(native, 2);
    long differing = -1, in_panel = -1;
    EXPECT_TRUE(eventually(20, [&] {
        const Rgb img = capture(id, "panel");
        if (img.width != w || img.height != h) return false;
        bool black = false;
        differing = differing_pixels(crop(img, 0, (h - 480) / 2, 640, 480, black), want);
        // The panel's view of page 0, the page shown, is the picture pixel for pixel.
        in_panel = 0;
        for (int y = 0; y < 240; ++y)
            for (int xx = 0; xx < 320; ++xx)
                in_panel += img.at(640 + Inspector::kPixelLeft + xx, Inspector::kViewTop + y) != native.at(xx, y);
        return differing == 0 && in_panel == 0;
    })) << differing << " pixels of the picture differ, " << in_panel << " of the panel's page 0";
    x({"xdotool", "key", "--window", id, "F1"});
    EXPECT_TRUE(eventually(20, [&] { return window_size(id) == std::make_pair(640, 480); }));
    x({"xdotool", "key", "--window", id, "space"});
    ASSERT_EQ(p->wait(20), 0) << p->err();
}

// P holds the PC where it is, its clock included: no virtual second passes however
// long the pause; N moves it on by exactly one frame; P again lets it run.
TEST_F(WindowRun, PPausesThePcAndItsClockAndNStepsItAFrame) {
    auto p = program({"forever", "--scale", "1"});
    ASSERT_TRUE(p->wait_for("second 1", 20)) << p->err();
    const std::string id = find_window("forever - GLIMWAVE");
    ASSERT_NE(id, "");
    auto title = [&] {
        auto [status, out] = x({"xdotool", "getwindowname", id});
        return status == 0 ? out.substr(0, out.find('\n')) : std::string();
    };
    struct Held {
        double at = -1;
        unsigned long long frame = 0;
    };
    auto held = [&] {
        Held h;
        const std::string t = title();
        if (std::sscanf(t.c_str(), "forever - GLIMWAVE - paused at %lf s, frame %llu", &h.at, &h.frame) != 2) h.at = -1;
        return h;
    };
    x({"xdotool", "key", "--window", id, "F1", "p"});
    Held first;
    ASSERT_TRUE(eventually(20, [&] { return (first = held()).at > 0; })) << title();
    // What the program printed before the pause, and then a second and a half of
    // wall time in it: nothing more, and the title stays.
    p->wait_for("\x01", 0.3);
    const auto last = p->out().rfind("second ");
    const int seconds = std::stoi(p->out().substr(last + 7));
    EXPECT_FALSE(p->wait_for("second " + std::to_string(seconds + 1), 1.5)) << p->out();
    const Held still = held();
    EXPECT_EQ(still.at, first.at);
    EXPECT_EQ(still.frame, first.frame);
    // N, N, N: three frames on, one at a time.
    const double frame_s = 800.0 * 527 / 25'175'000;
    for (unsigned long long k = 1; k <= 3; ++k) {
        x({"xdotool", "key", "--window", id, "n"});
        Held now;
        ASSERT_TRUE(eventually(20, [&] { return (now = held()).frame == first.frame + k; })) << title();
        EXPECT_NEAR(now.at - first.at, double(k) * frame_s, 2e-6) << k;
    }
    // P: the clock goes on.
    x({"xdotool", "key", "--window", id, "p"});
    EXPECT_TRUE(eventually(20, [&] { return title() == "forever - GLIMWAVE"; })) << title();
    EXPECT_TRUE(p->wait_for("second " + std::to_string(seconds + 1), 20)) << p->out();
    ask_to_close(id);
    ASSERT_EQ(p->wait(30), 0) << p->err();
}

// With the panel closed, P and N are the program's; with it open, the inspector's, and
// closing it lets a paused PC go. Shift+F1 is always the program's.
TEST_F(WindowRun, PAndNAreTheInspectorsOnlyWhileItIsOpen) {
    auto p = program({"late_key", "--scale", "1"});
    ASSERT_TRUE(p->wait_for("ready", 20)) << p->err();
    const std::string id = find_window("late_key - GLIMWAVE");
    ASSERT_NE(id, "");
    x({"xdotool", "key", "--window", id, "F1", "p", "p", "n", "F1"});
    x({"xdotool", "key", "--window", id, "p", "n", "shift+F1"});
    std::ofstream(dir_ / "go").close();
    ASSERT_EQ(p->wait(20), 0) << p->err();
    EXPECT_NE(p->out().find("keys 1970 316E 5400\n"), std::string::npos) << p->out();
}

// Hovering a pixel of a page in the panel names its offset, plane and value.
TEST_F(WindowRun, ThePointerOverAPageInThePanelShowsItsOffsetPlaneAndValue) {
    using gw::host::Inspector;
    auto p = program({"picture", "--scale", "1"});
    ASSERT_TRUE(p->wait_for("ready", 20)) << p->err();
    const std::string id = find_window("picture - GLIMWAVE");
    ASSERT_NE(id, "");
    x({"xdotool", "windowmove", id, "0", "0"});
    x({"xdotool", "key", "--window", id, "F1"});
    ASSERT_TRUE(eventually(20, [&] { return window_size(id).first == 320 + Inspector::kWidth; }));
    // Pixel (37, 11) of page 0: offset 11 x 80 + 9, plane 1, colour (37 + 3 x 11) & 255.
    x({"xdotool", "mousemove", "--window", id, std::to_string(320 + Inspector::kPixelLeft + 37),
       std::to_string(Inspector::kViewTop + 11)});
    std::vector<std::uint32_t> mouse;
    EXPECT_TRUE(eventually(20, [&] {
        const Rgb img = capture(id, "hover");
        mouse = field_pixels(img, 320, "time.mouse");
        return shows_field(img, 320, "at.where", "page 0, x 37 y 11") &&
               shows_field(img, 320, "at.offset", "0379h  plane 1, value 70 (46h)");
    }));
    // And over plane 2's view of page 1 (black), row 100, column 5: level with the
    // picture, so that the PC's mouse would move if it were given the pointer here.
    const int y = Inspector::row_top(240 + 100);
    ASSERT_GT(y, (Inspector::kHeight - 240) / 2);
    x({"xdotool", "mousemove", "--window", id, std::to_string(320 + Inspector::kPlaneLeft + 2 * Inspector::kPlaneStep + 5),
       std::to_string(y)});
    EXPECT_TRUE(eventually(20, [&] {
        const Rgb img = capture(id, "hover-plane");
        return shows_field(img, 320, "at.where", "page 1, x 22 y 100") &&
               shows_field(img, 320, "at.offset", "6A45h  plane 2, value 0 (00h)") &&
               // The PC's mouse stays where it was: moving over the panel is not moving it.
               field_pixels(img, 320, "time.mouse") == mouse;
    }));
    x({"xdotool", "key", "--window", id, "space"});
    ASSERT_EQ(p->wait(20), 0) << p->err();
}

// The pointer over the panel is not the PC's: a click there reaches no program.
TEST_F(WindowRun, AClickOnThePanelIsNotTheProgramsOneOnThePictureIs) {
    using gw::host::Inspector;
    auto p = program({"clicks", "--scale", "1"});
    ASSERT_TRUE(p->wait_for("ready", 20)) << p->err();
    const std::string id = find_window("clicks - GLIMWAVE");
    ASSERT_NE(id, "");
    x({"xdotool", "windowmove", id, "0", "0"});
    x({"xdotool", "key", "--window", id, "F1"});
    ASSERT_TRUE(eventually(20, [&] { return window_size(id).first == 320 + Inspector::kWidth; }));
    x({"xdotool", "mousemove", "--window", id, "700", "300"});
    x({"xdotool", "click", "--repeat", "2", "--delay", "150", "1"});
    x({"xdotool", "mousemove", "--window", id, "160", "120"});
    x({"xdotool", "click", "1"});
    x({"xdotool", "key", "--window", id, "space"});
    ASSERT_EQ(p->wait(20), 0) << p->err();
    EXPECT_EQ(p->out().substr(p->out().find('\n') + 1), "left 1/1 right 0/0 middle 0/0\n");
}

// A run with the panel open, a pause in it and the pointer over the panel leaves the
// same frames, dumps and sound as one without.
TEST_F(WindowRun, TheInspectorOpenChangesNoFrameDumpOrSound) {
    x({"xdotool", "mousemove", "0", "0"});  // the pointer away from where the window opens
    auto run = [&](bool inspect) {
        const fs::path out = dir_ / (inspect ? "open" : "closed");
        fs::create_directories(out);
        std::vector<std::string> args = {"stretches", "--scale", "1", "--clock", "09:00:00", "--dump",
                                         (out / "dump").string(), "--audio", (out / "sound.wav").string()};
        for (const char* t : {"1", "2.5", "4", "5.5", "7"}) {
            args.push_back("--screenshot");
            args.push_back(std::string(t) + "=" + (out / (std::string(t) + ".png")).string());
        }
        auto p = program(args);
        if (inspect) {
            const std::string id = find_window("stretches - GLIMWAVE");
            EXPECT_NE(id, "");
            x({"xdotool", "key", "--window", id, "F1"});
            x({"xdotool", "mousemove", "--window", id, "700", "200"});
            x({"xdotool", "key", "--window", id, "p"});
            std::this_thread::sleep_for(500ms);
            x({"xdotool", "mousemove", "--window", id, "800", "400"});
            x({"xdotool", "key", "--window", id, "n", "n", "p"});
        }
        EXPECT_EQ(p->wait(60), 0) << p->err();
        return files_under(out);
    };
    const auto closed = run(false);
    const auto open = run(true);
    EXPECT_GT(closed.size(), 10u);
    ASSERT_EQ(open.size(), closed.size());
    for (const auto& [path, bytes] : closed) {
        ASSERT_TRUE(open.count(path)) << path;
        EXPECT_TRUE(open.at(path) == bytes) << path << " differs";
    }
}

}  // namespace
}  // namespace gwtest
