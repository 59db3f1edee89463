// Font files: good, bad, short and replaced ones, the slots, the current font's copy,
// and font2gw, which makes the files from console fonts.
#include <fstream>
#include <string>

#include "files.h"
#include "pc_fixture.h"
#include "process.h"

namespace gwtest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture for every glyph, column c counted from the left: irregular, so that a
// mirrored, shifted or mis-sized row shows.
bool ink(int ch, int r, int c) { return c == 0 || (ch * 13 + r * 7 + c * c * 3) % 5 < 2; }

// A font file of this library with the glyphs of `ink`, written by hand from the layout:
// the pixel k columns left of the right edge is bit k mod 8 of the row's byte k / 8.
Bytes font_file(int height, int width, int baseline, int first, int last) {
    // The header is 32 bytes, and bytes left at zero here are those the code below does not set.
    // Glyph rows follow it directly, so the whole file is 32 + glyphs * height * row bytes long:
    // height 16, width 8, characters 32 to 127 give 32 + 96 * 16 * 1 = 1568.
    Bytes f(32, 0);
    f[0] = 'K';
    f[1] = 'F';
    f[2] = 12;
    f[3] = 0xA5;  // not interpreted
    // Sizes are 16-bit with the low byte first: a height of 16 is stored as 0x10, 0x00.
    f[4] = std::uint8_t(height), f[5] = std::uint8_t(height >> 8);
    f[6] = std::uint8_t(width), f[7] = std::uint8_t(width >> 8);
    f[8] = std::uint8_t(baseline), f[9] = std::uint8_t(baseline >> 8);
    f[10] = std::uint8_t(first);
    f[11] = std::uint8_t(last);
    for (int i = 12; i < 32; ++i) f[i] = std::uint8_t(i * 11);  // not interpreted either
    // Rows are padded to whole bytes: 8 pixels take 1 byte, 12 take 2 and 17 take 3.
    const int b = (width + 7) / 8;
    for (int ch = first; ch <= last; ++ch)
        for (int r = 0; r < height; ++r) {
            Bytes row(std::size_t(b), 0);
            for (int c = 0; c < width; ++c)
                if (ink(ch, r, c)) {
                    // Counting from the right edge puts the padding bits beside the leftmost
                    // pixels. In a row 12 wide, column 0 has k = 11, which is bit 3 of byte 1, and
                    // column 11 has k = 0, bit 0 of byte 0.
                    const int k = width - 1 - c;
                    row[std::size_t(k / 8)] |= std::uint8_t(1 << (k % 8));
                }
            f.insert(f.end(), row.begin(), row.end());
        }
    return f;
}

// Fixture for both test groups: it writes font files into a folder of its own and compares the
// drawn page with `ink`. Googletest builds a new fixture object for each test, so names such as
// "out.fnt" can recur between tests.
class FontTest : public ModeTest {
protected:
    // Returns the full path, so that a call can be passed straight to load_font or the tool.
    std::string write(const std::string& name, const Bytes& data) {
        write_file(dir_ / name, data);
        return dir_.path(name);
    }
    // Draws `ch` at (x, y) in the current font, opaque, and checks every pixel of its
    // cell against `ink`.
    void expect_glyph(int ch, int x, int y, int width, int height) {
        // A cell starts one pixel right of the x given to the drawing call, hence x + 1. Blank
        // pixels must be 1, so the caller has to set the colours to 15 on 1 with transparency off.
        // ASSERT_EQ leaves only this helper at the first wrong pixel; the calling test runs on.
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
                ASSERT_EQ(pixel(0, x + 1 + c, y + r), ink(ch, r, c) ? 15 : 1)
                    << "char " << ch << " row " << r << " column " << c;
    }
    ScratchDir dir_{"font"};
};

