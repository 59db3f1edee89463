// _gw_reset_state: every family's state back to program start. It sits above the
// families, beside the header that gathers them, since it is the one routine that
// reaches all of them.
#include "internal.h"

extern "C" void _gw_reset_state(void) {
    gw::reset_display_state();
    gw::reset_latch_copy_state();
    gw::reset_image_state();
    gw::reset_draw_state();
    gw::reset_text_state();
    gw::reset_sound_state();
    gw::reset_mouse_state();
    gw::reset_cursor_state();
}
