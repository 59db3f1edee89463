// _ecircle: the outline, four walkers following one step table. A and B start at the
// rightmost point and trace the upper and lower right quarters; A' and B' start at the
// top and bottom points and trace the left quarters. Every walker carries its own
// offset and rotating plane mask, stepped as it moves, and plots only where its own x
// and y lie on the page, so an outline is clipped exactly, whatever the centre.
#include "internal.h"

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

// The same walk for an outline wholly on the page, where no plot is clipped: the two
// walkers of a half share their column, so Map Mask changes only where a step moves
// them left (and where the second half begins), and the leftmost point is plotted
// when the left walkers end on different bytes.
void whole(uint8_t* bytes, int x, int y, int radius, int n, const uint8_t* step, uint8_t color) {
    const long page = long(unsigned(int(_draw_page)) * gw::kPageBytes) * 4;
    uint64_t outs = 0, writes = 0;
    unsigned plane = 4;
    auto column = [&](int cx) {
        outs += unsigned(cx & 3) != plane;
        plane = unsigned(cx & 3);
    };
    uint8_t* a = bytes + page + 320L * y + (x + radius);
    uint8_t* b = a;
    int cx = x + radius;
    for (int i = 0; i < n; ++i) {
        column(cx);
        *a = color, *b = color;
        if (step[i] & 0x01) a -= 320, b += 320;
        if (step[i] & 0x10) --a, --b, --cx;
    }
    column(cx);
    *a = color, *b = color;
    a = bytes + page + 320L * (y - radius) + x;
    b = bytes + page + 320L * (y + radius) + x;
    cx = x;
    for (int i = 0; i < n; ++i) {
        column(cx);
        *a = color, *b = color;
        if (step[i] & 0x10) a += 320, b -= 320;
        if (step[i] & 0x01) --a, --b, --cx;
    }
    column(cx);
    *a = color, *b = color;
    writes = 4 * uint64_t(n) + 4;
    if (a != b) {  // on different rows
        a[320] = color;
        ++writes;
    }
    pc::end_plane_walk(outs, writes, gw::plane_mask(int(plane)));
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
        if (x - radius >= 0 && x + radius <= 319 && y - radius >= 0 && y + radius <= 239)
            return whole(bytes, x, y, radius, table.count, table.steps, color);
        QuickWriter quick{bytes, color};
        outline<ByteWalker>(quick, x, y, radius, table.count, table.steps);
        return pc::end_plane_walk(quick.outs, quick.writes, gw::plane_mask(int(quick.plane)));
    }
    outline<PlaneWalker>(out, x, y, radius, table.count, table.steps);
}