TEST_F(FontTest, LoadedFontsDrawTheirGlyphsAtAnyWidth) {
    transparent_off();
    set_text_color(15, 1);
    struct Size {
        int width, height;
    };
    // The widths cover rows of one, two and three bytes, both full (8, 16, 24) and padded (1, 6,
    // 9, 12, 17). At 17 the third byte holds a single pixel.
    for (const Size s : {Size{8, 16}, {12, 10}, {1, 3}, {6, 12}, {9, 5}, {16, 7}, {17, 9}, {24, 4}}) {
        // The same file name and slot serve every round, so each load also replaces the font
        // before it. Note that font_file takes the height first, while Size holds the width first.
        const std::string path = write("f.fnt", font_file(s.height, s.width, 2, 100, 250));
        ASSERT_EQ(load_font(2, path.c_str()), 0) << s.width;
        EXPECT_EQ(is_font_loaded(2), 1);
        // Needed after each load: the current font is a copy, and a new font in the slot does not
        // reach it until it is selected.
        ASSERT_EQ(set_current_font(2), 0);
        EXPECT_EQ(text_width(), s.width);
        EXPECT_EQ(text_height(), s.height);
        EXPECT_EQ(text_baseline(), 2);
        EXPECT_EQ(text_start_char(), 100);
        EXPECT_EQ(text_end_char(), 250);
        // Clears to 0 while the text background is 1, so that a cell left alone can be told from
        // one drawn blank.
        cls(0);
        // 'c' (99) lies below the range: its cell is left alone; 250 is the last glyph.
        const char text[] = {'d', char(200), 'c', char(250), 0};
        // A character outside the font's range is no error and still takes up its width, which is
        // why 250 is expected at the fourth cell, 3 + 3 * width.
        ASSERT_EQ(print_text(3, 20, text), 0);
        expect_glyph('d', 3, 20, s.width, s.height);
        expect_glyph(200, 3 + s.width, 20, s.width, s.height);
        for (int c = 0; c < s.width; ++c) ASSERT_EQ(pixel(0, 4 + 2 * s.width + c, 20), 0);
        expect_glyph(250, 3 + 3 * s.width, 20, s.width, s.height);
    }
    EXPECT_EQ(_video_error, 0);
}

TEST_F(FontTest, ATwelvePixelRowIsTwoBytesTheFirstHoldingTheRightEightPixels) {
    Bytes f(32, 0);
    // The smallest useful font: one row, 12 pixels wide, and the single character 'A'. The high
    // bytes of the sizes and the baseline stay 0.
    f[0] = 'K', f[1] = 'F', f[2] = 12, f[4] = 1, f[6] = 12, f[10] = 'A', f[11] = 'A';
    f.push_back(0x01);  // bit 0 of byte 0: the rightmost pixel
    f.push_back(0x08);  // bit 3 of byte 1: bit 11 of the row, the leftmost
    ASSERT_EQ(load_font(4, write("12.fnt", f).c_str()), 0);
    set_current_font(4);
    set_text_color(15, 0);
    ASSERT_EQ(print_text(0, 0, "A"), 0);
    EXPECT_EQ(count_not(0, 0), 2);
    // Bit 11 is column 0, drawn at 0 + 1 + 0 = 1; bit 0 is column 11, drawn at 0 + 1 + 11 = 12.
    // Swapped bytes or a mirrored row would put the two pixels elsewhere.
    EXPECT_EQ(pixel(0, 1, 0), 15);
    EXPECT_EQ(pixel(0, 12, 0), 15);
}

TEST_F(FontTest, FontNumbersOutsideTheSlotsAreRefusedWithoutTouchingAFile) {
    // 1 and 7 lie just outside the loadable slots 2 to 6, and 127 and -128 are the ends of the
    // int8_t parameter. 0 can be selected as the current font but not loaded, freed or asked
    // about.
    for (int n : {1, 7, 0, -1, 127, -128}) {
        // The error variable is reset before each call, so that a code left by the previous call
        // cannot satisfy the next check.
        _video_error = 0;
        EXPECT_EQ(load_font(std::int8_t(n), "/nonexistent/any.fnt"), -1);
        EXPECT_EQ(_video_error, 12) << n;  // 10 would mean the file was tried
        _video_error = 0;
        EXPECT_EQ(free_font(std::int8_t(n)), -1);
        EXPECT_EQ(_video_error, 12);
        _video_error = 0;
        EXPECT_EQ(is_font_loaded(std::int8_t(n)), 0);
        EXPECT_EQ(_video_error, 12);
    }
    _video_error = 0;
    // Slot 3 is valid but empty, so freeing it gives 16 and not the 12 of a bad number.
    EXPECT_EQ(free_font(3), -1);
    EXPECT_EQ(_video_error, 16);
    _video_error = 0;
    // Asking about an empty slot is a proper question: the answer is the same 0 as for a bad
    // number, and only the error code tells the two apart.
    EXPECT_EQ(is_font_loaded(3), 0);
    EXPECT_EQ(_video_error, 0);
}

