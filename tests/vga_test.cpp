// The VGA adapter model: memory, latches and masks, registers, the raster and frames.
#include <algorithm>
#include <cstring>
#include <string>
#include <functional>

#include "pc_fixture.h"
#include "rom_tables.h"

namespace gwtest {
namespace {

using pc::inp;
using pc::outp;
using pc::outpw;
using pc::video_read;
using pc::video_write;

class VgaTest : public ModeTest {
protected:
    // The four plane bytes at one offset, planes 0..3.
    std::array<std::uint8_t, 4> planes(std::uint16_t off) {
        return {vga().plane_byte(0, off), vga().plane_byte(1, off), vga().plane_byte(2, off),
                vga().plane_byte(3, off)};
    }
    void put4(std::uint16_t off, std::array<std::uint8_t, 4> v) {
        for (int p = 0; p < 4; ++p) {
            outpw(0x3C4, std::uint16_t((1 << p) << 8 | 2));
            video_write(off, v[p]);
        }
    }
};

TEST_F(VgaTest, MapMaskChoosesThePlanesAWriteReaches) {
    struct Case {
        std::uint8_t mask;
        std::array<std::uint8_t, 4> expect;
    };
    for (const Case& c : {Case{0x01, {0xAB, 0, 0, 0}}, Case{0x05, {0xAB, 0, 0xAB, 0}},
                          Case{0x0F, {0xAB, 0xAB, 0xAB, 0xAB}}, Case{0x88, {0, 0, 0, 0xAB}},
                          Case{0x00, {0, 0, 0, 0}}}) {
        put4(100, {0, 0, 0, 0});
        outpw(0x3C4, std::uint16_t(c.mask << 8 | 2));
        video_write(100, 0xAB);
        EXPECT_EQ(planes(100), c.expect) << "map mask " << int(c.mask);
    }
}

TEST_F(VgaTest, ReadsLoadAllFourLatchesAndReturnTheSelectedPlane) {
    put4(500, {0x10, 0x21, 0x32, 0x43});
    for (int p = 0; p < 4; ++p) {
        outpw(0x3CE, std::uint16_t(p << 8 | 4));
        EXPECT_EQ(video_read(500), 0x10 + 0x11 * p);
        EXPECT_EQ(vga().latches(), 0x43322110u);
    }
}

TEST_F(VgaTest, BitMaskTakesTheUnmaskedBitsFromTheLatches) {
    put4(7, {0x12, 0x34, 0x56, 0x78});
    video_read(7);  // latches from offset 7
    outpw(0x3C4, 0x0F02);
    outpw(0x3CE, 0x0F08);  // low nibble from the byte, high nibble from the latches
    video_write(9, 0xAB);
    EXPECT_EQ(planes(9), (std::array<std::uint8_t, 4>{0x1B, 0x3B, 0x5B, 0x7B}));
    // Bit Mask 00h: a write stores the latches, whatever the byte; Map Mask still counts.
    outpw(0x3CE, 0x0008);
    outpw(0x3C4, 0x0B02);
    video_write(11, 0xFF);
    EXPECT_EQ(planes(11), (std::array<std::uint8_t, 4>{0x12, 0x34, 0, 0x78}));
    outp(0x3CF, 0xFF);
}

TEST_F(VgaTest, TheOtherWriteAndReadModesFollowTheirRegisters) {
    put4(40, {0xF0, 0x0F, 0xFF, 0x00});
    video_read(40);
    outpw(0x3C4, 0x0F02);
    outpw(0x3CE, 0x0105);  // write mode 1: the latches, whatever Bit Mask says
    outpw(0x3CE, 0x0008);
    video_write(41, 0x99);
    EXPECT_EQ(planes(41), planes(40));
    outpw(0x3CE, 0xFF08);
    outpw(0x3CE, 0x0205);  // write mode 2: colour bits spread over the planes
    video_write(42, 0x05);
    EXPECT_EQ(planes(42), (std::array<std::uint8_t, 4>{0xFF, 0x00, 0xFF, 0x00}));
    outpw(0x3CE, 0x0005);
    outpw(0x3CE, 0x1803);  // write mode 0 with XOR against the latches
    video_read(40);
    video_write(43, 0xFF);
    EXPECT_EQ(planes(43), (std::array<std::uint8_t, 4>{0x0F, 0xF0, 0x00, 0xFF}));
    outpw(0x3CE, 0x0003);
    outpw(0x3CE, 0x0805);  // read mode 1: colour compare with colour 5 over all planes
    outpw(0x3CE, 0x0502);
    outpw(0x3CE, 0x0F07);
    EXPECT_EQ(video_read(42), 0xFF);
    // F0/0F/FF/00: the high nibble's bits read 1, 0, 1, 0 across the planes (colour 5).
    EXPECT_EQ(video_read(40), 0xF0);
    outpw(0x3CE, 0x0005);
}

TEST_F(VgaTest, ChainFourAddressesPlaneByTheLowBitsAsModeThirteenDoes) {
    pc::bios_set_mode(0x13);
    EXPECT_EQ(vga().seq(4), 0x0E);
    for (std::uint16_t a : {0, 1, 2, 3, 321, 63999}) video_write(a, std::uint8_t(a % 251 + 1));
    for (std::uint16_t a : {0, 1, 2, 3, 321, 63999}) {
        EXPECT_EQ(vga().plane_byte(a & 3, a & 0xFFFC), a % 251 + 1) << a;
        EXPECT_EQ(video_read(a), a % 251 + 1);
    }
    // The display shows linear memory: pixel (1, 1) is address 321.
    std::vector<std::uint32_t> frame;
    int w = 0, h = 0;
    vga().compose(frame, w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(frame[321], vga().dac_rgb32(321 % 251 + 1));
    EXPECT_NEAR(vga().timing().refresh_hz(), 70.09, 0.01);
    EXPECT_EQ(vga().timing().total_lines, 449);
}

TEST_F(VgaTest, CrtcRegistersZeroToSevenAreProtectedByBitSevenOfRetraceEnd) {
    pc::bios_set_mode(0x13);  // leaves 11h = 8Eh
    ASSERT_EQ(vga().crtc(0x11), 0x8E);
    outpw(0x3D4, 0x5506);
    outpw(0x3D4, 0xFF07);
    EXPECT_EQ(vga().crtc(0x06), 0xBF);
    EXPECT_EQ(vga().crtc(0x07), 0x1F | 0x10);  // only the line compare bit gets through
    outpw(0x3D4, 0x4209);  // 09h is not protected
    EXPECT_EQ(vga().crtc(0x09), 0x42);
    outpw(0x3D4, 0x0E11);  // clear the protection
    outpw(0x3D4, 0x5506);
    EXPECT_EQ(vga().crtc(0x06), 0x55);
}

TEST_F(VgaTest, WordWritesToAnIndexPortWriteIndexThenData) {
    const auto t = traced([] { outpw(0x3D4, 0x1234); });
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].kind, pc::TraceEntry::Kind::out16);
    EXPECT_EQ(vga().crtc(0x14), 0x12 & 0xFF);  // register 34h does not exist: index wraps to 14h
    outpw(0x3C4, 0x0A02);
    EXPECT_EQ(vga().seq(2), 0x0A);
    EXPECT_EQ(inp(0x3C4), 0x02);
}

TEST_F(VgaTest, TheLibrarysModeHasItsGeometryAndTiming) {
    const pc::Geometry g = vga().geometry();
    EXPECT_EQ(g.width, 320);
    EXPECT_EQ(g.height, 240);
    EXPECT_EQ(g.pitch, 80);
    EXPECT_EQ(g.address_shift, 0);
    const pc::Timing t = vga().timing();
    EXPECT_EQ(t.total_lines, 527);
    EXPECT_EQ(t.dots_per_line, 800);
    EXPECT_EQ(t.display_lines, 480);
    EXPECT_EQ(t.retrace_start, 490);
    EXPECT_EQ(t.retrace_lines, 2);
    EXPECT_NEAR(t.refresh_hz(), 59.71, 0.005);
    EXPECT_EQ(vga().seq(4), 0x06);
    EXPECT_EQ(vga().misc(), 0xE3);
}

// Samples Input Status 1 across two frames in steps of `step` ns.
struct StatusProfile {
    std::uint64_t retrace_ns = 0, blank_ns = 0, total_ns = 0;
    int retrace_starts = 0;
};

TEST_F(VgaTest, InputStatusFollowsTheRaster) {
    const double line_ns = 800 / 25.175e6 * 1e9;
    StatusProfile p;
    const std::uint64_t step = 200;
    const std::uint64_t start = m().now();
    bool was = false;
    for (std::uint64_t t = start; t < start + 2 * 16'746'770; t += step) {
        const std::uint8_t s = vga().input_status_1(t);
        if (s & 8) p.retrace_ns += step;
        if (s & 1) p.blank_ns += step;
        if ((s & 8) && !was) ++p.retrace_starts;
        was = s & 8;
        p.total_ns += step;
    }
    EXPECT_EQ(p.retrace_starts, 2);
    EXPECT_NEAR(p.retrace_ns / 2.0, 2 * line_ns, 2.0 * step);
    // Blank: 47 whole lines at the bottom, and 160 of 800 dots of each of the 480 others.
    const double blank_per_frame = 47 * line_ns + 480 * line_ns * 160 / 800;
    EXPECT_NEAR(p.blank_ns / 2.0, blank_per_frame, 480.0 * step);
    // Retrace lies inside the vertical blank: bit 0 is set all through it.
    const std::uint64_t r = vga().next_retrace_after(start);
    EXPECT_EQ(vga().input_status_1(r) & 9, 9);
    EXPECT_EQ(vga().input_status_1(r - 1) & 8, 0);
}

TEST_F(VgaTest, StartAddressIsLatchedAtTheNextRetrace) {
    ASSERT_EQ(vga().latched_start(), 0);
    outpw(0x3D4, 0x4B0C);
    outpw(0x3D4, 0x000D);
    EXPECT_EQ(vga().start_address(), 0x4B00);
    EXPECT_EQ(vga().latched_start(), 0);
    const std::uint64_t r = vga().next_retrace_after(m().now());
    m().advance_to(r - 1);
    EXPECT_EQ(vga().latched_start(), 0);
    m().advance_to(r);
    EXPECT_EQ(vga().latched_start(), 0x4B00);
}

struct FrameCatcher : pc::HostLink {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> frames;  // time, pixel (0, 0)
    int w = 0, h = 0;
    double hz = 0;
    bool wants_frame(std::uint64_t) override { return true; }
    void frame(const pc::Frame& f) override {
        frames.emplace_back(f.time_ns, f.pixels[0]);
        w = f.width;
        h = f.height;
        hz = f.refresh_hz;
    }
};

// An access is in the frame of the retrace it ends before, and not in the frame of a
// retrace it ends on or after: at the retrace the machine shows what the accesses
// before it left (a pixel written, the latches a read loaded), and the retrace is
// handed over by the access that meets it, before that access. Each single access of
// pc.h, ending a nanosecond before the retrace, on it and a nanosecond after it; and
// a run of them up to a retrace the display was retimed to bring forward.
TEST_F(VgaTest, AnAccessEndingOnTheRetraceComesAfterIt) {
    struct AtRetrace : pc::HostLink {
        std::uint8_t byte = 0;
        std::uint32_t latch = 0;
        int retraces = 0;
        void retrace(std::uint64_t) override {
            if (retraces++) return;  // the first alone
            byte = pc::Machine::current().vga().plane_byte(2, 0x1234);
            latch = pc::detail::hot.latch;
        }
    };
    struct Case {
        const char* what;
        std::function<void()> access;
        bool reads;  // it loads the latches rather than writing plane 2 of offset 1234h
    };
    const Case cases[] = {
        {"a read", [] { video_read(0x1234); }, true},
        {"a write", [] { video_write(0x1234, 0x5A); }, false},
        {"a fused pixel read", [] { pc::video_point_read(0x1234, 2); }, true},
        {"a fused pixel write", [] { pc::video_point_write(0x1234, 2, 0x5A); }, false},
        {"a pixel write by its byte", [] { pc::video_pixel_write(0x1234 * 4 + 2, 0x5A); }, false},
    };
    const std::uint32_t noise = 0x11223344;
    for (const Case& c : cases) {
        for (const std::uint64_t late : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.what) + ", ending " + std::to_string(int(late) - 1) + " ns after the retrace");
            outpw(0x3C4, 0x0F02);
            video_write(0x2000, 0);
            outpw(0x3C4, 0x0402);
            outpw(0x3CE, 0x0204);  // Read Map Select: plane 2
            const std::uint64_t t0 = m().now();
            c.access();
            const std::uint64_t cost = m().now() - t0;
            std::memcpy(pc::detail::vram_bytes() + 4 * 0x1234, &noise, 4);
            video_read(0x2000);  // the latches: zero
            m().advance_to(pc::detail::hot.deadline);
            m().advance_to(pc::detail::hot.deadline - cost - 1 + late);
            AtRetrace host;
            m().link(&host);
            c.access();
            EXPECT_EQ(host.retraces, late == 0 ? 0 : 1);
            m().advance_to(pc::detail::hot.deadline);  // the retrace, if the access came before it
            m().link(nullptr);
            const bool before = late == 0;
            if (c.reads)
                EXPECT_EQ(host.latch, before ? std::uint32_t(0x11223344) : 0u);
            else
                EXPECT_EQ(host.byte, before ? 0x5A : 0x22);
        }
        // The retrace brought forward (Vertical Retrace Start six lines sooner) while
        // the clock runs on to it: the first access that meets it hands it over.
        SCOPED_TRACE(std::string(c.what) + ", the retrace brought forward");
        m().advance_to(pc::detail::hot.deadline);
        m().advance_to(pc::detail::hot.deadline - 300'000);
        const std::uint64_t due = pc::detail::hot.deadline;
        ASSERT_EQ(vga().crtc(0x10), 0xEA);
        outpw(0x3D4, 0xE410);
        const std::uint64_t sooner = pc::detail::hot.deadline;
        ASSERT_LT(sooner, due);
        AtRetrace host;
        m().link(&host);
        while (m().now() < sooner && host.retraces == 0) c.access();
        EXPECT_EQ(host.retraces, 1);
        EXPECT_GE(m().now(), sooner);
        m().link(nullptr);
        outpw(0x3D4, 0xEA10);
    }
}

