// The mouse script reader (--mouse FILE), and what its events do to the driver, the
// event handler and the cursor.
#include <cstdlib>

#include "fuzz_support.h"
#include "mouse_script.h"

namespace {

pc::Machine& mouse_machine() {
    static std::unique_ptr<pc::Machine> m;
    if (!m) {
        pc::MachineConfig c;
        c.mouse = pc::MouseSetup::driver;
        m = std::make_unique<pc::Machine>(c);
    }
    _gw_reset_state();
    video_mode();
    return *m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = gwfuzz::input_file(data, size);
    const gw::host::MouseScript s = gw::host::load_mouse_script(path);
    if (!s.error.empty()) {
        if (!s.events.empty() || s.error.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    for (std::size_t i = 1; i < s.events.size(); ++i)
        if (s.events[i].time_ns < s.events[i - 1].time_ns || s.events[i].buttons > 7) std::abort();

    // The first events, one microsecond apart, through the driver into the library.
    pc::Machine& m = mouse_machine();
    if (init_mouse() != 0) std::abort();
    show_mouse();
    const std::uint64_t start = m.now();
    for (std::size_t i = 0; i < s.events.size() && i < 256; ++i) {
        pc::InputEvent e = s.events[i];
        e.time_ns = start + i * pc::kUs;
        m.post(e);
    }
    while (m.pending_input()) get_clock();
    get_mouse_click();
    get_mouse_dclick();
    if (_mousex < 0 || _mousex > 319 || _mousey < 0 || _mousey > 239) std::abort();
    hide_mouse();
    reset_mouse();
    return 0;
}