TEST_F(FontTest, BadFilesAreRefusedLeaveTheSlotEmptyAndAreClosed) {
    const Bytes good = font_file(16, 8, 3, 32, 127);
    // Patches a copy of the good file from offset `at` onwards. `good` itself stays whole, so each
    // case differs from a loadable font only in the bytes given.
    auto with = [&](int at, std::initializer_list<std::uint8_t> bytes) {
        Bytes f = good;
        for (std::uint8_t b : bytes) f[std::size_t(at++)] = b;
        return f;
    };
    Bytes huge = font_file(1, 1, 0, 0, 0);
    huge[4] = 0x00, huge[5] = 0x40, huge[6] = 16, huge[10] = 0, huge[11] = 1;  // 2 x 2 x 16384 = 65,536 bytes
    // The file really holds all the glyph bytes its header promises, so it is refused for its
    // size, one byte over the limit, and not for being short.
    huge.resize(32 + 65536);
    struct Case {
        const char* what;
        Bytes data;
        int error;
    };
    // The sizes are read as signed 16-bit values: 0xF0, 0xFF is -16 and 0x00, 0x80 is -32768. The
    // range 50 to 49 would give a count of 49 - 50 + 1 = 0 glyphs.
    const Case cases[] = {
        {"empty file", {}, 12},
        {"31 bytes of header", Bytes(good.begin(), good.begin() + 31), 12},
        {"header alone", Bytes(good.begin(), good.begin() + 32), 12},
        {"signature", with(0, {'K', 'G'}), 12},
        {"signature case", with(0, {'k', 'f'}), 12},
        {"format byte", with(2, {11}), 12},
        {"height 0", with(4, {0, 0}), 12},
        {"negative height", with(4, {0xF0, 0xFF}), 12},
        {"width 0", with(6, {0, 0}), 12},
        {"negative width", with(6, {0x00, 0x80}), 12},
        {"last below first", with(10, {50, 49}), 12},
        {"one byte short", Bytes(good.begin(), good.end() - 1), 12},
        {"glyphs over 65,535 bytes", huge, 12},
    };
    // Only the comparison with the later counts matters, so files the test program already holds
    // open do no harm.
    const int files_before = open_files();
    for (const Case& c : cases) {
        const std::string path = write("bad.fnt", c.data);
        // The slot is filled with a good font first; otherwise finding it empty after the refused
        // load would prove nothing.
        ASSERT_EQ(load_font(5, write("good.fnt", good).c_str()), 0);
        _video_error = 0;
        EXPECT_EQ(load_font(5, path.c_str()), -1) << c.what;
        EXPECT_EQ(_video_error, c.error) << c.what;
        EXPECT_EQ(is_font_loaded(5), 0) << c.what;
        _video_error = 0;
        EXPECT_EQ(set_current_font(5), -1) << c.what;
        EXPECT_EQ(_video_error, 16) << c.what;
    }
    // A missing file: error 10, and the slot is emptied all the same.
    ASSERT_EQ(load_font(5, write("good.fnt", good).c_str()), 0);
    EXPECT_EQ(load_font(5, (dir_ / "missing.fnt").c_str()), -1);
    EXPECT_EQ(_video_error, 10);
    EXPECT_EQ(is_font_loaded(5), 0);
    EXPECT_EQ(load_font(5, nullptr), -1);
    EXPECT_EQ(_video_error, 10);
    // So does a folder, which opens on Linux but holds no font.
    ASSERT_EQ(load_font(5, write("good.fnt", good).c_str()), 0);
    _video_error = 0;
    // The code is 10, as for a missing file, and not the 12 given when a file's content is wrong.
    EXPECT_EQ(load_font(5, dir_.dir().c_str()), -1);
    EXPECT_EQ(_video_error, 10);
    EXPECT_EQ(is_font_loaded(5), 0);
    EXPECT_EQ(open_files(), files_before);

    // Right at the limits: 65,535 bytes of glyphs, and bytes after the glyphs, are fine.
    Bytes most = font_file(1, 1, 0, 0, 0);
    // 0x1111 is 4369 rows and 40 pixels are 5 bytes. This is one byte less than the refused font
    // above, so the two together pin the limit from both sides.
    most[4] = 0x11, most[5] = 0x11, most[6] = 40, most[10] = 0, most[11] = 2;  // 3 x 5 x 4369
    most.resize(32 + 65535);
    EXPECT_EQ(load_font(6, write("most.fnt", most).c_str()), 0);
    Bytes longer = good;
    longer.insert(longer.end(), 100, 0xFF);
    EXPECT_EQ(load_font(6, write("longer.fnt", longer).c_str()), 0);
    EXPECT_EQ(open_files(), files_before);
}

