// load_screen on any file: the whole page or what the file holds of it, error 4 for a
// wrong signature or a short file, the draw page put back.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The mode is set once: what a reader does depends on the file alone, not on what
    // earlier inputs left on the pages or in the palette.
    static pc::Machine& once = gwfuzz::machine();
    (void)once;
    _video_error = 0;
    const std::string file = gwfuzz::input_file(data, size);
    set_draw_page(1);
    const int result = load_screen(0, file.c_str());
    if ((result != 0 && result != -1) || _draw_page != 1) __builtin_trap();
    if (result == -1 && _video_error != GW_ERR_SIGNATURE) __builtin_trap();
    if (result == 0 && size < 19 + 76800) __builtin_trap();
    return 0;
}
