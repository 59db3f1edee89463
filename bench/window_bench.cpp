// The window front end: what a pause costs the host while the clock is held to wall
// time, and what one frame costs to compose and put on the screen. Runs under any
// display SDL can open; without one, on SDL's dummy video driver.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <memory>

#include "bench_support.h"
#include "headless/headless.h"
#include "sdl/window.h"

namespace gwbench {
namespace {

struct Window {
    gw::host::Options options;
    std::unique_ptr<gw::host::HeadlessFrontEnd> recorders;
    std::unique_ptr<gw::host::WindowFrontEnd> front;
};

// One window for all the benchmarks, on the benchmarks' PC.
Window& window() {
    static Window w;
    if (!w.front) {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
            setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
        w.recorders = std::make_unique<gw::host::HeadlessFrontEnd>(w.options);
        std::string why;
        w.front = gw::host::WindowFrontEnd::open({"window_bench", 3, false, true}, *w.recorders, why);
        if (!w.front) std::fprintf(stderr, "window_bench: %s\n", why.c_str());
    }
    return w;
}

struct Pause {
    double cpu = 0, wall = 0;
    bool ok = false;
};

// A program that has drawn its picture and pauses two seconds (36 ticks) in a window,
// in a process of its own, as a user runs it: the start-up, a fresh PC at virtual time
// zero, the window on the display there is (else SDL's dummy driver) and the sound on
// SDL's dummy driver. The program measures the pause itself: its wall time and the
// processor time of every thread of the process.
Pause window_pause() {
    Pause p;
    int out[2];
    if (pipe(out) != 0) return p;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
            setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
        execl(GW_TEST_PROGRAMS, GW_TEST_PROGRAMS, "pause", nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    double virtual_s = 0;
    const auto at = text.find("paused ");
    p.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && at != std::string::npos &&
           std::sscanf(text.c_str() + at, "paused %lf s for %lf s using %lf", &p.wall, &virtual_s, &p.cpu) == 3;
    return p;
}

// The processor time a pause takes ...
void BM_WindowPauseCpu(benchmark::State& st) {
    double wall = 0;
    for (auto _ : st) {
        const Pause p = window_pause();
        if (!p.ok) {
            st.SkipWithError("the pause program did not run");
            return;
        }
        st.SetIterationTime(p.cpu);
        wall += p.wall;
    }
    st.counters["items"] = wall / double(st.iterations());
}
BENCHMARK(BM_WindowPauseCpu)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// ... against the wall-clock time it takes: the share of one core.
void BM_WindowPauseWall(benchmark::State& st) {
    double wall = 0;
    for (auto _ : st) {
        const Pause p = window_pause();
        if (!p.ok) {
            st.SkipWithError("the pause program did not run");
            return;
        }
        st.SetIterationTime(p.wall);
        wall += p.wall;
    }
    st.counters["items"] = wall / double(st.iterations());
}
BENCHMARK(BM_WindowPauseWall)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
static RegisterRatio pause_ratio("window: a pause's share of one core", "BM_WindowPauseCpu/iterations:3/manual_time",
                                 "BM_WindowPauseWall/iterations:3/manual_time", 0.05);

// Composing a frame from video memory and the DAC, and putting it in the window.
void BM_ComposeAndPresentFrame(benchmark::State& st) {
    pc::Machine& m = machine();
    Window& w = window();
    if (!w.front) {
        st.SkipWithError("no window");
        return;
    }
    w.front->set_paced(false);
    std::vector<std::uint32_t> pixels;
    pc::Frame f;
    for (auto _ : st) {
        m.vga().compose(pixels, f.width, f.height);
        pixels[f.number % pixels.size()] ^= 1;  // a picture that changes every frame
        f.pixels = pixels.data();
        ++f.number;
        w.front->frame(f);
        w.front->present();
        w.front->handle_events();
    }
    st.counters["items"] = 1;
    st.SetLabel(w.front->driver());
}
BENCHMARK(BM_ComposeAndPresentFrame)->Unit(benchmark::kMicrosecond);

// Baseline: copying the picture as shown, 960 x 720 pixels, once.
void BM_CopyShownPicture(benchmark::State& st) {
    std::vector<std::uint32_t> a(960 * 720, 1), b(960 * 720);
    for (auto _ : st) {
        std::memcpy(b.data(), a.data(), a.size() * 4);
        benchmark::ClobberMemory();
    }
    st.counters["items"] = 1;
}
BENCHMARK(BM_CopyShownPicture)->Unit(benchmark::kMicrosecond);
GW_RATIO("window: compose and present a frame (goal < 1 ms)", BM_ComposeAndPresentFrame, BM_CopyShownPicture, 0);

}  // namespace
}  // namespace gwbench
