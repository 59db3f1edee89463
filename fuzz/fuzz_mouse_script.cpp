// The mouse script reader (--mouse FILE), and what its events do to the driver, the
// event handler and the cursor, which stays on page 0.
#include "fuzz_support.h"
#include "mouse_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const gw::host::MouseScript s =
        gw::host::parse_mouse_script(std::string(reinterpret_cast<const char*>(data), size));
    if (!s.error.empty()) {
        if (!s.events.empty() || s.error.find('\n') != std::string::npos) std::abort();
        return 0;
    }
    for (std::size_t i = 1; i < s.events.size(); ++i)
        if (s.events[i].time_ns < s.events[i - 1].time_ns || s.events[i].buttons > 7) std::abort();

    // The first events, one microsecond apart from the start of a tick, through the
    // driver into the library.
    pc::Machine& m = gwfuzz::machine(0, pc::MouseSetup::driver);
    gwfuzz::fresh_state();
    m.advance_to(m.next_tick_after(m.now()));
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
    gwfuzz::check_outside(m, 0);
    return 0;
}
