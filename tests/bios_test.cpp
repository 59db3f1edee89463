// The BIOS and DOS services of the model: font tables, interrupt vectors, the
// keyboard buffer, and when interrupt-time work is delivered.
#include <cstring>

#include "pc_fixture.h"
#include "rom_tables.h"

namespace gwtest {
namespace {

TEST_F(PcTest, FontInformationPointsAtTheRomTables) {
    const pc::FarPtr f16 = pc::bios_font_info(0x06);
    const pc::FarPtr f8 = pc::bios_font_info(0x01);
    EXPECT_EQ(std::memcmp(pc::far_pointer(f16), pc::rom::font_8x16, 4096), 0);
    EXPECT_EQ(std::memcmp(pc::far_pointer(f8), pc::rom::font_8x8, 2048), 0);
    // 'A' in the 8 x 8 table: 30 78 CC CC FC CC CC 00.
    const std::uint8_t* a = pc::far_pointer(f8) + 'A' * 8;
    EXPECT_EQ((std::vector<int>(a, a + 8)), (std::vector<int>{0x30, 0x78, 0xCC, 0xCC, 0xFC, 0xCC, 0xCC, 0x00}));
    // BH 01h follows the interrupt 43h vector.
    std::uint8_t* ivt = m().memory();
    ivt[4 * 0x43] = 0x34;
    ivt[4 * 0x43 + 1] = 0x12;
    EXPECT_EQ(pc::bios_font_info(0x01).offset, 0x1234);
}

struct VectorCase {
    pc::MouseSetup setup;
    bool null;
    int first_byte;  // of what the vector leads to, -1: not looked at
};

class VectorTest : public PcTest, public ::testing::WithParamInterface<VectorCase> {
protected:
    pc::MachineConfig config() override {
        pc::MachineConfig c;
        c.mouse = GetParam().setup;
        return c;
    }
};

TEST_P(VectorTest, TheMouseVectorIsWhatTheMachineWasBuiltWith) {
    const pc::FarPtr v = pc::dos_get_vector(0x33);
    EXPECT_EQ(v.is_null(), GetParam().null);
    if (GetParam().first_byte >= 0) EXPECT_EQ(*pc::far_pointer(v), GetParam().first_byte);
    if (!GetParam().null && GetParam().setup != pc::MouseSetup::bare_iret) EXPECT_NE(*pc::far_pointer(v), 0xCF);
}

INSTANTIATE_TEST_SUITE_P(Setups, VectorTest,
                         ::testing::Values(VectorCase{pc::MouseSetup::none, true, -1},
                                           VectorCase{pc::MouseSetup::bare_iret, false, 0xCF},
                                           VectorCase{pc::MouseSetup::no_hardware, false, -1},
                                           VectorCase{pc::MouseSetup::driver, false, -1}));

TEST_F(PcTest, TheKeyboardBufferHoldsFifteenKeysAndTestingLeavesThemThere) {
    for (int i = 0; i < 20; ++i) m().post_key(0, std::uint16_t(0x1E00 + i));
    std::uint16_t key = 0;
    ASSERT_TRUE(pc::bios_key_waiting(&key));  // a safe point: the keys arrive
    EXPECT_EQ(key, 0x1E00);
    EXPECT_EQ(m().keyboard().count(), 15);  // the rest were lost, as the BIOS loses them
    EXPECT_TRUE(pc::bios_key_waiting(&key));
    EXPECT_EQ(key, 0x1E00);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(pc::bios_read_key(), 0x1E00 + i);
    EXPECT_FALSE(pc::bios_key_waiting());
}

// The keyboard interrupt buffers every key, but the original keyboard service (INT 16h
// functions 00h and 01h) takes the words only the enhanced service returns (scan code
// above 84h: F11, F12 and their shifts) out of the buffer unseen, reading or testing.
TEST_F(PcTest, TheOriginalKeyServiceDropsTheEnhancedWords) {
    for (std::uint16_t key : {0x8500, 0x1E61, 0x8800, 0x8C00, 0x3B00, 0x8400, 0x8600})
        m().post_key(0, key);
    std::uint16_t key = 0;
    ASSERT_TRUE(pc::bios_key_waiting(&key));
    EXPECT_EQ(key, 0x1E61);
    EXPECT_EQ(m().keyboard().count(), 6);  // F11 went; 'a' stays for the read
    EXPECT_EQ(pc::bios_read_key(), 0x1E61);
    EXPECT_EQ(pc::bios_read_key(), 0x3B00);  // Shift+F12 and Alt+F12 dropped on the way
    EXPECT_EQ(m().keyboard().count(), 2);
    EXPECT_EQ(pc::bios_read_key(), 0x8400);  // Ctrl+PgUp, the last of the original codes
    EXPECT_FALSE(pc::bios_key_waiting());    // F12 alone: nothing waiting, and gone
    EXPECT_EQ(m().keyboard().count(), 0);
}

TEST_F(PcTest, InterruptTimeWorkWaitsForASafePointWithInterruptsOn) {
    m().post_key(1'000'000, 0x3920);
    m().run_for(5'000'000);
    EXPECT_EQ(m().keyboard().count(), 0);  // time passed, but the program never polled
    pc::disable_interrupts();
    EXPECT_FALSE(pc::bios_key_waiting());
    pc::bios_get_ticks();
    pc::inp(0x3DA);
    EXPECT_EQ(m().keyboard().count(), 0);
    pc::enable_interrupts();
    pc::inp(0x3DA);  // any of the three polls will do
    EXPECT_EQ(m().keyboard().count(), 1);
}

TEST_F(PcTest, ReadingAKeyWaitsForOne) {
    m().post_key(2 * pc::kSecond, 0x1C0D);
    EXPECT_EQ(pc::bios_read_key(), 0x1C0D);
    EXPECT_GE(m().now(), 2 * pc::kSecond);
    EXPECT_LT(m().now(), 2 * pc::kSecond + pc::kMs);
}

TEST_F(PcTest, ARunIsDeterministic) {
    auto program = [this] {
        video_mode();
        for (int i = 0; i < 200; ++i) {
            set_draw_page(std::int8_t(i % 2));
            point(std::int16_t(i), std::int16_t(i % 240), std::uint8_t(i));
            if (i % 50 == 0) show_page(std::uint8_t(i % 2));
        }
        play_sound(500, 2);
        return std::make_pair(m().now(), page(0));
    };
    const auto first = program();
    TearDown();
    SetUp();
    EXPECT_EQ(program(), first);
}

}  // namespace
}  // namespace gwtest