TEST_F(VgaTest, EachRetraceHandsOverTheFrameScannedWithTheStartLatchedBefore) {
    FrameCatcher host;
    m().link(&host);
    vga().set_dac(7, 63, 0, 0);
    vga().set_dac(9, 0, 63, 0);
    put4(0x4B00, {7, 7, 7, 7});   // page 1 starts red
    put4(0x0000, {9, 9, 9, 9});   // page 0 starts green
    m().advance_to(vga().next_retrace_after(m().now()));
    ASSERT_EQ(host.frames.size(), 1u);
    EXPECT_EQ(host.frames[0].second, 0x00FF00u);  // page 0
    outpw(0x3D4, 0x4B0C);  // show page 1 from the next frame
    m().advance_to(vga().next_retrace_after(m().now()));
    EXPECT_EQ(host.frames.back().second, 0x00FF00u);  // this frame was still scanned from page 0
    m().advance_to(vga().next_retrace_after(m().now()));
    EXPECT_EQ(host.frames.back().second, 0xFF0000u);
    ASSERT_EQ(host.frames.size(), 3u);
    EXPECT_EQ(host.w, 320);
    EXPECT_EQ(host.h, 240);
    const double period = double(host.frames[2].first - host.frames[1].first);
    EXPECT_NEAR(1e9 / period, 59.71, 0.01);
    m().link(nullptr);
}

