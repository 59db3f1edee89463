// _calc_circle: the step table of a quarter circle, built in _work_buf with additions
// and shifts only. Bytes 0 and 1 hold the count N of steps used, little-endian; the
// steps follow, one byte each: 01h, 10h or 11h. Read with bit 0 as a row up and bit 4
// as a column left, the first N lead from the rightmost point (r, 0) to the top (0, -r).
//
// The first octant comes from the midpoint walk; the second is its mirror image, the
// octant's steps read backwards with their moves exchanged. The radius 319 table takes
// 453 of the buffer's 1,024 bytes, count included; a radius outside 0 to 319 gets an
// empty table, so no radius can make the table outgrow the buffer.
//
// Programs draw many circles of one radius in a row; the latest table is kept and
// copied back for the same radius (except on the machine's reference runs, which build
// every table, so that a run both ways compares the copies with the tables).
#include <cstring>

#include "display/display.h"
#include "draw/draw.h"

namespace {

// The bytes a table's building writes, its count included: the octant's steps may end
// one past the point where its mirror begins, so a step may follow the N used.
constexpr int kLargestTable = 453;  // radius 319's

struct Kept {
    int16_t radius = 0;  // none yet
    int16_t bytes = 0;
    uint8_t table[kLargestTable];
} kept;

void store_count(int n) {
    _work_buf[0] = uint8_t(n);
    _work_buf[1] = uint8_t(n >> 8);
}

}  // namespace

void gw::forget_circle_table() { std::memset(static_cast<void*>(&kept), 0, sizeof kept); }

extern "C" void _calc_circle(int16_t radius) {
    if (radius <= 0 || radius > 319) return store_count(0);
    if (radius == kept.radius && !pc::access_by_access()) {
        std::memcpy(_work_buf, kept.table, std::size_t(kept.bytes));
        return;
    }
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
    kept.radius = radius;
    kept.bytes = int16_t(2 + k);
    std::memcpy(kept.table, _work_buf, std::size_t(kept.bytes));
}
