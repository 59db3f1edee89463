// load_block on any file, at a position partly off the page: rows of any width (read in
// pieces past the work buffer), any height, files cut short.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The mode is set once: what a reader does depends on the file alone, not on what
    // earlier inputs left on the pages or in the palette.
    static pc::Machine& once = gwfuzz::machine();
    (void)once;
    _video_error = 0;
    const std::string file = gwfuzz::input_file(data, size);
    set_draw_page(0);
    // The last two bytes of the file also pick the place, so that clipping is explored.
    const std::int16_t x = size > 20 ? std::int16_t(std::int8_t(data[size - 1]) * 3) : -5;
    const std::int16_t y = size > 20 ? std::int16_t(std::int8_t(data[size - 2]) * 2) : 230;
    const int result = load_block(2, x, y, file.c_str());
    if ((result != 0 && result != -1) || _draw_page != 0) __builtin_trap();
    if (result == -1 && _video_error != GW_ERR_SIGNATURE) __builtin_trap();
    return 0;
}
