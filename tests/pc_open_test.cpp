// The PC as a program of its own drives it (glimwave_pc.h): ports and memory against
// what the library and the adapter see, the services' registers, the timer hook's
// calls over virtual time, and the keyboard's port with keys held together.
#include <algorithm>
#include <cstring>
#include <vector>

#include "glimwave_pc.h"
#include "pc_fixture.h"
#include "rom_tables.h"

namespace gwtest {
namespace {

// ------------------------------------------------------ ports and memory

TEST_F(ModeTest, PlaneWritesByHandAreWhatTheLibraryReads) {
    // Map Mask for planes 1 and 3, then one byte at page 1's row 2, column group 5.
    gw_outpw(0x3C4, 0x0A02);
    EXPECT_EQ(gw_inp(0x3C5), 0x0A);  // the index stays 2
    gw_pokeb(0xA000, std::uint16_t(0x4B00 + 2 * 80 + 5), 0x37);
    set_draw_page(1);
    const int row[4] = {getcolor(20, 2), getcolor(21, 2), getcolor(22, 2), getcolor(23, 2)};
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[1], 0x37);
    EXPECT_EQ(row[2], 0);
    EXPECT_EQ(row[3], 0x37);

    // And what the library draws, Read Map Select gives back plane by plane.
    point(42, 7, 0x5A);  // plane 2 of offset 80 * 7 + 10
    gw_outpw(0x3CE, 0x0204);
    EXPECT_EQ(gw_peekb(0xA000, std::uint16_t(0x4B00 + 80 * 7 + 10)), 0x5A);
    gw_outpw(0x3CE, 0x0104);
    EXPECT_EQ(gw_peekb(0xA000, std::uint16_t(0x4B00 + 80 * 7 + 10)), 0);
}

TEST_F(ModeTest, ALatchCopyByHandMovesFourPlanes) {
    set_draw_page(0);
    for (int x = 0; x < 4; ++x) point(std::int16_t(x), 0, std::uint8_t(0x10 + x));
    gw_outpw(0x3C4, 0x0F02);  // all planes
    gw_outpw(0x3CE, 0x0008);  // Bit Mask 00h: the latches are written
    (void)gw_peekb(0xA000, 0);
    gw_pokeb(0xA000, 80 * 100 + 20, 0);
    gw_outpw(0x3CE, 0xFF08);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(getcolor(std::int16_t(80 + x), 100), 0x10 + x) << x;
}

TEST_F(ModeTest, EachAccessCostsWhatTheMachineSays) {
    const pc::Costs& c = m().costs();
    struct Case {
        const char* what;
        void (*access)();
        std::uint64_t cost;
    };
    const Case cases[] = {
        {"byte out", [] { gw_outp(0x3C4, 2); }, c.io},
        {"word out", [] { gw_outpw(0x3C4, 0x0F02); }, c.io},
        {"byte in", [] { (void)gw_inp(0x3C5); }, c.io},
        {"word in", [] { (void)gw_inpw(0x3C4); }, 2 * c.io},
        {"video byte", [] { gw_pokeb(0xA000, 0, 1); }, c.vmem},
        {"video word", [] { (void)gw_peekw(0xA000, 0); }, 2 * c.vmem},
        {"memory byte", [] { gw_pokeb(0x2000, 0, 1); }, c.memory},
        {"memory word", [] { (void)gw_peekw(0x0040, 0x6C); }, 2 * c.memory},
    };
    for (const Case& k : cases) {
        const std::uint64_t t = m().now();
        k.access();
        EXPECT_EQ(m().now() - t, k.cost) << k.what;
    }
}

TEST_F(PcTest, MemoryOutsideTheWindowAnswersAsDocumented) {
    // Free memory keeps what is written, a word low byte first, wrapping in its segment.
    gw_pokew(0x2000, 0xFFFF, 0xBEEF);
    EXPECT_EQ(gw_peekb(0x2000, 0xFFFF), 0xEF);
    EXPECT_EQ(gw_peekb(0x2000, 0x0000), 0xBE);
    EXPECT_EQ(gw_peekw(0x2000, 0xFFFF), 0xBEEF);
    // Segment:offset aliases: 1234:0010 is 1235:0000.
    gw_pokeb(0x1234, 0x0010, 0x77);
    EXPECT_EQ(gw_peekb(0x1235, 0x0000), 0x77);
    // The ROM: the adapter's signature, the 8 x 16 table, writes dropped.
    EXPECT_EQ(gw_peekw(0xC000, 0), 0xAA55);
    gw_pokeb(0xC000, 0x3800 + 'A' * 16 + 2, 0xFF);
    EXPECT_EQ(gw_peekb(0xC000, 0x3800 + 'A' * 16 + 2), pc::rom::font_8x16['A' * 16 + 2]);
    // The tick count reads as the timer has it now; writes leave it.
    m().run_for(3 * pc::kSecond);
    const std::uint32_t ticks = std::uint32_t(gw_peekw(0x40, 0x6C)) | std::uint32_t(gw_peekw(0x40, 0x6E)) << 16;
    EXPECT_EQ(ticks, m().tick_count());
    gw_pokew(0x40, 0x6C, 0);
    EXPECT_EQ(gw_peekw(0x40, 0x6C), std::uint16_t(m().tick_count()));
    // The keyboard buffer is memory: a key posted is there, and head = tail empties it.
    m().post_key(m().now(), 0x1E61);
    gw_inp(0x61);  // a safe point
    const std::uint16_t head = gw_peekw(0x40, 0x1A);
    EXPECT_EQ(gw_peekw(0x40, head), 0x1E61);
    gw_pokew(0x40, 0x1A, gw_peekw(0x40, 0x1C));
    EXPECT_FALSE(pc::bios_key_waiting());
}

TEST_F(PcTest, TheWindowFollowsMemoryMapSelect) {
    // The PC starts in mode 3: B800h, odd/even, characters in plane 0, attributes in 1.
    GW_REGS r = {};
    r.ax = 0x0003;
    gw_int(0x10, &r);
    gw_pokew(0xB800, 2 * (80 * 3 + 4), 0x1F41);  // 'A', white on blue, row 3 column 4
    EXPECT_EQ(vga().plane_byte(0, std::uint16_t(80 * 3 + 4) * 2), 0x41);
    EXPECT_EQ(vga().plane_byte(1, std::uint16_t(80 * 3 + 4) * 2), 0x1F);
    EXPECT_EQ(gw_peekw(0xB800, 2 * (80 * 3 + 4)), 0x1F41);
    EXPECT_EQ(gw_peekb(0xA000, 0), 0xFF);  // nothing mapped there in this mode
    // In mode 13h the window is at A000h and B800h is empty.
    r.ax = 0x0013;
    gw_int(0x10, &r);
    gw_pokeb(0xA000, 321, 9);
    EXPECT_EQ(gw_peekb(0xA000, 321), 9);
    EXPECT_EQ(gw_peekb(0xB800, 0), 0xFF);
}

// --------------------------------------------------------------- services

TEST_F(ModeTest, VideoServicesGiveTheirRegisters) {
    GW_REGS r = {};
    r.ax = 0x0F00;
    ASSERT_EQ(gw_int(0x10, &r), 1);
    EXPECT_EQ(r.ax, 0x2813);  // mode 13h as the BIOS set it, 40 columns
    EXPECT_EQ(r.bx >> 8, 0);

    r = {};
    r.ax = 0x1010;
    r.bx = 200;
    r.dx = 0x3F00;
    r.cx = 0x2A15;
    gw_int(0x10, &r);
    std::uint8_t red = 0, green = 0, blue = 0;
    get_palette_element(200, &red, &green, &blue);
    EXPECT_EQ(red, 0x3F);
    EXPECT_EQ(green, 0x2A);
    EXPECT_EQ(blue, 0x15);
    r = {};
    r.ax = 0x1015;
    r.bx = 200;
    gw_int(0x10, &r);
    EXPECT_EQ(r.dx >> 8, 0x3F);
    EXPECT_EQ(r.cx, 0x2A15);

    // A block of DAC registers out of memory and back into other memory.
    for (int i = 0; i < 6; ++i) gw_pokeb(0x3000, std::uint16_t(i), std::uint8_t(10 + i));
    r = {};
    r.ax = 0x1012;
    r.bx = 7;
    r.cx = 2;
    r.es = 0x3000;
    gw_int(0x10, &r);
    r.ax = 0x1017;
    r.dx = 0x0100;
    gw_int(0x10, &r);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(gw_peekb(0x3000, std::uint16_t(0x100 + i)), 10 + i);

    r = {};
    r.ax = 0x1130;
    r.bx = 0x0600;
    gw_int(0x10, &r);
    EXPECT_EQ(r.es, 0xC000);
    EXPECT_EQ(r.bp, 0x3800);
    EXPECT_EQ(gw_peekb(r.es, std::uint16_t(r.bp + 'A' * 16 + 2)), pc::rom::font_8x16['A' * 16 + 2]);

    r = {};
    r.ax = 0x1A00;
    gw_int(0x10, &r);
    EXPECT_EQ(r.ax & 0xFF, 0x1A);
    EXPECT_EQ(r.bx, 0x0008);
}

TEST_F(PcTest, KeyboardTimeAndDosServicesGiveTheirRegisters) {
    GW_REGS r = {};
    r.ax = 0x0100;
    gw_int(0x16, &r);
    EXPECT_TRUE(r.flags & GW_ZERO_FLAG);
    m().post_key(m().now(), 0x2C7A);
    r.ax = 0x0100;
    gw_int(0x16, &r);
    EXPECT_FALSE(r.flags & GW_ZERO_FLAG);
    EXPECT_EQ(r.ax, 0x2C7A);
    r.ax = 0x0000;
    gw_int(0x16, &r);
    EXPECT_EQ(r.ax, 0x2C7A);
    EXPECT_FALSE(pc::bios_key_waiting());

    m().run_for(90 * pc::kSecond);
    r = {};
    gw_int(0x1A, &r);
    EXPECT_EQ(std::uint32_t(r.cx) << 16 | r.dx, m().tick_count());
    EXPECT_EQ(r.ax & 0xFF, 0);

    r = {};
    r.ax = 0x2508;
    r.ds = 0x1234;
    r.dx = 0x5678;
    gw_int(0x21, &r);
    r = {};
    r.ax = 0x3508;
    gw_int(0x21, &r);
    EXPECT_EQ(r.es, 0x1234);
    EXPECT_EQ(r.bx, 0x5678);
    EXPECT_EQ(gw_peekw(0, 4 * 8), 0x5678);

    // What the PC lacks leaves every register as it was.
    const struct {
        std::uint8_t n;
        std::uint16_t ax;
    } lacking[] = {{0x10, 0x4F00}, {0x16, 0x0500}, {0x1A, 0x0200}, {0x21, 0x4C00}, {0x13, 0x0000}, {0x33, 0x0000}};
    for (const auto& l : lacking) {
        GW_REGS in = {l.ax, 1, 2, 3, 4, 5, 6, 7, 8, 0x0202};
        GW_REGS out = in;
        EXPECT_EQ(gw_int(l.n, &out), 0) << int(l.n) << " " << l.ax;
        EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0) << int(l.n) << " " << l.ax;
    }
}

