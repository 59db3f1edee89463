// load_block on any bytes, at a position partly off the page: rows of any width (read in
// pieces past the work buffer), any height, files cut short, sizes negative. It draws on page 2 and
// nowhere else, and puts the draw page back.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pc::Machine& m = gwfuzz::machine(2);
    gwfuzz::fresh_state();
    // The last two bytes also pick the place, so that clipping is explored.
    const std::int16_t x = size > 20 ? std::int16_t(std::int8_t(data[size - 1]) * 3) : -5;
    const std::int16_t y = size > 20 ? std::int16_t(std::int8_t(data[size - 2]) * 2) : 230;
    if (size > 20 && (data[size - 3] & 1)) transparent_off();
    gw::ByteSource in(data, size);
    const int result = gw::load_block_from(in, 2, x, y);
    if ((result != 0 && result != -1) || _draw_page != 0) __builtin_trap();
    // A refusal is a file that is not a block file or ends early, or a negative size.
    if (result == -1 && _video_error != GW_ERR_SIGNATURE && _video_error != GW_ERR_BLOCK_SIZE) __builtin_trap();
    gwfuzz::check_outside(m, 2);
    return 0;
}
