// load_font on any bytes; a font that loads is selected and drawn with, so that every
// glyph read is checked, and is loaded again while current, so that the current
// font's copy outliving its slot is checked too. Text is clipped to page 0.
// fresh_state resets the colours and transparency changed here.
#include "fuzz_support.h"

namespace {

int load(const std::uint8_t* data, std::size_t size) {
    gw::ByteSource in(data, size);
    return gw::load_font_from(in, 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pc::Machine& m = gwfuzz::machine(0);
    gwfuzz::fresh_state();
    const int result = load(data, size);
    if (result != 0) {
        if (result != -1 || is_font_loaded(2)) __builtin_trap();
        return 0;
    }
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
    const char text[] = {char(last), 'A', 0};
    print_text(100, 100, text);
    // From here every glyph byte is still read, but in the transparent colour on the
    // transparent colour nothing is drawn: the pixels cost more than the reading.
    transparent_on();
    set_text_color(0, 0);
    load(data, size);  // the current font keeps drawing its own copy
    text_char(10, 10, mid);
    set_current_font(2);
    text_char(10, 10, last);
    free_font(2);
    text_char(20, 20, first);
    set_current_font(0);
    gwfuzz::check_outside(m, 0);
    return 0;
}
