// _rectangle: fills columns x1 to x2 - 1 of rows y1 to y2 - 1, without checking the
// corners: the far column and the far row stay unfilled, and corners given
// right-to-left or bottom-to-top fill nothing. Each row starts again at x1's plane and
// offset; rows are 80 bytes apart.
#include "internal.h"

extern "C" void _rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color) {
    const int width = x2 - x1, height = y2 - y1;
    if (height <= 0 || width <= 0) return;
    gw::PlaneWriter out(color);
    uint16_t offset = gw::wide_offset(x1, y1);
    const unsigned plane = unsigned(x1 & 3);
    for (int row = 0; row < height; ++row) {
        out.run(offset, plane, width);
        offset = uint16_t(offset + 80);
    }
}
