// Text: the settings and their errors, the built-in fonts and their lazy fetch, strings,
// single characters and shadows in every placement, direction and magnification.
#include <cstring>
#include <string>

#include "library_state.h"
#include "pc_fixture.h"
#include "rom_tables.h"

namespace gwtest {
namespace {

// What a text call should leave on a page, worked out in plain coordinates from the
// cells' geometry: character i of a horizontal string covers the columns from
// x + i w mx + 1, and so on.
struct Model {
    const std::uint8_t* glyphs;  // 8 pixels wide, bit 7 leftmost, `h` rows a glyph
    int w = 8, h = 16, baseline = 3, first = 0, last = 127;
    int fg = 15, bg = 0, alignment = 0, justify = 0, direction = 0, mx = 1, my = 1;
    bool trans_on = true;
    int trans = 0;

    bool bit(int ch, int r, int c) const { return glyphs[(ch - first) * h + r] & (0x80 >> c); }

    // False when the moved reference point is off the screen (nothing drawn).
    bool draw(std::vector<std::uint8_t>& page, int x, int y, const std::string& s) const {
        const int n = int(s.size());
        if (direction == 0) x -= justify == 1 ? n * w * mx : justify == 2 ? n * (w / 2) * mx : 0;
        if (direction == 1) y -= justify == 1 ? n * h * my : justify == 2 ? n * (h / 2) * my : 0;
        if (x < 0 || x > 319 || y < 0 || y > 239) return false;
        const int v = alignment == 1 ? -h : alignment == 2 ? baseline - h : 0;
        for (int i = 0; i < n; ++i) {
            const int ch = static_cast<std::uint8_t>(s[i]);
            if (ch < first || ch > last) continue;
            const int left = direction == 0 ? x + i * w * mx + 1 : x + 1;
            const int top = direction == 0 ? y + v * my - my + 1 : y + (i * h + v) * my - my + 1;
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c) {
                    const int colour = bit(ch, r, c) ? fg : bg;
                    if (trans_on && colour == trans) continue;
                    for (int a = 0; a < mx; ++a)
                        for (int b = 0; b < my; ++b) {
                            const int px = left + c * mx + a, py = top + r * my + b;
                            if (px >= 0 && px <= 319 && py >= 0 && py <= 239) page[py * 320 + px] = std::uint8_t(colour);
                        }
                }
        }
        return true;
    }
};

class TextTest : public ModeTest {
protected:
    // The library's settings now, as a model over the ROM table of the current font.
    Model model() {
        Model m;
        const bool small = text_height() == 8;
        m.glyphs = small ? pc::rom::font_8x8 : pc::rom::font_8x16;
        m.h = text_height();
        m.baseline = text_baseline();
        const TEXT_SETTINGS t = get_text_settings();
        m.fg = t.fgcolor;
        m.bg = t.bgcolor;
        m.alignment = t.alignment;
        m.justify = t.justify;
        m.direction = t.direction;
        m.mx = t.xmagnify;
        m.my = t.ymagnify;
        m.trans_on = _trans_on;
        m.trans = _transparent_color;
        return m;
    }
    std::vector<std::uint8_t> blank(std::uint8_t c = 0) { return std::vector<std::uint8_t>(320 * 240, c); }
};

TEST_F(TextTest, SettingsStartAsVideoModeLeavesThemAndSettersCheckTheirValues) {
    TEXT_SETTINGS t = get_text_settings();
    EXPECT_EQ(t.alignment, 0);
    EXPECT_EQ(t.justify, 0);
    EXPECT_EQ(t.direction, 0);
    EXPECT_EQ(t.bgcolor, 0);
    EXPECT_EQ(t.fgcolor, 15);
    EXPECT_EQ(t.xmagnify, 1);
    EXPECT_EQ(t.ymagnify, 1);
    EXPECT_EQ(text_width(), 8);
    EXPECT_EQ(text_height(), 16);
    EXPECT_EQ(text_baseline(), 3);
    EXPECT_EQ(text_start_char(), 0);
    EXPECT_EQ(text_end_char(), 127);

    struct Case {
        const char* what;
        int16_t (*call)();
        int result, error;
    };
    const Case cases[] = {
        {"alignment 2", [] { return set_text_alignment(2); }, 0, 0},
        {"alignment 3", [] { return set_text_alignment(3); }, -1, 14},
        {"alignment 255", [] { return set_text_alignment(255); }, -1, 14},
        {"justify 2", [] { return set_text_justify(2); }, 0, 0},
        {"justify 3", [] { return set_text_justify(3); }, -1, 15},
        {"direction 1", [] { return set_text_direction(1); }, 0, 0},
        {"direction 2", [] { return set_text_direction(2); }, -1, 13},
        {"magnify 4 4", [] { return set_text_magnify(4, 4); }, 0, 0},
        {"magnify 0 2", [] { return set_text_magnify(0, 2); }, -1, 11},
        {"magnify 5 1", [] { return set_text_magnify(5, 1); }, -1, 11},
        {"magnify 2 5", [] { return set_text_magnify(2, 5); }, -1, 11},
        {"magnify 255 255", [] { return set_text_magnify(255, 255); }, -1, 11},
        {"font 7", [] { return set_current_font(7); }, -1, 12},
        {"font -1", [] { return set_current_font(-1); }, -1, 12},
        {"font -128", [] { return set_current_font(-128); }, -1, 12},
        {"font 3, empty", [] { return set_current_font(3); }, -1, 16},
        {"font 1", [] { return set_current_font(1); }, 0, 0},
    };
    for (const Case& c : cases) {
        _video_error = 0;
        const TEXT_SETTINGS before = get_text_settings();
        const int height = text_height();
        EXPECT_EQ(c.call(), c.result) << c.what;
        EXPECT_EQ(_video_error, c.error) << c.what;
        if (c.result == -1) {
            const TEXT_SETTINGS after = get_text_settings();
            EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before)) << c.what << " changed a setting";
            EXPECT_EQ(text_height(), height) << c.what << " changed the font";
        }
    }
    t = get_text_settings();
    EXPECT_EQ(t.alignment, 2);
    EXPECT_EQ(t.justify, 2);
    EXPECT_EQ(t.direction, 1);
    EXPECT_EQ(t.xmagnify, 4);
    EXPECT_EQ(t.ymagnify, 4);
    // Font 1's measurements; magnification does not enter them.
    EXPECT_EQ(text_height(), 8);
    EXPECT_EQ(text_width(), 8);
    EXPECT_EQ(text_baseline(), 1);
    EXPECT_EQ(text_start_char(), 0);
    EXPECT_EQ(text_end_char(), 127);
    set_text_color(3, 4);
    set_text_fgcolor(200);
    set_text_bgcolor(201);
    t = get_text_settings();
    EXPECT_EQ(t.fgcolor, 200);
    EXPECT_EQ(t.bgcolor, 201);
    // video_mode puts back font, colours, justify and alignment, not direction or magnification.
    video_mode();
    t = get_text_settings();
    EXPECT_EQ(text_height(), 16);
    EXPECT_EQ(t.fgcolor, 15);
    EXPECT_EQ(t.bgcolor, 0);
    EXPECT_EQ(t.justify, 0);
    EXPECT_EQ(t.alignment, 0);
    EXPECT_EQ(t.direction, 1);
    EXPECT_EQ(t.xmagnify, 4);
}

