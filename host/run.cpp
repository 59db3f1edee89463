#include "run.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "checkpoint.h"
#include "glimwave.h"
#include "library_state.h"
#include "machine.h"
#include "messages.h"
#include "options.h"
#include "output_file.h"
#include "pointer.h"
#include "text_screen_out.h"
#ifdef __EMSCRIPTEN__
#include "web/page.h"
#else
#include "headless/headless.h"
#include "sdl/window.h"
#endif

namespace gw::host {

namespace {

FrontEnd* g_front_end = nullptr;
std::vector<std::string> g_program_args;
std::string g_last_checkpoint;  // "NN-NAME", for the progress line
int g_checkpoints = 0;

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

// ------------------------------------------------------------ the run's end

// The run from the program's start to its end, however it ends: the program returns,
// calls exit, the window is closed, or (headless) the process is asked to stop. Each
// way the outputs are finished once, with the exit checkpoint.
class Session {
public:
    Session(FrontEnd& front, pc::Machine& machine) : front_(front), machine_(machine) {}
    bool ended() const { return ended_; }
    // Finishes the outputs; false when one could not be written (already said).
    bool end() {
        if (ended_) return ok_;
        ended_ = true;
        clear_progress();
        std::fflush(stdout);
        // What the program printed last goes onto the text screen, and what it left
        // there is shown, though no retrace followed.
        take_printed_output();
        machine_.drain_console();
        if (!machine_.vga().geometry().graphics) machine_.hand_over_screen();
        front_.checkpoint(machine_, "exit", library_state_json());
        g_front_end = nullptr;
        ok_ = front_.finish(machine_);
        machine_.link(nullptr);
        return ok_;
    }

private:
    FrontEnd& front_;
    pc::Machine& machine_;
    bool ended_ = false, ok_ = true;
};

Session* g_session = nullptr;

// The program called exit: the outputs are finished on the way out, and a failed one
// makes the status 1 whatever the program gave.
// Asked to stop (Ctrl+C, SIGTERM, a closed terminal) in a headless run, or by a closed
// terminal in a window: the run ends at the next retrace as if the program had called
// exit (its own exit handlers run, and the outputs are finished), and the process then
// ends by the same signal, as an interrupted program does. A second request does not
// wait. A signal ignored when the run started (nohup, trap '' INT) stays ignored.
volatile sig_atomic_t g_stop = 0;
bool g_stopping = false;

void end_on_exit() {
    if (!g_session || g_session->ended()) return;
    if (!g_session->end() && !g_stop) {
        std::fflush(nullptr);
        _exit(1);
    }
}
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// A crash: nothing can be finished, but nothing partial is left under an output's name.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

struct sigaction g_old_stop[std::size(kStopSignals)], g_old_crash[std::size(kCrashSignals)];

void die_by(int sig) {
    signal(sig, SIG_DFL);
    raise(sig);
}

// The last exit handler: a run asked to stop ends by its signal.
void die_if_stopped() {
    if (!g_stop) return;
    std::fflush(nullptr);
    abandon_outputs_now();
    die_by(g_stop);
}

void on_stop(int sig) {
    if (g_stop) {
        abandon_outputs_now();
        die_by(sig);
    }
    g_stop = sig;
    note_stop_asked(true);
}

void on_crash(int sig, siginfo_t* info, void*) {
    abandon_outputs_now();
    // What was there before (the default, or a sanitizer's report) has the last word:
    // a fault happens again on return, a signal sent is sent again.
    for (std::size_t i = 0; i < std::size(kCrashSignals); ++i)
        if (kCrashSignals[i] == sig) sigaction(sig, &g_old_crash[i], nullptr);
    if (info->si_code <= 0) raise(sig);
}

// Between the machine and the front end, at every retrace: ends the run where the
// program is when a stop was asked for, and keeps the progress line of a headless run
// that records up to date (a few times a second, and never while the adapter is in a
// text mode, where what the program prints goes).
class RunLink : public pc::HostLink {
public:
    // `frames_written`: the video's frames so far, for the progress line; none, no line.
    RunLink(FrontEnd& front, pc::Machine& machine, std::function<std::uint64_t()> frames_written)
        : front_(front), machine_(machine), frames_written_(std::move(frames_written)), started_(Clock::now()),
          shown_(started_) {}
    bool wants_frame(std::uint64_t t) override { return front_.wants_frame(t); }
    void frame(const pc::Frame& f) override { front_.frame(f); }
    bool holds_frame(std::uint64_t t) override { return front_.holds_frame(t); }
    void held_frame(const pc::HeldFrame& h) override { front_.held_frame(h); }
    void retrace(std::uint64_t t) override {
        front_.retrace(t);
        if (g_stop && g_session && !g_stopping) {
            g_stopping = true;
            std::exit(128 + g_stop);
        }
        if (frames_written_) progress(t);
    }

private:
    using Clock = std::chrono::steady_clock;
    void progress(std::uint64_t t) {
        if (!machine_.vga().geometry().graphics) {
            clear_progress();
            return;
        }
        const auto now = Clock::now();
        if (now - shown_ < std::chrono::milliseconds(250)) return;
        shown_ = now;
        const double wall = std::chrono::duration<double>(now - started_).count();
        char text[200];
        int n = std::snprintf(text, sizeof text, "%.1f s", t / 1e9);
        if (!g_last_checkpoint.empty())
            n += std::snprintf(text + n, sizeof text - n, ", after %.40s", g_last_checkpoint.c_str());
        if (const std::uint64_t frames = frames_written_(); frames > 0)
            n += std::snprintf(text + n, sizeof text - n, ", %llu frames written",
                               static_cast<unsigned long long>(frames));
        if (wall > 0) std::snprintf(text + n, sizeof text - n, ", %.0fx real time", t / 1e9 / wall);
        show_progress(text);
    }
    FrontEnd& front_;
    pc::Machine& machine_;
    std::function<std::uint64_t()> frames_written_;
    Clock::time_point started_, shown_;
};

// The handlers of one run, put back as they were when it ends (a test may run several).
// A stop signal is taken only where it was not ignored.
class Handlers {
public:
    explicit Handlers(bool headless) {
        struct sigaction a {};
        sigemptyset(&a.sa_mask);
        a.sa_sigaction = on_crash;
        a.sa_flags = SA_SIGINFO;
        for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) sigaction(kCrashSignals[i], &a, &g_old_crash[i]);
        g_stop = 0;
        note_stop_asked(false);
        struct sigaction s {};
        sigemptyset(&s.sa_mask);
        s.sa_handler = on_stop;
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
            // A window leaves Ctrl+C and SIGTERM to the window system, which closes it.
            if (!headless && kStopSignals[i] != SIGHUP) continue;
            if (sigaction(kStopSignals[i], nullptr, &g_old_stop[i]) != 0 || g_old_stop[i].sa_handler == SIG_IGN) continue;
            taken_[i] = sigaction(kStopSignals[i], &s, nullptr) == 0;
        }
    }
    ~Handlers() {
        for (std::size_t i = 0; i < std::size(kCrashSignals); ++i) sigaction(kCrashSignals[i], &g_old_crash[i], nullptr);
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
            if (taken_[i]) sigaction(kStopSignals[i], &g_old_stop[i], nullptr);
    }
    Handlers(const Handlers&) = delete;
    Handlers& operator=(const Handlers&) = delete;

private:
    bool taken_[std::size(kStopSignals)] = {};
};

