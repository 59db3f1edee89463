// Text: strings and single characters in the current font, and strings with a drop
// shadow. Every glyph pixel, foreground and background, goes through point, one
// magnified pixel at a time; transparency decides which colours are left out.
//
// Positions are worked out in wide integers: a long string, a wide font or a large
// magnification can reach past the 16-bit range, and such a pixel is simply off the
// screen (point refuses it) rather than wrapping round onto it.
#include <cstring>

#include "internal.h"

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
        for (int r = 0; r < h; ++r) {
            const uint8_t* row = glyph + r * row_bytes;
            const long long ay = y0 + (long long)r * my;
            for (int k = 0; k < w; ++k) {
                const bool set = (row[k >> 3] >> (k & 7)) & 1;
                magnified_pixel(x0 - (long long)k * mx, ay, set ? t.fgcolor : t.bgcolor, mx, my);
            }
        }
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
