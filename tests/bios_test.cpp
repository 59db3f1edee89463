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
