// _scircle: the filled circle, two spans a step from one step table: one on row YA
// moving up, one on row YB moving down, both from left edge X and W pixels wide. Rows
// off the page are passed over and each span is cut to columns 0 to 319, so the fill
// is clipped exactly and covers the outline of the same circle and all between.
#include "internal.h"

namespace {

// The span of `width` pixels from `left` on the row whose offset of column 0 is `row`.
void span(gw::PlaneWriter& out, uint16_t row, int y, int left, int width) {
    if (unsigned(y) > 239) return;
    int first = left, last = left + width - 1;
    if (first < 0) first = 0;
    if (last > 319) last = 319;
    if (first > last) return;
    out.run(uint16_t(row + (first >> 2)), unsigned(first & 3), last - first + 1);
}

}  // namespace

extern "C" void _scircle(int16_t x, int16_t y, int16_t radius, uint8_t color) {
    const gw::StepTable table = gw::circle_steps(x, y, radius, color);
    if (table.count == 0) return;
    const int n = table.count;
    const uint8_t* const step = table.steps;
    gw::PlaneWriter out(color);

    int ya = y, yb = y, left = x - radius, width = 2 * radius + 1;
    uint16_t row_a = gw::wide_offset(0, y), row_b = row_a;
    for (int i = 0; i < n; ++i) {
        span(out, row_a, ya, left, width);
        span(out, row_b, yb, left, width);
        if (step[i] & 0x01) {
            --ya;
            row_a = uint16_t(row_a - 80);
            ++yb;
            row_b = uint16_t(row_b + 80);
        }
        if (step[i] & 0x10) {
            ++left;
            width -= 2;
        }
    }
    span(out, row_a, ya, left, width);
    span(out, row_b, yb, left, width);
}
