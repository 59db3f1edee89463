#include "run.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ctime>
#include <string>
#include <vector>

#include "glimwave.h"
#include "headless/headless.h"
#include "library_state.h"
#include "machine.h"
#include "messages.h"
#include "options.h"
#include "sdl/window.h"

namespace gw::host {

namespace {

FrontEnd* g_front_end = nullptr;

std::string file_name(const char* argv0) {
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

}  // namespace

int run(int argc, char** argv, int (*program)()) {
    const std::string name = file_name(argc > 0 ? argv[0] : nullptr);
    set_program_name(name);
    // A file-size limit makes a write fail (EFBIG) like a full disk, said and given
    // status 1, instead of ending the process; ffmpeg inherits the same.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    ParseResult parsed = parse_options(args);
    if (!parsed.error.empty()) {
        say(parsed.error);
        return 2;
    }
    const Options& o = parsed.options;
    if (o.help) {
        std::fputs(help_text(name).c_str(), stdout);
        return 0;
    }

    // What the run records; a window run records it too.
    HeadlessFrontEnd recorders(o);
    if (!recorders.prepare()) return 1;

    // A window when there is a display to open it on; otherwise headless, said once.
    std::unique_ptr<WindowFrontEnd> window;
    if (!o.headless) {
        std::string why;
        window = WindowFrontEnd::open({name, o.scale, o.fullscreen, true}, recorders, why);
        if (!window) say(why + "; running headless");
    }
    const bool headless = !window;
    FrontEnd& front = window ? static_cast<FrontEnd&>(*window) : recorders;

    pc::MachineConfig config;
    config.speed = o.speed;
    config.mouse = o.no_mouse ? pc::MouseSetup::none : pc::MouseSetup::driver;
    config.clock_seconds = o.clock_seconds ? *o.clock_seconds : headless ? 9 * 3600 : local_time_of_day();
    pc::Machine machine(config);

    for (std::uint64_t t : o.keys_at_ns) machine.post_key(t, 0x3920);
    if (o.keys_at_ns.empty() && headless) machine.set_auto_key(3 * pc::kSecond);
    for (const pc::InputEvent& e : o.mouse_events) machine.post(e);
    // The pointer over the window's picture goes to the mouse driver, mapped onto the
    // range the program gave it: each column and row of the range takes an equal
    // share of the picture.
    if (window)
        window->set_pointer_sink([&machine](double fx, double fy, unsigned buttons) {
            const pc::MouseDriver* driver = machine.mouse();
            if (!driver) return;
            auto place = [](double f, int lo, int hi) {
                const int v = lo + int(f * (hi - lo + 1));
                return std::int16_t(v > hi ? hi : v < lo ? lo : v);
            };
            pc::InputEvent e;
            e.kind = pc::InputEvent::Kind::mouse;
            e.time_ns = machine.now();
            e.x = place(fx, driver->min_x(), driver->max_x());
            e.y = place(fy, driver->min_y(), driver->max_y());
            e.buttons = std::uint16_t(buttons & 7);
            machine.post(e);
        });

    auto end_run = [&]() {
        std::fflush(stdout);
        front.checkpoint(machine, "exit", library_state_json());
        g_front_end = nullptr;
        const bool ok = front.finish(machine);
        machine.link(nullptr);
        return ok ? 0 : 1;
    };
    // Closing the window ends the run where the program is: the recorders finish
    // their files and the process ends.
    if (window) window->on_close([&] { std::exit(end_run()); });

    machine.link(&front);
    front.start(machine);
    g_front_end = &front;
    program();
    return end_run();
}

}  // namespace gw::host

extern "C" int16_t gw_key_waiting(void) { return pc::Machine::exists() && pc::bios_key_waiting(); }

extern "C" void gw_checkpoint(const char* name) {
    using namespace gw::host;
    if (!g_front_end || !pc::Machine::exists()) return;
    g_front_end->checkpoint(pc::Machine::current(), name ? name : "", library_state_json());
}