TEST_F(TextTest, TheBuiltInTablesAreFetchedOnceAtTheFirstDrawing) {
    EXPECT_EQ(_text_8x16, nullptr);
    EXPECT_EQ(_text_8x8, nullptr);
    auto services = [](const std::vector<pc::TraceEntry>& t) {
        int n = 0;
        for (const auto& e : t) n += e.kind == pc::TraceEntry::Kind::service && e.address == (0x10u << 8 | 0x11);
        return n;
    };
    EXPECT_EQ(services(traced([] { EXPECT_EQ(print_text(400, 0, "x"), -1); })), 0);  // off: no fetch
    EXPECT_EQ(services(traced([] { print_text(0, 0, ""); })), 2);
    EXPECT_EQ(std::memcmp(_text_8x16, pc::rom::font_8x16, 4096), 0);
    EXPECT_EQ(std::memcmp(_text_8x8, pc::rom::font_8x8, 2048), 0);
    EXPECT_EQ(services(traced([] { print_text(0, 0, "A"); text_char(0, 0, 'B'); })), 0);
}

TEST_F(TextTest, AFontSelectedBeforeTheFetchDrawsFromTheRomTables) {
    for (int font : {0, 1}) {
        _gw_reset_state();
        video_mode();
        set_current_font(std::int8_t(font));
        set_text_color(9, 2);
        transparent_off();
        cls(0);
        ASSERT_EQ(print_text(10, 20, "AB"), 0);
        auto expect = blank();
        model().draw(expect, 10, 20, "AB");
        EXPECT_EQ(page(0), expect) << "font " << font;
    }
}

