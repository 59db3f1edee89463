// _scircle: the filled circle, two spans a step from one step table: one on row YA
// moving up, one on row YB moving down, both from left edge X and W pixels wide. Rows
// off the page are passed over and each span is cut to columns 0 to 319, so the fill
// is clipped exactly and covers the outline of the same circle and all between.
#include <cstring>

#include "display/display.h"
#include "draw/draw.h"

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

// The spans' accesses made at once (pc::begin_plane_walk): on the page the pixels of
// row y from column c on are bytes 4 (page base + 80 y) + c onwards, so a span is a
// memset; the plane writer's Map Mask writes are counted, one a pixel except where a
// span begins in the plane the one before ended in.
struct QuickSpans {
    uint8_t* page;  // the draw page's first byte
    uint8_t color;
    unsigned plane = 4;  // none yet
    uint64_t outs = 0, writes = 0;
    void span(int y, int left, int width) {
        if (unsigned(y) > 239) return;
        const int first = left < 0 ? 0 : left, last = left + width - 1 > 319 ? 319 : left + width - 1;
        if (first > last) return;
        const unsigned n = unsigned(last - first + 1);
        std::memset(page + 320 * y + first, color, n);
        writes += n;
        outs += n - (unsigned(first & 3) == plane ? 1 : 0);
        plane = unsigned(last & 3);
    }
};

// The two spans of each step, through `out` (span(y, left, width) each).
template <typename Out>
[[gnu::always_inline]] inline void spans(Out& out, int x, int y, int radius, int n, const uint8_t* step) {
    int ya = y, yb = y, left = x - radius, width = 2 * radius + 1;
    for (int i = 0; i < n; ++i) {
        out.span(ya, left, width);
        out.span(yb, left, width);
        if (step[i] & 0x01) --ya, ++yb;
        if (step[i] & 0x10) ++left, width -= 2;
    }
    out.span(ya, left, width);
    out.span(yb, left, width);
}

// A filled circle wholly on the page, where no span is cut: its spans as byte offsets
// from the centre and widths, found once for the latest radius and kept, with the
// plane writer's Map Mask writes and the last span's last column. Whether a span
// begins in the plane the one before ended in depends only on their columns from the
// centre, so the writes are the same wherever the circle lies.
struct Shape {
    int radius = 0;  // none yet
    int spans = 0;
    uint64_t outs = 0, writes = 0;
    int last_column = 0;
    struct Span {
        int32_t offset, width;
    } span[2 * (451 + 1)];  // radius 319's table has 451 steps
};

// What QuickSpans counts, for a circle centred on (0, 0): the spans kept instead of
// drawn.
struct ShapeOf {
    Shape& s;
    unsigned plane = 4;
    void span(int y, int left, int width) {
        if (width <= 0) return;  // as QuickSpans, which finds no column in it
        s.span[s.spans++] = {320 * y + left, width};
        s.writes += unsigned(width);
        s.outs += unsigned(width) - ((unsigned(left) & 3) == plane ? 1 : 0);
        plane = unsigned(left + width - 1) & 3;
        s.last_column = left + width - 1;
    }
};

// `n` bytes of `block`'s colour from `p`, without a call: the spans are short.
inline void fill(uint8_t* p, int n, const uint8_t (&block)[16]) {
    if (n >= 16) {
        for (int i = 0; i + 16 < n; i += 16) std::memcpy(p + i, block, 16);
        std::memcpy(p + n - 16, block, 16);  // the last sixteen, perhaps over some done already
    } else if (n >= 8) {
        std::memcpy(p, block, 8), std::memcpy(p + n - 8, block, 8);
    } else if (n >= 4) {
        std::memcpy(p, block, 4), std::memcpy(p + n - 4, block, 4);
    } else {
        p[0] = block[0], p[n / 2] = block[0], p[n - 1] = block[0];
    }
}

// The shape of the latest radius drawn wholly on the page.
Shape kept;

// The shape of `radius` from its step table, found again only for another radius.
const Shape& shape_for(int radius, int n, const uint8_t* step) {
    if (kept.radius != radius) {
        kept = {};
        ShapeOf of{kept};
        spans(of, 0, 0, radius, n, step);
        kept.radius = radius;
    }
    return kept;
}

// Its spans around (x, y) on the draw page, into video memory's `bytes`.
void whole(const Shape& shape, uint8_t* bytes, int x, int y, uint8_t color) {
    uint8_t block[16];
    std::memset(block, color, sizeof block);
    uint8_t* const centre = bytes + long(unsigned(int(_draw_page)) * gw::kPageBytes) * 4 + 320L * y + x;
    for (int i = 0; i < shape.spans; ++i) fill(centre + shape.span[i].offset, shape.span[i].width, block);
    pc::end_plane_walk(shape.outs, shape.writes, gw::plane_mask(x + shape.last_column));
}

// The plane writer's spans, rows stepped by offsets as before.
struct PlaneSpans {
    gw::PlaneWriter& out;
    void span(int y, int left, int width) const { ::span(out, gw::wide_offset(0, y), y, left, width); }
};

}  // namespace

void gw::forget_filled_shape() { std::memset(static_cast<void*>(&kept), 0, sizeof kept); }

extern "C" void _scircle(int16_t x, int16_t y, int16_t radius, uint8_t color) {
    const gw::StepTable table = gw::circle_steps(x, y, radius, color);
    if (table.count == 0) return;
    gw::PlaneWriter out(color);
    // At most two spans a step and two at the end, none wider than the circle: a write
    // a pixel and a Map Mask write at most before each.
    const uint64_t most = 2 * (uint64_t(table.count) + 1) * uint64_t(2 * radius + 1);
    if (x - radius >= 0 && x + radius <= 319 && y - radius >= 0 && y + radius <= 239) {
        // Wholly on the page: its accesses are known exactly.
        const Shape& shape = shape_for(radius, table.count, table.steps);
        if (uint8_t* bytes = pc::begin_plane_walk(shape.outs, shape.writes)) return whole(shape, bytes, x, y, color);
    } else if (uint8_t* bytes = pc::begin_plane_walk(most, most)) {
        QuickSpans quick{bytes + std::size_t(unsigned(int(_draw_page)) * gw::kPageBytes) * 4, color};
        spans(quick, x, y, radius, table.count, table.steps);
        return pc::end_plane_walk(quick.outs, quick.writes, gw::plane_mask(int(quick.plane)));
    }
    PlaneSpans plain{out};
    spans(plain, x, y, radius, table.count, table.steps);
}
