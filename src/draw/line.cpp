// line: a Bresenham walk straight through video memory. Endpoints off the page are
// moved onto it (error 2), not clipped, so the slope changes and every pixel of the
// walk lies on the page.
//
// The walk keeps the pixel's offset and the rotating plane mask and steps them: x + 1
// rotates the mask left (the offset advancing when it comes back to 11h), x - 1 rotates
// it right (the offset dropping when it reaches 88h), y +- 1 adds +-80. Every pixel is
// one memory write; Map Mask is written only where the plane changes, so a vertical
// line sets it once.
#include "internal.h"

namespace {

using gw::PlaneWriter;

// dx + 1 pixels to the right of (x, y).
void horizontal(PlaneWriter& out, int x, int y, int dx) {
    out.run(gw::wide_offset(x, y), unsigned(x & 3), dx + 1);
}

// dy + 1 pixels down from (x, y): one plane for all of them.
void vertical(PlaneWriter& out, int x, int y, int dy) {
    uint16_t offset = gw::wide_offset(x, y);
    const uint8_t mask = gw::plane_mask(x);
    for (int i = 0; i <= dy; ++i) {
        out.put(offset, mask);
        offset = uint16_t(offset + 80);
    }
}

// From the left endpoint (x, y): x steps every pixel, y by `row_step` (+-80) when the
// error says so.
void x_major(PlaneWriter& out, int x, int y, int dx, int dy, int row_step) {
    uint16_t offset = gw::wide_offset(x, y);
    uint8_t mask = gw::plane_mask(x);
    int e = dx - 2 * dy;
    const int down = 2 * dy, up = 2 * dx - 2 * dy;
    for (int i = 0; i <= dx; ++i) {
        out.put(offset, mask);
        mask = gw::rotate_left(mask);
        if (mask == 0x11) offset = uint16_t(offset + 1);
        if (e >= 0) {
            e -= down;
        } else {
            e += up;
            offset = uint16_t(offset + row_step);
        }
    }
}

// From the top endpoint (x, y): y steps every pixel, x by `s` (+-1) when the error says so.
void y_major(PlaneWriter& out, int x, int y, int dx, int dy, int s) {
    uint16_t offset = gw::wide_offset(x, y);
    uint8_t mask = gw::plane_mask(x);
    int e = dy - 2 * dx;
    const int straight = 2 * dx, across = 2 * dy - 2 * dx;
    for (int i = 0; i <= dy; ++i) {
        out.put(offset, mask);
        offset = uint16_t(offset + 80);
        if (e >= 0) {
            e -= straight;
        } else {
            e += across;
            if (s > 0) {
                mask = gw::rotate_left(mask);
                if (mask == 0x11) offset = uint16_t(offset + 1);
            } else {
                mask = gw::rotate_right(mask);
                if (mask == 0x88) offset = uint16_t(offset - 1);
            }
        }
    }
}

}  // namespace

extern "C" void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color) {
    if (_valid_coord(x1, y1)) _fix_coord(&x1, &y1);
    if (_valid_coord(x2, y2)) _fix_coord(&x2, &y2);
    const int xmin = x1 < x2 ? x1 : x2, dx = x1 < x2 ? x2 - x1 : x1 - x2;
    const int ymin = y1 < y2 ? y1 : y2, dy = y1 < y2 ? y2 - y1 : y1 - y2;
    PlaneWriter out(color);
    if (dy == 0) return horizontal(out, xmin, ymin, dx);
    if (dx == 0) return vertical(out, xmin, ymin, dy);
    if (dx >= dy) {
        // The left endpoint and the direction y takes from it.
        const int ly = x1 < x2 ? y1 : y2, ry = x1 < x2 ? y2 : y1;
        return x_major(out, xmin, ly, dx, dy, ly < ry ? 80 : -80);
    }
    const int tx = y1 < y2 ? x1 : x2, bx = y1 < y2 ? x2 : x1;
    y_major(out, tx, ymin, dx, dy, tx < bx ? 1 : -1);
}