// ------------------------------------------------------------ the front ends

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
    // their files and the process ends. (SDL turns Ctrl+C into the same.)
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

// The first front end that can be had, and its row of kFrontEnds; one that cannot
// says why, once. Null when none can.
FrontEnd* choose_front_end(StartUp& startup, const FrontEndChoice*& choice) {
    for (std::size_t i = 0; i < kFrontEndCount; ++i) {
        std::string why;
        if (FrontEnd* chosen = kFrontEnds[i].open(startup, why)) {
            choice = &kFrontEnds[i];
            return chosen;
        }
        if (i + 1 < kFrontEndCount) {
            if (!why.empty()) say(why + "; running " + kFrontEnds[i + 1].name);
        } else {
            say(why);
        }
    }
    return nullptr;
}

// The PC the options ask for. A free-running clock starts at 09:00:00, so that runs
// repeat exactly.
pc::MachineConfig machine_config(const Options& o, bool free_running) {
    pc::MachineConfig config;
    config.speed = o.speed;
    config.mouse = o.no_mouse ? pc::MouseSetup::none : pc::MouseSetup::driver;
    config.clock_seconds = o.clock_seconds ? *o.clock_seconds : free_running ? 9 * 3600 : local_time_of_day();
    return config;
}

// The keys and the mouse's moves the options script; without keys, a free-running
// PC presses a space once the program has polled an empty keyboard for 3 s.
void post_input(pc::Machine& machine, const Options& o, bool free_running) {
    for (const KeyPress& k : o.keys_at) machine.post_key(k.time_ns, k.key);
    if (o.keys_at.empty() && free_running) machine.set_auto_key(3 * pc::kSecond);
    for (const pc::InputEvent& e : o.mouse_events) machine.post(e);
}