class MousePcTest : public PcTest {
    pc::MachineConfig config() override {
        pc::MachineConfig c;
        c.mouse = pc::MouseSetup::driver;
        return c;
    }
};

TEST_F(MousePcTest, TheMouseDriverAnswersThroughItsInterrupt) {
    GW_REGS r = {};
    ASSERT_EQ(gw_int(0x33, &r), 1);
    EXPECT_EQ(r.ax, 0xFFFF);  // installed
    EXPECT_EQ(r.bx, 3);       // three buttons
    r = {};
    r.ax = 0x000C;  // the handler: not through registers
    EXPECT_EQ(gw_int(0x33, &r), 0);
}

// ------------------------------------------------------------ the timer hook

std::vector<std::uint64_t> g_calls;
void note_call() { g_calls.push_back(pc::Machine::current().now()); }

// Interrupts of channel 0 with this divisor in (from, to]: the first one after `from`
// as the machine has it, then one every divisor counts.
std::uint64_t expected_calls(std::uint64_t first_count, std::uint32_t divisor, std::uint64_t to) {
    std::uint64_t n = 0;
    for (std::uint64_t c = first_count; pc::Machine::time_of_count(c) <= to; c += divisor) ++n;
    return n;
}

struct RateCase {
    const char* name;
    std::uint32_t divisor;  // 0: as the BIOS leaves it
    std::uint64_t seconds;
};

