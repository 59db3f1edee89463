#include "run.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ctime>
#include <string>
#include <vector>

#include "glimwave.h"
#include "library_state.h"
#include "machine.h"
#include "options.h"
#include "pointer.h"
#ifdef __EMSCRIPTEN__
#include "web/page.h"
#else
#include "headless/headless.h"
#include "sdl/window.h"
#endif

namespace gw::host {

namespace {

FrontEnd* g_front_end = nullptr;

std::string program_name(const char* argv0) {
    std::string s = argv0 ? argv0 : "glimwave";
    const auto slash = s.find_last_of('/');
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

std::uint32_t local_time_of_day() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return std::uint32_t(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec);
}

// What a front end is opened with, and what keeps it.
struct StartUp {
    std::string name;               // the program's, for titles and messages
    const Options& options;
    FrontEnd* recorders = nullptr;  // what the run records, where a front end keeps files
    std::function<int()> end_run;   // ends the run where the program is (set before it starts)
    std::unique_ptr<FrontEnd> owned;
};

// One way of showing the run. `open` gives nullptr, with the reason, when it cannot be
// had here. A `free_running` front end lets the virtual clock run as fast as the host
// computes; such a run starts at 09:00:00 and presses a key for a program that waits
// for one, so that it repeats exactly and ends.
struct FrontEndChoice {
    const char* name;
    FrontEnd* (*open)(StartUp& s, std::string& why);
    bool (*free_running)(const Options& o);
};

#ifdef __EMSCRIPTEN__
FrontEnd* open_page(StartUp& s, std::string& why) {
    s.owned = PageFrontEnd::open(s.name, s.options, why);
    return s.owned.get();
}
#else
FrontEnd* open_window(StartUp& s, std::string& why) {
    const Options& o = s.options;
    if (o.headless) return nullptr;
    auto window = WindowFrontEnd::open({s.name, o.scale, o.fullscreen, true}, *s.recorders, why);
    if (!window) return nullptr;
    // The pointer over the window's picture goes to the mouse driver.
    window->set_pointer_sink([](double fx, double fy, unsigned buttons) {
        if (pc::Machine::exists()) post_pointer(pc::Machine::current(), fx, fy, buttons);
    });
    // Closing the window ends the run where the program is: the recorders finish
    // their files and the process ends.
    window->on_close([&s] { std::exit(s.end_run()); });
    s.owned = std::move(window);
    return s.owned.get();
}

FrontEnd* open_headless(StartUp& s, std::string&) { return s.recorders; }
#endif

// The front ends, in the order they are tried: the first that can be had shows the run.
const FrontEndChoice kFrontEnds[] = {
#ifdef __EMSCRIPTEN__
    {"page", open_page, [](const Options& o) { return o.headless; }},
#else
    {"window", open_window, [](const Options&) { return false; }},
    {"headless", open_headless, [](const Options&) { return true; }},
#endif
};
constexpr std::size_t kFrontEndCount = sizeof kFrontEnds / sizeof kFrontEnds[0];

}  // namespace

int run(int argc, char** argv, int (*program)()) {
    const std::string name = program_name(argc > 0 ? argv[0] : nullptr);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    ParseResult parsed = parse_options(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), parsed.error.c_str());
        return 2;
    }
    const Options& o = parsed.options;
    if (o.help) {
        std::fputs(help_text(name).c_str(), stdout);
        return 0;
    }

#ifndef __EMSCRIPTEN__
    // What the run records; a window run records it too.
    HeadlessFrontEnd recorders(o);
    if (!recorders.prepare()) return 1;
#endif
    StartUp startup{name, o, nullptr, {}, {}};
#ifndef __EMSCRIPTEN__
    startup.recorders = &recorders;
#endif

    // The first front end that can be had; one that cannot says why, once.
    FrontEnd* chosen = nullptr;
    bool free_running = true;
    for (std::size_t i = 0; i < kFrontEndCount && !chosen; ++i) {
        std::string why;
        chosen = kFrontEnds[i].open(startup, why);
        if (chosen) {
            free_running = kFrontEnds[i].free_running(o);
        } else if (i + 1 < kFrontEndCount) {
            if (!why.empty()) std::fprintf(stderr, "%s: %s; running %s\n", name.c_str(), why.c_str(), kFrontEnds[i + 1].name);
        } else {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
            return 2;
        }
    }
    FrontEnd& front = *chosen;

    pc::MachineConfig config;
    config.speed = o.speed;
    config.mouse = o.no_mouse ? pc::MouseSetup::none : pc::MouseSetup::driver;
    config.clock_seconds = o.clock_seconds ? *o.clock_seconds : free_running ? 9 * 3600 : local_time_of_day();
    pc::Machine machine(config);

    for (const KeyPress& k : o.keys_at) machine.post_key(k.time_ns, k.key);
    if (o.keys_at.empty() && free_running) machine.set_auto_key(3 * pc::kSecond);
    for (const pc::InputEvent& e : o.mouse_events) machine.post(e);

    auto end_run = [&]() {
        std::fflush(stdout);
        front.checkpoint(machine, "exit", library_state_json());
        g_front_end = nullptr;
        const bool ok = front.finish(machine);
        machine.link(nullptr);
        return ok ? 0 : 1;
    };
    startup.end_run = end_run;

    machine.link(&front);
    front.start(machine);
    g_front_end = &front;
    program();
    return end_run();
}

}  // namespace gw::host

extern "C" int16_t gw_key_waiting(void) { return pc::Machine::exists() && pc::bios_key_waiting(); }

extern "C" uint16_t gw_read_key(void) { return pc::Machine::exists() ? pc::bios_read_key() : 0; }

extern "C" void gw_checkpoint(const char* name) {
    using namespace gw::host;
    if (!g_front_end || !pc::Machine::exists()) return;
    g_front_end->checkpoint(pc::Machine::current(), name ? name : "", library_state_json());
}
