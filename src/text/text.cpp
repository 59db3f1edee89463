// Text: strings and single characters in the current font, and strings with a drop
// shadow. Every glyph pixel, foreground and background, goes through point, one
// magnified pixel at a time; transparency decides which colours are left out. The
// pixels left out cost no access and no time, and the quick walk below does not visit
// them at all; the accesses of the pixels drawn, and their order, are those of the
// walk over every pixel, which a machine run access by access takes instead.
//
// Positions are worked out in wide integers: a long string, a wide font or a large
// magnification can reach past the 16-bit range, and such a pixel is simply off the
// screen (point refuses it) rather than wrapping round onto it.
#include <cstring>

#include "display/display.h"
#include "text/text.h"

namespace {

using gw::text_state;

int16_t narrow(long long v) {
    return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// The magnified pixel whose lower right corner is (ax, ay).
void magnified_pixel(long long ax, long long ay, uint8_t color, int mx, int my) {
    if (_trans_on && color == _transparent_color) return;
    for (int a = 0; a < mx; ++a)
        for (int b = 0; b < my; ++b) gw::point_inline(narrow(ax - a), narrow(ay - b), color);  // point
}

// The glyph rows as the text rules walk them: row r from the top, and in it every
// column k from the right edge (k = 0) leftwards, each a magnified pixel in the
// foreground colour where the glyph's bit is set, else the background colour.
void glyph_every_pixel(const uint8_t* glyph, long long row_bytes, long long x0, long long y0, int w, int h,
                       int mx, int my) {
    const gw::TextSettings& t = text_state;
    for (int r = 0; r < h; ++r) {
        const uint8_t* row = glyph + r * row_bytes;
        const long long ay = y0 + (long long)r * my;
        for (int k = 0; k < w; ++k) {
            const bool set = (row[k >> 3] >> (k & 7)) & 1;
            magnified_pixel(x0 - (long long)k * mx, ay, set ? t.fgcolor : t.bgcolor, mx, my);
        }
    }
}

// The same points in the same order, by a quicker way. Which colours are drawn is
// settled once (nothing can change the transparency during the call); a row's columns
// are taken eight at a time from its bytes, and where only one colour is drawn only
// its bits are visited, so blank rows and glyphs cost nothing. A cell wholly on the
// page writes its pixels without point's check, which would pass every one of them.
struct GlyphPainter {
    bool fg, bg;  // which of the two colours are drawn
    uint8_t fgcolor, bgcolor;
    int w, h, mx, my;
    long long row_bytes;

    // A walk of writes that all fall on the draw page.
    static pc::PointWalk on_draw_page() {
        return pc::PointWalk(std::size_t(unsigned(int(_draw_page)) * gw::kPageBytes) * 4, std::size_t(gw::kPageBytes) * 4);
    }

    void draw(const uint8_t* glyph, long long x0, long long y0) const {
        const bool on_page = x0 - (long long)(w - 1) * mx - (mx - 1) >= 0 && x0 <= 319 && y0 - (my - 1) >= 0 &&
                             y0 + (long long)(h - 1) * my <= 239;
        if (!on_page) return walk(glyph, x0, y0, [this](long long x, long long y, uint8_t c) {
            for (int a = 0; a < mx; ++a)
                for (int b = 0; b < my; ++b) gw::point_inline(narrow(x - a), narrow(y - b), c);  // point
        });
        if (mx == 1 && my == 1) return cell(glyph, x0, y0);
        // point's writes, the coordinates known to be on the page.
        const unsigned page = unsigned(int(_draw_page)) * gw::kPageBytes;
        pc::PointWalk out = on_draw_page();
        walk(glyph, x0, y0, [&](long long x, long long y, uint8_t c) {
            for (int a = 0; a < mx; ++a)
                for (int b = 0; b < my; ++b) {
                    const long long px = x - a, py = y - b;
                    out.put(uint16_t(page + unsigned(80 * py) + unsigned(px >> 2)), unsigned(px & 3), c);
                }
        });
    }

    // The commonest case on its own, written out so that the walk's state stays in
    // registers: a cell wholly on the page at magnification 1.
    void cell(const uint8_t* glyph, long long x0, long long y0) const {
        if (fg && bg)
            cell_both(glyph, int(x0), int(y0), w, h, row_bytes, fgcolor, bgcolor);
        else
            cell_one(glyph, int(x0), int(y0), w, h, row_bytes, fg ? fgcolor : bgcolor, fg ? 0x00 : 0xFF);
    }

    // Every column, in the colour its bit gives.
    [[gnu::noinline]] static void cell_both(const uint8_t* glyph, int x, int y, int width, int height,
                                            long long stride, uint8_t fore, uint8_t back) {
        const unsigned page = unsigned(int(_draw_page)) * gw::kPageBytes;
        pc::PointWalk out = on_draw_page();
        for (int r = 0; r < height; ++r, glyph += stride) {
            const unsigned line = page + unsigned(80 * (y + r));
            for (int k = 0; k < width; ++k) {
                const int px = x - k;
                const uint8_t c = (glyph[k >> 3] >> (k & 7)) & 1 ? fore : back;
                out.put(uint16_t(line + unsigned(px >> 2)), unsigned(px & 3), c);
            }
        }
    }

    // The columns whose bit is set (`invert` 00h) or clear (FFh), in one colour: eight
    // columns at a time, each byte of the row a run leftwards from its first column.
    [[gnu::noinline]] static void cell_one(const uint8_t* glyph, int x, int y, int width, int height,
                                           long long stride, uint8_t color, unsigned invert) {
        // The cell lies on the page, where pixel (x, y) is byte 4 (page base + 80 y) + x
        // and the row below is 320 bytes on.
        std::size_t at = std::size_t(unsigned(int(_draw_page)) * gw::kPageBytes) * 4 + std::size_t(320 * y + x);
        pc::PointWalk out = on_draw_page();
        if (width == 8) return out.put_left_rows(at, glyph, height, invert, color);  // rows a byte apart
        for (int r = 0; r < height; ++r, glyph += stride, at += 320) {
            for (int k0 = 0; k0 < width; k0 += 8) {
                const unsigned columns = width - k0 >= 8 ? 0xFFu : (1u << (width - k0)) - 1;
                out.put_left_at(at - std::size_t(k0), (glyph[k0 >> 3] ^ invert) & columns, color);
            }
        }
    }

    // Whether the glyph draws nothing in the one colour drawn: no bit set (or, for the
    // background, none clear) in its bytes. Bits past the width count too, so a glyph
    // that has some is walked as usual.
    bool blank(const uint8_t* glyph) const {
        if (fg && bg) return false;
        const unsigned want = fg ? 0x00 : 0xFF;
        const long long n = row_bytes * h;
        if (n == 16) {  // the commonest, 8 x 16
            std::uint64_t a, b;
            std::memcpy(&a, glyph, 8);
            std::memcpy(&b, glyph + 8, 8);
            return ((a ^ want * 0x0101010101010101ull) | (b ^ want * 0x0101010101010101ull)) == 0;
        }
        long long i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t v;
            std::memcpy(&v, glyph + i, 8);
            if (v != want * 0x0101010101010101ull) return false;
        }
        for (; i < n; ++i)
            if (glyph[i] != want) return false;
        return true;
    }

    // A left-to-right string at magnification 1 in 8-column glyphs of `f`, wholly on
    // the page, in the one colour drawn: every cell in one walk, the cell of chars[i]
    // having its rightmost column at x0 + 8 i and its top row at y0.
    void row_of_cells(const uint8_t* chars, std::size_t n, const gw::FontInfo& f, int x0, int y0) const {
        const uint8_t color = fg ? fgcolor : bgcolor;
        const unsigned invert = fg ? 0x00 : 0xFF;
        std::size_t at = std::size_t(unsigned(int(_draw_page)) * gw::kPageBytes) * 4 + std::size_t(320 * y0 + x0);
        const uint8_t first = f.first, last = f.last;
        const uint8_t* const glyphs = f.glyphs;
        pc::PointWalk out = on_draw_page();
        if (h == 16) {  // the commonest, each cell two words
            const std::uint64_t flip = invert * 0x0101010101010101ull;
            for (std::size_t i = 0; i < n; ++i, at += 8) {
                const uint8_t ch = chars[i];
                if (ch < first || ch > last) continue;  // its cell is left as it is
                std::uint64_t top, bottom;
                std::memcpy(&top, glyphs + (ch - first) * 16, 8);
                std::memcpy(&bottom, glyphs + (ch - first) * 16 + 8, 8);
                out.put_left_16(at, top ^ flip, bottom ^ flip, color);
            }
            return;
        }
        for (std::size_t i = 0; i < n; ++i, at += 8) {
            const uint8_t ch = chars[i];
            if (ch < first || ch > last) continue;  // its cell is left as it is
            const uint8_t* glyph = glyphs + (ch - first) * h;
            if (!blank(glyph)) out.put_left_rows(at, glyph, h, invert, color);
        }
    }

    template <typename Put>
    void walk(const uint8_t* glyph, long long x0, long long y0, Put put) const {
        for (int r = 0; r < h; ++r) {
            const uint8_t* row = glyph + r * row_bytes;
            const long long ay = y0 + (long long)r * my;
            for (int k0 = 0; k0 < w; k0 += 8) {
                // Columns k0 .. k0 + 7 of the row, those past the glyph's width left out.
                const unsigned columns = w - k0 >= 8 ? 0xFFu : (1u << (w - k0)) - 1;
                const unsigned bits = row[k0 >> 3] & columns;
                if (fg && bg) {
                    for (unsigned m = columns; m; m &= m - 1) {
                        const int b = __builtin_ctz(m);
                        put(x0 - (long long)(k0 + b) * mx, ay, (bits >> b) & 1 ? fgcolor : bgcolor);
                    }
                } else {
                    for (unsigned m = fg ? bits : ~bits & columns; m; m &= m - 1)
                        put(x0 - (long long)(k0 + __builtin_ctz(m)) * mx, ay, fg ? fgcolor : bgcolor);
                }
            }
        }
    }
};

// The `n` character codes at `chars`, from the reference point (x, y) as given.
int16_t draw_text(int16_t x, int16_t y, const uint8_t* chars, std::size_t n) {
    const gw::TextSettings& t = text_state;
    const long long count = (long long)n;
    long long px = x, py = y;
    if (t.direction == 0) {
        if (t.justify == 1) px -= count * t.font.width * t.xmagnify;
        if (t.justify == 2) px -= count * (t.font.width / 2) * t.xmagnify;
    } else {
        if (t.justify == 1) py -= count * t.font.height * t.ymagnify;
        if (t.justify == 2) py -= count * (t.font.height / 2) * t.ymagnify;
    }
    if (px < 0 || px > 319 || py < 0 || py > 239) return gw::fail(GW_ERR_COORD);
    gw::fetch_fonts_once();

    const gw::FontInfo& f = t.font;
    const int w = f.width, h = f.height, mx = t.xmagnify, my = t.ymagnify;
    if (!f.glyphs || w <= 0 || h <= 0) return 0;
    const int v = t.alignment == 1 ? -h : t.alignment == 2 ? f.baseline - h : 0;
    const long long row_bytes = (w + 7) / 8, glyph_bytes = row_bytes * h;
    const GlyphPainter quick{!(_trans_on && t.fgcolor == _transparent_color),
                             !(_trans_on && t.bgcolor == _transparent_color),
                             t.fgcolor, t.bgcolor, w, h, mx, my, row_bytes};
    if (!quick.fg && !quick.bg && !pc::access_by_access()) return 0;  // nothing is drawn
    if (quick.fg != quick.bg && !pc::access_by_access() && t.direction == 0 && w == 8 && mx == 1 && my == 1 &&
        px + 8 * count <= 319 && py + v >= 0 && py + v + h - 1 <= 239) {
        quick.row_of_cells(chars, n, f, int(px + 8), int(py + v));
        return 0;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t ch = chars[i];
        if (ch < f.first || ch > f.last) continue;  // its cell is left as it is
        const uint8_t* glyph = f.glyphs + (ch - f.first) * glyph_bytes;
        // The anchor of column k = 0 (the rightmost) of glyph row 0.
        long long x0, y0;
        if (t.direction == 0) {
            x0 = px + ((long long)(i + 1) * w) * mx;
            y0 = py + (long long)v * my;
        } else {
            x0 = px + (long long)w * mx;
            y0 = py + ((long long)i * h + v) * my;
        }
        if (pc::access_by_access())
            glyph_every_pixel(glyph, row_bytes, x0, y0, w, h, mx, my);
        else if (!quick.blank(glyph))
            quick.draw(glyph, x0, y0);
    }
    return 0;
}

}  // namespace