// A program's own reads of Input Status 1, back to back, sample the raster in time:
// each costs one read and sees what the beam shows at that moment. So the share of
// reads with the display blanked (bit 0) is the share of time blanked, and that with
// the vertical retrace (bit 3) the retrace's share of the frame; two million reads take
// two million reads' time.
TEST_F(VgaTest, BackToBackStatusReadsSampleTheRasterInTime) {
    struct Case {
        const char* mode;
        std::function<void()> set;
    };
    for (const Case& c : {Case{"240 lines", [] { video_mode(); }}, Case{"mode 13h", [] { pc::bios_set_mode(0x13); }}}) {
        SCOPED_TRACE(c.mode);
        c.set();
        const pc::Timing t = vga().timing();
        const double blanked = 1.0 - double(t.display_dots) * t.display_lines / (double(t.dots_per_line) * t.total_lines);
        const double retrace = double(t.retrace_lines) / t.total_lines;
        constexpr int kReads = 2'000'000;
        const std::uint64_t t0 = m().now();
        int bit0 = 0, bit3 = 0;
        for (int i = 0; i < kReads; ++i) {
            const std::uint8_t v = inp(0x3DA);
            bit0 += v & 1;
            bit3 += (v >> 3) & 1;
        }
        EXPECT_EQ(m().now() - t0, std::uint64_t(kReads) * m().costs().io);
        EXPECT_NEAR(double(bit0) / kReads, blanked, 0.01);
        EXPECT_NEAR(double(bit3) / kReads, retrace, 0.0005);
    }
}

