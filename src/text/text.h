// The text's state and the fonts as the drawing calls see them.
#pragma once

#include "display/display.h"

extern "C" {

void _get_fonts(void);

}  // extern "C"

namespace gw {

// A font as the drawing calls see it: the current font, a built-in one or a slot's.
struct FontInfo {
    int16_t height = 16;
    int16_t width = 8;
    int16_t baseline = 3;
    uint8_t first = 0;
    uint8_t last = 127;
    const uint8_t* glyphs = nullptr;
};

// The text settings, one set for the whole program, and the current font.
struct TextSettings {
    int8_t font_number = 0;
    uint8_t alignment = 0, justify = 0, direction = 0;
    uint8_t bgcolor = 0, fgcolor = 15;
    uint8_t xmagnify = 1, ymagnify = 1;
    FontInfo font;
};
extern TextSettings text_state;

// Fetches the BIOS table pointers the first time any text is drawn.
void fetch_fonts_once();

// The text settings and the font slots back to program start, called by _gw_reset_state.
void reset_text_state();

}  // namespace gw