// Font 0, magnification 1: the two glyphs in columns 11 to 18 and 19 to 26, rows 20 to 35.
TEST_F(TextTest, TwoCharactersLandInTheirCells) {
    set_text_color(9, 2);
    transparent_off();
    ASSERT_EQ(print_text(10, 20, "AB"), 0);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            int expect = 0;
            if (y >= 20 && y <= 35 && x >= 11 && x <= 26) {
                const int ch = x <= 18 ? 'A' : 'B', c = (x - 11) % 8;
                expect = pc::rom::font_8x16[ch * 16 + y - 20] & (0x80 >> c) ? 9 : 2;
            }
            ASSERT_EQ(pixel(0, x, y), expect) << x << "," << y;
        }
}

TEST_F(TextTest, EveryPlacementDirectionMagnificationAndTransparencyDrawsItsCells) {
    struct Point {
        int x, y;
    };
    int drawn = 0;
    for (int font : {0, 1})
        for (int direction : {0, 1})
            for (int justify : {0, 1, 2})
                for (int alignment : {0, 1, 2})
                    for (auto [mx, my] : {std::pair{1, 1}, {2, 3}, {4, 1}})
                        for (bool opaque : {false, true}) {
                            set_current_font(std::int8_t(font));
                            set_text_direction(std::uint8_t(direction));
                            set_text_justify(std::uint8_t(justify));
                            set_text_alignment(std::uint8_t(alignment));
                            set_text_magnify(std::uint8_t(mx), std::uint8_t(my));
                            set_text_color(12, opaque ? 5 : 0);
                            const Point at = direction == 0 ? Point{150, 100} : Point{100, 130};
                            const std::string s = "Hg~\x7f\x80y";  // 80h lies outside the font
                            cls(0);
                            _video_error = 0;
                            auto expect = blank();
                            const bool on = model().draw(expect, at.x, at.y, s);
                            ASSERT_EQ(print_text(std::int16_t(at.x), std::int16_t(at.y), s.c_str()), on ? 0 : -1);
                            ASSERT_EQ(page(0), expect)
                                << "font " << font << " direction " << direction << " justify " << justify
                                << " alignment " << alignment << " magnify " << mx << "x" << my << " opaque " << opaque;
                            drawn += on;
                        }
    EXPECT_GT(drawn, 150);
}

