// What the adapter shows, compared with pictures worked out by hand: text with its
// attributes, blink, cursor and nine-dot cells; pel panning alone, with a split screen
// and with the panning bit; a 360-wide and a 480-line mode set through the ports.
// With GW_PICTURES=<folder> each composed frame is also written there as a PPM.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "glimwave_pc.h"
#include "pc_fixture.h"

namespace gwtest {
namespace {

using pc::inp;
using pc::outp;
using pc::outpw;

struct Frame {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    std::uint32_t at(int x, int y) const { return px[std::size_t(y) * w + x]; }
};

class AdapterPicture : public PcTest {
protected:
    Frame frame(const char* name) {
        Frame f;
        vga().compose(f.px, f.w, f.h);
        if (const char* dir = std::getenv("GW_PICTURES")) {
            const std::string path = std::string(dir) + "/" + name + ".ppm";
            if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
                std::fprintf(out, "P6\n%d %d\n255\n", f.w, f.h);
                for (std::uint32_t p : f.px) {
                    const unsigned char rgb[3] = {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)};
                    std::fwrite(rgb, 1, 3, out);
                }
                std::fclose(out);
            }
        }
        return f;
    }
    // Attribute Controller register `index` (the display left on).
    void attr(std::uint8_t index, std::uint8_t value) {
        inp(0x3DA);  // the flip-flop to the index
        outp(0x3C0, std::uint8_t(0x20 | index));
        outp(0x3C0, value);
    }
    // Retraces until the frame count's bit `bit` is `set`: the blink phases.
    void until_frame_bit(int bit, bool set) {
        while (((vga().frames_handed() >> bit) & 1) != std::uint64_t(set))
            m().advance_to(vga().next_retrace_after(m().now()));
    }
    // Text cell (col, row) of 80 x 25: character and attribute, through odd/even.
    void cell(int col, int row, std::uint8_t ch, std::uint8_t at) {
        const auto o = std::uint16_t(2 * (row * 80 + col));
        pc::video_write(o, ch);
        pc::video_write(std::uint16_t(o + 1), at);
    }
};

// A 9 x 16 cell of a text frame against its picture: '#' foreground, '.' background.
void expect_cell(const Frame& f, int col, int row, const std::vector<std::string>& art, std::uint32_t fg,
                 std::uint32_t bg, const char* what) {
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 9; ++x) {
            const std::uint32_t want = art[std::size_t(y)][std::size_t(x)] == '#' ? fg : bg;
            const std::uint32_t got = f.at(col * 9 + x, row * 16 + y);
            if (got != want) {
                ADD_FAILURE() << what << ": dot " << x << " of line " << y << " is " << std::hex << got << ", not "
                              << want;
                return;
            }
        }
}

constexpr std::uint32_t kBlue = 0x0000AA, kRed = 0xAA0000, kGrey = 0xAAAAAA, kYellow = 0xFFFF55,
                        kLightRed = 0xFF5555, kBlack = 0;

const std::vector<std::string> kBlankCell(16, ".........");

