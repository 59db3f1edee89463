// text_mode: back to the 80 x 25 text screen. The library's state stays as it is.
#include "bitmap/bitmap.h"
#include "display/display.h"
#include "draw/draw.h"
#include "mouse/mouse.h"
#include "sound/sound.h"
#include "text/text.h"

extern "C" {

void text_mode(void) { pc::bios_set_mode(0x03); }

void _gw_reset_state(void) {
    gw::reset_display_state();
    gw::reset_image_state();
    gw::reset_draw_state();
    gw::reset_text_state();
    gw::reset_sound_state();
    gw::reset_mouse_state();
    gw::reset_cursor_state();
}

}  // extern "C"
