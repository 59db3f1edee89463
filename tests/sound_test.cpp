// The tick clock, the delays counted in it, and speaker tones.
#include <algorithm>
#include <cmath>
#include <set>

#include "pc_fixture.h"
#include "render.h"

namespace gwtest {
namespace {

constexpr double kTickNs = 65536.0 / 1193182.0 * 1e9;  // 54.9254 ms

class ClockTest : public PcTest {
protected:
    pc::MachineConfig config() override {
        pc::MachineConfig c;
        c.clock_seconds = clock_seconds_;
        return c;
    }
    std::uint32_t clock_seconds_ = 9 * 3600;
};

TEST_F(ClockTest, GetClockIsTheBiosTickCount) {
    const auto expect = std::uint32_t(9 * 3600 * 1193182ull / 65536);
    EXPECT_EQ(get_clock(), expect);
    EXPECT_EQ(get_clock(), get_clock());  // within one tick
    m().run_for(pc::kSecond);
    EXPECT_EQ(get_clock(), m().tick_count());
    EXPECT_NEAR(double(get_clock() - expect), 18.2, 1.0);
}

TEST_F(ClockTest, DelaysLastTheirTicks) {
    struct Case {
        int ticks;
    };
    for (int ticks : {0, 1, 2, 5, 18, 100}) {
        m().run_for(std::uint64_t(kTickNs / 3));  // start somewhere inside a tick
        const std::uint64_t t0 = m().now();
        const std::uint32_t c0 = get_clock();
        delay_ticks(std::uint16_t(ticks));
        EXPECT_EQ(get_clock() - c0, std::uint32_t(ticks)) << ticks;
        const double lasted = double(m().now() - t0) / kTickNs;
        EXPECT_GE(lasted, ticks - 1.0) << ticks;
        EXPECT_LE(lasted, ticks + 0.01) << ticks;
    }
}

TEST_F(ClockTest, DelaySecondsCountsEighteenTicksASecond) {
    for (auto [seconds, ticks] : {std::pair{0, 0}, std::pair{1, 18}, std::pair{3, 54}}) {
        const std::uint32_t c0 = get_clock();
        delay_seconds(std::uint16_t(seconds));
        EXPECT_EQ(get_clock() - c0, std::uint32_t(ticks)) << seconds;
    }
}

class ClockAtTest : public ClockTest, public ::testing::WithParamInterface<std::uint32_t> {
protected:
    void SetUp() override {
        clock_seconds_ = GetParam();
        ClockTest::SetUp();
    }
};

// 01:59:59 has the low word of the count about to overflow; 23:59:59 is a second
// before the midnight restart of the count.
TEST_P(ClockAtTest, AWaitLastsItsLengthAcrossAnOverflowAndAcrossMidnight) {
    const std::uint64_t t0 = m().now();
    delay_ticks(60);
    const double lasted = double(m().now() - t0) / kTickNs;
    EXPECT_GE(lasted, 59.0);
    EXPECT_LE(lasted, 60.01);
}

INSTANTIATE_TEST_SUITE_P(Edges, ClockAtTest, ::testing::Values(std::uint32_t(1 * 3600 + 59 * 60 + 59), std::uint32_t(23 * 3600 + 59 * 60 + 59)));

TEST_F(ClockTest, TheCountRestartsAtMidnightWithTheFlag) {
    clock_seconds_ = 23 * 3600 + 59 * 60 + 59;
    TearDown();
    SetUp();
    EXPECT_GT(get_clock(), 0x1800B0u - 20);
    EXPECT_FALSE(m().midnight_flag());
    m().run_for(2 * pc::kSecond);
    EXPECT_LT(get_clock(), 40u);
    EXPECT_TRUE(m().midnight_flag());
    get_clock();
    EXPECT_FALSE(m().midnight_flag());  // handed over once
}

// -------------------------------------------------------------- the speaker

class SoundTest : public PcTest {};

TEST_F(SoundTest, FrequenciesBecomeTimerDivisors) {
    struct Case {
        int frequency;
        std::uint32_t divisor;
    };
    for (Case c : {Case{440, 2712}, Case{261, 4571}, Case{1000, 1193}, Case{100, 11932}, Case{65535, 18},
                   Case{19, 62804}, Case{18, 65535}, Case{1, 65535}}) {
        sound_on(std::uint16_t(c.frequency));
        EXPECT_EQ(m().speaker().state().divisor, c.divisor) << c.frequency;
        EXPECT_TRUE(m().speaker().state().tone()) << c.frequency;
    }
    sound_off();
    EXPECT_FALSE(m().speaker().state().tone());
}

// Channel 2 in mode 3, read back through the counter latch command as a program does:
// an even divisor N counts N, N - 2, ... 2 in each half of the square wave; an odd one
// loads N - 1 and counts down by two as well, so it never shows an odd value or N.
TEST_F(SoundTest, ChannelTwoInSquareWaveModeCountsDownByTwo) {
    struct Case {
        std::uint16_t divisor;
        std::uint16_t highest, lowest;
    };
    for (const Case c : {Case{2705, 2704, 0}, Case{2704, 2704, 2}, Case{5, 4, 0}, Case{4, 4, 2}, Case{3, 2, 0}}) {
        SCOPED_TRACE(c.divisor);
        _sound_on(c.divisor);
        std::set<std::uint16_t> seen;
        // Over some periods at the speed of the reads (which drift against the counter).
        const int samples = std::max(3000, 3 * c.divisor);
        for (int i = 0; i < samples; ++i) {
            pc::outp(0x43, 0x80);  // latch channel 2
            const std::uint8_t low = pc::inp(0x42);
            seen.insert(std::uint16_t(pc::inp(0x42) << 8 | low));
        }
        EXPECT_EQ(*seen.rbegin(), c.highest);
        EXPECT_EQ(*seen.begin(), c.lowest);
        for (std::uint16_t v : seen) EXPECT_EQ(v % 2, 0) << v;
        if (c.divisor < 10) EXPECT_EQ(seen.size(), std::size_t(c.highest - c.lowest) / 2 + 1);
        sound_off();
    }
}

TEST_F(SoundTest, ZeroHertzIsSilence) {
    sound_on(440);
    sound_on(0);
    EXPECT_FALSE(m().speaker().state().tone());
    play_sound(0, 2);  // a silent pause
    EXPECT_FALSE(m().speaker().state().tone());
}

TEST_F(SoundTest, SoundOnProgramsChannelTwoAndKeepsTheOtherBitsOfPortB) {
    pc::outp(0x61, 0x0C);  // parity and I/O check bits
    const auto t = traced([] { _sound_on(0x1234); });
    std::vector<std::pair<std::uint32_t, std::uint32_t>> outs;  // port 61h: its writable bits
    for (const auto& e : t)
        if (e.kind == pc::TraceEntry::Kind::out8) outs.emplace_back(e.address, e.address == 0x61 ? e.value & 0x0F : e.value);
    EXPECT_EQ(outs, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                        {0x43, 0xB6}, {0x42, 0x34}, {0x42, 0x12}, {0x61, 0x0F}}));
    sound_off();
    EXPECT_EQ(pc::inp(0x61) & 0x0F, 0x0C);
    const std::size_t changes = m().speaker().record().size();
    sound_off();  // silent already: nothing changes
    EXPECT_EQ(m().speaker().record().size(), changes);
}

