// load_pcx_screen on any file: it draws or refuses, never reads or writes outside its
// buffers, always closes the file and puts the draw page back.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The mode is set once: what a reader does depends on the file alone, not on what
    // earlier inputs left on the pages or in the palette.
    static pc::Machine& once = gwfuzz::machine();
    (void)once;
    _video_error = 0;
    const std::string file = gwfuzz::input_file(data, size);
    set_draw_page(2);
    const int result = load_pcx_screen(1, file.c_str(), 1);
    if ((result != 0 && result != -1) || _draw_page != 2) __builtin_trap();
    if (result == -1 && _video_error != GW_ERR_SIGNATURE) __builtin_trap();
    return 0;
}