TEST_F(AdapterPicture, TextShowsCharactersInTheirAttributesWithNineDotCells) {
    pc::bios_set_mode(0x03);
    cell(0, 0, 'M', 0x1E);   // one of the glyphs the nine-dot font replaces
    cell(1, 0, 0xC4, 0x1E);  // a line-graphics character: its eighth dot goes on into the ninth
    cell(2, 0, 0xB3, 0x1E);  // one outside C0h-DFh: the ninth dot stays background
    cell(3, 0, 'A', 0xCE);   // blinking yellow on red
    cell(5, 0, ' ', 0x07);   // where the cursor is
    outpw(0x3D4, 0x000E);
    outpw(0x3D4, 0x050F);
    until_frame_bit(4, false);
    until_frame_bit(3, false);  // characters and cursor both shown
    Frame f = frame("text_shown");
    ASSERT_EQ(f.w, 720);
    ASSERT_EQ(f.h, 400);
    expect_cell(f, 0, 0,
                {".........", ".........", "##....##.", "###..###.", "########.", "########.", "##.##.##.",
                 "##....##.", "##....##.", "##....##.", "##....##.", "##....##.", ".........", ".........",
                 ".........", "........."},
                kYellow, kBlue, "M, nine-dot form");
    std::vector<std::string> line(16, ".........");
    line[7] = "#########";
    expect_cell(f, 1, 0, line, kYellow, kBlue, "C4h");
    expect_cell(f, 2, 0, std::vector<std::string>(16, "...##...."), kYellow, kBlue, "B3h");
    expect_cell(f, 3, 0,
                {".........", ".........", "...#.....", "..###....", ".##.##...", "##...##..", "##...##..",
                 "#######..", "##...##..", "##...##..", "##...##..", "##...##..", ".........", ".........",
                 ".........", "........."},
                kYellow, kRed, "A, blink phase shown");
    std::vector<std::string> cursor(16, ".........");
    cursor[13] = cursor[14] = "#########";
    expect_cell(f, 5, 0, cursor, kGrey, kBlack, "the cursor, lines 13-14");
    expect_cell(f, 6, 0, kBlankCell, kGrey, kBlack, "a blank");

    until_frame_bit(3, true);  // the cursor off, characters still shown
    expect_cell(frame("text_cursor_off"), 5, 0, kBlankCell, kGrey, kBlack, "the cursor's off phase");
    until_frame_bit(4, true);
    expect_cell(frame("text_hidden"), 3, 0, kBlankCell, kYellow, kRed, "A, blink phase hidden");

    attr(0x10, 0x04);  // blink off: bit 7 is a bright background
    Frame bright = frame("text_bright");
    expect_cell(bright, 3, 0,
                {".........", ".........", "...#.....", "..###....", ".##.##...", "##...##..", "##...##..",
                 "#######..", "##...##..", "##...##..", "##...##..", "##...##..", ".........", ".........",
                 ".........", "........."},
                kYellow, kLightRed, "A on a bright background");
    attr(0x10, 0x00);  // line graphics off too: C4h stops at eight dots
    line[7] = "########.";
    expect_cell(frame("text_no_line_graphics"), 1, 0, line, kYellow, kBlue, "C4h without line graphics");
}

TEST_F(AdapterPicture, TheGraphicsFontKeepsItsEightDotGlyphs) {
    pc::bios_set_mode(0x03);
    const pc::FarPtr p = pc::bios_font_info(0x06);
    const std::uint8_t* rom = m().memory() + (std::uint32_t(p.segment) << 4) + p.offset;
    const std::uint8_t m8[16] = {0, 0, 0xC6, 0xEE, 0xFE, 0xFE, 0xD6, 0xC6, 0xC6, 0xC6, 0xC6, 0xC6, 0, 0, 0, 0};
    for (int r = 0; r < 16; ++r) EXPECT_EQ(rom['M' * 16 + r], m8[r]) << r;
    // The text font in plane 2 has the other M.
    EXPECT_EQ(vga().plane_byte(2, 'M' * 32 + 2), 0xC3);
    EXPECT_EQ(vga().plane_byte(2, 'A' * 32 + 2), 0x10);
}

// The 50-line screen: the ROM's 8 x 8 font loaded, eight lines a character row.
TEST_F(AdapterPicture, FiftyLinesWithTheEightByEightFont) {
    pc::bios_set_mode(0x03);
    pc::bios_load_text_font(8);
    cell(0, 49, 'A', 0x1E);  // the last of the 50 rows
    Frame f = frame("text50");
    ASSERT_EQ(f.h, 400);
    std::vector<std::string> art = {"..##.....", ".####....", "##..##...", "##..##...",
                                    "######...", "##..##...", "##..##...", "........."};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_EQ(f.at(x, 49 * 8 + y), art[std::size_t(y)][std::size_t(x)] == '#' ? kYellow : kBlue) << x << ", " << y;
    EXPECT_EQ(m().memory()[0x484], 49);  // rows less one, for the program to read
}