class TimerHookTest : public PcTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(TimerHookTest, TheHookIsCalledOncePerInterruptOverVirtualTime) {
    const RateCase& k = GetParam();
    g_calls.clear();
    if (k.divisor) {
        gw_outp(0x43, 0x36);
        gw_outp(0x40, std::uint8_t(k.divisor));
        gw_outp(0x40, std::uint8_t(k.divisor >> 8));
    }
    const std::uint64_t start = m().now();
    // The period under way ends at its old length; the new rate counts from there.
    const std::uint64_t first = m().timer0().irq_after(pc::Machine::counts_at(start));
    EXPECT_EQ(gw_set_timer_hook(note_call), nullptr);
    // Waiting, drawing-like busy work and the library's tick waits all let it run.
    gw_wait_us(std::uint32_t(k.seconds * 1'000'000 / 2));
    while (m().now() < start + k.seconds * pc::kSecond * 3 / 4) gw_outp(0x3C4, 2);
    delay_ticks(std::uint16_t(k.seconds * 18 / 4));
    const std::uint64_t end = start + k.seconds * pc::kSecond;
    if (m().now() < end) gw_wait_us(std::uint32_t((end - m().now()) / 1000));
    gw_inp(0x61);
    const std::uint64_t now = m().now();
    EXPECT_EQ(gw_set_timer_hook(nullptr), note_call);
    const std::uint32_t divisor = k.divisor ? k.divisor : 65536;
    EXPECT_EQ(g_calls.size(), expected_calls(first, divisor, now));
    const double hz = 1'193'182.0 / divisor;
    // One at the end of the period under way, then the rate's.
    const double after_first = double(now - pc::Machine::time_of_count(first)) / 1e9;
    EXPECT_NEAR(double(g_calls.size()), 1 + hz * after_first, 1.0);
    if (!k.divisor) EXPECT_NEAR(double(g_calls.size()), 18.2065 * double(k.seconds), 1.0);
    // Each call comes at its interrupt's moment (no later than the access after it).
    for (std::size_t i = 0; i < g_calls.size(); ++i) {
        const std::uint64_t due = pc::Machine::time_of_count(first + i * divisor);
        ASSERT_GE(g_calls[i], due) << i;
        ASSERT_LT(g_calls[i], due + 200 * pc::kUs) << i;
    }
    // Without the hook, time passes without calls.
    const std::size_t calls = g_calls.size();
    gw_wait_us(500'000);
    EXPECT_EQ(g_calls.size(), calls);
}

INSTANTIATE_TEST_SUITE_P(Rates, TimerHookTest,
                         ::testing::Values(RateCase{"bios_18_2_hz", 0, 10}, RateCase{"hz_1000", 1193, 2},
                                           RateCase{"hz_70_even", 17046, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PcTest, ChannelZeroReadsBackAsItCounts) {
    // An odd divisor in mode 3: the counter loads N - 1 and counts by two, so it reads
    // even values only, at most N - 1.
    gw_outp(0x43, 0x36);
    gw_outp(0x40, 1193 & 0xFF);
    gw_outp(0x40, 1193 >> 8);
    m().run_for(60 * pc::kMs);  // the new count has started
    bool odd = false, above = false;
    std::uint16_t lowest = 0xFFFF;
    for (int i = 0; i < 3000; ++i) {
        gw_outp(0x43, 0x00);  // latch channel 0
        const std::uint16_t v = std::uint16_t(gw_inp(0x40) | gw_inp(0x40) << 8);
        odd |= v & 1;
        above |= v > 1192;
        lowest = std::min(lowest, v);
    }
    EXPECT_FALSE(odd);
    EXPECT_FALSE(above);
    EXPECT_LE(lowest, 4);
    // The BIOS's tick count keeps its rate.
    const std::uint32_t t0 = m().tick_count();
    m().run_for(10 * pc::kSecond);
    EXPECT_NEAR(double(m().tick_count() - t0), 182.065, 1.0);
}

// Channels 0 and 2 speak one port protocol: the access mode a control word sets, a
// half-written count a new control word forgets, the counter-latch command (a second
// one ignored until the held count is read) and the read flip-flop a control word resets.
TEST_F(PcTest, TheTimersChannelsSpeakOneProtocol) {
    struct Channel {
        const char* name;
        std::uint8_t select;  // control word bits 7-6
        std::uint16_t port;
    };
    for (const Channel ch : {Channel{"channel 0", 0x00, 0x40}, Channel{"channel 2", 0x80, 0x42}}) {
        SCOPED_TRACE(ch.name);
        auto divisor = [&] {
            return ch.select ? m().speaker().state().divisor : m().timer0().divisor();
        };
        auto settle = [&] { m().run_for(60 * pc::kMs); };  // channel 0 takes a count at its period's end
        auto latched = [&] {
            gw_outp(0x43, ch.select);
            const std::uint8_t low = gw_inp(ch.port);
            return std::uint16_t(gw_inp(ch.port) << 8 | low);
        };
        struct Write {
            std::uint8_t control;  // mode and access bits, the channel's select added
            std::vector<std::uint8_t> bytes;
            std::uint32_t divisor;
        };
        for (const Write w : {Write{0x36, {0x34, 0x12}, 0x1234}, Write{0x16, {0x20}, 0x20},
                              Write{0x26, {0x01}, 0x100}, Write{0x36, {0x00, 0x00}, 65536}}) {
            gw_outp(0x43, std::uint8_t(ch.select | w.control));
            for (std::uint8_t b : w.bytes) gw_outp(ch.port, b);
            settle();
            EXPECT_EQ(divisor(), w.divisor) << std::hex << int(w.control);
        }
        // A low byte, then a new control word: the next two bytes are a whole count.
        gw_outp(0x43, std::uint8_t(ch.select | 0x36));
        gw_outp(ch.port, 0x11);
        gw_outp(0x43, std::uint8_t(ch.select | 0x36));
        gw_outp(ch.port, 0x00);
        gw_outp(ch.port, 0x10);
        settle();
        EXPECT_EQ(divisor(), 0x1000u);

        // The latch holds while the counter moves; a second latch before the read is ignored.
        gw_outp(0x43, ch.select);
        const std::uint8_t low = gw_inp(ch.port);
        m().run_for(pc::kMs / 10);
        gw_outp(0x43, ch.select);
        const std::uint16_t held = std::uint16_t(gw_inp(ch.port) << 8 | low);
        m().run_for(pc::kMs / 10);
        const std::uint16_t later = latched();
        EXPECT_NE(held, later);
        EXPECT_LE(held, 0x1000);

        // Mode 2 counting 256 .. 1: a byte read alone leaves the flip-flop on the high byte
        // until a control word sets it back, so the next pair reads in order.
        gw_outp(0x43, std::uint8_t(ch.select | 0x34));
        gw_outp(ch.port, 0x00);
        gw_outp(ch.port, 0x01);
        settle();
        for (int i = 0; i < 3; ++i) {
            (void)gw_inp(ch.port);  // the low byte, live
            gw_outp(0x43, std::uint8_t(ch.select | 0x34));
            gw_outp(ch.port, 0x00);
            gw_outp(ch.port, 0x01);
            m().run_for(pc::kMs / 9);
            const std::uint8_t lo = gw_inp(ch.port);  // live, as the flip-flop picks
            EXPECT_LE(gw_inp(ch.port) << 8 | lo, 256) << i;
        }
    }
}

// ------------------------------------------------------------ the keyboard

TEST_F(PcTest, TwoKeysHeldTogetherAndTheirMakeAndBreakCodes) {
    const std::uint64_t t = m().now();
    m().post_key_press(t + 10 * pc::kMs, GW_SCAN_LEFT, 0x4B00);
    m().post_key_press(t + 20 * pc::kMs, GW_SCAN_SPACE, 0x3920);
    m().post_key_release(t + 30 * pc::kMs, GW_SCAN_LEFT);
    m().post_key_release(t + 40 * pc::kMs, GW_SCAN_SPACE);
    struct Step {
        std::uint64_t at_ms;
        int port60, status_bit0;
        bool left, space;
    };
    const Step steps[] = {
        {5, 0x00, 0, false, false},  {12, 0x4B, 1, true, false}, {15, 0x4B, 0, true, false},
        {25, 0x39, 1, true, true},   {35, 0xCB, 1, false, true}, {45, 0xB9, 1, false, false},
    };
    for (const Step& s : steps) {
        m().advance_to(t + s.at_ms * pc::kMs);
        EXPECT_EQ(gw_key_held(GW_SCAN_LEFT), s.left) << s.at_ms;
        EXPECT_EQ(gw_key_held(GW_SCAN_SPACE), s.space) << s.at_ms;
        EXPECT_EQ(gw_inp(0x64) & 1, s.status_bit0) << s.at_ms;
        EXPECT_EQ(gw_inp(0x60), s.port60) << s.at_ms;
    }
    // The presses put their words in the buffer; the releases nothing.
    EXPECT_EQ(pc::bios_read_key(), 0x4B00);
    EXPECT_EQ(pc::bios_read_key(), 0x3920);
    EXPECT_FALSE(pc::bios_key_waiting());
}

TEST_F(PcTest, ATypedKeyIsHeldForAMomentThenLetGo) {
    const std::uint64_t t = m().now();
    m().post_key(t + pc::kMs, 0x1E61);  // a
    m().advance_to(t + 2 * pc::kMs);
    const std::uint64_t delivered = m().now();  // at the first safe point: this call's
    EXPECT_TRUE(gw_key_held(GW_SCAN_A));
    EXPECT_EQ(gw_inp(0x60), GW_SCAN_A);
    m().advance_to(delivered + pc::kTypedKeyHold - pc::kUs);
    EXPECT_TRUE(gw_key_held(GW_SCAN_A));
    m().advance_to(delivered + pc::kTypedKeyHold);
    EXPECT_FALSE(gw_key_held(GW_SCAN_A));
    EXPECT_EQ(gw_inp(0x60), GW_SCAN_A | 0x80);
    // A wait for the release ends at its moment.
    m().post_key(m().now(), 0x1F73);  // s
    const std::uint64_t pressed = m().now();
    while (gw_key_held(GW_SCAN_S) || gw_inp(0x60) != (GW_SCAN_S | 0x80)) gw_wait_us(1000);
    EXPECT_GE(m().now(), pressed + pc::kTypedKeyHold);
    EXPECT_LT(m().now(), pressed + pc::kTypedKeyHold + 2 * pc::kMs);
}

}  // namespace
}  // namespace gwtest
