// The display core: mode, pages, coordinates, palette, pixels, rows, transparency,
// page and latch copies, and the registers they program.
#include <algorithm>
#include <numeric>

#include "pc_fixture.h"
#include "rom_tables.h"

namespace gwtest {
namespace {

using Kind = pc::TraceEntry::Kind;

// A match needs both the access width and the port, so a 16-bit write to 3C4h, which carries index
// and data together, is not counted among the 8-bit ones.
int count_writes(const std::vector<pc::TraceEntry>& t, Kind kind, std::uint32_t port) {
    return int(std::count_if(t.begin(), t.end(),
                             [&](const pc::TraceEntry& e) { return e.kind == kind && e.address == port; }));
}

// ------------------------------------------------------------------ mode

TEST_F(PcTest, VideoModeProgramsTheModeAndStartsTheStateAfresh) {
    // Each variable gets a value other than its start value, so that one the call failed to reset
    // would show.
    _draw_page = 2;
    _video_error = 7;
    _trans_on = 0;
    _transparent_color = 9;
    const auto t = traced([] { video_mode(); });
    EXPECT_EQ(_draw_page, 0);
    EXPECT_EQ(_video_error, 0);
    EXPECT_EQ(_trans_on, 1);
    EXPECT_EQ(_transparent_color, 0);
    // The BIOS sets mode 13h first; the library's own programming of the adapter is
    // judged by what it gives (the geometry and timing tests in vga_test.cpp), and it
    // leaves every plane open to writes.
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t[0].kind, Kind::service);
    EXPECT_EQ(t[0].address, 0x1000u);  // int 10h AH=00h
    EXPECT_EQ(t[0].value, 0x13u);
    // With the four planes open, one byte written reaches all of them, which is why 65,536 writes
    // are enough for the 256 KB checked at the end.
    EXPECT_EQ(vga().seq(2), 0x0F);
    // All of memory cleared, once.
    EXPECT_EQ(std::count_if(t.begin(), t.end(), [](auto& e) { return e.kind == Kind::mem_write; }), 65536);
    EXPECT_EQ(vga().geometry().height, 240);
    EXPECT_EQ(vga().latched_start(), 0);
    EXPECT_EQ(vga().start_address(), 0);
    for (std::uint32_t o = 0; o < 65536; ++o) ASSERT_EQ(vga().plane_word(std::uint16_t(o)), 0u);
}

// A call can begin anywhere within a tick, and the rest of its work takes time too, so the counter
// may move by five or six.
TEST_F(PcTest, VideoModeWaitsFiveTicks) {
    const std::uint32_t before = m().tick_count();
    video_mode();
    const std::uint32_t after = m().tick_count();
    EXPECT_GE(after - before, 5u);
    EXPECT_LE(after - before, 6u);
}

// The three values differ from those video_mode() sets, so a reset hidden in text_mode() would be
// seen.
TEST_F(ModeTest, TextModeLeavesTheLibraryStateAsItWas) {
    set_draw_page(2);
    transparent_off();
    _video_error = 3;
    text_mode();
    EXPECT_FALSE(vga().geometry().graphics);
    EXPECT_EQ(_draw_page, 2);
    EXPECT_EQ(_trans_on, 0);
    EXPECT_EQ(_video_error, 3);
}

// ----------------------------------------------------------- pages, coordinates

TEST_F(ModeTest, DrawPageAcceptsOnlyZeroToTwo) {
    for (int p : {0, 1, 2}) {
        EXPECT_EQ(set_draw_page(std::int8_t(p)), 0);
        EXPECT_EQ(get_draw_page(), p);
    }
    // The bad values include both ends of the signed byte. The loop above ended on page 2, so a
    // refused call must leave 2 as the draw page.
    for (int bad : {3, -1, 127, -128}) {
        _video_error = 0;
        EXPECT_EQ(set_draw_page(std::int8_t(bad)), -1);
        EXPECT_EQ(_video_error, GW_ERR_PAGE);
        EXPECT_EQ(get_draw_page(), 2);
    }
}

TEST_F(ModeTest, ShowPageLatchesTheBaseAtTheRetraceItReturnsIn) {
    struct Case {
        int page;
        std::uint16_t base;
    };
    // Bases are 4B00h apart, 80 bytes by 240 rows. Page 3 would come to E100h, where image space
    // begins; the call shows base 0 for it instead, and the same for 255.
    for (Case c : {Case{1, 0x4B00}, Case{2, 0x9600}, Case{0, 0}, Case{3, 0}, Case{255, 0}, Case{2, 0x9600}}) {
        show_page(std::uint8_t(c.page));
        EXPECT_EQ(vga().latched_start(), c.base) << c.page;
        // Bit 3 of input status 1 is set during the vertical retrace; bit 0, used in the next
        // test, is set whenever the display is not active.
        EXPECT_TRUE(vga().input_status_1(m().now()) & 8) << "returns during the retrace";
        // The call returned at the start of the retrace, not later: a microsecond
        // before, the retrace had not begun.
        EXPECT_FALSE(vga().input_status_1(m().now() - 1000) & 8);
    }
}

TEST_F(ModeTest, ShowPageWritesTheStartAddressWhileTheDisplayIsActive) {
    // Start inside the vertical blank: the write must wait for the display.
    m().advance_to(vga().next_retrace_after(m().now()) + 1000);
    ASSERT_TRUE(vga().input_status_1(m().now()) & 1);
    std::uint64_t written_at = 0;
    const auto t = traced([] { show_page(1); });
    // A 16-bit write to 3D4h has the register index in its low byte; 0Ch is the high half of the
    // start address. The time kept is that of the last such write, and zero means none was found.
    for (const auto& e : t)
        if (e.kind == Kind::out16 && e.address == 0x3D4 && (e.value & 0xFF) == 0x0C) written_at = e.time_ns;
    ASSERT_NE(written_at, 0u);
    EXPECT_FALSE(vga().input_status_1(written_at) & 1);
    // One page change per frame: two flips in a row take a frame each.
    const std::uint64_t t0 = m().now();
    show_page(0);
    show_page(1);
    // The flip before the measurement returned at the start of a retrace, so the two flips span
    // two whole frames of about 16.75 ms.
    EXPECT_NEAR(double(m().now() - t0), 2 * 16'746'770.0, 100'000.0);
}

TEST_F(ModeTest, CoordinateChecks) {
    struct Case {
        int x, y, valid;
    };
    for (Case c : {Case{0, 0, 1}, Case{319, 239, 1}, Case{320, 0, 0}, Case{0, -1, 0}, Case{-1, 5, 0},
                   Case{0, 240, 0}, Case{160, 120, 1}}) {
        _video_error = 0;
        // The two checks answer differently: is_valid_coord() gives 1 or 0 and leaves _video_error
        // alone, while _valid_coord() gives 0 or -1 and records the error.
        EXPECT_EQ(is_valid_coord(std::int16_t(c.x), std::int16_t(c.y)), c.valid) << c.x << "," << c.y;
        EXPECT_EQ(_video_error, 0);
        EXPECT_EQ(_valid_coord(std::int16_t(c.x), std::int16_t(c.y)), c.valid ? 0 : -1);
        EXPECT_EQ(_video_error, c.valid ? 0 : GW_ERR_COORD);
    }
    EXPECT_EQ(getmaxx(), 319);
    EXPECT_EQ(getmaxy(), 239);
    std::int16_t x = -5, y = 300;
    // Each coordinate is clamped on its own and in place: -5 rises to 0 and 300 drops to 239.
    // Values already on the page stay as they are.
    _fix_coord(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 239);
    x = 10, y = 20;
    _fix_coord(&x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    _video_error = 0;
    EXPECT_EQ(_valid_radius(0), 0);
    EXPECT_EQ(_valid_radius(319), 0);
    EXPECT_EQ(_valid_radius(320), -1);
    EXPECT_EQ(_video_error, GW_ERR_RADIUS);
    EXPECT_EQ(_valid_radius(-1), -1);
}

// Successful calls do not reset _video_error. That is why the other tests set it to 0 before each
// case whose error code they check.
TEST_F(ModeTest, AnErrorStaysUntilTheCallerClearsIt) {
    EXPECT_EQ(point(400, 0, 1), -1);
    EXPECT_EQ(_video_error, GW_ERR_COORD);
    EXPECT_EQ(point(4, 0, 1), 0);
    EXPECT_EQ(set_draw_page(1), 0);
    EXPECT_EQ(_video_error, GW_ERR_COORD);
}

// ------------------------------------------------------------------ cls

TEST_F(ModeTest, ClsFillsTheDrawPageOnlyWithOneMapMaskWritePerPixel) {
    set_draw_page(1);
    transparent_on();  // no effect on cls
    // This first clear is run for its trace only; the second one, with a colour that differs from
    // empty memory, shows which pixels are reached.
    const auto t = traced([] { cls(0); });
    cls(0x5A);
    EXPECT_EQ(count_not(1, 0x5A), 0);
    EXPECT_EQ(count_not(0, 0), 0);
    EXPECT_EQ(count_not(2, 0), 0);
    // The Map Mask index is selected once and stays selected, so each of the 320 x 240 = 76,800
    // pixels needs just the data port.
    EXPECT_EQ(count_writes(t, Kind::out8, 0x3C4), 1);
    EXPECT_EQ(count_writes(t, Kind::out8, 0x3C5), 76800);
    // The mask follows the pixel's plane: 1, 2, 4, 8, 1, ...
    std::vector<std::uint32_t> masks;
    for (const auto& e : t)
        if (e.kind == Kind::out8 && e.address == 0x3C5 && masks.size() < 6) masks.push_back(e.value);
    EXPECT_EQ(masks, (std::vector<std::uint32_t>{1, 2, 4, 8, 1, 2}));
    // Image space is not a page.
    EXPECT_EQ(vga().plane_word(0xE100), 0u);
}

// --------------------------------------------------------------- palette

TEST_F(ModeTest, PaletteLoadsWaitForTheRetraceAndMoveAllEntries) {
    std::vector<std::uint8_t> pal(768), back(768);
    // Values stay below 64 because the DAC keeps six bits per component; larger ones would not
    // read back equal.
    for (int i = 0; i < 768; ++i) pal[i] = std::uint8_t((i * 7) % 64);
    for (int all : {1, 0}) {
        m().advance_to(vga().next_retrace_after(m().now()) + 100'000);  // well out of retrace
        const auto t = traced([&] { set_palette(pal.data(), std::int16_t(all)); });
        int blocks = 0;
        for (const auto& e : t) {
            // Service addresses hold the interrupt in the high byte and AH in the low one, so
            // 1010h is int 10h with AH=10h, the BIOS palette calls.
            if (e.kind != Kind::service || e.address != 0x1010) continue;
            ++blocks;
            EXPECT_TRUE(vga().input_status_1(e.time_ns) & 8) << "each load waits for the retrace";
        }
        // A nonzero second argument loads the 256 entries in one block; zero spreads them over
        // four blocks, each in a retrace.
        EXPECT_EQ(blocks, all ? 1 : 4);
        get_palette(back.data());
        EXPECT_EQ(back, pal);
        // Shifting by one entry of three bytes makes the second pass load something new, so its
        // read-back cannot succeed on what the first pass left in the DAC.
        std::rotate(pal.begin(), pal.begin() + 3, pal.end());
    }
}

TEST_F(ModeTest, SetPaletteDuringARetraceGoesAheadAtOnce) {
    std::vector<std::uint8_t> pal(768, 1);
    m().advance_to(vga().next_retrace_after(m().now()));
    const std::uint64_t t0 = m().now();
    set_palette(pal.data(), 1);
    // Waiting for the following retrace would take most of a frame, some 16 ms, so a limit of one
    // millisecond tells the two apart.
    EXPECT_LT(m().now() - t0, 1'000'000u);
}

TEST_F(ModeTest, PaletteElementsGoThroughTheFirstBytesOfThePaletteBuffer) {
    set_palette_element(7, 1, 2, 3);
    set_palette_element(200, 63, 64 + 5, 0);  // components keep six bits
    EXPECT_EQ(vga().dac(200), (std::array<std::uint8_t, 3>{63, 5, 0}));
    _palette[5] = 99;
    std::uint8_t r = 0, g = 0, b = 0;
    get_palette_element(7, &r, &g, &b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{1, 2, 3}));
    // Reading entry 7 goes through bytes 0 to 2 of _palette, not through bytes 21 to 23. A palette
    // kept in that buffer loses its first entry, while byte 5 keeps its 99.
    EXPECT_EQ((std::array<int, 4>{_palette[0], _palette[1], _palette[2], _palette[5]}),
              (std::array<int, 4>{1, 2, 3, 99}));
}

TEST_F(ModeTest, TheModeStartsWithTheStandardPalette) {
    std::vector<std::uint8_t> pal(768);
    get_palette(pal.data());
    EXPECT_TRUE(std::equal(pal.begin(), pal.end(), pc::rom::startup_palette));
}

// ------------------------------------------------------------- pixels

TEST_F(ModeTest, PointWritesOneByteWithItsPlaneSelected) {
    set_draw_page(1);
    const auto t = traced([] { EXPECT_EQ(point(7, 3, 0x42), 0); });
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].kind, Kind::out16);
    EXPECT_EQ(t[0].value, 0x0802u);  // Map Mask, plane 3
    EXPECT_EQ(t[1].kind, Kind::mem_write);
    // Page base, plus row 3 at 80 bytes a row, plus 7 / 4 = 1, gives 4BF1h; the remainder 7 % 4 =
    // 3 chose the plane.
    EXPECT_EQ(t[1].address, 0x4B00u + 80 * 3 + 1);
    EXPECT_EQ(pixel(1, 7, 3), 0x42);
    EXPECT_EQ(count_not(1, 0), 1);
    // Colour 0 is written too, whatever transparency says.
    EXPECT_EQ(point(7, 3, 0), 0);
    EXPECT_EQ(pixel(1, 7, 3), 0);
}

TEST_F(ModeTest, PointOffThePageWritesNothing) {
    for (auto [x, y] : {std::pair{320, 0}, std::pair{-1, 5}, std::pair{0, 240}, std::pair{5, -1}}) {
        _video_error = 0;
        const auto t = traced([&] { EXPECT_EQ(point(std::int16_t(x), std::int16_t(y), 9), -1); });
        // The coordinates are checked before the adapter is touched, so not even the Map Mask
        // changes.
        EXPECT_TRUE(t.empty());
        EXPECT_EQ(_video_error, GW_ERR_COORD);
    }
    EXPECT_EQ(count_not(0, 0), 0);
}

TEST_F(ModeTest, GetcolorReadsAnyOffsetTheFormulaGives) {
    set_draw_page(0);
    point(0, 1, 11);
    point(319, 0, 12);
    set_draw_page(1);
    point(0, 0, 13);
    set_draw_page(0);
    // Unlike point(), getcolor() has no range check. (320, 0) gives offset 80 in plane 0, the same
    // byte as (0, 1). For (-1, 1) the column must round down to -1, giving offset 79 in plane 3;
    // rounding towards zero would read offset 80.
    EXPECT_EQ(getcolor(0, 1), 11);
    EXPECT_EQ(getcolor(320, 0), 11);  // a row's end runs into the next row
    EXPECT_EQ(getcolor(0, 240), 13);  // the bottom of page 0 runs into page 1
    EXPECT_EQ(getcolor(-1, 1), 12);   // left of a row is the end of the row above
    const auto t = traced([] { getcolor(6, 0); });
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].value, 0x0204u);  // Read Map Select, plane 2
}

