// The drawing's own routines and state: the pixel walks of lines, circles and
// rectangles, the circles' step table, and the fill.
#pragma once

#include "display/display.h"

extern "C" {

void _rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color);
void _ecircle(int16_t x, int16_t y, int16_t radius, uint8_t color);
void _scircle(int16_t x, int16_t y, int16_t radius, uint8_t color);
void _calc_circle(int16_t radius);

}  // extern "C"

namespace gw {

// The pixel walks rotate plane_mask as they go. Rotated left it selects the next plane
// to the right and is back at 11h when the walk enters the next 4-pixel group; rotated
// right it selects the plane to the left and reaches 88h when the walk enters the
// group before.
inline uint8_t rotate_left(uint8_t m) { return uint8_t(m << 1 | m >> 7); }
inline uint8_t rotate_right(uint8_t m) { return uint8_t(m >> 1 | m << 7); }

// Writes one colour into video memory for the drawing primitives. Sequencer index 2 is
// selected once; after that Map Mask is written through the data port only when the
// planes to be written change, so a walk makes one register write per change of plane
// and a run of pixels along a row one per 4-pixel group at most.
class PlaneWriter {
public:
    explicit PlaneWriter(uint8_t color) : color_(color) { pc::outp(kSeqIndex, kMapMask); }

    // The pixels of the planes in `planes` at `offset`.
    void put(uint16_t offset, uint8_t planes) {
        if (planes != planes_) {
            pc::outp(kSeqData, planes);
            planes_ = planes;
        }
        pc::video_write(offset, color_);
    }

    // `count` pixels of one row from `offset`, the first in plane `plane`: the mask,
    // its plane bit doubled (11h, 22h, 44h, 88h), rotates left a pixel and brings the
    // next offset when it comes back to 11h. A pixel a write, as the rows go; every
    // pixel but perhaps the first changes the plane, so all but it are a row run.
    void run(uint16_t offset, unsigned plane, int count) {
        if (count <= 0) return;
        if (uint8_t(0x11u << plane) == planes_) {  // the first pixel's plane is selected already
            put(offset, planes_);
            if (++plane == 4) plane = 0, ++offset;
            if (--count == 0) return;
        }
        pc::video_fill_row(offset, uint8_t(0x11u << plane), uint32_t(count), color_);
        planes_ = uint8_t(0x11u << ((plane + unsigned(count) - 1) & 3));  // the last pixel's
    }

private:
    uint8_t color_;
    uint8_t planes_ = 0xFF;  // not a value the walks write: the first put writes Map Mask
};

// Offset of (x, y) of the draw page for coordinates that may lie far off it; the same
// formula as pixel_offset, taken modulo 65,536, with x divided by 4 rounding down.
inline uint16_t wide_offset(int x, int y) {
    return uint16_t(unsigned(int(_draw_page)) * kPageBytes + unsigned(80 * y) + unsigned(x >> 2));
}

// What both circle walkers do before they walk: nothing for a radius outside 0 to 319,
// the centre alone for radius 0 (point refuses it off the page), otherwise the step
// table for the radius in _work_buf. `count` is 0 when there is nothing to walk.
struct StepTable {
    int count = 0;
    const uint8_t* steps = nullptr;
};
inline StepTable circle_steps(int16_t x, int16_t y, int16_t radius, uint8_t color) {
    if (radius < 0 || radius > 319) return {};
    if (radius == 0) {
        point(x, y, color);
        return {};
    }
    _calc_circle(radius);
    return {_work_buf[0] | _work_buf[1] << 8, _work_buf + 2};
}

// Most positions the fill's ring queue held pending at once during the latest paint.
int paint_queue_high_water();

// The drawing's state back to program start, called by _gw_reset_state.
void reset_draw_state();
// What the circles keep for the latest radius (their step table, an outline's and a
// filled circle's shape), forgotten by reset_draw_state.
void forget_circle_table();
void forget_outline_shape();
void forget_filled_shape();

}  // namespace gw
