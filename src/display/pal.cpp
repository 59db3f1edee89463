// The palette through the BIOS DAC services. Whole-palette loads wait for the vertical
// retrace, so the colours change between frames; they only test that a retrace is in
// progress, so a call made during one goes ahead at once.
#include "display/display.h"

namespace {

// until inp(3DAh) & 8
void wait_for_retrace() { pc::wait_input_status(0x08, 0x08); }

}  // namespace

extern "C" {

void set_palette(const uint8_t* pal, int16_t all_at_once) {
    if (all_at_once) {
        wait_for_retrace();
        pc::bios_set_dac_block(0, 256, pal);
        return;
    }
    for (int quarter = 0; quarter < 4; ++quarter) {
        wait_for_retrace();
        pc::bios_set_dac_block(uint16_t(64 * quarter), 64, pal + 192 * quarter);
    }
}

void get_palette(uint8_t* pal) { pc::bios_get_dac_block(0, 256, pal); }

void set_palette_element(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    pc::bios_set_dac(index, red, green, blue);
}

// The entry passes through the first three bytes of _palette, which keep it.
void get_palette_element(int16_t index, uint8_t* red, uint8_t* green, uint8_t* blue) {
    pc::bios_get_dac_block(uint16_t(index), 1, _palette);
    *red = _palette[0];
    *green = _palette[1];
    *blue = _palette[2];
}

}  // extern "C"