extern "C" {

int16_t print_text(int16_t x, int16_t y, const char* text) {
    const auto* chars = reinterpret_cast<const uint8_t*>(text ? text : "");
    return draw_text(x, y, chars, std::strlen(text ? text : ""));
}

// Exactly what print_text draws for the one-character string holding `ch`; code 0 too,
// which no string can hold.
int16_t text_char(int16_t x, int16_t y, uint8_t ch) { return draw_text(x, y, &ch, 1); }

// The shadow first, in `shadow_color` and displaced, with transparency on; then the
// text itself over it with its background made transparent, so that only its
// foreground covers the shadow. Transparency, the transparent colour and the
// foreground colour are as before when it returns.
int16_t shadow_text(int16_t x, int16_t y, const char* text, int16_t xoffset, int16_t yoffset,
                    uint8_t shadow_color) {
    const uint8_t trans_on = _trans_on;
    _trans_on = 1;
    const TEXT_SETTINGS settings = get_text_settings();
    set_text_fgcolor(shadow_color);
    const int16_t shadow = print_text(narrow((long long)x + xoffset), narrow((long long)y + yoffset), text);
    set_text_fgcolor(settings.fgcolor);
    if (shadow == -1) {
        _trans_on = trans_on;
        return -1;
    }
    const uint8_t transparent = uint8_t(get_transparent_color());
    set_transparent_color(settings.bgcolor);
    const int16_t result = print_text(x, y, text);
    set_transparent_color(transparent);
    _trans_on = trans_on;
    return result;
}

}  // extern "C"
