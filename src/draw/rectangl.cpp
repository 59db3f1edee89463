// _rectangle: fills columns x1 to x2 - 1 of rows y1 to y2 - 1, without checking the
// corners: the far column and the far row stay unfilled, and corners given
// right-to-left or bottom-to-top fill nothing. Each row starts again at x1's plane and
// offset; rows are 80 bytes apart.
#include "display/display.h"
#include "draw/draw.h"

// Sequencer index 2 is selected once; then per pixel the plane bit 1 << (x mod 4) goes
// to the data port and the byte is written, the bit shifting left and, when it leaves
// the four plane bits, starting again at 1 with the offset advanced.
extern "C" void _rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color) {
    const int width = x2 - x1, height = y2 - y1;
    if (height <= 0 || width <= 0) return;
    pc::outp(gw::kSeqIndex, gw::kMapMask);
    uint16_t row = gw::wide_offset(x1, y1);
    const uint8_t first = uint8_t(1u << (x1 & 3));
    for (int r = 0; r < height; ++r) {
        pc::video_fill_row(row, first, uint32_t(width), color);
        row = uint16_t(row + 80);
    }
}