// The library's own waits for the retrace, whose reads no program counts, go from
// change to change: a handful of reads, leaving at the moment the retrace begins.
TEST_F(VgaTest, TheLibrarysWaitsJumpStraightToTheChange) {
    const std::uint64_t r = vga().next_retrace_after(m().now());
    m().clear_trace();
    m().set_trace(true);
    pc::wait_input_status(0x08, 0x08);
    m().set_trace(false);
    EXPECT_LT(m().trace().size(), 2000u);  // one read per line boundary at most, not one per 0.4 us
    EXPECT_GE(m().now(), r);
    EXPECT_LT(m().now(), r + 2000);
}

TEST_F(VgaTest, PollingTheTickCountJumpsStraightToTheNextTick) {
    // A wait for the next tick costs a few calls, not one per 2.5 us.
    const std::uint32_t t0 = pc::bios_get_ticks();
    int calls = 1;
    while (pc::bios_get_ticks() == t0) ++calls;
    EXPECT_LE(calls, 20);
    EXPECT_EQ(m().tick_count(), t0 + 1);
}

TEST_F(VgaTest, DacPortsReadAndWriteSixBitEntries) {
    outp(0x3C8, 200);
    for (std::uint8_t v : {0x3F, 0x41, 0x12}) outp(0x3C9, v);  // 41h keeps six bits: 01h
    EXPECT_EQ(vga().dac(200), (std::array<std::uint8_t, 3>{0x3F, 0x01, 0x12}));
    outp(0x3C7, 200);
    EXPECT_EQ(inp(0x3C9), 0x3F);
    EXPECT_EQ(inp(0x3C9), 0x01);
    EXPECT_EQ(inp(0x3C9), 0x12);
    EXPECT_EQ(inp(0x3C9), vga().dac(201)[0]);  // the read index moved on
}

