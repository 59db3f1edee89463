// _ecircle: the outline, four walkers following one step table. A and B start at the
// rightmost point and trace the upper and lower right quarters; A' and B' start at the
// top and bottom points and trace the left quarters. Every walker carries its own
// offset and rotating plane mask, stepped as it moves, and plots only where its own x
// and y lie on the page, so an outline is clipped exactly, whatever the centre.
#include <cstring>

#include "display/display.h"
#include "draw/draw.h"

namespace {

struct PlaneWalker {
    int x, y;
    uint16_t offset;
    uint8_t mask;

    PlaneWalker(int x0, int y0) : x(x0), y(y0), offset(gw::wide_offset(x0, y0)), mask(gw::plane_mask(x0)) {}

    void up() {
        --y;
        offset = uint16_t(offset - 80);
    }
    void down() {
        ++y;
        offset = uint16_t(offset + 80);
    }
    void left() {
        --x;
        mask = gw::rotate_right(mask);
        if (mask == 0x88) offset = uint16_t(offset - 1);
    }
    template <typename Out>
    void plot(Out& out) const {
        if (unsigned(x) <= 319 && unsigned(y) <= 239) out.put(offset, mask);
    }
};

// A walker for the accesses made at once (pc::begin_plane_walk): on the page, pixel
// (x, y) is byte 4 (page base + 80 y) + x of video memory, so a walker's byte moves by
// 320 a row and 1 a column, and only its plots on the page are stored.
struct ByteWalker {
    int x, y;
    long byte;