TEST_F(SoundTest, PlaySoundLeavesATimedToneInTheRecord) {
    m().run_for(std::uint64_t(kTickNs / 2));
    const std::uint64_t t0 = m().now();
    play_sound(261, 3);
    const auto& rec = m().speaker().record();
    ASSERT_GE(rec.size(), 3u);
    const pc::SpeakerState& on = rec[rec.size() - 2];
    const pc::SpeakerState& off = rec.back();
    EXPECT_TRUE(on.tone());
    EXPECT_NEAR(on.frequency(), 261.0, 0.1);
    EXPECT_GE(on.time_ns, t0);
    EXPECT_FALSE(off.tone());
    const double ticks = double(off.time_ns - on.time_ns) / kTickNs;
    EXPECT_GT(ticks, 2.0);
    EXPECT_LE(ticks, 3.01);
    // A tone of no ticks is a click at most.
    play_sound(440, 0);
    EXPECT_LT(m().speaker().record().back().time_ns - m().speaker().record()[m().speaker().record().size() - 2].time_ns,
              std::uint64_t(kTickNs));
}

TEST_F(SoundTest, ARunningToneOutlivesTheCall) {
    sound_on(440);
    m().run_for(pc::kSecond);
    EXPECT_TRUE(m().speaker().state().tone());
    // The timer's output toggles at the tone's rate (port 61h bit 5).
    int changes = 0;
    const std::uint64_t t0 = m().now();
    bool last = pc::inp(0x61) & 0x20;
    for (int i = 0; i < 10'000; ++i) {
        m().run_for(10'000);  // 10 us steps over 0.1 s
        const bool now = pc::inp(0x61) & 0x20;
        changes += now != last;
        last = now;
    }
    EXPECT_NEAR(changes, 2 * 440 * double(m().now() - t0) / 1e9, 2);
}

TEST_F(SoundTest, TheRecordRendersToATone) {
    m().run_for(pc::kSecond / 10);
    sound_on(440);
    m().run_for(pc::kSecond);
    sound_off();
    m().run_for(pc::kSecond / 10);
    pc::SpeakerRenderer r(m().speaker(), 44100);
    std::vector<std::int16_t> pcm;
    r.render_until(m().now(), pcm);
    EXPECT_NEAR(double(pcm.size()), 1.2 * 44100, 2);
    // Count rising zero crossings in the middle of the tone: 440 a second.
    int rising = 0;
    for (std::size_t i = 44100 * 3 / 10; i < 44100 * 13 / 10 - 44100 / 5; ++i)
        rising += pcm[i - 1] < 0 && pcm[i] >= 0;
    EXPECT_NEAR(rising, 440 * 0.8, 3);
    // Silence before the tone.
    for (std::size_t i = 0; i < 4000; ++i) ASSERT_EQ(pcm[i], 0);
}

}  // namespace
}  // namespace gwtest