TEST_F(VgaTest, ModeThirteenStartsWithTheStandardPaletteAndClearedMemory) {
    put4(1234, {1, 2, 3, 4});
    pc::bios_set_mode(0x13);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(vga().dac(i), (std::array<std::uint8_t, 3>{pc::rom::startup_palette[3 * i],
                                                             pc::rom::startup_palette[3 * i + 1],
                                                             pc::rom::startup_palette[3 * i + 2]}));
    EXPECT_EQ(vga().dac(6), (std::array<std::uint8_t, 3>{42, 21, 0}));
    for (std::uint32_t o = 0; o < 65536; ++o) ASSERT_EQ(vga().plane_word(std::uint16_t(o)), 0u) << o;
}

TEST_F(VgaTest, TextModeShowsABlankScreenAtSeventyHertz) {
    pc::bios_set_mode(0x03);
    EXPECT_FALSE(vga().geometry().graphics);
    EXPECT_EQ(vga().geometry().width, 720);
    EXPECT_EQ(vga().geometry().height, 400);
    EXPECT_NEAR(vga().timing().refresh_hz(), 70.09, 0.01);
}


// The next change of Input Status 1, from any moment of two frames, in each of the
// three modes: the status there differs from now, and is the same as now a nanosecond
// before it and at every line start and display end in between (where alone it can
// change).
TEST_F(VgaTest, TheNextChangeOfInputStatusIsTheFirstMomentItDiffers) {
    for (int mode : {-1, 0x13, 0x03}) {
        if (mode > 0) pc::bios_set_mode(std::uint8_t(mode));
        const pc::Timing t = vga().timing();
        const std::uint64_t start = m().now();
        const std::uint64_t frame = vga().next_retrace_after(vga().next_retrace_after(start)) - vga().next_retrace_after(start);
        std::uint32_t seed = 1;
        for (std::uint64_t at = start; at < start + 2 * frame;) {
            const std::uint64_t next = vga().next_status_change_after(at);
            const std::uint8_t now = vga().input_status_1(at);
            ASSERT_GT(next, at);
            ASSERT_NE(vga().input_status_1(next), now) << "mode " << mode << " at " << at;
            ASSERT_EQ(vga().input_status_1(next - 1), now) << "mode " << mode << " at " << at;
            const pc::Raster r = vga().raster_at(at);
            std::uint64_t f = r.frame;
            for (int line = r.line;; ) {
                const std::uint64_t ends = vga().time_of(f, line, t.display_dots), begins = vga().time_of(f, line + 1, 0);
                if (ends > at && ends < next) ASSERT_EQ(vga().input_status_1(ends), now);
                if (begins >= next) break;
                if (begins > at) ASSERT_EQ(vga().input_status_1(begins), now) << "mode " << mode << " at " << at;
                if (++line == t.total_lines) line = 0, ++f;
            }
            // From the change itself, just after it and at an odd moment before the next.
            seed = seed * 1664525u + 1013904223u;
            at = (seed >> 28) < 5 ? next : (seed >> 28) < 10 ? next + 1 : at + 1 + (seed >> 12) % 40'000;
        }
    }
}

