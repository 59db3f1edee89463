// line: a Bresenham walk straight through video memory. Endpoints off the page are
// moved onto it (error 2), not clipped, so the slope changes and every pixel of the
// walk lies on the page.
//
// The walk keeps the pixel's offset and the rotating plane mask and steps them: x + 1
// rotates the mask left (the offset advancing when it comes back to 11h), x - 1 rotates
// it right (the offset dropping when it reaches 88h), y +- 1 adds +-80. Every pixel is
// one memory write; Map Mask is written only where the plane changes, so a vertical
// line sets it once.
#include "display/display.h"
#include "draw/draw.h"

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

// The same walks over video memory's bytes, for when their accesses can be made at
// once (pc::begin_plane_walk): the line lies on the page, where pixel (x, y) of the
// draw page is byte 4 x (page base + 80 y) + x, one byte right for x + 1 and 320 down
// for y + 1. The walk counts its Map Mask writes as the plane writer would make them,
// one before the first pixel and one at each change of plane, and gives the last.
struct ByteWalk {
    uint8_t* p;
    uint8_t color;
    uint64_t outs = 0;
    uint8_t mask = 0;
    void end(uint64_t pixels) const { pc::end_plane_walk(outs, pixels, mask); }
};

ByteWalk byte_walk(uint8_t* bytes, int x, int y, uint8_t color) {
    const unsigned page = unsigned(int(_draw_page)) * gw::kPageBytes;
    return {bytes + std::size_t(page) * 4 + std::size_t(320 * y + x), color};
}

void x_major_bytes(ByteWalk w, int x, int dx, int dy, int row_step) {
    int e = dx - 2 * dy;
    const int down = 2 * dy, up = 2 * dx - 2 * dy, row = row_step * 4;
    uint8_t* p = w.p;
    for (int i = 0; i <= dx; ++i) {
        *p++ = w.color;
        if (e >= 0) {
            e -= down;
        } else {
            e += up;
            p += row;
        }
    }
    w.outs = uint64_t(dx) + 1;  // every pixel is in the plane after its neighbour's
    w.mask = gw::plane_mask(x + dx);
    w.end(uint64_t(dx) + 1);
}

void y_major_bytes(ByteWalk w, int x, int dx, int dy, int s) {
    int e = dy - 2 * dx;
    const int straight = 2 * dx, across = 2 * dy - 2 * dx;
    uint8_t* p = w.p;
    int steps = 0;  // column changes between pixels: one Map Mask write each
    for (int i = 0; i < dy; ++i) {
        *p = w.color;
        p += 320;
        if (e >= 0) {
            e -= straight;
        } else {
            e += across;
            p += s;
            ++steps;
        }
    }
    *p = w.color;  // the last pixel; a step after it would change nothing
    w.outs = 1 + uint64_t(steps);
    w.mask = gw::plane_mask(x + s * steps);
    w.end(uint64_t(dy) + 1);
}

}  // namespace

extern "C" void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color) {
    if (_valid_coord(x1, y1)) _fix_coord(&x1, &y1);
    if (_valid_coord(x2, y2)) _fix_coord(&x2, &y2);
    const int xmin = x1 < x2 ? x1 : x2, dx = x1 < x2 ? x2 - x1 : x1 - x2;
    const int ymin = y1 < y2 ? y1 : y2, dy = y1 < y2 ? y2 - y1 : y1 - y2;
    PlaneWriter out(color);
    if (dy == 0) return horizontal(out, xmin, ymin, dx);
    // One write a pixel, and at most one Map Mask write before each.
    const uint64_t pixels = uint64_t(dx > dy ? dx : dy) + 1;
    uint8_t* const bytes = dx == 0 ? nullptr : pc::begin_plane_walk(pixels, pixels);
    if (dx == 0) return vertical(out, xmin, ymin, dy);
    if (dx >= dy) {
        // The left endpoint and the direction y takes from it.
        const int ly = x1 < x2 ? y1 : y2, ry = x1 < x2 ? y2 : y1;
        if (bytes) return x_major_bytes(byte_walk(bytes, xmin, ly, color), xmin, dx, dy, ly < ry ? 80 : -80);
        return x_major(out, xmin, ly, dx, dy, ly < ry ? 80 : -80);
    }
    const int tx = y1 < y2 ? x1 : x2, bx = y1 < y2 ? x2 : x1;
    if (bytes) return y_major_bytes(byte_walk(bytes, tx, ymin, color), tx, dx, dy, tx < bx ? 1 : -1);
    y_major(out, tx, ymin, dx, dy, tx < bx ? 1 : -1);
}
