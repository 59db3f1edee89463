// The window front end: what a pause costs the host while the clock is held to wall
// time, and what one frame costs to compose and put on the screen. Runs under any
// display SDL can open; without one, on SDL's dummy video driver.
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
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

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);  // every thread: SDL's sound thread too
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Pause {
    double cpu = 0, wall = 0;
};

// A program that has drawn its picture and waits a second (18 ticks), shown in the window.
Pause window_pause() {
    pc::Machine& m = machine();
    Window& w = window();
    Pause p;
    if (!w.front) return p;
    set_draw_page(0);
    for (int y = 0; y < 240; y += 2)
        for (int x = 0; x < 320; x += 2) point(std::int16_t(x), std::int16_t(y), std::uint8_t(x ^ y));
    m.link(w.front.get());
    w.front->set_paced(true);
    w.front->start(m);
    const double cpu0 = cpu_seconds();
    const auto wall0 = std::chrono::steady_clock::now();
    delay_seconds(1);
    p.cpu = cpu_seconds() - cpu0;
    p.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    m.link(nullptr);
    return p;
}

// The processor time a pause takes, per second of it ...
void BM_WindowPauseCpu(benchmark::State& st) {
    double wall = 0;
    for (auto _ : st) {
        const Pause p = window_pause();
        st.SetIterationTime(p.cpu);
        wall += p.wall;
    }
    st.counters["items"] = wall / double(st.iterations());
    if (window().front) st.SetLabel(window().front->driver());
}
BENCHMARK(BM_WindowPauseCpu)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// ... against the wall-clock time it takes: the share of one core.
void BM_WindowPauseWall(benchmark::State& st) {
    double wall = 0;
    for (auto _ : st) {
        const Pause p = window_pause();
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