// ------------------------------------------------- quick ways against the plain one

// What a run leaves: the whole machine's digest (memory, registers, latches, clock),
// every frame handed over with a digest of the machine at its retrace, and what the
// run read.
struct QuickRun {
    std::uint64_t machine = 0;
    std::vector<std::uint64_t> frames;
    std::vector<std::uint8_t> read;
    bool operator==(const QuickRun&) const = default;
};

struct DigestAtRetrace : pc::HostLink {
    pc::Machine* m = nullptr;
    std::vector<std::uint64_t> frames;
    void retrace(std::uint64_t) override { frames.push_back(m->digest()); }
};

// On a fresh machine in the library's mode with memory full of noise, the clock moved
// to `before_deadline` ns short of the next retrace, then `run`.
QuickRun quick_run(bool access_by_access, std::int64_t before_deadline, const std::function<void(std::vector<std::uint8_t>&)>& run) {
    pc::MachineConfig config;
    config.access_by_access = access_by_access;
    pc::Machine m(config);
    _gw_reset_state();
    video_mode();
    std::uint32_t seed = 99;
    for (int p = 0; p < 4; ++p) {
        pc::outpw(0x3C4, std::uint16_t((1 << p) << 8 | 2));
        for (std::uint32_t o = 0; o < 0x10000; ++o) {
            seed = seed * 1664525u + 1013904223u;
            pc::video_write(std::uint16_t(o), std::uint8_t(seed >> 24));
        }
    }
    m.advance_to(pc::detail::hot.deadline - std::uint64_t(before_deadline));
    DigestAtRetrace host;
    host.m = &m;
    m.link(&host);
    QuickRun r;
    run(r.read);
    r.machine = m.digest();
    r.frames = host.frames;
    m.link(nullptr);
    return r;
}

