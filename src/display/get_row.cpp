// _get_row: pixels of one row of the draw page into a buffer, buf[i] for position
// x + i. Positions off the page are not read and their bytes are left as they were.
#include <algorithm>

#include "display/display.h"

extern "C" void _get_row(int16_t x, int16_t y, int16_t count, uint8_t* buf) {
    using namespace gw;
    if (y < 0 || y > 239 || count <= 0) return;
    // For each position on the page, left to right: Read Map Select <- its plane, then
    // the read. They are one run along the row; the others cost nothing.
    const int first = std::max(0, -int(x)), last = std::min(int(count) - 1, 319 - int(x));
    if (first > last) return;
    const uint16_t offset = pixel_offset(x, y);
    const unsigned plane = pixel_plane(x);
    pc::video_get_row(uint16_t(offset + ((plane + unsigned(first)) >> 2)), (plane + unsigned(first)) & 3,
                      uint32_t(last - first + 1), buf + first);
}

void gw::get_rows(int16_t x, int y, int16_t count, int rows, uint8_t* buf, long stride) {
    const int top = std::max(0, -y), bottom = std::min(rows - 1, 239 - y);
    const int first = std::max(0, -int(x)), last = std::min(int(count) - 1, 319 - int(x));
    if (top > bottom || first > last) return;
    const uint16_t offset = pixel_offset(x, int16_t(y + top));
    const unsigned plane = pixel_plane(x);
    pc::video_get_rows(uint16_t(offset + ((plane + unsigned(first)) >> 2)), (plane + unsigned(first)) & 3,
                       uint32_t(last - first + 1), uint32_t(bottom - top + 1), 80, buf + top * stride + first,
                       std::size_t(stride));
}