TEST_F(TextTest, TextCharDrawsWhatTheOneCharacterStringDraws) {
    transparent_off();
    for (int direction : {0, 1})
        for (int justify : {0, 1, 2})
            for (int alignment : {0, 1, 2})
                for (int ch : {int('A'), int('q'), 1, 127, 128, 255}) {
                    set_text_direction(std::uint8_t(direction));
                    set_text_justify(std::uint8_t(justify));
                    set_text_alignment(std::uint8_t(alignment));
                    set_text_magnify(std::uint8_t(1 + justify), std::uint8_t(1 + alignment));
                    set_text_color(7, 1);
                    const char s[2] = {char(ch), 0};
                    cls(0);
                    _video_error = 0;
                    const int a = print_text(20, 40, s), ea = _video_error;
                    const auto by_string = page(0);
                    cls(0);
                    _video_error = 0;
                    EXPECT_EQ(text_char(20, 40, std::uint8_t(ch)), a);
                    EXPECT_EQ(_video_error, ea);
                    ASSERT_EQ(page(0), by_string) << "char " << ch << " direction " << direction;
                }
    // Justify moves the point by one cell: too little room to the left is refused.
    set_text_direction(0);
    set_text_alignment(0);
    set_text_justify(1);
    set_text_magnify(2, 1);
    _video_error = 0;
    EXPECT_EQ(text_char(15, 0, 'A'), -1);
    EXPECT_EQ(_video_error, 2);
    EXPECT_EQ(text_char(16, 0, 'A'), 0);
    // Code 0 is a glyph of the built-in fonts, which no string can hold.
    cls(0);
    set_text_justify(0);
    set_text_magnify(1, 1);
    EXPECT_EQ(text_char(0, 0, 0), 0);
    EXPECT_EQ(320 * 240 - count_not(0, 1), 8 * 16) << "glyph 0 is blank: its cell in the background colour";
    EXPECT_EQ(pixel(0, 1, 0), 1);
    EXPECT_EQ(pixel(0, 8, 15), 1);
}

TEST_F(TextTest, EdgesOfTheScreenAndOfTheFont) {
    set_text_color(15, 0);
    // An empty string: nothing, and 0 or -1 by the point alone.
    EXPECT_EQ(print_text(5, 5, ""), 0);
    EXPECT_EQ(_video_error, 0);
    EXPECT_EQ(print_text(5, 240, ""), -1);
    EXPECT_EQ(_video_error, 2);
    EXPECT_EQ(print_text(5, 5, nullptr), 0);
    // Justify 1 with more text than room to the left of x: refused, nothing drawn.
    _video_error = 0;
    set_text_justify(1);
    EXPECT_EQ(print_text(31, 10, "ABCD"), -1);
    EXPECT_EQ(_video_error, 2);
    EXPECT_EQ(count_not(0, 0), 0);
    EXPECT_EQ(print_text(32, 10, "ABCD"), 0);  // its last column falls on x = 32
    auto expect = blank();
    Model m = model();
    m.draw(expect, 32, 10, "ABCD");
    EXPECT_EQ(page(0), expect);
    EXPECT_EQ(pixel(0, 33, 12), 0);
    // Off the right edge: drawn as far as the screen reaches, result 0, error 2 left.
    set_text_justify(0);
    cls(0);
    _video_error = 0;
    EXPECT_EQ(print_text(300, 230, "WWWW"), 0);
    EXPECT_EQ(_video_error, 2);
    expect = blank();
    model().draw(expect, 300, 230, "WWWW");
    EXPECT_EQ(page(0), expect);
    EXPECT_NE(count_not(0, 0), 0);
    // Vertical magnification 2 at y = 0: the top half of glyph row 0 falls on row -1.
    cls(0);
    set_text_magnify(1, 2);
    transparent_off();
    set_text_color(15, 3);
    _video_error = 0;
    EXPECT_EQ(print_text(0, 0, "A"), 0);
    EXPECT_EQ(_video_error, 2);
    for (int x = 1; x <= 8; ++x) EXPECT_EQ(pixel(0, x, 0), 3) << "row 0 is the lower half of glyph row 0";
    EXPECT_EQ(pixel(0, 1, 30), 3);
    EXPECT_EQ(pixel(0, 1, 31), 0);
    // A character outside the font leaves its cell untouched, and the next one lands after it.
    cls(6);
    set_text_magnify(1, 1);
    EXPECT_EQ(print_text(0, 50, "A\xC8" "A"), 0);
    for (int x = 9; x <= 16; ++x)
        for (int y = 50; y < 66; ++y) ASSERT_EQ(pixel(0, x, y), 6);
    for (int y = 50; y < 66; ++y)
        for (int c = 0; c < 8; ++c) ASSERT_EQ(pixel(0, 1 + c, y), pixel(0, 17 + c, y));
}