bool records_anything(const Options& o) {
    return !o.record_path.empty() || !o.contact_sheet_path.empty() || !o.audio_path.empty() ||
           !o.dump_dir.empty() || !o.screenshots.empty() || !o.inspections.empty();
}

}  // namespace

}  // namespace gw::host

// A program that takes arguments of its own defines gw_usage (glimwave.h); for one
// that does not, this weak reference stays null.
extern "C" __attribute__((weak)) const char* gw_usage(void);

namespace gw::host {

int run(int argc, char** argv, int (*program)()) {
    const std::string name = file_name(argc > 0 ? argv[0] : nullptr);
    set_program_name(name);
    // A file-size limit makes a write fail (EFBIG) like a full disk, said and given
    // status 1, instead of ending the process; ffmpeg inherits the same.
    signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const char* usage = gw_usage ? gw_usage() : nullptr;
    ParseResult parsed = parse_options(args, usage != nullptr);
    if (!parsed.error.empty()) {
        say(parsed.error);
        return 2;
    }
    const Options& o = parsed.options;
    if (o.help) {
        std::fputs(help_text(name, usage ? usage : "").c_str(), stdout);
        return 0;
    }
    g_program_args = o.program_args;

#ifndef __EMSCRIPTEN__
    // What the run records; a window run records it too.
    HeadlessFrontEnd recorders(o);
    if (const int refused = recorders.prepare()) return refused;
#endif
    StartUp startup{name, o, nullptr, {}, {}};
#ifndef __EMSCRIPTEN__
    startup.recorders = &recorders;
#endif

    const FrontEndChoice* choice = nullptr;
    FrontEnd* chosen = choose_front_end(startup, choice);
    if (!chosen) return 2;
    FrontEnd& front = *chosen;
    const bool free_running = choice->free_running(o);
    const bool headless = std::string(choice->name) == "headless";

    pc::Machine machine(machine_config(o, free_running));
    post_input(machine, o, free_running);

    Session session(front, machine);
    startup.end_run = [&session] { return session.end() ? 0 : 1; };
    static const bool at_exit = std::atexit(die_if_stopped) == 0 && std::atexit(end_on_exit) == 0;
#ifndef __EMSCRIPTEN__
    // A program that leaves by quick_exit finishes nothing: as after a crash, what was
    // being written goes. (_Exit runs no code at all; see the README.)
    static const bool at_quick_exit = std::at_quick_exit(abandon_outputs_now) == 0;
    (void)at_quick_exit;
#endif
    (void)at_exit;
    const Handlers handlers(headless);
    g_last_checkpoint.clear();
    g_checkpoints = 0;
    const bool progress = headless && records_anything(o) && progress_wanted();
    std::function<std::uint64_t()> frames_written;
#ifndef __EMSCRIPTEN__
    if (progress) frames_written = [&recorders] { return recorders.video_frames(); };
#endif
    RunLink link(front, machine, std::move(frames_written));
    tee_stdout_to_text_screen();  // first: the progress line stands in front of it
    std::optional<ProgressAside> aside;
    if (progress) aside.emplace();

    machine.link(&link);
    front.start(machine);
    g_front_end = &front;
    g_session = &session;
    const int status = program();
    const bool ok = session.end();
    g_session = nullptr;
    if (g_stop) {  // asked to stop while the outputs were finishing
        std::fflush(nullptr);
        die_by(g_stop);
    }
    return ok ? status : 1;
}

}  // namespace gw::host

extern "C" int16_t gw_key_waiting(void) { return pc::Machine::exists() && pc::bios_key_waiting(); }

extern "C" const char* gw_argument(int16_t index) {
    const auto& args = gw::host::g_program_args;
    return index >= 0 && std::size_t(index) < args.size() ? args[std::size_t(index)].c_str() : nullptr;
}

extern "C" uint16_t gw_read_key(void) { return pc::Machine::exists() ? pc::bios_read_key() : 0; }

extern "C" void gw_checkpoint(const char* name) {
    using namespace gw::host;
    if (!g_front_end || !pc::Machine::exists()) return;
    char number[16];
    std::snprintf(number, sizeof number, "%02d-", ++g_checkpoints);
    g_last_checkpoint = number + checkpoint_safe_name(name ? name : "");
    g_front_end->checkpoint(pc::Machine::current(), name ? name : "", library_state_json());
}
