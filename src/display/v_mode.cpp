// video_mode: enter the library's mode and start its state afresh. Also home to the
// display core's state.
#include "display/display.h"

extern "C" {

int8_t _draw_page;
int16_t _video_error;
uint8_t _trans_on;
uint8_t _transparent_color;
uint8_t _palette[768];
uint8_t _work_buf[1024];

void video_mode(void) {
    _draw_page = 0;
    _video_error = 0;
    _transparent_color = 0;
    _trans_on = 1;
    _set_mode();
    delay_ticks(5);  // let the monitor settle on the new timing
    // The text defaults; direction and magnification stay as they were.
    set_current_font(0);
    set_text_color(15, 0);
    set_text_justify(0);
    set_text_alignment(0);
    free_image_space();  // image space starts empty, whatever images still refer to it
}

}  // extern "C"

void gw::reset_display_state() {
    _draw_page = 0;
    _video_error = 0;
    _trans_on = 0;
    _transparent_color = 0;
    for (auto& b : _palette) b = 0;
    for (auto& b : _work_buf) b = 0;
}
