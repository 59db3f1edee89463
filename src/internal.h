// The library's internal routines and state, shared between its modules. Nothing here
// is part of the public interface; tests may use it to reach below that interface.
#pragma once

#define GLIMWAVE_INTERNAL 1
#include "glimwave.h"
#include "pc.h"

extern "C" {

// --------------------------------------------------------------- display core
extern uint8_t _work_buf[1024];  // scratch: one row of pixels, or the circle step table

void _set_mode(void);
int16_t _valid_coord(int16_t x, int16_t y);
int16_t _valid_radius(int16_t radius);
void _fix_coord(int16_t* x, int16_t* y);
void _write4(uint16_t offset, uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3);
int16_t _read1(uint16_t offset, uint8_t plane);
void _get_row(int16_t x, int16_t y, int16_t count, uint8_t* buf);
void _put_row(int16_t x, int16_t y, int16_t count, const uint8_t* buf);
void _copypage(uint16_t dest, uint16_t src);
void _enable_copy4(void);
void _copy4(uint16_t dest, uint16_t src);
void _copy4masked(uint16_t dest, uint16_t src, uint8_t mask);
void _disable_copy4(void);

// --------------------------------------------------------------- drawing
void _rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color);
void _ecircle(int16_t x, int16_t y, int16_t radius, uint8_t color);
void _scircle(int16_t x, int16_t y, int16_t radius, uint8_t color);
void _calc_circle(int16_t radius);

// --------------------------------------------------------------- text
void _get_fonts(void);

// --------------------------------------------------------------- mouse
void _init_mouse(void);
void _set_mouse_pos(int16_t x, int16_t y);
void _mouse_handler(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx);
void _mmachine(void);
void _mcursor(void);

// --------------------------------------------------------------- sound
void _sound_on(uint16_t divisor);

// Puts every state variable of the library back to its value at program start, as a
// freshly loaded program has it. For tests, which start many programs in one process.
void _gw_reset_state(void);

}  // extern "C"

namespace gw {

// Plane offsets where the three pages begin.
inline constexpr uint16_t kPageBase[3] = {0x0000, 0x4B00, 0x9600};
inline constexpr uint16_t kPageBytes = 0x4B00;
inline constexpr uint16_t kImageSpaceBase = 0xE100;
inline constexpr uint16_t kExpandedImageSpaceBase = 0x9600;
inline constexpr uint16_t kImageSpaceEnd = 0xFFFC;

// Adapter ports and register indices the library programs.
inline constexpr uint16_t kSeqIndex = 0x3C4, kSeqData = 0x3C5;
inline constexpr uint16_t kGcIndex = 0x3CE, kGcData = 0x3CF;
inline constexpr uint16_t kCrtcIndex = 0x3D4, kCrtcData = 0x3D5;
inline constexpr uint16_t kInputStatus1 = 0x3DA;
inline constexpr uint16_t kMiscOutput = 0x3C2;
inline constexpr uint8_t kMapMask = 0x02, kReadMapSelect = 0x04, kBitMask = 0x08;

// Offset of pixel (x, y) of the draw page, in 16-bit arithmetic, and its plane; x is
// divided by 4 rounding towards minus infinity so a negative x lands correctly.
inline uint16_t pixel_offset(int16_t x, int16_t y) {
    return uint16_t(uint16_t(_draw_page) * kPageBytes + 80 * y + (x >> 2));
}
inline uint8_t pixel_plane(int16_t x) { return uint8_t(x & 3); }

// The check of _valid_coord, for the pixel paths that call it on every pixel.
inline int16_t valid_coord(int16_t x, int16_t y) {
    if (x >= 0 && x <= 319 && y >= 0 && y <= 239) return 0;
    _video_error = GW_ERR_COORD;
    return -1;
}

// Module state resets, called by _gw_reset_state.
void reset_display_state();
void reset_image_state();
void reset_sound_state();
void reset_mouse_state();
void reset_cursor_state();

// The mouse cursor and the latch-copy state. _enable_copy4 calls hold_cursor and
// _disable_copy4 release_cursor: in between, the event handler does not paint the
// cursor (every write would store latches); a redraw that fell due meanwhile is done
// by release_cursor.
void hold_cursor();
void release_cursor();
// The event handler's redraw when the pointer moved and the cursor is shown.
void cursor_moved();

}  // namespace gw