namespace gwtest {
namespace {

// The teletype of interrupt 10h on the text screen text_mode() leaves: characters at
// the cursor in the attribute already there, CR, LF and backspace, the wrap at the
// line's end and the scroll at the screen's foot, and the hardware cursor following.
TEST_F(PcTest, TheTeletypeWritesAtTheCursorWrapsAndScrolls) {
    video_mode();
    text_mode();
    pc::Vga& v = vga();
    auto text_at = [&v](int row, int col, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += char(v.text_cell(std::uint32_t(row * 80 + col + i)));
        return s;
    };
    auto cursor = [&v] { return v.crtc(0x0E) << 8 | v.crtc(0x0F); };
    auto type = [](const std::string& s) {
        for (char c : s) pc::bios_teletype(std::uint8_t(c));
    };
    EXPECT_EQ(cursor(), 0);
    type("Hello\r\nWorld!\bX");
    EXPECT_EQ(text_at(0, 0, 6), "Hello ");
    EXPECT_EQ(text_at(1, 0, 6), "WorldX");
    EXPECT_EQ(v.text_cell(80) >> 8, 0x07);  // light grey on black, as the mode set left it
    EXPECT_EQ(cursor(), 80 + 6);
    pc::bios_set_cursor(2, 78);
    type("abcd");  // wraps after "ab"
    EXPECT_EQ(text_at(2, 78, 2), "ab");
    EXPECT_EQ(text_at(3, 0, 3), "cd ");
    pc::bios_set_cursor(24, 0);
    type("last\n");  // a line feed at the foot scrolls everything up one line
    EXPECT_EQ(text_at(0, 0, 6), "WorldX");
    EXPECT_EQ(text_at(23, 0, 5), "last ");
    EXPECT_EQ(text_at(24, 0, 5), "     ");
    EXPECT_EQ(cursor(), 24 * 80 + 4);
    // Mode 12h's teletype draws nothing.
    pc::bios_set_mode(0x12);
    const std::uint32_t before = v.plane_word(0);
    type("x");
    EXPECT_EQ(v.plane_word(0), before);
}

// Mode 13h's teletype draws the 8 x 8 character in BL's colour on 0 in its 40 x 25
// cells and scrolls by eight lines; its bytes go through the adapter as it is set, so
// once chain-4 is off (the library's mode) they land where a program's own would.
TEST_F(PcTest, TheTeletypeDrawsInModeThirteenAndThroughTheAdapterAsItIs) {
    pc::bios_set_mode(0x13);
    auto pixel = [](int x, int y) { return pc::memory_read(0xA0000u + std::uint32_t(y * 320 + x)); };
    auto glyph_at = [&](std::uint8_t ch, int col, int row, std::uint8_t colour) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool dot = (pc::rom::font_8x8[ch * 8 + y] << x) & 0x80;
                if (pixel(col * 8 + x, row * 8 + y) != (dot ? colour : 0)) return false;
            }
        return true;
    };
    for (int i = 0; i < 320 * 200; ++i) pc::memory_write(0xA0000u + std::uint32_t(i), 0x77);  // not 0
    pc::bios_set_cursor(3, 38);
    pc::bios_teletype('A', 0x2C);
    pc::bios_teletype('g', 0x91);
    pc::bios_teletype('W', 0x05);  // wraps to the next row's first cell
    EXPECT_TRUE(glyph_at('A', 38, 3, 0x2C));
    EXPECT_TRUE(glyph_at('g', 39, 3, 0x91));  // the colour as given, no bit taken for XOR
    EXPECT_TRUE(glyph_at('W', 0, 4, 0x05));
    EXPECT_EQ(pixel(37 * 8 + 7, 3 * 8), 0x77);  // the cell before untouched
    const std::uint8_t* bda = m().memory() + 0x400;
    EXPECT_EQ(bda[0x50], 1);
    EXPECT_EQ(bda[0x51], 4);
    pc::bios_set_cursor(24, 0);
    pc::bios_teletype('Z', 0x0F);
    pc::bios_teletype('\n');  // at the foot: everything up eight lines, the foot cleared
    EXPECT_TRUE(glyph_at('A', 38, 2, 0x2C));
    EXPECT_TRUE(glyph_at('Z', 0, 23, 0x0F));
    EXPECT_EQ(pixel(0, 199), 0);
    EXPECT_EQ(pixel(100, 8 * 24), 0);
    EXPECT_EQ(pixel(100, 8 * 23 - 1), 0x77);
    EXPECT_EQ(bda[0x51], 24);

    // The library's mode: chain-4 off, Map Mask as the program left it. The BIOS's
    // byte for pixel (x, y) goes to plane offset y * 320 + x of the enabled planes.
    video_mode();
    pc::outpw(0x3C4, 0x0502);  // planes 0 and 2
    const std::uint32_t plane1 = vga().plane_byte(1, 5);
    pc::bios_set_cursor(0, 0);
    pc::bios_teletype('A', 0x2C);
    for (int x = 0; x < 8; ++x) {
        const std::uint8_t want = (pc::rom::font_8x8['A' * 8] << x) & 0x80 ? 0x2C : 0;
        EXPECT_EQ(vga().plane_byte(0, std::uint16_t(x)), want) << x;
        EXPECT_EQ(vga().plane_byte(2, std::uint16_t(x)), want) << x;
    }
    EXPECT_EQ(vga().plane_byte(1, 5), plane1);
    const std::uint8_t row7 = (pc::rom::font_8x8['A' * 8 + 7] << 2) & 0x80 ? 0x2C : 0;
    EXPECT_EQ(vga().plane_byte(0, 7 * 320 + 2), row7);
}

}  // namespace
}  // namespace gwtest