TEST(QuickWays, RowRunsGiveWhatOneAccessAtATimeGives) {
    std::vector<std::uint8_t> src(0x20000);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = std::uint8_t(i * 7 % 5 == 0 ? 3 : i * 13);
    const pc::Costs costs;  // the machine's own: a pixel is a port write and a memory write
    const auto pixel = std::int64_t(costs.io + costs.vmem), half = std::int64_t(costs.vmem);
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> run;
    };
    const Case cases[] = {
        {"fill, doubled masks", [](auto&) { pc::outp(0x3C4, 2); pc::video_fill_row(1000, 0x44, 300, 9); }},
        {"fill, single bits", [](auto&) { pc::outp(0x3C4, 2); pc::video_fill_row(0x4B00, 0x01, 76800, 5); }},
        {"fill round the end of the window", [](auto&) { pc::outp(0x3C4, 2); pc::video_fill_row(0xFFFE, 0x22, 40, 1); }},
        {"fill through another register", [](auto&) { pc::outp(0x3C4, 3); pc::video_fill_row(10, 0x11, 20, 1); }},
        {"fill under a Bit Mask", [](auto&) { pc::outpw(0x3CE, 0x0F08); pc::outp(0x3C4, 2); pc::video_fill_row(10, 0x11, 90, 0xA5); }},
        {"put", [&](auto&) { pc::outp(0x3C4, 2); pc::video_put_row(2000, 0x88, 317, src.data(), false, 0); }},
        {"put, transparent", [&](auto&) { pc::outp(0x3C4, 2); pc::video_put_row(2000, 0x11, 4000, src.data(), true, 3); }},
        {"put round the end of the window", [&](auto&) { pc::outp(0x3C4, 2); pc::video_put_row(0xFFF0, 0x11, 100, src.data(), true, 3); }},
        {"put, the first mask with its index", [&](auto&) { pc::outp(0x3C4, 3); pc::video_put_row(700, 0x22, 72, src.data(), true, 3, true); }},
        {"put from video memory's own bytes", [&](auto&) {
             pc::outp(0x3C4, 2);
             pc::video_put_row(5, 0x11, 900, pc::detail::vram_bytes() + 23, false, 0);
         }},
        {"get", [](auto& out) { out.resize(700); pc::video_get_row(3000, 2, 700, out.data()); }},
        {"get a page", [](auto& out) { out.resize(76800); pc::video_get_row(0x9600, 0, 76800, out.data()); }},
        {"get round the end of the window", [](auto& out) { out.resize(64); pc::video_get_row(0xFFF8, 3, 64, out.data()); }},
        {"nothing", [](auto& out) { pc::video_fill_row(1, 0x11, 0, 2); pc::video_get_row(1, 0, 0, out.data()); }},
        {"rows put", [&](auto&) { pc::video_put_rows(2000, 0x22, 72, 0, 72, 16, 80, src.data(), 72, false, 0); }},
        {"rows put, transparent", [&](auto&) { pc::video_put_rows(2000, 0x88, 72, 0, 72, 16, 80, src.data(), 75, true, 3); }},
        {"rows put, cut on both sides", [&](auto&) { pc::video_put_rows(4000, 0x11, 90, 7, 61, 9, 80, src.data(), 90, true, 3); }},
        {"rows put, none of them on the page", [&](auto&) { pc::video_put_rows(10, 0x44, 40, 40, 0, 12, 80, src.data(), 40, false, 0); }},
        {"rows put, through another register", [&](auto&) { pc::outp(0x3C4, 3); pc::video_put_rows(9, 0x22, 30, 0, 30, 4, 80, src.data(), 30, false, 0); }},
        {"rows put round the end of the window", [&](auto&) { pc::video_put_rows(0xFF60, 0x44, 100, 3, 90, 5, 80, src.data(), 100, true, 3); }},
        {"rows put, transparent, every width to 150", [&](auto&) {
             for (std::uint32_t n = 1, at = 0; n <= 150; at += 3 * n, ++n)
                 pc::video_put_rows(std::uint16_t(0x4B00 + 7 * n), std::uint8_t(0x11 << (n & 3)), n, 0, n, 3, 80,
                                    src.data() + at, n, true, 3);
         }},
        {"rows put, a block of a page", [&](auto&) { pc::video_put_rows(0x4B00, 0x11, 320, 0, 320, 240, 80, src.data(), 320, false, 0); }},
        {"rows got", [](auto& out) { out.resize(72 * 16); pc::video_get_rows(3000, 1, 72, 16, 80, out.data(), 72); }},
        {"rows got round the end of the window", [](auto& out) { out.resize(5 * 64); pc::video_get_rows(0xFF80, 2, 60, 5, 80, out.data(), 64); }},
        {"rows got, a page", [](auto& out) { out.resize(76800); pc::video_get_rows(0x9600, 0, 320, 240, 80, out.data(), 320); }},
        {"rows got, every width to 150", [](auto& out) {
             out.resize(150 * 151 / 2 * 3);
             for (std::uint32_t n = 1, at = 0; n <= 150; at += 3 * n, ++n)
                 pc::video_get_rows(std::uint16_t(0x4B00 + 7 * n), n & 3, n, 3, 80, out.data() + at, n);
         }},
        {"points along a row", [&](auto&) { pc::video_point_row(1234, 3, 300, src.data()); }},
        {"points round the end of the window", [&](auto&) { pc::video_point_row(0xFFF0, 2, 80, src.data()); }},
        {"points under a Bit Mask", [&](auto&) { pc::outpw(0x3CE, 0x3C08); pc::video_point_row(50, 1, 40, src.data()); }},
        {"latch copies by columns", [](auto&) { _enable_copy4(); pc::video_copy_columns(0x0130, 0x9630, 19, 16, 80); _disable_copy4(); }},
        {"latch copies onto themselves", [](auto&) { _enable_copy4(); pc::video_copy_columns(500, 500, 30, 30, 80); _disable_copy4(); }},
        {"latch copies overlapping", [](auto&) { _enable_copy4(); pc::video_copy_columns(501, 500, 30, 30, 80); _disable_copy4(); }},
        {"latch copies round the window's end", [](auto&) { _enable_copy4(); pc::video_copy_columns(0xFF00, 0x4B00, 40, 8, 80); _disable_copy4(); }},
        {"latch copies into two planes", [](auto&) {
             _enable_copy4();
             pc::outp(0x3C5, 0x05);
             pc::video_copy_columns(0x4B00, 0x9600, 80, 240, 80);
             _disable_copy4();
         }},
        {"copies without the latch state", [](auto&) { pc::outpw(0x3C4, 0x0F02); pc::video_copy_columns(100, 9000, 10, 10, 80); }},
    };
    for (const Case& c : cases) {
        for (std::int64_t before : {std::int64_t(10'000'000), std::int64_t(0), std::int64_t(1), pixel * 5 - half - 1,
                                    pixel * 5 - half, pixel * 5 - 1, pixel * 5, pixel * 5 + 1, pixel * 70 + 333, pixel * 72 * 5 + 77}) {
            const QuickRun quick = quick_run(false, before, c.run), plain = quick_run(true, before, c.run);
            EXPECT_EQ(quick.frames.size(), plain.frames.size()) << c.what << ", " << before << " ns before a retrace";
            EXPECT_TRUE(quick == plain) << c.what << ", " << before << " ns before a retrace";
        }
    }
}

