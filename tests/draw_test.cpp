// Lines, rectangles, circles and the flood fill: their exact pixels, clamping and
// clipping at the page edges, the registers they program, and the fill's queue.
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "pc_fixture.h"
// After the library's calls are declared:
#include "fill_mazes.h"

namespace gwtest {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// Draws through the fixture's library calls, reads a page back as a set of coordinates and
// compares it with pixels listed by hand, with properties of the shape or with a plain model
// walked over the circle step table. Where the pixels can't show how they were written, traced
// port and memory accesses are counted instead. The circle and fill tests build on the same
// helpers. The page keeps what was drawn, so cases clear it before drawing when leftovers would
// count, and _video_error is set back to 0 by hand before a check that needs a fresh value.
class DrawTest : public ModeTest {
protected:
    // The pixels of page p that are not `background`.
    Pixels lit(int p = 0, std::uint8_t background = 0) {
        // A set forgets order, repeats and colour: a pixel written twice, or in the wrong
        // non-background colour, looks the same here. Tests that care about those count traced
        // writes or read the page itself.
        Pixels s;
        const auto v = page(p);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                if (v[y * 320 + x] != background) s.insert({x, y});
        return s;
    }
    // Both ends are included, and x1 > x2 gives an empty set, which the vertical line case below
    // relies on.
    static Pixels row(int y, int x1, int x2) {
        Pixels s;
        for (int x = x1; x <= x2; ++x) s.insert({x, y});
        return s;
    }
    static Pixels unite(std::initializer_list<Pixels> parts) {
        Pixels s;
        for (const auto& p : parts) s.insert(p.begin(), p.end());
        return s;
    }
    // Moves a shape drawn or modelled about one origin to another. With clip the pixels that land
    // off the page are dropped, which is what exact clipping should leave: (-1, 0) moved by (0, 5)
    // vanishes. Without it negative offsets survive, as shapes about (0, 0) need.
    static Pixels shifted(const Pixels& s, int dx, int dy, bool clip = true) {
        Pixels out;
        for (auto [x, y] : s) {
            const int nx = x + dx, ny = y + dy;
            if (!clip || (nx >= 0 && nx <= 319 && ny >= 0 && ny <= 239)) out.insert({nx, ny});
        }
        return out;
    }
    // Map Mask writes and video memory writes among traced accesses.
    static int map_mask_writes(const std::vector<pc::TraceEntry>& t) {
        int n = 0;
        for (const auto& e : t) {
            // A word written to port 3C4h puts its low byte in the sequencer's index and its high
            // byte in the register chosen, so a low byte of 2 means Map Mask is selected and set
            // in one access.
            if (e.kind == pc::TraceEntry::Kind::out16 && e.address == 0x3C4 && (e.value & 0xFF) == 2) ++n;
            // The index is not followed here, so byte writes to the data port count as Map Mask
            // writes whichever register is selected. A traced call that set another sequencer
            // register this way would be overcounted.
            if (e.kind == pc::TraceEntry::Kind::out8 && e.address == 0x3C5) ++n;
        }
        return n;
    }
    static int memory_writes(const std::vector<pc::TraceEntry>& t) {
        int n = 0;
        for (const auto& e : t) n += e.kind == pc::TraceEntry::Kind::mem_write;
        return n;
    }
};

// What makes `lit` the line from (x1, y1) to (x2, y2), its ends moved onto the page: a
// pixel at each end, one for every step along its longer axis, each step along the
// shorter axis of at most one pixel and always the same way, and every pixel within
// half a pixel of the true line. An empty string when it is, else what is wrong.
std::string line_fault(const Pixels& lit, int x1, int y1, int x2, int y2) {
    // Each coordinate is clamped by itself, so the line judged runs between the moved ends and may
    // have another slope than the one asked for: (0, 0) to (400, 300) is judged as (0, 0) to (319,
    // 239).
    x1 = std::clamp(x1, 0, 319), x2 = std::clamp(x2, 0, 319);
    y1 = std::clamp(y1, 0, 239), y2 = std::clamp(y2, 0, 239);
    if (!lit.count({x1, y1}) || !lit.count({x2, y2})) return "an end is missing";
    // A tie counts as not steep, so an exact diagonal is stepped along x.
    const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
    // Along the longer axis (a), across it (b).
    auto a = [&](std::pair<int, int> p) { return steep ? p.second : p.first; };
    auto b = [&](std::pair<int, int> p) { return steep ? p.first : p.second; };
    const std::pair<int, int> from{x1, y1}, to{x2, y2};
    const int a0 = std::min(a(from), a(to)), a1 = std::max(a(from), a(to));
    // The right count here, with one pixel at most per step and none outside a0 to a1 below,
    // leaves exactly one pixel at each step. The lookups in `across` further down therefore never
    // add a missing entry.
    if (int(lit.size()) != a1 - a0 + 1) return std::to_string(lit.size()) + " pixels for " + std::to_string(a1 - a0 + 1) + " steps";
    std::map<int, int> across;  // the pixel at each step
    for (const auto& p : lit) {
        if (a(p) < a0 || a(p) > a1 || !across.emplace(a(p), b(p)).second) return "two pixels at one step, or one off the line";
    }
    // The ends are put in order along the longer axis, so a line given backwards is measured from
    // the same end as its forward twin.
    const std::pair<int, int>& first = a(from) <= a(to) ? from : to;
    const std::pair<int, int>& last = a(from) <= a(to) ? to : from;
    // A line with no movement across gets -1 too. A stray step that way would pass the direction
    // check but fail the distance check, being a whole pixel off.
    const int way = b(last) > b(first) ? 1 : -1;
    for (int k = a0; k <= a1; ++k) {
        // The first pixel has none before it to step from.
        const int step = k > a0 ? across[k] - across[k - 1] : 0;
        if (step != 0 && step != way) return "a step of " + std::to_string(step) + " across at " + std::to_string(k);
        // The true line's crossing at this step, in units of the longer axis's length.
        const double ideal = b(first) + double(b(last) - b(first)) * (k - a0) / std::max(1, a1 - a0);
        // Exactly half a pixel off is allowed on either side, with a little room for rounding: in
        // (0, 0) to (2, 1) the true line crosses x = 1 at 0.5, and y = 0 there passes. Which side
        // a tie takes is fixed by the listed cases instead.
        if (std::abs(across[k] - ideal) > 0.5 + 1e-9) return "more than half a pixel off at " + std::to_string(k);
    }
    return "";
}

TEST_F(DrawTest, LinesLightExactlyTheirPixels) {
    struct Case {
        int x1, y1, x2, y2;
        Pixels expect;
    };
    // The nearest pixels for (0, 0) to (5, 2) come from crossings at 0, 0.4, 0.8, 1.2, 1.6 and 2,
    // giving rows 0, 0, 1, 1, 2, 2. In (0, 2) to (4, 0) the crossings 1.5 and 0.5 are ties, and
    // both stay on the row before the step. Reversed pairs expect the same pixels, so ties can't
    // depend on the direction given.
    const Case cases[] = {
        {10, 10, 10, 10, {{10, 10}}},
        {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {5, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        {2, 5, 0, 0, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        {7, 3, 3, 7, {{7, 3}, {6, 4}, {5, 5}, {4, 6}, {3, 7}}},  // a clean diagonal, x falling
        {0, 0, 2, 1, {{0, 0}, {1, 0}, {2, 1}}},                  // half way: the step comes late
        {2, 1, 0, 0, {{0, 0}, {1, 0}, {2, 1}}},
        {0, 0, 1, 2, {{0, 0}, {0, 1}, {1, 2}}},
        {0, 2, 4, 0, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}}},
        {3, 9, 3, 4, row(0, 0, -1)},                             // vertical, filled in below
        {318, 100, 313, 100, row(100, 313, 318)},
    };
    for (const Case& c : cases) {
        cls(0);
        Pixels expect = c.expect;
        // The vertical case lists no pixels of its own; its column is added here from the smaller
        // y to the larger.
        if (c.x1 == c.x2 && c.y1 != c.y2)
            for (int y = std::min(c.y1, c.y2); y <= std::max(c.y1, c.y2); ++y) expect.insert({c.x1, y});
        line(std::int16_t(c.x1), std::int16_t(c.y1), std::int16_t(c.x2), std::int16_t(c.y2), 7);
        EXPECT_EQ(lit(), expect) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
    EXPECT_EQ(_video_error, 0);
}

TEST_F(DrawTest, LinesAreTheNearestPixelsWhicheverWayRoundAndOnEveryPage) {
    // A fixed seed, so a failing line comes up again on the next run.
    std::mt19937 rng(7);
    // The ranges reach 40 or so pixels past every edge, so many of the lines have ends that must
    // be moved.
    std::uniform_int_distribution<int> xs(-40, 360), ys(-40, 280);
    for (int i = 0; i < 300; ++i) {
        const int x1 = xs(rng), y1 = ys(rng), x2 = xs(rng), y2 = ys(rng);
        const int p = i % 3;
        // The next page round is cleared as well, since an earlier pass may have drawn on it and
        // it must be blank for the check at the end. The draw page then has to be set back to p
        // before drawing.
        set_draw_page(std::int8_t((p + 1) % 3));
        cls(0);
        set_draw_page(std::int8_t(p));
        cls(0);
        line(std::int16_t(x1), std::int16_t(y1), std::int16_t(x2), std::int16_t(y2), 200);
        const Pixels forward = lit(p);
        ASSERT_EQ(line_fault(forward, x1, y1, x2, y2), "") << x1 << "," << y1 << " - " << x2 << "," << y2;
        // Without this clear the first line's pixels would hide any that the reversed line missed.
        cls(0);
        line(std::int16_t(x2), std::int16_t(y2), std::int16_t(x1), std::int16_t(y1), 200);
        ASSERT_EQ(lit(p), forward) << "drawn the other way round";
        ASSERT_EQ(count_not((p + 1) % 3, 0), 0) << "drew outside its page";
    }
}

TEST_F(DrawTest, OffPageEndpointsAreMovedOntoThePageWithErrorTwo) {
    line(-10, 5, 100, 5, 3);
    EXPECT_EQ(lit(), row(5, 0, 100));
    EXPECT_EQ(_video_error, 2);
    _video_error = 0;
    cls(0);
    // The reference is drawn between the page's own corners; the two lines after it have their
    // ends moved to those same corners and so must match it pixel for pixel.
    line(0, 0, 319, 239, 3);
    const Pixels on_the_page = lit();
    cls(0);
    line(0, 0, 400, 300, 3);
    EXPECT_EQ(lit(), on_the_page);
    EXPECT_TRUE(lit().count({319, 239}));
    EXPECT_EQ(_video_error, 2);
    _video_error = 0;
    cls(0);
    // The ends differ by 65535, which doesn't fit in 16 bits, so differences taken in that width
    // before the ends are moved would go wrong.
    line(-32768, -32768, 32767, 32767, 3);  // the extremes of the interface's ints
    EXPECT_EQ(lit(), on_the_page);
}

TEST_F(DrawTest, LinesWriteEveryPixelAndMapMaskOncePerChangeOfPlane) {
    // Along a row the plane changes with every pixel: a write of each, and a Map Mask
    // write for each (one for a single pixel).
    for (auto [x1, x2] : {std::pair{0, 319}, {3, 200}, {5, 6}, {1, 2}, {100, 103}, {7, 7}}) {
        // In this planar mode pixel x lies in plane x mod 4, so neighbours along a row never share
        // a mask and the two counts come out equal.
        const int n = x2 - x1 + 1;
        const auto t = traced([&] { line(std::int16_t(x1), 50, std::int16_t(x2), 50, 9); });
        EXPECT_EQ(memory_writes(t), n) << x1 << "-" << x2;
        EXPECT_EQ(map_mask_writes(t), n) << x1 << "-" << x2;
    }
    // The page isn't cleared between the runs; the first covers the whole row and the others must
    // add nothing outside it.
    EXPECT_EQ(lit(), unite({row(50, 0, 319)}));
    // A vertical line stays in one plane: one Map Mask write for all its pixels.
    auto t = traced([] { line(17, 0, 17, 239, 9); });
    EXPECT_EQ(map_mask_writes(t), 1);
    EXPECT_EQ(memory_writes(t), 240);
    // A steep line changes plane only where x steps.
    t = traced([] { line(40, 0, 50, 200, 9); });
    EXPECT_EQ(memory_writes(t), 201);
    // x takes the 11 values 40 to 50: one mask to begin with and ten changes, while the 201 rows
    // each need a memory write.
    EXPECT_EQ(map_mask_writes(t), 11);
    // A diagonal changes plane at every pixel.
    t = traced([] { line(0, 0, 99, 99, 9); });
    EXPECT_EQ(memory_writes(t), 100);
    EXPECT_EQ(map_mask_writes(t), 100);
    // The mask carries its plane bit in both halves and rotates right going left.
    t = traced([] { line(6, 10, 3, 11, 9); });
    std::vector<std::uint32_t> masks;
    for (const auto& e : t)
        if (e.kind == pc::TraceEntry::Kind::out8 && e.address == 0x3C5) masks.push_back(e.value);
    // Columns 3, 4, 5 and 6 are in planes 3, 0, 1 and 2. With the bit in both halves, rotating the
    // byte 88h left by one gives 11h, so going from plane 3 to plane 0 needs no special case.
    EXPECT_EQ(masks, (std::vector<std::uint32_t>{0x88, 0x11, 0x22, 0x44}));  // from (3, 11) rightwards
}

TEST_F(DrawTest, RectanglesOutlineInclusiveAndFillExclusive) {
    struct Case {
        int x1, y1, x2, y2, fill;
        int result, error;
        int ox1, oy1, ox2, oy2;  // the outline expected, or the filled area's corners
    };
    // A corner off the page gives -1 and error 2, yet the outline is still drawn with that corner
    // moved to the edge. Swapped corners give the same outline.
    const Case cases[] = {
        {10, 10, 20, 20, 0, 0, 0, 10, 10, 20, 20},
        {20, 20, 10, 10, 0, 0, 0, 10, 10, 20, 20},
        {10, 10, 20, 20, 2, 0, 0, 10, 10, 20, 20},  // only 1 fills
        {-5, 10, 30, 40, 0, -1, 2, 0, 10, 30, 40},
        {300, 230, 400, 300, 0, -1, 2, 300, 230, 319, 239},
    };
    for (const Case& c : cases) {
        cls(0);
        _video_error = 0;
        EXPECT_EQ(rectangle(std::int16_t(c.x1), std::int16_t(c.y1), std::int16_t(c.x2), std::int16_t(c.y2), 5,
                            std::uint8_t(c.fill)),
                  c.result);
        EXPECT_EQ(_video_error, c.error);
        Pixels expect;
        for (int x = c.ox1; x <= c.ox2; ++x) expect.insert({{x, c.oy1}, {x, c.oy2}});
        for (int y = c.oy1; y <= c.oy2; ++y) expect.insert({{c.ox1, y}, {c.ox2, y}});
        EXPECT_EQ(lit(), expect) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " fill " << c.fill;
    }

    struct Fill {
        int x1, y1, x2, y2;
        int fx1, fy1, fx2, fy2;  // filled columns and rows, inclusive; empty when fx1 > fx2
    };
    // The right column and bottom row are left out, so 10 to 20 fills 10 to 19, and a corner moved
    // to (319, 239) fills up to (318, 238). Unlike the outline, a fill with its corners swapped or
    // with no width draws nothing; such cases carry 1, 1, 0, 0 so that the loops below run zero
    // times.
    const Fill fills[] = {
        {10, 10, 20, 20, 10, 10, 19, 19}, {20, 20, 10, 10, 1, 1, 0, 0}, {10, 10, 10, 20, 1, 1, 0, 0},
        {1, 5, 2, 6, 1, 5, 1, 5},         {3, 0, 318, 3, 3, 0, 317, 2}, {-9, -9, 4, 2, 0, 0, 3, 1},
        {0, 0, 400, 300, 0, 0, 318, 238},
    };
    for (const Fill& f : fills) {
        cls(0);
        _video_error = 0;
        const int result = rectangle(std::int16_t(f.x1), std::int16_t(f.y1), std::int16_t(f.x2), std::int16_t(f.y2), 6, 1);
        // The result depends on the corners alone: an empty fill with both corners on the page
        // still returns 0.
        EXPECT_EQ(result, is_valid_coord(std::int16_t(f.x1), std::int16_t(f.y1)) &&
                                  is_valid_coord(std::int16_t(f.x2), std::int16_t(f.y2))
                              ? 0
                              : -1);
        Pixels expect;
        for (int y = f.fy1; y <= f.fy2; ++y)
            for (int x = f.fx1; x <= f.fx2; ++x) expect.insert({x, y});
        EXPECT_EQ(lit(), expect) << f.x1 << "," << f.y1 << " " << f.x2 << "," << f.y2;
    }
}

TEST_F(DrawTest, FilledRectanglesWriteEveryPixelWithItsPlaneBit) {
    const auto t = traced([] { _rectangle(5, 10, 103, 30, 4); });  // 98 columns, 20 rows
    EXPECT_EQ(memory_writes(t), 98 * 20);
    EXPECT_EQ(map_mask_writes(t), 98 * 20);
    // Map Mask is selected once; the bits go through the data port, 1 << (x mod 4).
    std::vector<std::uint32_t> first;
    int index_writes = 0;
    for (const auto& e : t) {
        if (e.kind == pc::TraceEntry::Kind::out8 && e.address == 0x3C4) ++index_writes;
        if (e.kind == pc::TraceEntry::Kind::out8 && e.address == 0x3C5 && first.size() < 6) first.push_back(e.value);
    }
    EXPECT_EQ(index_writes, 1);
    // The first row starts at x = 5, and 5 mod 4 is 1, so the bits run 2, 4, 8, then wrap to 1 at
    // x = 8.
    EXPECT_EQ(first, (std::vector<std::uint32_t>{2, 4, 8, 1, 2, 4}));
    // As many pixels are lit as were written, so none was written twice.
    EXPECT_EQ(count_not(0, 0), 98 * 20);
    EXPECT_EQ(count_not(1, 0), 0);
}

// The circle of radius r about a centre well inside the page, as offsets from it; and
// the same walk in plain coordinates over the step table, unclipped.
class CircleTest : public DrawTest {
protected:
    // From (160, 120) the nearest edge is the bottom, 119 rows away, so the result is the whole
    // circle for radii up to 119 and a clipped one beyond.
    Pixels relative(int r, bool fill) {
        cls(0);
        circle(160, 120, std::int16_t(r), 1, fill);
        return shifted(lit(), -160, -120, false);
    }
    // Rebuilds the shape from what _calc_circle leaves in _work_buf: a step count in two bytes,
    // low byte first, then one byte a step, where bit 0 moves a row and bit 4 a column. The buffer
    // is shared, so the table is read straight after the call and the pixels are returned in a set
    // of their own.
    static Pixels model(int r, bool fill) {
        if (r == 0) return {{0, 0}};
        _calc_circle(std::int16_t(r));
        const int n = _work_buf[0] | _work_buf[1] << 8;
        const std::uint8_t* step = _work_buf + 2;
        Pixels s;
        // Spans start at the widest row, -r to r, and work outwards above and below together. A
        // step with bit 4 takes one column off both sides; a step without bit 0 repeats the same
        // rows with a narrower span, which adds nothing to the set.
        if (fill) {
            int ya = 0, yb = 0, left = -r, width = 2 * r + 1;
            for (int i = 0; i <= n; ++i) {
                for (int x = left; x < left + width; ++x) s.insert({{x, ya}, {x, yb}});
                // n steps join n + 1 points, so the last point is drawn and the loop left before
                // reading a step past the table.
                if (i == n) break;
                if (step[i] & 1) --ya, ++yb;
                if (step[i] & 0x10) ++left, width -= 2;
            }
            return s;
        }
        // The right half: from (r, 0) two points move apart, one up and one down, and draw in
        // towards the middle column.
        int ax = r, ay = 0, by = 0;
        for (int i = 0; i <= n; ++i) {
            s.insert({{ax, ay}, {ax, by}});
            if (i == n) break;
            if (step[i] & 1) --ay, ++by;
            if (step[i] & 0x10) --ax;
        }
        // The left half uses the same table with the two bits changing roles, starting at the top
        // and bottom points and moving left. It also supplies (0, -r) and (0, r), which the right
        // half misses when its steps end at column 1.
        int lx = 0, la = -r, lb = r;
        for (int i = 0; i <= n; ++i) {
            s.insert({{lx, la}, {lx, lb}});
            if (i == n) break;
            if (step[i] & 0x10) ++la, --lb;
            if (step[i] & 1) --lx;
        }
        // When the table has r - 1 column moves the two points stop at rows -1 and 1, leaving row
        // 0 open at the far left. With r = 1 and a single step of 01h they end at (-1, -1) and
        // (-1, 1), and (-1, 0) is added here.
        if (la != lb) s.insert({lx, la + 1});
        return s;
    }
};

TEST_F(CircleTest, SmallCirclesHaveTheirKnownShapes) {
    // Mirrors one quarter into the other three. Points on an axis mirror onto themselves and the
    // set keeps one of each.
    auto sym = [](std::initializer_list<std::pair<int, int>> quarter) {
        Pixels s;
        for (auto [x, y] : quarter)
            for (int sx : {-1, 1})
                for (int sy : {-1, 1}) s.insert({sx * x, sy * y});
        return s;
    };
    EXPECT_EQ(relative(0, false), (Pixels{{0, 0}}));
    EXPECT_EQ(relative(0, true), (Pixels{{0, 0}}));
    EXPECT_EQ(relative(1, false), sym({{1, 0}, {1, 1}, {0, 1}}));
    EXPECT_EQ(relative(1, true), unite({row(-1, -1, 1), row(0, -1, 1), row(1, -1, 1)}));
    EXPECT_EQ(relative(2, false), sym({{0, 2}, {1, 2}, {2, 1}, {2, 0}}));
    EXPECT_EQ(relative(5, false), sym({{0, 5}, {1, 5}, {2, 5}, {3, 4}, {4, 3}, {5, 2}, {5, 1}, {5, 0}}));
    EXPECT_EQ(relative(3, true),
              unite({row(-3, -1, 1), row(3, -1, 1), row(-2, -2, 2), row(2, -2, 2), row(-1, -3, 3), row(0, -3, 3),
                     row(1, -3, 3)}));
    // Any non-zero fill value fills.
    cls(0);
    circle(160, 120, 3, 1, 2);
    EXPECT_EQ(shifted(lit(), -160, -120, false), relative(3, true));
    EXPECT_EQ(_video_error, 0);
}

TEST_F(CircleTest, OutlinesAreSymmetricRoundAndFilledExactlyBetween) {
    for (int r = 1; r <= 319; ++r) {
        const Pixels outline = model(r, false);
        // Full fills are built for a sample of radii to save time; symmetry, roundness and closed
        // rows are still checked for each one.
        const bool whole = r < 40 || r % 40 == 0 || r == 319;  // the fills checked in full
        // Larger circles don't fit on the page, so beyond 119 the model is checked by itself here
        // and against clipped drawings in the next test.
        if (r <= 119 && whole) {
            ASSERT_EQ(relative(r, false), outline) << "radius " << r;
            ASSERT_EQ(relative(r, true), model(r, true)) << "radius " << r;
        }
        for (auto [x, y] : outline) {
            ASSERT_TRUE(outline.count({-x, y}) && outline.count({x, -y}) && outline.count({y, x}))
                << "radius " << r << " at " << x << "," << y;
            // Half a pixel would be the limit for distances along an axis; measured along the
            // radius, corners may be a little wider, but a pixel a whole step off still fails.
            ASSERT_NEAR(std::hypot(x, y), r, 0.75) << "radius " << r;
        }
        // Each row is closed: the outline has pixels on every row from -r to r.
        std::map<int, std::pair<int, int>> span;
        for (auto [x, y] : outline) {
            auto [it, fresh] = span.try_emplace(y, x, x);
            it->second.first = std::min(it->second.first, x);
            it->second.second = std::max(it->second.second, x);
        }
        // No pixel can lie beyond row -r or r after the distance check, so 2r + 1 different rows
        // means none is missing.
        ASSERT_EQ(int(span.size()), 2 * r + 1);
        if (!whole) continue;
        Pixels between;
        for (auto [y, s] : span)
            for (int x = s.first; x <= s.second; ++x) between.insert({x, y});
        ASSERT_EQ(model(r, true), between) << "radius " << r;
    }
}

TEST_F(CircleTest, ClippingIsExactAtEveryEdgeAndForCentresOffThePage) {
    struct Centre {
        int x, y;
    };
    // Centres at x = -1 to -4 take the left edge through each remainder mod 4, and so each plane.
    // With radius 319, (-319, 120) just reaches column 0, while (160, 559) has its top at row 240,
    // one below the page. In the last three, centre plus or minus radius can leave the 16-bit
    // range: 32700 + 319 is 33019, which must not wrap back onto the page.
    const Centre centres[] = {{0, 0},     {319, 0},    {0, 239},   {319, 239}, {-1, 120},  {-2, 120},
                              {-3, 50},   {-4, 50},    {-45, 100}, {322, 120}, {160, -1},  {160, 240},
                              {160, -30}, {200, 260},  {-90, -90}, {400, 300}, {-319, 120}, {160, 559},
                              {32700, 0}, {-32768, 5}, {5, 32767}};
    for (int r : {1, 7, 50, 120, 319}) {
        // Both models are made before any drawing and reused for each centre, which saves walking
        // the table again.
        const Pixels outline = model(r, false), filled = model(r, true);
        for (const Centre& c : centres) {
            for (bool fill : {false, true}) {
                cls(0);
                circle(std::int16_t(c.x), std::int16_t(c.y), std::int16_t(r), 2, fill);
                ASSERT_EQ(lit(), shifted(fill ? filled : outline, c.x, c.y))
                    << "radius " << r << " centre " << c.x << "," << c.y << (fill ? " filled" : "");
                ASSERT_EQ(count_not(1, 0), 0);
            }
        }
    }
    // Losing pixels to the edges is no error for a circle, unlike a line whose ends are off the
    // page.
    EXPECT_EQ(_video_error, 0);
    // circle(0, 0, 50) draws only the lower right quarter.
    cls(0);
    circle(0, 0, 50, 2, 0);
    for (auto [x, y] : lit()) ASSERT_TRUE(x >= 0 && y >= 0);
    EXPECT_EQ(_video_error, 0);
}

TEST_F(CircleTest, RadiusZeroOffThePageIsRefusedByPoint) {
    // With radius 0 an off-page centre sets error 2, where larger circles are clipped silently.
    circle(-1, 10, 0, 3, 0);
    EXPECT_EQ(_video_error, 2);
    _video_error = 0;
    circle(10, 240, 0, 3, 1);
    EXPECT_EQ(_video_error, 2);
    EXPECT_EQ(count_not(0, 0), 0);
}

TEST_F(CircleTest, RadiiOutsideTheRangeDrawNothingAndReportErrorThree) {
    std::fill(std::begin(_work_buf), std::end(_work_buf), 0xEE);
    // 320 is the first radius too large, and -32768 has no positive counterpart in 16 bits, so
    // negating it can't be relied on to bring it into range.
    for (int r : {320, 1000, 32767, -1, -32768}) {
        for (bool fill : {false, true}) {
            _video_error = 0;
            circle(160, 120, std::int16_t(r), 3, fill);
            EXPECT_EQ(_video_error, 3) << r;
        }
    }
    EXPECT_EQ(count_not(0, 0), 0);
    // Nor can the table routine itself be made to overrun the buffer.
    for (int r : {320, 5000, 32767, -5}) {
        _calc_circle(std::int16_t(r));
        // A refused radius leaves a step count of 0, replacing the EEh bytes put there before, so
        // a reader of the table finds no steps to take.
        EXPECT_EQ(_work_buf[0] | _work_buf[1] << 8, 0);
    }
}

TEST_F(CircleTest, TheStepTableLeadsFromTheRightmostPointToTheTop) {
    for (int r = 1; r <= 319; ++r) {
        // EEh is no valid step, so the first one found after the call shows how far the table was
        // written.
        std::fill(std::begin(_work_buf), std::end(_work_buf), 0xEE);
        _calc_circle(std::int16_t(r));
        const int n = _work_buf[0] | _work_buf[1] << 8;
        int rows = 0, columns = 0, stored = 0;
        for (int i = 0; i < n; ++i) {
            const std::uint8_t s = _work_buf[2 + i];
            ASSERT_TRUE(s == 0x01 || s == 0x10 || s == 0x11) << r;
            // 11h moves both ways at once and counts once in each sum.
            rows += s & 1;
            columns += s >> 4;
        }
        while (stored < 1022 && _work_buf[2 + stored] != 0xEE) ++stored;
        ASSERT_EQ(rows, r);
        // The walk always climbs r rows but may end at column 0 or column 1, the case the model
        // closes by hand.
        ASSERT_TRUE(columns == r || columns == r - 1) << r;
        // One byte beyond the counted steps may be written, so the space used can be one more than
        // the count says.
        ASSERT_TRUE(stored == n || stored == n + 1) << r;
        // Two count bytes and 451 step bytes at the largest radius allowed.
        if (r == 319) EXPECT_EQ(2 + stored, 453);
    }
}

class PaintTest : public DrawTest {};

TEST_F(PaintTest, FillsInsideAClosedOutlineOverOtherColoursAndNothingOutside) {
    cls(8);
    rectangle(50, 40, 150, 140, 3, 0);  // border
    // Neither this line nor the point after it is in the border colour, so the fill must go
    // through them instead of stopping.
    line(60, 60, 140, 130, 12);         // other colours inside are painted over
    point(100, 70, 44);
    point(10, 10, 3);                   // border-coloured pixels outside stay
    // Taken once the whole scene is drawn, so border, background and outside pixels can be
    // compared with it afterwards.
    const auto before = page(0);
    EXPECT_EQ(paint(100, 100, 9, 3), 0);
    const auto after = page(0);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const bool inside = x > 50 && x < 150 && y > 40 && y < 140;
            ASSERT_EQ(after[y * 320 + x], inside ? 9 : before[y * 320 + x]) << x << "," << y;
        }
}

TEST_F(PaintTest, StartsOnTheBorderOrFillColourChangeNothing) {
    cls(0);
    circle(100, 100, 30, 4, 0);
    point(100, 100, 6);
    const auto before = page(0);
    // (130, 100) is the circle's rightmost point. Starting there, or on the fill colour, is a
    // success with nothing to do, while a start off the page returns -1 with error 2.
    EXPECT_EQ(paint(130, 100, 6, 4), 0);  // on the border
    EXPECT_EQ(paint(100, 100, 6, 4), 0);  // on a pixel of the fill colour
    EXPECT_EQ(page(0), before);
    for (auto [x, y] : {std::pair{320, 10}, {5, -1}, {-1, 0}, {0, 240}}) {
        _video_error = 0;
        EXPECT_EQ(paint(std::int16_t(x), std::int16_t(y), 6, 4), -1);
        EXPECT_EQ(_video_error, 2);
    }
    EXPECT_EQ(page(0), before);
}

TEST_F(PaintTest, ADiagonalLineStopsTheFill) {
    cls(0);
    line(0, 100, 100, 0, 5);  // touching only at corners from one pixel to the next
    // The fill spreads through the sides of pixels and not their corners; if it went by corners it
    // would slip between (0, 100) and (1, 99) and flood the rest of the page.
    EXPECT_EQ(paint(0, 0, 7, 5), 0);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const int c = getcolor(std::int16_t(x), std::int16_t(y));
            if (x + y < 100) ASSERT_EQ(c, 7) << x << "," << y;
            if (x + y > 100) ASSERT_EQ(c, 0) << x << "," << y;
        }
}

TEST_F(PaintTest, EqualFillAndBorderColoursPaintUpToThatColourAndEnd) {
    cls(0);
    rectangle(20, 20, 60, 60, 5, 0);
    point(40, 40, 9);
    // Each painted pixel becomes a border pixel at once, so the fill has to end without relying on
    // the two colours being different. The 9 in the middle is neither and is painted over.
    EXPECT_EQ(paint(40, 30, 5, 5), 0);
    for (int y = 21; y < 60; ++y)
        for (int x = 21; x < 60; ++x) ASSERT_EQ(getcolor(std::int16_t(x), std::int16_t(y)), 5);
    // The outline and the inside together cover 20 to 60 both ways, 41 columns by 41 rows, so a
    // leak would raise the count.
    EXPECT_EQ(count_not(0, 0), 41 * 41);
}

TEST_F(PaintTest, AWholePageFillsCompletelyWithinTheQueue) {
    struct Start {
        int x, y;
    };
    for (const Start s : {Start{160, 120}, {0, 0}, {319, 239}, {319, 0}, {0, 180}, {77, 3}}) {
        for (int p = 0; p < 3; ++p) {
            set_draw_page(std::int8_t(p));
            cls(0);
        }
        set_draw_page(1);
        // No pixel has the border colour 15, so the page edges alone stop the fill, and the blank
        // pages on either side show whether it ran past them.
        EXPECT_EQ(paint(std::int16_t(s.x), std::int16_t(s.y), 14, 15), 0);
        EXPECT_EQ(count_not(1, 14), 0) << s.x << "," << s.y;
        EXPECT_EQ(count_not(0, 0), 0);
        EXPECT_EQ(count_not(2, 0), 0);
        EXPECT_LE(gw::paint_queue_high_water(), 1925) << s.x << "," << s.y;
        // A floor as well as a ceiling: a counter that was never updated would pass the upper
        // limit.
        EXPECT_GT(gw::paint_queue_high_water(), 100);
    }
}

// The mazes of fill_mazes.h, filled from the centre.
class PaintMaze : public PaintTest {
protected:
    // Fills the maze from its centre: every open pixel painted, no wall touched, and the
    // most positions that waited at once.
    void fill_all() {
        const auto before = page(0);
        ASSERT_EQ(paint(160, 120, 14, 15), 0);
        const auto after = page(0);
        int unpainted = 0;
        for (std::size_t i = 0; i < before.size(); ++i) {
            ASSERT_EQ(after[i] == 15, before[i] == 15) << "pixel " << i % 320 << "," << i / 320;
            unpainted += after[i] != 14 && after[i] != 15;
        }
        EXPECT_EQ(unpainted, 0);
    }
};

// A queue a place short shows here: the fill needs all 2,047 places, and loses nothing.
TEST_F(PaintMaze, AFillThatFillsTheQueueExactlyLosesNothing) {
    fill_maze::filling_the_queue_exactly();
    fill_all();
    EXPECT_EQ(gw::paint_queue_high_water(), 2047);
}

// The neighbours turned away while the queue is full are reached again from the pixels
// beside them, and the whole maze is painted; a queue that ran over would forget
// everything that waited and leave tens of thousands of pixels unpainted.
TEST_F(PaintMaze, AFillThatOverflowsTheQueueStillPaintsTheWholeMaze) {
    fill_maze::overflowing_the_queue();
    fill_all();
    EXPECT_EQ(gw::paint_queue_high_water(), 2047);
}

}  // namespace
}  // namespace gwtest
