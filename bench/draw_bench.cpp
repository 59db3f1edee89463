// Lines, circles, the fill and text, each beside a plain linear 320 x 240 frame buffer
// doing the same per-pixel work.
#include <algorithm>
#include <cstring>

#include "bench_support.h"

namespace gwbench {
namespace {


// The line walk over a linear frame: the same clamping, cases and error steps,
// one store per pixel.
[[gnu::noinline]] void plain_line(int x1, int y1, int x2, int y2, std::uint8_t c) {
    // Each end is moved onto the page by itself, so a line that leaves the page changes its slope
    // instead of being cut: an end at (-10, 5) becomes (0, 5).
    auto clamp = [](int& x, int& y) {
        x = x < 0 ? 0 : x > 319 ? 319 : x;
        y = y < 0 ? 0 : y > 239 ? 239 : y;
    };
    clamp(x1, y1);
    clamp(x2, y2);
    const int dx = x1 < x2 ? x2 - x1 : x1 - x2, dy = y1 < y2 ? y2 - y1 : y1 - y2;
    if (dx >= dy) {
        // Starts from the left end whichever way the line was given, so that the pointer only
        // moves right and just the row step needs a sign.
        const bool from1 = x1 < x2;
        std::uint8_t* p = plain + (from1 ? y1 : y2) * 320 + (from1 ? x1 : x2);
        const int step = (from1 ? y1 < y2 : y2 < y1) ? 320 : -320;
        // While e is not negative the walk stays on its row. For dx = 4 and dy = 1, e runs 2, 0,
        // -2; the third pixel is stored, the row changes and e becomes 4, so the five pixels split
        // into three on the first row and two on the second.
        int e = dx - 2 * dy;
        // Both ends are included, so dx + 1 pixels are stored.
        for (int i = 0; i <= dx; ++i) {
            *p++ = c;
            if (e >= 0) {
                e -= 2 * dy;
            } else {
                e += 2 * dx - 2 * dy;
                p += step;
            }
        }
    } else {
        // The same walk with the axes exchanged: one pixel per row from the upper end, with s as
        // the occasional sideways step. Equal distances are handled by the first case.
        const bool from1 = y1 < y2;
        std::uint8_t* p = plain + (from1 ? y1 : y2) * 320 + (from1 ? x1 : x2);
        const int s = (from1 ? x1 < x2 : x2 < x1) ? 1 : -1;
        int e = dy - 2 * dx;
        for (int i = 0; i <= dy; ++i) {
            *p = c;
            p += 320;
            if (e >= 0) {
                e -= 2 * dx;
            } else {
                e += 2 * dy - 2 * dx;
                p += s;
            }
        }
    }
}

// A fan of lines from the centre to every eighth point of the page's edge: all slopes.
template <typename F>
int fan(F draw) {
    int pixels = 0;
    auto one = [&](int x, int y) {
        draw(160, 120, x, y);
        // A line has one pixel for each step of its longer axis, plus one: the line to (0, 0)
        // covers 160 by 120 and counts 161.
        const int dx = x > 160 ? x - 160 : 160 - x, dy = y > 120 ? y - 120 : 120 - y;
        pixels += (dx > dy ? dx : dy) + 1;
    };
    // 40 columns and 30 rows, each with two opposite ends, give 140 lines per pass.
    for (int x = 0; x < 320; x += 8) one(x, 0), one(x, 239);
    for (int y = 0; y < 240; y += 8) one(0, y), one(319, y);
    return pixels;
}

void BM_Line(benchmark::State& st) {
    machine();
    std::uint8_t c = 1;
    int pixels = 0;
    for (auto _ : st) {
        // The count is the same on every pass, so keeping the last one is enough for the per-pixel
        // figure.
        pixels = fan([&](int a, int b, int x, int y) {
            line(std::int16_t(a), std::int16_t(b), std::int16_t(x), std::int16_t(y), c);
        });
        ++c;
    }
    st.counters["items"] = pixels;
}
BENCHMARK(BM_Line);

void BM_PlainLine(benchmark::State& st) {
    std::uint8_t c = 1;
    int pixels = 0;
    for (auto _ : st) {
        pixels = fan([&](int a, int b, int x, int y) { plain_line(a, b, x, y, c); });
        ++c;
        benchmark::ClobberMemory();
    }
    st.counters["items"] = pixels;
}
BENCHMARK(BM_PlainLine);
GW_RATIO("line, per pixel", BM_Line, BM_PlainLine, 1.5);

// Rows: the horizontal lines of a rectangle's outline and of the fill's runs.
void BM_LineHorizontal(benchmark::State& st) {
    machine();
    std::uint8_t c = 1;
    for (auto _ : st) {
        // Columns 3 and 316 are the last and first pixels of their groups of four, so the row has
        // a partial group at both ends. That makes 314 pixels in each of 30 rows.
        for (int y = 0; y < 240; y += 8) line(3, std::int16_t(y), 316, std::int16_t(y), c);
        ++c;
    }
    st.counters["items"] = 30 * 314;
}
BENCHMARK(BM_LineHorizontal);

void BM_PlainLineHorizontal(benchmark::State& st) {
    std::uint8_t c = 1;
    for (auto _ : st) {
        for (int y = 0; y < 240; y += 8) plain_line(3, y, 316, y, c);
        ++c;
        benchmark::ClobberMemory();
    }
    st.counters["items"] = 30 * 314;
}
BENCHMARK(BM_PlainLineHorizontal);
GW_RATIO("horizontal line, per pixel", BM_LineHorizontal, BM_PlainLineHorizontal, 1.5);

// The midpoint circle of radius 25 on a linear frame: the outline by eight-way
// symmetry, the fill by rows; one store per pixel, clipped like the library's.
[[gnu::noinline]] int plain_circle(int cx, int cy, int r, std::uint8_t c, bool fill) {
    // Counts stores, not distinct pixels, and leaves out what the clipping rejects.
    int n = 0;
    auto put = [&](int x, int y) {
        if (x >= 0 && x <= 319 && y >= 0 && y <= 239) plain[y * 320 + x] = c, ++n;
    };
    auto span = [&](int x1, int x2, int y) {
        for (int x = x1; x <= x2; ++x) put(x, y);
    };
    int x = 0, y = r, d = 3 - 2 * r;
    // Walks one eighth of the circle, from x = 0 until x passes y; the other seven come from
    // mirroring each point.
    while (x <= y) {
        if (fill) {
            // Each step fills four rows, two for either role of x and y. Rows can come up again in
            // later steps, and then they are stored and counted again.
            span(cx - y, cx + y, cy + x), span(cx - y, cx + y, cy - x);
            span(cx - x, cx + x, cy + y), span(cx - x, cx + x, cy - y);
        } else {
            put(cx + x, cy + y), put(cx - x, cy + y), put(cx + x, cy - y), put(cx - x, cy - y);
            put(cx + y, cy + x), put(cx - y, cy + x), put(cx + y, cy - x), put(cx - y, cy - x);
        }
        // The decrement of y takes effect after its old value is used. For r = 25, d starts at -47
        // and goes -41, -31, -17, 1; the next step, at x = 4, adds 4 x (4 - 25) + 10 = -74 and
        // lowers y to 24.
        d += d < 0 ? 4 * x + 6 : 4 * (x - y--) + 10;
        ++x;
    }
    return n;
}

// Finds how many distinct pixels the library's circle covers by drawing it on a cleared page and
// reading all of it back. It calls the library at once, so machine() has to come first, and it
// wipes the page.
int circle_pixels(bool fill) {
    cls(0);
    circle(160, 120, 25, 1, fill);
    int n = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) n += getcolor(std::int16_t(x), std::int16_t(y)) != 0;
    return n;
}

void BM_CircleOutline25(benchmark::State& st) {
    machine();
    // Counted before the loop, so neither the clearing nor the reading back is timed.
    const int pixels = circle_pixels(false);
    std::uint8_t c = 1;
    for (auto _ : st) circle(160, 120, 25, c++, 0);
    st.counters["items"] = pixels;
}
BENCHMARK(BM_CircleOutline25);

void BM_PlainCircleOutline25(benchmark::State& st) {
    std::uint8_t c = 1;
    int pixels = 0;
    for (auto _ : st) {
        pixels = plain_circle(160, 120, 25, c++, false);
        benchmark::ClobberMemory();
    }
    st.counters["items"] = pixels;  // the symmetric points are stored more than once
}
BENCHMARK(BM_PlainCircleOutline25);
GW_RATIO("circle r 25 outline, per pixel", BM_CircleOutline25, BM_PlainCircleOutline25, 2);

void BM_CircleFilled25(benchmark::State& st) {
    machine();
    const int pixels = circle_pixels(true);
    std::uint8_t c = 1;
    for (auto _ : st) circle(160, 120, 25, c++, 1);
    st.counters["items"] = pixels;
}
BENCHMARK(BM_CircleFilled25);

void BM_PlainCircleFilled25(benchmark::State& st) {
    std::uint8_t c = 1;
    int pixels = 0;
    for (auto _ : st) {
        pixels = plain_circle(160, 120, 25, c++, true);
        benchmark::ClobberMemory();
    }
    st.counters["items"] = pixels;
}
BENCHMARK(BM_PlainCircleFilled25);
GW_RATIO("circle r 25 filled, per pixel", BM_CircleFilled25, BM_PlainCircleFilled25, 2);

// The fill of a whole empty page from its centre; the fill colour alternates, so each
// pass repaints all 76,800 pixels without clearing the page.
void BM_PaintPage(benchmark::State& st) {
    machine();
    cls(0);
    std::uint8_t c = 1;
    for (auto _ : st) {
        // No pixel of the page has the border colour 255, so the fill stops only at the page's
        // edges.
        paint(160, 120, c, 255);
        // The next fill colour must differ from the one now on the page, or the fill would find
        // its start already painted.
        c = c == 1 ? 2 : 1;
    }
    st.counters["items"] = 76800;
}
BENCHMARK(BM_PaintPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// A waiting position of the fill: x reaches 319 and needs 16 bits, y ends at 239 and fits in a
// byte.
struct Slot {
    std::int16_t x;
    std::uint8_t y;
};

// The fill's read of a pixel: its queue holds positions on the page only, so the
// position is the pixel (plain_getcolor's 16-bit wrap would read rows from 205 down in
// rows near the top, and the fill would not be the library's). The plain fill and its
// read start at a fixed alignment: placed 128 bytes further on, the same code took
// twice the time on one machine, its colour test's branch mispredicted.
[[gnu::noinline, gnu::aligned(256)]] int plain_fill_getcolor(int x, int y) { return plain[y * 320 + x]; }

[[gnu::noinline, gnu::aligned(256)]] void plain_paint(int x, int y, std::uint8_t fill, std::uint8_t border) {
    static Slot q[2048];
    unsigned in = 1, out = 0;
    q[1] = {std::int16_t(x), std::uint8_t(y)};
    auto push = [&](int px, int py) {
        const unsigned next = (in + 1) & 2047;
        if (next == out) return;
        in = next;
        q[in] = {std::int16_t(px), std::uint8_t(py)};
    };
    while (in != out) {
        out = (out + 1) & 2047;
        const int cx = q[out].x, cy = q[out].y;
        const int c = plain_fill_getcolor(cx, cy);
        if (c == fill || c == border) continue;
        plain_point(cx, cy, fill);
        if (cx + 1 <= 319) push(cx + 1, cy);
        if (cx > 0) push(cx - 1, cy);
        if (cy + 1 <= 239) push(cx, cy + 1);
        if (cy > 0) push(cx, cy - 1);
    }
}

void BM_PlainPaintPage(benchmark::State& st) {
    std::memset(plain, 0, sizeof plain);
    std::uint8_t c = 1;
    for (auto _ : st) {
        plain_paint(160, 120, c, 255);
        c = c == 1 ? 2 : 1;
        benchmark::ClobberMemory();
    }
    st.counters["items"] = 76800;
}
BENCHMARK(BM_PlainPaintPage)->Unit(benchmark::kMillisecond)->UseRealTime();
GW_RATIO("paint of a whole page, per pixel", BM_PaintPage, BM_PlainPaintPage, 2);
// Before the fill walked video memory on its own, it took 1.28x the plain fill's time
// a pixel on the page and 1.2x in the maze below (8.7 and 12.9 ns here); the goal is
// half of each.
GW_RATIO("paint of a whole page, half of before", BM_PaintPage, BM_PlainPaintPage, 0.64);

// A small fill, the inside of a 12 x 8 outline: what a fill costs beyond its pixels
// (the rows it looks at first, the queue's set-up) against the plain fill's.
void BM_PaintSmall(benchmark::State& st) {
    machine();
    cls(0);
    rectangle(100, 100, 111, 107, 255, 0);
    std::uint8_t c = 1;
    for (auto _ : st) {
        paint(105, 104, c, 255);
        c = c == 1 ? 2 : 1;
    }
    st.counters["items"] = 10 * 6;
}
BENCHMARK(BM_PaintSmall);

void BM_PlainPaintSmall(benchmark::State& st) {
    std::memset(plain, 0, sizeof plain);
    for (int x = 100; x <= 111; ++x) plain[100 * 320 + x] = plain[107 * 320 + x] = 255;
    for (int y = 100; y <= 107; ++y) plain[y * 320 + 100] = plain[y * 320 + 111] = 255;
    std::uint8_t c = 1;
    for (auto _ : st) {
        plain_paint(105, 104, c, 255);
        c = c == 1 ? 2 : 1;
        benchmark::ClobberMemory();
    }
    st.counters["items"] = 10 * 6;
}
BENCHMARK(BM_PlainPaintSmall);
GW_RATIO("paint of a 10 x 6 inside, per pixel", BM_PaintSmall, BM_PlainPaintSmall, 2);

// A maze on the page: corridors three pixels wide between walls of one pixel, every
// 4 x 4 cell reached from every other by one path (a depth-first maze from a fixed
// seed). The walls are colour 255, the fill's border; the corridors 0.
struct Maze {
    std::uint8_t px[240][320];
    int corridors = 0;  // pixels a fill from a corridor paints
    Maze() {
        std::memset(px, 255, sizeof px);
        constexpr int kW = 80, kH = 60;
        static bool seen[kH][kW];
        std::uint32_t seed = 12345;
        auto next = [&](int n) {
            seed = seed * 1664525u + 1013904223u;
            return int((seed >> 8) % std::uint32_t(n));
        };
        auto open = [&](int x0, int y0, int w, int h) {
            for (int y = y0; y < y0 + h; ++y)
                for (int x = x0; x < x0 + w; ++x) px[y][x] = 0;
        };
        struct Cell {
            int x, y;
        };
        static Cell stack[kW * kH];
        int depth = 0;
        stack[depth++] = {0, 0};
        seen[0][0] = true;
        open(1, 1, 3, 3);
        while (depth > 0) {
            const Cell c = stack[depth - 1];
            Cell choices[4];
            int n = 0;
            const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
            for (int d = 0; d < 4; ++d) {
                const int nx = c.x + dx[d], ny = c.y + dy[d];
                if (nx >= 0 && nx < kW && ny >= 0 && ny < kH && !seen[ny][nx]) choices[n++] = {nx, ny};
            }
            if (n == 0) {
                --depth;
                continue;
            }
            const Cell to = choices[next(n)];
            seen[to.y][to.x] = true;
            open(4 * to.x + 1, 4 * to.y + 1, 3, 3);
            // The wall between the two cells.
            if (to.x != c.x) open(4 * std::max(to.x, c.x), 4 * c.y + 1, 1, 3);
            else open(4 * c.x + 1, 4 * std::max(to.y, c.y), 3, 1);
            stack[depth++] = to;
        }
        for (auto& row : px)
            for (std::uint8_t p : row) corridors += p == 0;
    }
};
const Maze& maze() {
    static const Maze m;
    return m;
}

void BM_PaintMaze(benchmark::State& st) {
    machine();
    set_draw_page(0);
    cls(0);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if (maze().px[y][x]) point(std::int16_t(x), std::int16_t(y), maze().px[y][x]);
    std::uint8_t c = 1;
    for (auto _ : st) {
        paint(1, 1, c, 255);
        c = c == 1 ? 2 : 1;
    }
    st.counters["items"] = maze().corridors;
}
BENCHMARK(BM_PaintMaze)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainPaintMaze(benchmark::State& st) {
    std::memcpy(plain, maze().px, sizeof plain);
    std::uint8_t c = 1;
    for (auto _ : st) {
        plain_paint(1, 1, c, 255);
        c = c == 1 ? 2 : 1;
        benchmark::ClobberMemory();
    }
    st.counters["items"] = maze().corridors;
}
BENCHMARK(BM_PlainPaintMaze)->Unit(benchmark::kMillisecond)->UseRealTime();
GW_RATIO("paint of a maze, per pixel", BM_PaintMaze, BM_PlainPaintMaze, 2);
GW_RATIO("paint of a maze, half of before", BM_PaintMaze, BM_PlainPaintMaze, 0.6);

// Forty characters of font 0, opaque: 5,120 glyph pixels through point.
const char kForty[] = "The quick brown fox jumps over the lazy ";
// Forty characters and the terminating zero; the loops and the item counts below rely on the 40.
static_assert(sizeof kForty == 41);

void BM_PrintText40(benchmark::State& st) {
    machine();
    set_current_font(0);
    // Makes the background pixels get written too. The switch is library state shared with the
    // other benchmarks, so it is turned on again after the loop.
    transparent_off();
    set_text_color(15, 1);
    for (auto _ : st) print_text(0, 100, kForty);
    transparent_on();
    st.counters["items"] = 40 * 8 * 16;
}
BENCHMARK(BM_PrintText40);

void BM_PlainPrintText40(benchmark::State& st) {
    machine();
    print_text(0, 0, "");  // the glyphs are the library's, fetched
    const std::uint8_t* glyphs = _text_8x16;
    for (auto _ : st) {
        for (int i = 0; i < 40; ++i) {
            // Sixteen bytes per glyph, one a row: "T" is 84 and starts at byte 1,344. The cast
            // keeps a character above 127 from giving a negative index.
            const std::uint8_t* g = glyphs + std::uint8_t(kForty[i]) * 16;
            // Bit k goes to column (i + 1) * 8 - k, so the first character covers columns 1 to 8.
            // The lowest bit of the fortieth falls on column 320, which plain_point turns away.
            for (int r = 0; r < 16; ++r)
                for (int k = 0; k < 8; ++k) plain_point(((i + 1) * 8 - k), 100 + r, (g[r] >> k) & 1 ? 15 : 1);
        }
        benchmark::ClobberMemory();
    }
    st.counters["items"] = 40 * 8 * 16;
}
BENCHMARK(BM_PlainPrintText40);
GW_RATIO("print_text of 40 characters, per pixel", BM_PrintText40, BM_PlainPrintText40, 1.5);

// The same text with its background left out (transparency on, background the
// transparent colour), as captions are drawn: only the set bits are written.
void BM_PrintText40Foreground(benchmark::State& st) {
    machine();
    set_current_font(0);
    transparent_on();
    set_transparent_color(0);
    // Background and transparent colour are both 0 and transparency is on, which is what leaves
    // the clear bits unwritten.
    set_text_color(15, 0);
    for (auto _ : st) print_text(0, 100, kForty);
    st.counters["items"] = 40 * 8 * 16;
}
BENCHMARK(BM_PrintText40Foreground);

void BM_PlainPrintText40Foreground(benchmark::State& st) {
    machine();
    // Has to come before the table is read, as in the opaque version.
    print_text(0, 0, "");
    const std::uint8_t* glyphs = _text_8x16;
    for (auto _ : st) {
        for (int i = 0; i < 40; ++i) {
            const std::uint8_t* g = glyphs + std::uint8_t(kForty[i]) * 16;
            for (int r = 0; r < 16; ++r)
                for (int k = 0; k < 8; ++k)
                    if ((g[r] >> k) & 1) plain_point(((i + 1) * 8 - k), 100 + r, 15);
        }
        benchmark::ClobberMemory();
    }
    // Counts all 5,120 glyph pixels, although only the set bits are stored. Both sides divide by
    // the same number, so the ratio isn't affected.
    st.counters["items"] = 40 * 8 * 16;
}
BENCHMARK(BM_PlainPrintText40Foreground);
GW_RATIO("print_text, foreground only, per pixel", BM_PrintText40Foreground, BM_PlainPrintText40Foreground, 0);

}  // namespace
}  // namespace gwbench