// The clock counts down to the next deadline, or to a moment 2^62 ns on where that is
// further off. A count that ends short of the deadline changes nothing: the accesses
// that meet its end go the ordinary way and take their time, no frame is handed over
// early, and the count starts again, on to the deadline.
TEST(QuickWays, ACountEndingShortOfTheDeadlineChangesNothing) {
    const pc::Costs costs;
    const std::uint64_t pair = costs.io + costs.vmem;
    for (const std::uint64_t short_by : {std::uint64_t(0), std::uint64_t(1), pair - 1, pair, pair + 1, 5 * pair}) {
        const auto run = [&](std::vector<std::uint8_t>& out) {
            using pc::detail::hot;
            // As a count begun 2^62 ns before a deadline further off than that would be.
            const std::uint64_t now = pc::detail::clock_now();
            hot.count_to = now + short_by;
            hot.left = std::int64_t(short_by);
            pc::outp(0x3C4, 2);
            pc::video_fill_row(1000, 0x11, 3, 4);
            out.push_back(std::uint8_t(pc::video_point_read(100, 1)));
            pc::video_point_write(200, 2, 7);
            out.push_back(pc::video_read(300));
            pc::video_write(301, 9);
            pc::video_pixel_write(4000, 3);
            out.push_back(std::uint8_t(pc::video_point_read(100, 3)));
            EXPECT_EQ(hot.count_to, hot.deadline) << short_by;
        };
        const QuickRun quick = quick_run(false, 10'000'000, run), plain = quick_run(true, 10'000'000, run);
        EXPECT_TRUE(quick == plain) << short_by << " ns left";
        EXPECT_TRUE(quick.frames.empty()) << short_by << " ns left";
    }
}

// Waits for the display from every part of a frame: alone, one right after another
// (the second may end at once), with a key falling due in the middle, and on machines
// slow enough that a line's blanking does not outlast two reads.
TEST(QuickWays, WaitsForTheDisplayGiveWhatReadByReadGives) {
    struct Wait {
        std::uint8_t mask, want;
    };
    const std::vector<std::vector<Wait>> programs = {
        {{0x08, 0x08}},                            // a retrace
        {{0x01, 0x00}, {0x08, 0x08}},              // a page flip's two waits
        {{0x08, 0x08}, {0x08, 0x08}, {0x08, 0x00}}, // again at once, then its end
        {{0x09, 0x01}, {0x01, 0x01}, {0x09, 0x00}}, // blank without retrace, blank, display
    };
    for (double factor : {1.0, 0.4, 0.1, 7.0}) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            for (std::int64_t before : {std::int64_t(1), std::int64_t(400), std::int64_t(60'000), std::int64_t(2'000'000),
                                        std::int64_t(9'876'543), std::int64_t(16'000'000)}) {
                for (bool key : {false, true}) {
                    auto run = [&](bool access_by_access) {
                        pc::MachineConfig config;
                        config.access_by_access = access_by_access;
                        config.speed = pc::Speed{factor, "x"};
                        pc::Machine m(config);
                        _gw_reset_state();
                        video_mode();
                        m.advance_to(pc::detail::hot.deadline - std::uint64_t(before));
                        if (key) m.post_key(m.now() + 7'000'000, 0x1C0D);  // in the middle of a frame
                        DigestAtRetrace host;
                        host.m = &m;
                        m.link(&host);
                        std::vector<std::uint64_t> after;
                        for (int round = 0; round < 3; ++round)
                            for (const Wait& w : programs[p]) {
                                pc::wait_input_status(w.mask, w.want);
                                after.push_back(m.digest(false));
                            }
                        after.push_back(m.digest());
                        m.link(nullptr);
                        return std::make_pair(after, host.frames);
                    };
                    EXPECT_TRUE(run(false) == run(true)) << "program " << p << " at " << factor << ", " << before
                                                         << " ns before a retrace" << (key ? ", a key" : "");
                }
            }
        }
    }
}

}  // namespace
}  // namespace gwtest