// A program's own text screen through interrupt 10h: the teletype writes where the
// cursor is (02h) and moves it on, 03h reads the place and shape back, 01h shapes the
// cursor the frame then shows, and 1112h makes the screen 50 lines of 8 x 8.
TEST_F(AdapterPicture, TheTextServicesThroughTheRegisters) {
    auto call = [](std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0) {
        GW_REGS r = {};
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        r.dx = dx;
        EXPECT_EQ(gw_int(0x10, &r), 1) << std::hex << ax;
        return r;
    };
    call(0x0003);
    call(0x0200, 0, 0, 0x0203);  // row 2, column 3
    for (char c : std::string("Hi")) call(std::uint16_t(0x0E00 | std::uint8_t(c)));
    EXPECT_EQ(gw_peekw(0xB800, 2 * (2 * 80 + 3)), 0x0748);  // 'H' in the attribute there
    EXPECT_EQ(gw_peekw(0xB800, 2 * (2 * 80 + 4)), 0x0769);
    call(0x0100, 0, 0x000F);  // a block cursor, lines 0 to 15
    GW_REGS where = call(0x0300);
    EXPECT_EQ(where.dx, 0x0205);  // moved on past "Hi"
    EXPECT_EQ(where.cx, 0x000F);
    until_frame_bit(3, false);
    const Frame f = frame("text_services");
    std::vector<std::string> block(16, "#########");
    expect_cell(f, 5, 2, block, kGrey, kBlack, "the block cursor after Hi");
    call(0x1112);
    EXPECT_EQ(m().memory()[0x484], 49);
    call(0x0200, 0, 0, 0x3100);  // row 49, the last of fifty
    call(0x0E41);
    EXPECT_EQ(gw_peekw(0xB800, 2 * 49 * 80) & 0xFF, 0x41);
}

// Mode 12h: 640 x 480, each pixel's four bits from the four planes, through the
// Attribute Controller's palette to the 16 colours; panned 0-7 dots.
TEST_F(AdapterPicture, SixteenColoursInFourPlanes) {
    pc::bios_set_mode(0x12);
    // Eight-pixel runs of colour (x / 8 + y) & 15: every byte of a plane all ones or none.
    for (int p = 0; p < 4; ++p) {
        outpw(0x3C4, std::uint16_t((1 << p) << 8 | 2));
        for (int y = 0; y < 480; ++y)
            for (int b = 0; b < 80; ++b)
                pc::video_write(std::uint16_t(80 * y + b), ((b + y) >> p) & 1 ? 0xFF : 0x00);
    }
    const std::uint32_t colours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int pan : {0, 3}) {
        SCOPED_TRACE(pan);
        attr(0x13, std::uint8_t(pan));
        const Frame f = frame(pan ? "mode12_panned" : "mode12");
        ASSERT_EQ(f.w, 640);
        ASSERT_EQ(f.h, 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const int sx = x + pan, sy = y + sx / 640;  // past the row's end, the next row's start
                const std::uint32_t want = sy < 480 ? colours[(sx % 640 / 8 + sy) & 15] : 0;
                ASSERT_EQ(f.at(x, y), want) << x << ", " << y;
            }
    }
    EXPECT_NEAR(vga().timing().refresh_hz(), 59.94, 0.01);
}

// The library's mode with page 1 shown, its pixels (x, y) in colour x + 3 y, and page 0
// (where the split screen begins) in 200 - x.
class PanningPicture : public AdapterPicture {
protected:
    void SetUp() override {
        AdapterPicture::SetUp();
        video_mode();
        for (int p = 0; p < 4; ++p) {
            outpw(0x3C4, std::uint16_t((1 << p) << 8 | 2));
            for (int y = 0; y < 240; ++y)
                for (int g = 0; g < 80; ++g) {
                    const int x = 4 * g + p;
                    pc::video_write(std::uint16_t(0x4B00 + 80 * y + g), std::uint8_t(x + 3 * y));
                    pc::video_write(std::uint16_t(80 * y + g), std::uint8_t(200 - x));
                }
        }
        outpw(0x3D4, 0x4B0C);
        outpw(0x3D4, 0x000D);
        m().advance_to(vga().next_retrace_after(m().now()));  // latched
    }
    std::uint32_t colour(int index) { return vga().dac_rgb32(index & 0xFF); }
    // Line compare at scan line `line` (the 240-line mode scans each row twice).
    void split_at(int line) {
        outpw(0x3D4, std::uint16_t((line & 0xFF) << 8 | 0x18));
        outp(0x3D4, 0x07);
        outp(0x3D5, std::uint8_t((inp(0x3D5) & ~0x10) | ((line >> 8) & 1) << 4));
        outp(0x3D4, 0x09);
        outp(0x3D5, std::uint8_t((inp(0x3D5) & ~0x40) | ((line >> 9) & 1) << 6));
    }
};

