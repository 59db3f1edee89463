// The machine-speed model: what a factor changes (every cost, and only the costs), the
// factors outside the range held to it, and programs that end at the slowest and the
// fastest machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "internal.h"
#include "machine.h"

namespace gwtest {
namespace {

// From the slowest to the fastest machine the model takes, with the named ones and a
// few that divide no cost evenly.
const double kFactors[] = {pc::kSlowestSpeed, 0.0173, 0.4, 1.0, 2.5, 3.0, 7.7, pc::kFastestSpeed};

pc::MachineConfig at(double factor) {
    pc::MachineConfig c;
    c.speed = pc::Speed{factor, std::to_string(factor)};
    return c;
}

// The virtual time `f` took, on the running machine.
template <typename F>
std::uint64_t time_of(pc::Machine& m, F f) {
    const std::uint64_t t0 = m.now();
    f();
    return m.now() - t0;
}

// What the display and the tick clock do, whatever the machine's speed: the frame's
// length measured over a few frames after the mode is set, and the first tick after
// each of a few fixed moments.
struct Timing {
    std::uint64_t frames_ns;
    std::vector<std::uint64_t> ticks;
    bool operator==(const Timing&) const = default;
};

Timing timing_of(pc::Machine& m) {
    Timing t;
    const std::uint64_t r0 = m.vga().next_retrace_after(m.now());
    std::uint64_t r = r0;
    for (int i = 0; i < 10; ++i) r = m.vga().next_retrace_after(r);
    t.frames_ns = (r - r0 + 5) / 10;  // the frames' lengths differ by their rounding to the ns
    for (std::uint64_t at : {0ull, 1'000'000ull, 7'654'321'000ull, 86'000'000'000'000ull}) t.ticks.push_back(m.next_tick_after(at));
    return t;
}

TEST(Speed, AFactorDividesEveryCostAndTheDisplayAndTickKeepTheirTime) {
    Timing at_486;
    {
        pc::Machine m;
        _gw_reset_state();
        video_mode();
        at_486 = timing_of(m);
    }
    const pc::Costs base;
    for (double f : kFactors) {
        SCOPED_TRACE(f);
        pc::Machine m(at(f));
        _gw_reset_state();
        const pc::Costs& c = m.costs();
        for (auto field : pc::Costs::kFields) {
            // Each cost is the 486's divided by the factor, to the nearest nanosecond,
            // and never clamped: the range keeps the cheapest at one or more.
            EXPECT_GE(c.*field, 1u);
            EXPECT_LE(std::abs(double(c.*field) - double(base.*field) / f), 0.5);
        }
        EXPECT_GE(time_of(m, [] { video_mode(); }), c.set_mode);
        EXPECT_EQ(timing_of(m), at_486);
        // A pixel is a port write and a memory write; a cleared page is the index
        // write and then a plane and a byte for each of its 76,800 pixels.
        EXPECT_EQ(time_of(m, [] { point(10, 20, 3); }), c.io + c.vmem);
        EXPECT_EQ(time_of(m, [] { getcolor(10, 20); }), c.io + c.vmem);
        EXPECT_EQ(time_of(m, [] { cls(5); }), c.io + 76800 * (c.io + c.vmem));
        EXPECT_EQ(time_of(m, [] { text_mode(); }), c.set_mode);  // 1.5 s at the slowest: no wrap
    }
}

TEST(Speed, FactorsOutsideTheRangeAreHeldToIt) {
    const pc::Costs slowest = pc::Costs::for_speed(pc::kSlowestSpeed);
    const pc::Costs fastest = pc::Costs::for_speed(pc::kFastestSpeed);
    for (double f : {0.0, -1.0, 1e-300, 0.001, std::nan("")}) EXPECT_EQ(pc::Costs::for_speed(f).set_mode, slowest.set_mode) << f;
    for (double f : {21.0, 1e6, 1e300}) EXPECT_EQ(pc::Costs::for_speed(f).cli_sti, fastest.cli_sti) << f;
}

// A program that waits in every way the library waits: for the display and the
// retrace (show_page), for the retrace (set_palette), for ticks (delays and tones).
// Returns how long each flip took.
std::vector<std::uint64_t> waiting_program() {
    std::vector<std::uint64_t> flips;
    video_mode();
    std::uint8_t pal[768];
    get_palette(pal);
    for (int i = 0; i < 6; ++i) {
        set_draw_page(std::int8_t(i % 2));
        circle(160, 120, std::int16_t(10 + 10 * i), std::uint8_t(i + 1), 1);
        print_text(10, 10, "waiting");
        const std::uint64_t t0 = pc::Machine::current().now();
        show_page(std::uint8_t(i % 2));
        flips.push_back(pc::Machine::current().now() - t0);
        set_palette(pal, std::int16_t(i % 2));
    }
    delay_ticks(3);
    play_sound(440, 2);
    delay_seconds(1);
    text_mode();
    return flips;
}

TEST(Speed, EveryFactorRunsToItsEndAndEachWaitEnds) {
    for (double f : kFactors) {
        SCOPED_TRACE(f);
        pc::Machine m(at(f));
        _gw_reset_state();
        const std::uint32_t ticks0 = m.tick_count();
        const std::vector<std::uint64_t> flips = waiting_program();
        // Each flip took at most a frame or two, and on a slow machine the reads of
        // Input Status 1 on top: at most one for each change of its bits in a frame
        // (two a line), and a few more.
        const std::uint64_t reads = 2ull * 527 + 8;
        for (std::uint64_t t : flips) EXPECT_LT(t, 2 * timing_of(m).frames_ns + reads * m.costs().io);
        EXPECT_GE(m.tick_count() - ticks0, 3u + 2u + 18u);
    }
}

// On the slowest machine a read of Input Status 1 outlasts a whole line, but not a
// vertical retrace: a loop of reads still sees every retrace begin and end.
TEST(Speed, AWaitForTheRetraceEndsWhenEachReadOutlastsTheStatesItWaitsFor) {
    pc::Machine m(at(pc::kSlowestSpeed));
    _gw_reset_state();
    video_mode();
    ASSERT_GT(m.costs().io, 32'000u) << "a read should outlast a line here";
    for (int wait = 0; wait < 5; ++wait) {
        int reads = 0;
        while (!(pc::inp(0x3DA) & 0x08)) ASSERT_LT(++reads, 2 * 527 + 8);
        int more = 0;
        while (pc::inp(0x3DA) & 0x08) ASSERT_LT(++more, 8);  // and for its end
        pc::outpw(0x3C4, 0x0F02);  // other work between the waits
    }
}

}  // namespace
}  // namespace gwtest
