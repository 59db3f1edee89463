// The mouse's routines and state: the driver's event handler, the click machine and
// the software cursor.
#pragma once

#include "display/display.h"

extern "C" {

void _init_mouse(void);
void _set_mouse_pos(int16_t x, int16_t y);
void _mouse_handler(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx);
void _mmachine(void);
void _mcursor(void);

}  // extern "C"

namespace gw {

// The event handler's redraw when the pointer moved and the cursor is shown. While
// latch copies are on it does not paint (every write would store latches): the
// redraw waits for _disable_copy4.
void cursor_moved();

// The mouse's state and the cursor's back to program start, called by _gw_reset_state.
void reset_mouse_state();
void reset_cursor_state();

}  // namespace gw