TEST_F(PanningPicture, PelPanningShiftsByHalfItsValueInTheScreenAndTheSplit) {
    struct Case {
        std::uint8_t panning;
        int pixels;
        bool split, panning_bit;
    };
    for (const Case c : {Case{0, 0, false, false}, Case{2, 1, false, false}, Case{4, 2, false, false},
                         Case{6, 3, false, false}, Case{6, 3, true, false}, Case{4, 2, true, true},
                         Case{2, 1, true, true}}) {
        SCOPED_TRACE(testing::Message() << "panning " << int(c.panning) << (c.split ? ", split" : "")
                                        << (c.panning_bit ? ", panning bit" : ""));
        attr(0x13, c.panning);
        attr(0x10, c.panning_bit ? 0x61 : 0x41);
        split_at(c.split ? 2 * 160 - 1 : 0x3FF);  // the split from row 160
        const Frame f = frame(("panning_" + std::to_string(c.panning) + (c.split ? "_split" : "") +
                               (c.panning_bit ? "_bit" : "")).c_str());
        ASSERT_EQ(f.w, 320);
        ASSERT_EQ(f.h, 240);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                std::uint32_t want;
                if (c.split && y >= 160) {
                    const int sx = x + (c.panning_bit ? 0 : c.pixels);
                    want = colour(200 - sx % 320);  // page 0 from its first row
                } else {
                    // Panned past the row's end: the next row's first pixels, and past
                    // page 1's last row page 2's first (cleared).
                    const int sx = x + c.pixels, sy = y + sx / 320;
                    want = colour(sy < 240 ? sx % 320 + 3 * sy : 0);
                }
                ASSERT_EQ(f.at(x, y), want) << x << ", " << y;
            }
    }
}

TEST_F(PanningPicture, A360WideModeShowsNinetyGroupsARowAtItsRefreshRate) {
    inp(0x3DA);
    outpw(0x3C4, 0x0100);  // synchronous reset while the clock changes
    outp(0x3C2, 0xE7);     // the 28 MHz clock
    outpw(0x3C4, 0x0300);
    outp(0x3D4, 0x11);
    outp(0x3D5, inp(0x3D5) & 0x7F);  // CRTC 0-7 writable
    for (std::uint16_t w : {0x6B00, 0x5901, 0x5A02, 0x8E03, 0x5E04, 0x8A05, 0x2D13}) outpw(0x3D4, w);
    m().advance_to(vga().next_retrace_after(m().now()));
    EXPECT_NEAR(vga().timing().refresh_hz(), 59.98, 0.01);
    const Frame f = frame("wide360");
    ASSERT_EQ(f.w, 360);
    ASSERT_EQ(f.h, 240);
    // Rows of 90 groups from 4B00h: pixel (x, y) is the byte at 4B00h + 90 y + x / 4;
    // past page 1, page 2 (cleared).
    for (int y = 0; y < 240; y += 7)
        for (int x = 0; x < 360; ++x) {
            const int o = 90 * y + x / 4, row = o / 80, x0 = 4 * (o % 80) + (x & 3);
            ASSERT_EQ(f.at(x, y), colour(row < 240 ? x0 + 3 * row : 0)) << x << ", " << y;
        }
}

TEST_F(PanningPicture, FourHundredEightyLinesWhenEachRowIsScannedOnce) {
    // Past page 1 the rows go on into page 2: there, colour 50 + x.
    for (int p = 0; p < 4; ++p) {
        outpw(0x3C4, std::uint16_t((1 << p) << 8 | 2));
        for (int y = 0; y < 240; ++y)
            for (int g = 0; g < 80; ++g) pc::video_write(std::uint16_t(0x9600 + 80 * y + g), std::uint8_t(50 + 4 * g + p));
    }
    outp(0x3D4, 0x09);
    outp(0x3D5, inp(0x3D5) & ~0x1F);  // one scan line a row
    const Frame f = frame("lines480");
    ASSERT_EQ(f.w, 320);
    ASSERT_EQ(f.h, 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(f.at(x, y), colour(y < 240 ? x + 3 * y : 50 + x)) << x << ", " << y;
}

}  // namespace
}  // namespace gwtest
