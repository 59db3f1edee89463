// _calc_circle: the step table of a quarter circle, built in _work_buf with additions
// and shifts only. Bytes 0 and 1 hold the count N of steps used, little-endian; the
// steps follow, one byte each: 01h, 10h or 11h. Read with bit 0 as a row up and bit 4
// as a column left, the first N lead from the rightmost point (r, 0) to the top (0, -r).
//
// The first octant comes from the midpoint walk; the second is its mirror image, the
// octant's steps read backwards with their moves exchanged. The radius 319 table takes
// 453 of the buffer's 1,024 bytes, count included; a radius outside 0 to 319 gets an
// empty table, so no radius can make the table outgrow the buffer.
#include "internal.h"

namespace {

void store_count(int n) {
    _work_buf[0] = uint8_t(n);
    _work_buf[1] = uint8_t(n >> 8);
}

}  // namespace

extern "C" void _calc_circle(int16_t radius) {
    if (radius <= 0 || radius > 319) return store_count(0);
    uint8_t* const step = _work_buf + 2;
    int k = 0;
    step[k++] = 0x01;
    int x = 0, y = radius, d = 3 - (radius << 1);
    do {
        d += d < 0 ? (x << 2) + 6 : ((x - y) << 2) + 10;
        ++x;
        if (d >= 0) {
            --y;
            step[k++] = 0x11;
        } else {
            step[k++] = 0x01;
        }
    } while (x < y);
    const int e = y;
    for (int j = e - 1; j >= 0; --j) step[k++] = (step[j] & 0x10) ? 0x11 : 0x10;
    store_count(2 * e + 1);
}
