// The inspector's panel: what drawing it costs at every frame, as the window does
// while it is open (the goal: under 2 ms a frame), beside copying a canvas of its size.
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "common/inspector.h"

namespace gwbench {
namespace {

// The benchmarks' PC with every byte of video memory and every DAC entry in use.
pc::Machine& busy_machine() {
    pc::Machine& m = machine();
    static bool filled = false;
    if (!filled) {
        filled = true;
        std::uint32_t seed = 1;
        for (unsigned o = 0; o < 0x10000; ++o) {
            seed = seed * 1664525u + 1013904223u;
            _write4(std::uint16_t(o), std::uint8_t(seed), std::uint8_t(seed >> 8), std::uint8_t(seed >> 16),
                    std::uint8_t(seed >> 24));
        }
        for (int i = 0; i < 256; ++i) set_palette_element(std::uint8_t(i), std::uint8_t(i & 63), std::uint8_t(i >> 2), 20);
    }
    return m;
}

void BM_InspectorDrawPanel(benchmark::State& st) {
    pc::Machine& m = busy_machine();
    gw::host::Inspector panel;
    const bool pointing = st.range(0) != 0;
    int n = 0;
    for (auto _ : st) {
        // The pointer over a byte of page 1, moving, as it does under a hand.
        std::optional<gw::host::CanvasPoint> at;
        if (pointing) at = gw::host::Inspector::in_pixel_view(std::uint16_t(0x4B00 + (n++ % 19200)), 1);
        panel.draw(m, gw::host::read_library_view(), at);
        benchmark::DoNotOptimize(panel.canvas().data());
    }
    st.counters["items"] = 1;
    st.SetLabel("a frame at 59.71 Hz is 16,750 us; the goal is under 2,000");
}
BENCHMARK(BM_InspectorDrawPanel)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// In mode 3, every cell of the 80 x 25 screen a character in its colours, the pointer
// moving over them. The PC is left in the library's mode again.
void BM_InspectorDrawTextPanel(benchmark::State& st) {
    pc::Machine& m = machine();
    pc::bios_set_mode(0x03);
    std::uint32_t seed = 7;
    for (std::uint32_t i = 0; i < 80 * 25; ++i) {
        seed = seed * 1664525u + 1013904223u;
        m.vga().set_text_cell(i, std::uint8_t(seed >> 8), std::uint8_t(seed >> 16));
    }
    m.advance_to(m.vga().next_retrace_after(m.now()));
    gw::host::Inspector panel;
    panel.draw(m, gw::host::read_library_view());
    const gw::host::TextScreen screen = panel.model().text;
    int n = 0;
    for (auto _ : st) {
        const int cell = n++ % 2000;
        panel.draw(m, gw::host::read_library_view(), gw::host::Inspector::text_cell(screen, cell / 80, cell % 80));
        benchmark::DoNotOptimize(panel.canvas().data());
    }
    st.counters["items"] = 1;
    st.SetLabel("mode 3 at 70.09 Hz: a frame is 14,270 us; the goal is under 2,000");
    video_mode();
}
BENCHMARK(BM_InspectorDrawTextPanel)->Unit(benchmark::kMicrosecond);

// Baseline: copying a canvas of the panel's size once.
void BM_CopyPanelCanvas(benchmark::State& st) {
    const std::size_t n = std::size_t(gw::host::Inspector::kWidth) * gw::host::Inspector::kHeight;
    std::vector<std::uint32_t> a(n, 1), b(n);
    for (auto _ : st) {
        std::memcpy(b.data(), a.data(), n * 4);
        benchmark::ClobberMemory();
    }
    st.counters["items"] = 1;
}
BENCHMARK(BM_CopyPanelCanvas)->Unit(benchmark::kMicrosecond);
GW_RATIO("inspector: draw the panel (goal < 2 ms)", BM_InspectorDrawPanel/0, BM_CopyPanelCanvas, 0);
GW_RATIO("inspector: ... with the pointer over it", BM_InspectorDrawPanel/1, BM_CopyPanelCanvas, 0);
GW_RATIO("inspector: ... a text screen, pointed at", BM_InspectorDrawTextPanel, BM_CopyPanelCanvas, 0);

}  // namespace
}  // namespace gwbench