TEST_F(TextTest, ShadowsAreDrawnUnderTheTextAndTheStateComesBack) {
    set_text_color(14, 1);
    transparent_off();
    set_transparent_color(77);
    ASSERT_EQ(shadow_text(40, 40, "Wq", 2, 1, 9), 0);
    // The shadow pass with the caller's transparent colour: its background is painted.
    auto expect = blank();
    Model m = model();
    m.trans_on = true;
    m.fg = 9;
    m.draw(expect, 42, 41, "Wq");
    m.fg = 14;
    m.trans = 1;  // then the text itself, its background left out
    m.draw(expect, 40, 40, "Wq");
    EXPECT_EQ(page(0), expect);
    EXPECT_EQ(_trans_on, 0);
    EXPECT_EQ(_transparent_color, 77);
    EXPECT_EQ(get_text_settings().fgcolor, 14);
    EXPECT_EQ(get_text_settings().bgcolor, 1);

    // Foreground equal to background: only the shadow shows.
    cls(0);
    set_text_color(4, 4);
    set_transparent_color(0);
    ASSERT_EQ(shadow_text(40, 40, "M", 3, 3, 9), 0);
    expect = blank();
    m = model();
    m.trans_on = true;
    m.fg = 9;
    m.draw(expect, 43, 43, "M");
    EXPECT_EQ(page(0), expect);

    // A shadow point off the screen: nothing at all, though the text's own point is on it.
    cls(0);
    _video_error = 0;
    EXPECT_EQ(shadow_text(5, 5, "M", -6, 0, 9), -1);
    EXPECT_EQ(_video_error, 2);
    EXPECT_EQ(count_not(0, 0), 0);
    EXPECT_EQ(_trans_on, 0);
    EXPECT_EQ(get_text_settings().fgcolor, 4);
    // The shadow on the screen and the text's point off it: the shadow alone, and -1.
    _video_error = 0;
    EXPECT_EQ(shadow_text(-3, 5, "M", 10, 0, 9), -1);
    EXPECT_EQ(_video_error, 2);
    EXPECT_NE(count_not(0, 0), 0);
    EXPECT_EQ(_transparent_color, 0);
    EXPECT_EQ(_trans_on, 0);
    // Offsets that reach past the 16-bit range are off the screen, not wrapped onto it.
    cls(0);
    EXPECT_EQ(shadow_text(32000, 5, "M", 32000, 0, 9), -1);
    EXPECT_EQ(count_not(0, 0), 0);
}

TEST_F(TextTest, TheDumpRecordsTheTextSettingsAndTheCurrentFont) {
    set_current_font(1);
    set_text_color(3, 4);
    set_text_justify(2);
    set_text_alignment(1);
    set_text_direction(1);
    set_text_magnify(2, 3);
    const std::string js = gw::host::library_state_json();
    for (const char* part : {"\"text\": {\"alignment\": 1, \"justify\": 2, \"direction\": 1, \"bgcolor\": 4, "
                             "\"fgcolor\": 3, \"xmagnify\": 2, \"ymagnify\": 3}",
                             "\"font\": {\"number\": 1, \"width\": 8, \"height\": 8, \"baseline\": 1, "
                             "\"first\": 0, \"last\": 127}"})
        EXPECT_NE(js.find(part), std::string::npos) << js;
}

}  // namespace
}  // namespace gwtest
