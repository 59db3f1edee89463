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

// The mouse cursor and the latch-copy state. _enable_copy4 calls hold_cursor and
// _disable_copy4 release_cursor: in between, the event handler does not paint the
// cursor (every write would store latches); a redraw that fell due meanwhile is done
// by release_cursor.
void hold_cursor();
void release_cursor();
// The event handler's redraw when the pointer moved and the cursor is shown.
void cursor_moved();

// The mouse's state and the cursor's back to program start, called by _gw_reset_state.
void reset_mouse_state();
void reset_cursor_state();

}  // namespace gw
