// _ecircle: the outline, four walkers following one step table. A and B start at the
// rightmost point and trace the upper and lower right quarters; A' and B' start at the
// top and bottom points and trace the left quarters. Every walker carries its own
// offset and rotating plane mask, stepped as it moves, and plots only where its own x
// and y lie on the page, so an outline is clipped exactly, whatever the centre.
#include "internal.h"

namespace {

struct Walker {
    int x, y;
    uint16_t offset;
    uint8_t mask;

    Walker(int x0, int y0) : x(x0), y(y0), offset(gw::wide_offset(x0, y0)), mask(gw::plane_mask(x0)) {}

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

// The plane writer's accesses made at once (pc::begin_plane_walk): each pixel's byte
// stored, and the Map Mask writes the plane writer would make counted, one at each
// change of plane.
struct QuickWriter {
    uint8_t* bytes;
    uint8_t color;
    uint8_t planes = 0xFF;
    uint64_t outs = 0, writes = 0;
    void put(uint16_t offset, uint8_t mask) {
        if (mask != planes) {
            ++outs;
            planes = mask;
        }
        ++writes;
        bytes[std::size_t(offset) * 4 + unsigned(__builtin_ctz(mask & 0x0F))] = color;
    }
};

// The four walkers over one step table, plotting through `out`.
template <typename Out>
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

}  // namespace

extern "C" void _ecircle(int16_t x, int16_t y, int16_t radius, uint8_t color) {
    const gw::StepTable table = gw::circle_steps(x, y, radius, color);
    if (table.count == 0) return;
    gw::PlaneWriter out(color);
    // At most four plots a step, two more at each half's end, and the leftmost point;
    // a Map Mask write at most before each.
    const uint64_t most = 4ull * uint64_t(table.count) + 5;
    if (uint8_t* bytes = pc::begin_plane_walk(most, most)) {
        QuickWriter quick{bytes, color};
        outline(quick, x, y, radius, table.count, table.steps);
        return pc::end_plane_walk(quick.outs, quick.writes, quick.planes);
    }
    outline(out, x, y, radius, table.count, table.steps);
}