    ByteWalker(int x0, int y0)
        : x(x0), y(y0), byte(long(unsigned(int(_draw_page)) * gw::kPageBytes) * 4 + 320L * y0 + x0) {}
    void up() { --y, byte -= 320; }
    void down() { ++y, byte += 320; }
    void left() { --x, --byte; }
    template <typename Out>
    void plot(Out& out) const {
        if (unsigned(x) <= 319 && unsigned(y) <= 239) out.put(byte, x);
    }
};

// The plane writer's accesses made at once: each pixel's byte stored, and the Map Mask
// writes the plane writer would make counted, one at each change of plane.
struct QuickWriter {
    uint8_t* bytes;
    uint8_t color;
    unsigned plane = 4;  // none yet: the first plot writes Map Mask
    uint64_t outs = 0, writes = 0;
    void put(long byte, int x) {
        const unsigned p = unsigned(x) & 3;
        outs += p != plane;
        plane = p;
        ++writes;
        bytes[byte] = color;
    }
};

// The four walkers over one step table, plotting through `out`.
template <typename Walker, typename Out>
[[gnu::always_inline]] inline void outline(Out& out, int x, int y, int radius, int n, const uint8_t* step) {
    Walker a(x + radius, y), b(x + radius, y);
    for (int i = 0; i < n; ++i) {
        a.plot(out);
        b.plot(out);
        if (step[i] & 0x01) {
            a.up();
            b.down();
        }
        if (step[i] & 0x10) {
            a.left();
            b.left();
        }
    }
    a.plot(out);
    b.plot(out);

    Walker a2(x, y - radius), b2(x, y + radius);
    for (int i = 0; i < n; ++i) {
        a2.plot(out);
        b2.plot(out);
        if (step[i] & 0x10) {
            a2.down();
            b2.up();
        }
        if (step[i] & 0x01) {
            a2.left();
            b2.left();
        }
    }
    a2.plot(out);
    b2.plot(out);
    // The leftmost point, which the left walkers step over when they end a row apart.
    if (a2.y != b2.y) {
        Walker leftmost = a2;
        leftmost.down();
        leftmost.plot(out);
    }
}

// An outline wholly on the page, where no plot is clipped: its plots as byte offsets
// from the centre (a row is 320 bytes on the page), found by the walk once for the
// latest radius and kept. The plots are the walk's, in another order: of one colour and
// made at once, they leave the same bytes. The plane writer's Map Mask writes depend
// only on the columns the walkers visit: one for the first plot, one each time the
// right half's walkers move a column left, one where the left half begins if that
// column lies in another plane, and one each time the left half's walkers move left.
struct Shape {
    int radius = 0;       // none yet
    int plots = 0;
    uint64_t outs = 0;    // Map Mask writes
    int last_column = 0;  // the last plot's column, from the centre's
    int32_t offsets[4 * 451 + 5];  // radius 319's table has 451 steps
};

void shape_of(Shape& s, int radius, int n, const uint8_t* step) {
    // The right half from the rightmost point, up (a) and down (b); the left half from
    // the top (c) and the bottom (d), leftwards.
    int32_t a = radius, b = a, c = -320 * radius, d = 320 * radius;
    int lefts = 0, ups = 0, k = 0;
    for (int i = 0; i < n; ++i) {
        s.offsets[k++] = a, s.offsets[k++] = b, s.offsets[k++] = c, s.offsets[k++] = d;
        const int up = step[i] & 1, left = (step[i] >> 4) & 1;
        a -= 320 * up + left, b += 320 * up - left;
        c += 320 * left - up, d -= 320 * left + up;
        lefts += left, ups += up;
    }
    s.offsets[k++] = a, s.offsets[k++] = b, s.offsets[k++] = c, s.offsets[k++] = d;
    if (c != d) s.offsets[k++] = c + 320;  // the leftmost point, when the left walkers end on different rows
    s.radius = radius;
    s.plots = k;
    s.outs = 1 + uint64_t(lefts) + (((radius - lefts) & 3) != 0) + uint64_t(ups);
    s.last_column = -ups;
}

// The shape of the latest radius drawn wholly on the page.
Shape kept;

// The shape of `radius` from its step table, found again only for another radius.
const Shape& shape_for(int radius, int n, const uint8_t* step) {
    if (kept.radius != radius) shape_of(kept, radius, n, step);
    return kept;
}

// Its plots around (x, y) on the draw page, into video memory's `bytes`.
void whole(const Shape& shape, uint8_t* bytes, int x, int y, uint8_t color) {
    uint8_t* const centre = bytes + long(unsigned(int(_draw_page)) * gw::kPageBytes) * 4 + 320L * y + x;
    const int32_t* const offsets = shape.offsets;
    const int plots = shape.plots;
    int k = 0;
    for (; k + 4 <= plots; k += 4)
        centre[offsets[k]] = color, centre[offsets[k + 1]] = color, centre[offsets[k + 2]] = color,
        centre[offsets[k + 3]] = color;
    for (; k < plots; ++k) centre[offsets[k]] = color;
    pc::end_plane_walk(shape.outs, uint64_t(plots), gw::plane_mask(x + shape.last_column));
}

}  // namespace

void gw::forget_outline_shape() { std::memset(static_cast<void*>(&kept), 0, sizeof kept); }

extern "C" void _ecircle(int16_t x, int16_t y, int16_t radius, uint8_t color) {
    const gw::StepTable table = gw::circle_steps(x, y, radius, color);
    if (table.count == 0) return;
    gw::PlaneWriter out(color);
    // At most four plots a step, two more at each half's end, and the leftmost point;
    // a Map Mask write at most before each.
    const uint64_t most = 4ull * uint64_t(table.count) + 5;
    if (x - radius >= 0 && x + radius <= 319 && y - radius >= 0 && y + radius <= 239) {
        // Wholly on the page: its accesses are known exactly.
        const Shape& shape = shape_for(radius, table.count, table.steps);
        if (uint8_t* bytes = pc::begin_plane_walk(shape.outs, uint64_t(shape.plots)))
            return whole(shape, bytes, x, y, color);
    } else if (uint8_t* bytes = pc::begin_plane_walk(most, most)) {
        QuickWriter quick{bytes, color};
        outline<ByteWalker>(quick, x, y, radius, table.count, table.steps);
        return pc::end_plane_walk(quick.outs, quick.writes, gw::plane_mask(int(quick.plane)));
    }
    outline<PlaneWalker>(out, x, y, radius, table.count, table.steps);
}
