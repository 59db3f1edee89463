// load_screen on any bytes: the whole page or what the input holds of it, error 4 for a
// wrong signature or a short input, nothing drawn beyond page 0, the draw page put back.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pc::Machine& m = gwfuzz::machine(0);
    gwfuzz::fresh_state();
    set_draw_page(1);
    gw::ByteSource in(data, size);
    const int result = gw::load_screen_from(in, 0);
    if ((result != 0 && result != -1) || _draw_page != 1) __builtin_trap();
    if (result == -1 && _video_error != GW_ERR_SIGNATURE) __builtin_trap();
    if (result == 0 && size < 19 + 76800) __builtin_trap();
    gwfuzz::check_outside(m, 0);
    return 0;
}