TEST_F(FontTest, ReloadingReplacesTheFontAndTheCurrentFontKeepsItsCopy) {
    transparent_off();
    set_text_color(15, 1);
    // 'Q' is 81, inside this range and that of the second font. It is glyph 81 - 32 = 49 here and
    // 81 - 60 = 21 there, so mixing one font's pixels with the other's range would show.
    ASSERT_EQ(load_font(2, write("a.fnt", font_file(10, 12, 2, 32, 127)).c_str()), 0);
    ASSERT_EQ(set_current_font(2), 0);
    ASSERT_EQ(print_text(0, 0, "Q"), 0);
    // Kept as the reference picture: the page must match it exactly for as long as the copy of
    // this font is current.
    const auto q_in_a = page(0);

    // Freed while current: the current font still draws its glyphs until reselected.
    EXPECT_EQ(free_font(2), 0);
    EXPECT_EQ(is_font_loaded(2), 0);
    cls(0);
    ASSERT_EQ(print_text(0, 0, "Q"), 0);
    EXPECT_EQ(page(0), q_in_a);
    EXPECT_EQ(text_width(), 12);

    // Loaded again with another font: still the copy, until set_current_font.
    ASSERT_EQ(load_font(2, write("b.fnt", font_file(7, 5, 1, 60, 90)).c_str()), 0);
    cls(0);
    ASSERT_EQ(print_text(0, 0, "Q"), 0);
    EXPECT_EQ(page(0), q_in_a);
    ASSERT_EQ(set_current_font(2), 0);
    EXPECT_EQ(text_width(), 5);
    EXPECT_EQ(text_height(), 7);
    EXPECT_EQ(text_start_char(), 60);
    cls(0);
    ASSERT_EQ(print_text(0, 0, "Q"), 0);
    expect_glyph('Q', 0, 0, 5, 7);

    // A reload of the current font's slot that fails, then another slot selected.
    EXPECT_EQ(load_font(2, write("bad.fnt", Bytes(10, 0)).c_str()), -1);
    cls(0);
    ASSERT_EQ(print_text(0, 0, "Q"), 0);
    expect_glyph('Q', 0, 0, 5, 7);
    ASSERT_EQ(load_font(3, write("c.fnt", font_file(4, 3, 0, 0, 255)).c_str()), 0);
    ASSERT_EQ(set_current_font(3), 0);
    EXPECT_EQ(free_font(3), 0);
    // Font 0 needs no load and is 16 rows high. Selecting it must work although the slot of the
    // font being left has just been freed.
    ASSERT_EQ(set_current_font(0), 0);
    EXPECT_EQ(text_height(), 16);
}

TEST_F(FontTest, TheCommittedFontsLoadAndDraw) {
    struct Font {
        const char* file;
        int width, height, first, last;
    };
    set_text_color(15, 0);
    for (const Font f : {Font{"fixed13.fnt", 8, 13, 32, 255}, {"narrow12.fnt", 6, 12, 32, 126},
                         {"mono24.fnt", 12, 24, 32, 126}, {"large28.fnt", 16, 28, 32, 126}}) {
        const std::string path = std::string(GW_SOURCE_DIR) + "/fonts/" + f.file;
        ASSERT_EQ(load_font(6, path.c_str()), 0) << f.file;
        ASSERT_EQ(set_current_font(6), 0);
        EXPECT_EQ(text_width(), f.width) << f.file;
        EXPECT_EQ(text_height(), f.height) << f.file;
        EXPECT_EQ(text_start_char(), f.first) << f.file;
        EXPECT_EQ(text_end_char(), f.last) << f.file;
        EXPECT_GT(text_baseline(), 0);
        EXPECT_LT(text_baseline(), f.height / 3);
        cls(0);
        ASSERT_EQ(print_text(0, 0, "I"), 0);
        // A capital I: ink in the middle columns of the cell, none in its outer ones.
        int middle = 0;
        // The cell starts at x = 1, so x = width / 2 and the next one are its two centre columns:
        // 4 and 5 on the page are columns 3 and 4 of a cell 8 wide. `middle` grows by at most one
        // per row; a font 13 high needs 5 such rows.
        for (int y = 0; y < f.height; ++y) {
            EXPECT_EQ(pixel(0, 1, y), 0) << f.file;
            middle += pixel(0, f.width / 2, y) || pixel(0, f.width / 2 + 1, y);
        }
        EXPECT_GT(middle, f.height / 3) << f.file;
    }
}

