// The display core, shared by every module of the library: where the pages lie in the
// planes, the ports the library programs, the pixel offset, the checks and the failure
// code, and the primitives that read and write video memory. Nothing here is part of
// the public interface.
#pragma once

#define GLIMWAVE_INTERNAL 1

#include "glimwave.h"
#include "pc.h"

extern "C" {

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
inline constexpr uint16_t kMiscOutput = 0x3C2;
inline constexpr uint8_t kMapMask = 0x02, kReadMapSelect = 0x04, kBitMask = 0x08;

inline bool valid_page(int8_t page) { return page >= 0 && page <= 2; }

// Offset of pixel (x, y) of the draw page, in 16-bit arithmetic, and its plane; x is
// divided by 4 rounding towards minus infinity so a negative x lands correctly.
// (The page is widened to 32 bits as it is read, which gives the same low 16 bits:
// read into a 16-bit register it would wait for whatever that register held before,
// such as the previous call's result.)
inline uint16_t pixel_offset(int16_t x, int16_t y) {
    return uint16_t(unsigned(int(_draw_page)) * kPageBytes + unsigned(80 * y) + unsigned(x >> 2));
}
inline uint8_t pixel_plane(int16_t x) { return uint8_t(x & 3); }
// The same pixel as its byte of video memory, 4 pixel_offset + pixel_plane: the offset
// wraps at 65,536 and the plane is below 4, so the byte is 4 times the page's start and
// the row's, plus x, wrapped at 4 x 65,536.
inline size_t pixel_byte(int16_t x, int16_t y) {
    return size_t(unsigned(int(_draw_page) * (4 * kPageBytes) + 320 * y + x) & 0x3FFFFu);
}

// The plane mask of pixel column x as the rows and the pixel walks write it: the plane
// bit in both halves of the byte (11h, 22h, 44h, 88h).
inline uint8_t plane_mask(int x) { return uint8_t(0x11 << (x & 3)); }

// A call fails: the code goes into _video_error and the result is -1.
inline int16_t fail(int16_t code) {
    _video_error = code;
    return -1;
}

// The check of _valid_coord, for the pixel paths that call it on every pixel.
inline int16_t valid_coord(int16_t x, int16_t y) {
    if (x >= 0 && x <= 319 && y >= 0 && y <= 239) return 0;
    _video_error = GW_ERR_COORD;
    return -1;
}

// getcolor and point themselves, inline: the fill and text go through them for every
// pixel, and the call would be a good part of the cost.
// Each is an OUTW of the plane (Read Map Select, or Map Mask) and then the byte.
inline int16_t getcolor_inline(int16_t x, int16_t y) {
    return pc::video_point_read(pixel_offset(x, y), pixel_plane(x));
}
// point's write for a pixel known to be on the page.
inline void put_pixel(int16_t x, int16_t y, uint8_t color) { pc::video_pixel_write(pixel_byte(x, y), color); }
inline int16_t point_inline(int16_t x, int16_t y, uint8_t color) {
    if (valid_coord(x, y)) return -1;  // _valid_coord
    put_pixel(x, y, color);
    return 0;
}

// ------------------------------------------------------------ rows at once
//
// The loops that call the row primitives (or point) row after row, as one call each:
// every access the loop makes, in its order, with its time, done by one call into the
// PC. The machine's reference runs (pc::access_by_access) take the loops themselves,
// so that a run both ways proves these.

// _put_row(x, y + r, count, buf + r * stride) for each r from 0 to rows - 1.
void put_rows(int16_t x, int y, int16_t count, int rows, const uint8_t* buf, long stride);
// _get_row(x, y + r, count, buf + r * stride) for each r from 0 to rows - 1.
void get_rows(int16_t x, int y, int16_t count, int rows, uint8_t* buf, long stride);
// point(x + i, y, buf[i]) for each of `count` pixels of a row wholly on the page.
void point_row(int16_t x, int16_t y, int count, const uint8_t* buf);

// The display's state back to program start, called by _gw_reset_state.
void reset_display_state();

}  // namespace gw