TEST_F(ModeTest, Write4AndRead1AddressAbsoluteOffsets) {
    set_draw_page(2);  // no effect on absolute offsets
    _write4(0xE123, 1, 2, 3, 4);
    // The four values go to planes 0 to 3 in argument order, so plane p holds p + 1.
    for (int p = 0; p < 4; ++p) EXPECT_EQ(_read1(0xE123, std::uint8_t(p)), p + 1);
    EXPECT_EQ(vga().seq(2), 0x08);  // Map Mask stays at plane 3
    EXPECT_EQ(_read1(0xE124, 2), 0);
}

// --------------------------------------------------------------- rows

class RowTest : public ModeTest {
protected:
    std::vector<std::uint8_t> row(int y, int x0 = 0, int n = 320) {
        std::vector<std::uint8_t> v;
        for (int x = x0; x < x0 + n; ++x) v.push_back(pixel(0, x, y));
        return v;
    }
    // No value is 0, so a 0 read back marks a pixel that was not written, and each other value
    // tells which buffer position it came from.
    std::uint8_t buf[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
};

TEST_F(RowTest, PutRowClipsEachPixelAndConsumesTheBufferForEveryPosition) {
    transparent_off();
    // Three positions lie left of the page and use up 1, 2 and 3, so x = 0 receives 4.
    _put_row(-3, 10, 8, buf);
    EXPECT_EQ(row(10, 0, 6), (std::vector<std::uint8_t>{4, 5, 6, 7, 8, 0}));
    // Only x = 316 to 319 are on the page; they take the first four bytes and the other four are
    // dropped.
    _put_row(316, 11, 8, buf);
    EXPECT_EQ(row(11, 314, 6), (std::vector<std::uint8_t>{0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(pixel(0, 0, 12), 0);  // nothing ran over into the next row
    // A row above or below the page, a zero length and a negative length must each leave the page
    // unchanged.
    const auto before = page(0);
    _put_row(0, 240, 5, buf);
    _put_row(0, -1, 5, buf);
    _put_row(0, 0, 0, buf);
    _put_row(0, 0, -4, buf);
    EXPECT_EQ(page(0), before);
}

TEST_F(RowTest, PutRowLeavesTheTransparentColourOut) {
    transparent_on();
    set_transparent_color(9);
    std::fill(std::begin(buf), std::end(buf), 9);
    buf[2] = 3;
    cls(5);
    _put_row(100, 50, 8, buf);
    EXPECT_EQ(row(50, 100, 8), (std::vector<std::uint8_t>{5, 5, 3, 5, 5, 5, 5, 5}));
    transparent_off();
    _put_row(100, 50, 8, buf);
    EXPECT_EQ(row(50, 100, 8), (std::vector<std::uint8_t>{9, 9, 3, 9, 9, 9, 9, 9}));
    // Only 1 switches it on.
    _trans_on = 2;
    buf[0] = 0;
    set_transparent_color(0);
    _put_row(100, 51, 1, buf);
    // The row held 5 from cls(). Were 2 taken as on, the transparent 0 would be left out and 5
    // would remain.
    EXPECT_EQ(pixel(0, 100, 51), 0);
}

TEST_F(RowTest, PutRowRotatesTheDoubledPlaneMask) {
    const auto t = traced([&] { _put_row(2, 0, 6, buf); });
    std::vector<std::uint32_t> masks;
    for (const auto& e : t) {
        // A mask may arrive with its index in a 16-bit write, where it is the high byte, or alone
        // through the data port. Both are gathered in the order they were made.
        if (e.kind == Kind::out16 && e.address == 0x3C4) masks.push_back(e.value >> 8);
        if (e.kind == Kind::out8 && e.address == 0x3C5) masks.push_back(e.value);
    }
    // x = 2 starts at plane 2, mask 4, held in both halves of the byte as 44h. Rotating left gives
    // 88h, then 11h, so the step from plane 3 to plane 0 needs no test; the adapter uses the low
    // four bits.
    EXPECT_EQ(masks, (std::vector<std::uint32_t>{0x44, 0x88, 0x11, 0x22, 0x44, 0x88}));
    EXPECT_EQ(row(0, 0, 9), (std::vector<std::uint8_t>{0, 0, 1, 2, 3, 4, 5, 6, 0}));
}

TEST_F(RowTest, GetRowReadsWhatPutRowWrote) {
    // The pattern contains zeros, at i = 0 for one, and with transparency on they would be left
    // out.
    transparent_off();
    std::uint8_t line[320], back[320];
    for (int i = 0; i < 320; ++i) line[i] = std::uint8_t(i * 13);
    set_draw_page(2);
    _put_row(0, 239, 320, line);
    std::fill(std::begin(back), std::end(back), 0xEE);
    _get_row(0, 239, 320, back);
    EXPECT_TRUE(std::equal(std::begin(line), std::end(line), back));
    // Off the page nothing is read and the buffer keeps its bytes.
    std::uint8_t part[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    _get_row(-2, 239, 6, part);
    // The positions at x = -2 and -1 are skipped but still counted, so the first pixel of the row
    // lands in part[2].
    EXPECT_EQ((std::vector<int>(part, part + 6)), (std::vector<int>{0xEE, 0xEE, 0, 13, 26, 39}));
    _get_row(0, 240, 6, part);
    EXPECT_EQ(part[0], 0xEE);
}

// ------------------------------------------------------------- transparency

TEST_F(ModeTest, TransparencySwitchAndColour) {
    EXPECT_EQ(_trans_on, 1);
    EXPECT_EQ(get_transparent_color(), 0);
    transparent_off();
    EXPECT_EQ(_trans_on, 0);
    transparent_on();
    EXPECT_EQ(_trans_on, 1);
    set_transparent_color(200);
    EXPECT_EQ(get_transparent_color(), 200);
}

// ------------------------------------------------------------ page copies

TEST_F(ModeTest, CopyPageMovesEveryPixelByLatches) {
    transparent_on();  // copies ignore it
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; x += 7) point(std::int16_t(x), std::int16_t(y), std::uint8_t((x + y) % 3));
    // The columns drawn are 7 apart, which visits the planes in turn, so a copy that missed one
    // would differ from this snapshot.
    const auto src = page(0);
    const auto t = traced([] { EXPECT_EQ(copy_page(0, 2), 0); });
    EXPECT_EQ(page(2), src);
    EXPECT_EQ(count_not(1, 0), 0);
    // Bit Mask 00h and all planes first; 19,200 reads and writes; Bit Mask back.
    ASSERT_GE(t.size(), 2u);
    // With a Bit Mask of 0 the adapter ignores the byte the processor writes and stores its
    // latches, filled by the read before. One read and one write thus move four pixels, 19,200
    // times for a page.
    EXPECT_EQ(t[0].value, 0x0008u);
    EXPECT_EQ(t[1].value, 0x0F02u);
    EXPECT_EQ(std::count_if(t.begin(), t.end(), [](auto& e) { return e.kind == Kind::mem_read; }), 19200);
    EXPECT_EQ(std::count_if(t.begin(), t.end(), [](auto& e) { return e.kind == Kind::mem_write; }), 19200);
    EXPECT_EQ(t.back().kind, Kind::out8);
    EXPECT_EQ(t.back().address, 0x3CFu);
    EXPECT_EQ(t.back().value, 0xFFu);
    // Plain drawing works again afterwards.
    EXPECT_EQ(vga().gc(8), 0xFF);
    // A Bit Mask left at 0 would make this write store old latch contents in place of 77.
    point(1, 1, 77);
    EXPECT_EQ(pixel(0, 1, 1), 77);
}

TEST_F(ModeTest, CopyPageRefusesBadPagesAndCopiesNothing) {
    // Page 0 is filled so that a copy made in spite of the error would leave 3s on a page that
    // should be empty.
    cls(3);
    for (auto [from, to] : {std::pair{0, 3}, std::pair{-1, 0}, std::pair{5, 1}}) {
        _video_error = 0;
        EXPECT_EQ(copy_page(std::int8_t(from), std::int8_t(to)), -1);
        EXPECT_EQ(_video_error, GW_ERR_PAGE);
    }
    EXPECT_EQ(count_not(1, 0), 0);
    EXPECT_EQ(count_not(2, 0), 0);
    set_draw_page(1);
    cls(4);
    // Copying a page onto itself is accepted and changes nothing.
    EXPECT_EQ(copy_page(1, 1), 0);
    EXPECT_EQ(count_not(1, 4), 0);
}

TEST_F(ModeTest, MaskedGroupCopiesWriteOnlyTheirPlanes) {
    _write4(0xE200, 10, 11, 12, 13);
    _write4(0x0100, 1, 2, 3, 4);
    _enable_copy4();
    // The destination comes first, then the source. Mask 05h opens planes 0 and 2, so the target
    // becomes 10, 2, 12, 4: planes 1 and 3 keep their own values.
    _copy4masked(0x0100, 0xE200, 0x05);
    _copy4(0x0101, 0xE200);  // Map Mask stays 05h for a following plain group copy
    _disable_copy4();
    for (auto [p, v] : {std::pair{0, 10}, std::pair{1, 2}, std::pair{2, 12}, std::pair{3, 4}})
        EXPECT_EQ(vga().plane_byte(p, 0x0100), v) << p;
    for (auto [p, v] : {std::pair{0, 10}, std::pair{1, 0}, std::pair{2, 12}, std::pair{3, 0}})
        EXPECT_EQ(vga().plane_byte(p, 0x0101), v) << p;
    EXPECT_EQ(vga().gc(8), 0xFF);
    // The group copies left planes 1 and 3 closed. The row still comes out whole because
    // _put_row() sets the Map Mask for its pixels itself.
    _put_row(0, 10, 4, std::array<std::uint8_t, 4>{5, 6, 7, 8}.data());
    EXPECT_EQ(pixel(0, 3, 10), 8);
}

TEST_F(ModeTest, PageCopiesAreLatchCopiesAlsoWhenPagesOverlapImageSpace) {
    // Page 2 runs to E0FFh; image space beyond it is untouched by copies into page 2.
    _write4(0xE100, 9, 9, 9, 9);
    set_draw_page(0);
    cls(1);
    copy_page(0, 2);
    // plane_word() gives the four planes' bytes at one offset as a single value. Page 2 starts at
    // 9600h and is 4B00h long, so E0FFh is its last offset and must be copied, while E100h must
    // keep its 9s.
    EXPECT_EQ(vga().plane_word(0xE100), 0x09090909u);
    EXPECT_EQ(vga().plane_word(0xE0FF), 0x01010101u);
}

}  // namespace
}  // namespace gwtest