// ---------------------------------------------------------------------- font2gw

class Font2gwTest : public FontTest {
protected:
    // font2gw run to its end: its status and what it said on standard error.
    struct ToolRun {
        int status;
        std::string err;
    };
    ToolRun tool(std::vector<std::string> args) {
        // The program's path goes in front as the first argument. `args` is a copy, so the
        // caller's list is unchanged.
        args.insert(args.begin(), GW_FONT2GW_PATH);
        Child c(args);
        const auto status = c.wait(60);
        // -1 stands for a run that gave no status within the wait, so it matches neither the 0 nor
        // the 1 the tests expect.
        return {status ? *status : -1, c.err()};
    }
    static Bytes read(const fs::path& p) { return read_bytes(p); }
    static void put32(Bytes& b, std::uint32_t v) {
        // Low byte first, as PSF 2 stores its numbers: 32 becomes 20 00 00 00 in hex.
        for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
    }
    // A PSF 2 font of `count` glyphs drawn by `ink` (glyph g as character 'A' + g), with
    // a Unicode table giving glyph g the characters in unicode[g].
    static Bytes psf2(int width, int height, const std::vector<std::vector<std::uint32_t>>& unicode) {
        Bytes f = {0x72, 0xB5, 0x4A, 0x86};
        const int b = (width + 7) / 8, count = int(unicode.size());
        // With the four signature bytes these fields make up the 32 header bytes: version 0,
        // header size 32, flag 1 for the Unicode table, glyph count, bytes per glyph, then height
        // before width.
        put32(f, 0), put32(f, 32), put32(f, 1), put32(f, std::uint32_t(count)), put32(f, std::uint32_t(b * height));
        put32(f, std::uint32_t(height)), put32(f, std::uint32_t(width));
        for (int g = 0; g < count; ++g)
            for (int r = 0; r < height; ++r) {
                Bytes row(std::size_t(b), 0);
                // PSF puts the leftmost pixel in the top bit of the first byte. Column 0 of 12 is
                // bit 7 of byte 0 here but bit 3 of byte 1 in this library's files, so the tool
                // must rearrange each row and cannot copy it.
                for (int c = 0; c < width; ++c)
                    if (ink('A' + g, r, c)) row[std::size_t(c / 8)] |= std::uint8_t(0x80 >> (c % 8));
                f.insert(f.end(), row.begin(), row.end());
            }
        for (const auto& chars : unicode) {
            // Characters are written as UTF-8 of one to three bytes, so they must lie below
            // 0x10000. 0xFFFE is no character here but a marker for the single byte FE.
            for (std::uint32_t u : chars) {
                if (u == 0xFFFE) {
                    f.push_back(0xFE);  // a sequence follows
                } else if (u < 0x80) {
                    f.push_back(std::uint8_t(u));
                } else if (u < 0x800) {
                    // 0xE9 becomes C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
                    f.push_back(std::uint8_t(0xC0 | u >> 6)), f.push_back(std::uint8_t(0x80 | (u & 0x3F)));
                } else {
                    // 0x2591 becomes E2 96 91, from the parts 2, 0x16 and 0x11.
                    f.push_back(std::uint8_t(0xE0 | u >> 12));
                    f.push_back(std::uint8_t(0x80 | ((u >> 6) & 0x3F)));
                    f.push_back(std::uint8_t(0x80 | (u & 0x3F)));
                }
            }
            // Ends the glyph's entry. Entries are matched to glyphs by order alone, so a glyph
            // without characters needs this byte too.
            f.push_back(0xFF);
        }
        return f;
    }
};

