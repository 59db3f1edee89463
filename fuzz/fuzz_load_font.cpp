// load_font on any bytes; a font that loads is selected and drawn with, so that every
// glyph read is checked, and is loaded again while current, so that the current
// font's copy outliving its slot is checked too.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gwfuzz::machine();
    const std::string path = gwfuzz::input_file(data, size);
    if (load_font(2, path.c_str()) != 0) return 0;
    set_current_font(2);
    // Header byte 3 is not interpreted by the loader: here it picks the placement.
    const std::uint8_t pick = size > 3 ? data[3] : 0;
    set_text_direction(pick & 1);
    set_text_justify(std::uint8_t((pick >> 1) % 3));
    set_text_alignment(std::uint8_t((pick >> 3) % 3));
    set_text_magnify(std::uint8_t(1 + ((pick >> 5) & 1)), std::uint8_t(1 + ((pick >> 6) & 1)));
    if (pick & 0x80) transparent_off();
    const std::uint8_t first = std::uint8_t(text_start_char()), last = std::uint8_t(text_end_char());
    const std::uint8_t mid = std::uint8_t((first + last) / 2);
    text_char(0, 0, first);
    text_char(160, 120, last);
    const char text[] = {char(mid), char(first + 1), char(last - 1), 'A', 0};
    print_text(100, 100, text);
    load_font(2, path.c_str());  // the current font keeps drawing its own copy
    text_char(10, 10, mid);
    set_current_font(2);
    text_char(10, 10, last);
    free_font(2);
    text_char(20, 20, first);
    set_current_font(0);
    return 0;
}
