// load_pcx_screen on any bytes: it draws on page 1 or refuses, never reads or writes
// outside its buffers or the page, and puts the draw page back.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pc::Machine& m = gwfuzz::machine(1);
    gwfuzz::fresh_state();
    set_draw_page(2);
    gw::ByteSource in(data, size);
    const int result = gw::load_pcx_screen_from(in, 1, 1);
    if ((result != 0 && result != -1) || _draw_page != 2) __builtin_trap();
    if (result == -1 && _video_error != GW_ERR_SIGNATURE) __builtin_trap();
    gwfuzz::check_outside(m, 1);
    return 0;
}