TEST_F(Font2gwTest, APsfTwoFontBecomesAFontFileThatDrawsTheSameGlyphs) {
    // Glyph 0 shows A, glyph 1 e acute (82h in code page 437, E9h in Latin-1), glyph 2
    // the light shade (B0h in code page 437); a sequence of B and a combining accent
    // does not make it a B.
    const std::string in = write("in.psf", psf2(12, 10, {{'A'}, {0xE9}, {0x2591, 0xFFFE, 'B', 0x301}}));
    const fs::path out = dir_ / "out.fnt";
    // 65 to 176 is 112 characters, of which only 65, 130 (82h) and 176 (B0h) have a glyph; that
    // leaves the 109 reported below. Missing glyphs are reported but do not make the run fail.
    ToolRun r = tool({"--first", "65", "--last", "176", in, out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("109 of the 112 characters have no glyph"), std::string::npos) << r.err;
    ASSERT_EQ(load_font(2, out.c_str()), 0);
    set_current_font(2);
    EXPECT_EQ(text_width(), 12);
    EXPECT_EQ(text_height(), 10);
    transparent_off();
    set_text_color(15, 1);
    const char text[] = {'A', char(0x82), char(0xB0), 'B', 0};
    ASSERT_EQ(print_text(0, 0, text), 0);
    expect_glyph('A', 0, 0, 12, 10);       // glyph 0, drawn with ink('A' + 0)
    expect_glyph('A' + 1, 12, 0, 12, 10);  // glyph 1
    expect_glyph('A' + 2, 24, 0, 12, 10);  // glyph 2
    // 'B' lies inside the font's range, so its cell is painted in the background colour 1, unlike
    // a character outside the range, whose cell is not touched. 37 is the third cell's end, 36,
    // plus the one-pixel offset.
    for (int c = 0; c < 12; ++c) EXPECT_EQ(pixel(0, 37 + c, 5), 1) << "B has no glyph: blank";

    // The same source read through the other character set: e acute is now 233 and not 130, and a
    // range of one character is allowed.
    r = tool({"--charset", "latin1", "--first", "233", "--last", "233", in, out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(load_font(2, out.c_str()), 0);
    set_current_font(2);
    cls(0);
    ASSERT_EQ(text_char(0, 0, 233), 0);
    expect_glyph('A' + 1, 0, 0, 12, 10);
}

TEST_F(Font2gwTest, APsfOneFontWithoutATableMapsCodesToGlyphNumbers) {
    // Mode 0 means 256 glyphs and no Unicode table, and the last byte is the glyph height. PSF 1
    // glyphs are 8 pixels wide, so each row is one byte.
    Bytes f = {0x36, 0x04, 0x00, 8};
    for (int g = 0; g < 256; ++g)
        for (int r = 0; r < 8; ++r) {
            std::uint8_t row = 0;
            for (int c = 0; c < 8; ++c)
                if (ink(g, r, c)) row |= std::uint8_t(0x80 >> c);
            f.push_back(row);
        }
    const std::string in = write("in.psf", f);
    const fs::path out = dir_ / "out.fnt";
    const ToolRun r = tool({"--first", "0", "--last", "255", "--baseline", "1", in, out.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    // All 256 codes have a glyph, so there is no message about missing ones.
    EXPECT_EQ(r.err, "");
    const Bytes file = read(out);
    ASSERT_EQ(file.size(), 32u + 256 * 8);
    // Byte 8 is the low byte of the baseline, here the value given by the option.
    EXPECT_EQ(file[8], 1);
    ASSERT_EQ(load_font(3, out.c_str()), 0);
    set_current_font(3);
    transparent_off();
    set_text_color(15, 1);
    for (int ch : {0, 1, 65, 200, 255}) {
        cls(0);
        // Single characters are drawn with text_char because code 0 would end a string given to
        // print_text.
        ASSERT_EQ(text_char(0, 0, std::uint8_t(ch)), 0);
        expect_glyph(ch, 0, 0, 8, 8);
    }
}

TEST_F(Font2gwTest, BadInputAndOptionsEndWithAOneLineMessage) {
    // 76 bytes: 32 of header, 2 glyphs of 2 * 10 = 20 bytes each, and the table 'A', FF, 'B', FF.
    // The damaged copies below rely on these offsets.
    const Bytes good = psf2(12, 10, {{'A'}, {'B'}});
    Bytes cut_table = good;
    cut_table.pop_back();
    Bytes bad_charsize = good;
    // Byte 20 is the low byte of the glyph size; 19 contradicts the 2 * 10 = 20 that width and
    // height give.
    bad_charsize[20] = 19;
    Bytes many = good;
    // A count of 0x0FFFFFFF glyphs of 20 bytes is over 5 * 10^9 bytes, more than 32 bits can hold,
    // so the length check must not be misled by a product that wraps.
    many[16] = 0xFF, many[17] = 0xFF, many[18] = 0xFF, many[19] = 0x0F;
    Bytes bad_utf8 = good;
    // Replaces 'B' by a byte that opens a two-byte character, while the next byte is the FF that
    // ends the entry.
    bad_utf8[bad_utf8.size() - 2] = 0xC3;
    struct Case {
        const char* what;
        Bytes input;
        std::vector<std::string> options;
    };
    // The glyph limit counts the output, not the source: one glyph of 64 x 64 is 512 bytes, but
    // the range 0 to 255 asks for 131,072. The PSF 2 file cut at 60 bytes has its header and 28 of
    // its 40 glyph bytes.
    const Case cases[] = {
        {"empty", {}, {}},
        {"not a font", Bytes(300, 0x41), {}},
        {"PSF 1 cut short", {0x36, 0x04, 0x00, 16, 1, 2, 3}, {}},
        {"PSF 2 header cut short", Bytes(good.begin(), good.begin() + 20), {}},
        {"PSF 2 glyphs cut short", Bytes(good.begin(), good.begin() + 60), {}},
        {"PSF 2 table cut short", cut_table, {}},
        {"PSF 2 glyph size", bad_charsize, {}},
        {"PSF 2 glyph count", many, {}},
        {"PSF 2 bad UTF-8", bad_utf8, {}},
        {"gzip damaged", {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3, 1, 2, 3}, {}},
        {"too many glyph bytes", psf2(64, 64, {{'A'}}), {"--first", "0", "--last", "255"}},
        {"last below first", good, {"--first", "70", "--last", "69"}},
        {"first out of range", good, {"--first", "256"}},
        {"not a number", good, {"--last", "12x"}},
        {"unknown option", good, {"--size", "3"}},
        {"unknown charset", good, {"--charset", "ebcdic"}},
        {"baseline over the height", good, {"--baseline", "11"}},
    };
    for (const Case& c : cases) {
        const std::string in = write("in.psf", c.input);
        const fs::path out = dir_ / "out.fnt";
        std::vector<std::string> args = c.options;
        args.push_back(in);
        args.push_back(out.string());
        const ToolRun r = tool(args);
        // Exactly 1 is asked for, so the -1 of a run without a status does not count as a refusal.
        EXPECT_EQ(r.status, 1) << c.what;
        // rfind with position 0 can match only at the start, so this tests the prefix.
        EXPECT_EQ(r.err.rfind("font2gw: ", 0), 0u) << c.what << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
        // All cases share this output path, so a file left by one would also fail those after it.
        EXPECT_FALSE(fs::exists(out)) << c.what;
    }
    const ToolRun missing = tool({(dir_ / "nothing.psf").string(), (dir_ / "out.fnt").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(tool({}).status, 1);
}

TEST_F(Font2gwTest, TheCommittedFontsAreWhatTheirSourcesGive) {
    std::ifstream list(std::string(GW_SOURCE_DIR) + "/fonts/sources.txt");
    ASSERT_TRUE(list);
    std::string line;
    int checked = 0, listed = 0;
    while (std::getline(list, line)) {
        std::istringstream words(line);
        std::string file, source, w;
        // Blank lines and lines starting with # are skipped. Otherwise a line holds the font's
        // file name, its source and then the tool's options.
        if (!(words >> file) || file[0] == '#') continue;
        ++listed;
        words >> source;
        std::vector<std::string> args;
        while (words >> w) args.push_back(w);
        const std::string from = "/usr/share/consolefonts/" + source;
        // A source that is not installed is passed over, but its line has already been counted in
        // `listed`.
        if (!fs::exists(from)) continue;
        args.push_back(from);
        args.push_back((dir_ / file).string());
        const ToolRun r = tool(args);
        ASSERT_EQ(r.status, 0) << file << ": " << r.err;
        // Compares whole files byte for byte. The new one is made in the scratch folder, so the
        // committed font is only read.
        EXPECT_EQ(read(dir_ / file), read(fs::path(GW_SOURCE_DIR) / "fonts" / file)) << file;
        ++checked;
    }
    // Checked before the skip, so a lost or added line in the list shows even on a machine without
    // the console fonts.
    EXPECT_EQ(listed, 4);
    // Reports a skip when nothing could be compared; a single source found is enough for the test
    // to count as run.
    if (checked == 0) GTEST_SKIP() << "the console fonts (console-setup-linux) are not installed";
}

}  // namespace
}  // namespace gwtest
