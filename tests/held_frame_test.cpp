// Frames held at their retrace and composed later (held_frame.h) against the frames
// composed at their retrace. Each program below writes the page on show, one kind of
// write a frame, right after the retrace that ended the frame held; a write path that
// forgot to ask the watch changes what a held frame shows, and its picture composed a
// frame or three later differs from the one composed at its retrace.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <future>
#include <vector>

#include "glimwave.h"
#include "held_frame.h"
#include "internal.h"
#include "machine.h"
#include "vga_regs.h"

namespace gwtest {
namespace {

// Holds every frame and composes it at its retrace too; composes each held frame at
// the next retrace or, every second one, three retraces on, and at the end, and keeps
// what differed. Every third frame is taken away from the adapter (detached) at the
// retrace after its own, when some of what it shows may have been copied and the rest
// not, and composed on a thread of its own while the adapter runs on.
class HeldFrameCheck : public pc::HostLink {
public:
    explicit HeldFrameCheck(pc::Machine& m) : m_(m) {}
    bool wants_frame(std::uint64_t) override {
        m_.vga().compose(reference_, width_, height_);  // what the retrace will compose
        return false;
    }
    bool holds_frame(std::uint64_t) override { return true; }
    // Handed over before retrace() counts the retrace it came with.
    void held_frame(const pc::HeldFrame& h) override {
        const bool away = held_ % 3 == 2;
        waiting_.push_back({h, reference_, width_, height_, retraces_ + 2 + (held_++ % 2) * 2,
                            away ? retraces_ + 2 : 0});
    }
    void retrace(std::uint64_t) override {
        ++retraces_;
        for (Waiting& w : waiting_)
            if (w.away == retraces_) {
                w.elsewhere = std::async(std::launch::async, compose_elsewhere, w.held.detached()).share();
                w.held = {};
            }
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            if (it->due > retraces_) {
                ++it;
                continue;
            }
            check(*it);
            it = waiting_.erase(it);
        }
    }
    void finish() {
        for (const Waiting& w : waiting_) check(w);
        waiting_.clear();
    }
    int checked = 0, differ = 0;
    std::string first;

private:
    struct Waiting {
        pc::HeldFrame held;
        std::vector<std::uint32_t> picture;
        int width, height;
        std::uint64_t due;
        std::uint64_t away;  // the retrace it is detached at (0: never)
        std::shared_future<pc::HeldFrame> elsewhere = {};  // its picture, composed on another thread
    };
    // The frame composed on this thread; it comes back as a copy of that picture.
    static pc::HeldFrame compose_elsewhere(const pc::HeldFrame& h) {
        pc::Frame f = h.frame();
        f.time_ns = h.time_ns();
        return pc::HeldFrame::of(f);
    }
    void check(const Waiting& w) {
        ++checked;
        const pc::HeldFrame held = w.elsewhere.valid() ? w.elsewhere.get() : w.held;
        const pc::Frame f = held.frame();
        const bool same = f.width == w.width && f.height == w.height &&
                          std::memcmp(f.pixels, w.picture.data(), w.picture.size() * 4) == 0;
        if (same) return;
        if (differ++ == 0) first = "the frame held at " + std::to_string(f.time_ns) + " ns";
    }
    pc::Machine& m_;
    std::vector<std::uint32_t> reference_;
    int width_ = 0, height_ = 0;
    std::uint64_t retraces_ = 0, held_ = 0;
    std::deque<Waiting> waiting_;
};

// The next frame: the end of this vertical retrace, then the start of the next, and a
// read that hands that retrace over (the waits leave it to the next access), so that
// the step after it runs clear of the deadline, on its quick paths.
void next_frame() {
    pc::wait_input_status(8, 0);
    pc::wait_input_status(8, 8);
    pc::inp(0x3DA);
}

// Each step right after a retrace, alone in its frame.
void each_frame(const std::vector<std::function<void()>>& steps) {
    for (const auto& step : steps) {
        next_frame();
        step();
    }
    next_frame();
}

void expect_held_as_composed(const std::function<void()>& program) {
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "access by access" : "quick");
        pc::MachineConfig config;
        config.access_by_access = plain;
        pc::Machine m(config);
        _gw_reset_state();
        HeldFrameCheck check(m);
        m.link(&check);
        program();
        check.finish();
        m.link(nullptr);
        EXPECT_GT(check.checked, 8);
        EXPECT_EQ(check.differ, 0) << check.first << " and " << check.differ - 1 << " more of " << check.checked;
    }
}

// Pages of the library's mode: page p from offset p * 4B00h.
constexpr std::uint16_t kPage1 = 0x4B00;

void crtc(std::uint8_t index, std::uint8_t value) { pc::outpw(0x3D4, std::uint16_t(value << 8 | index)); }

struct Program {
    const char* name;
    std::function<void()> run;
};

// ------------------------------------------------------------ the programs

void points_and_pixels() {
    video_mode();
    each_frame({[] { point(10, 10, 5); }, [] { point(319, 239, 6); },
                [] { pc::video_point_write(80 * 120 + 40, 2, 7); },
                [] { pc::video_pixel_write(std::size_t(80 * 200 + 3) * 4 + 1, 8); },
                [] {
                    const std::uint8_t row[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
                    pc::video_point_row(80 * 50 + 10, 1, 9, row);
                },
                [] { pc::video_write(80 * 60, 0x33); }});
}

void lines_rectangles_and_circles() {
    video_mode();
    each_frame({[] { line(0, 0, 319, 239, 4); }, [] { line(5, 100, 300, 100, 9); },
                [] { line(200, 0, 200, 239, 10); }, [] { rectangle(20, 20, 120, 90, 11, 0); },
                [] { rectangle(40, 40, 200, 200, 12, 1); }, [] { circle(160, 120, 60, 13, 0); },
                [] { circle(100, 100, 30, 14, 1); }, [] { circle(0, 0, 90, 15, 1); }});
}

void text() {
    video_mode();
    each_frame({[] { print_text(8, 8, "held"); }, [] { shadow_text(30, 60, "frames", 2, 2, 3); },
                [] { text_char(300, 200, 'x'); },
                [] {
                    set_text_magnify(3, 2);
                    print_text(10, 150, "big");
                },
                [] {
                    set_text_direction(1);
                    print_text(250, 20, "down");
                }});
}

void fill_cls_and_page_copies() {
    video_mode();
    each_frame({[] { rectangle(50, 50, 150, 150, 3, 0); }, [] { paint(100, 100, 4, 3); },
                [] { cls(9); },
                [] {
                    set_draw_page(1);
                    cls(17);
                    set_draw_page(0);
                },
                [] { copy_page(1, 0); }});
}

void blocks_and_images() {
    video_mode();
    static std::vector<std::uint8_t> block;
    static IMAGE* image = nullptr;
    set_draw_page(1);
    for (int i = 0; i < 30; ++i) circle(std::int16_t(20 + 8 * i), 120, std::int16_t(5 + i), std::uint8_t(i + 1), 1);
    set_draw_page(0);
    block.resize(std::size_t(block_size(0, 0, 99, 59)));
    get_block(1, 0, 80, 99, 139, block.data());
    each_frame({[] { put_block(0, 10, 10, block.data()); },
                [] { copy_block(1, 100, 80, 199, 159, 0, 150, 50); },
                [] { move_block(0, 10, 10, 89, 49, 120, 150); },
                [] { image = get_image(1, 40, 90, 111, 105); },
                [] { put_image(image, 0, 3, 200); }, [] { erase_image(image, 1, 0, 3, 200); },
                [] { free_image(image); }});
}

void images_captured_into_memory_on_show() {
    video_mode();
    for (int i = 0; i < 12; ++i) circle(std::int16_t(20 + 25 * i), 40, 12, std::uint8_t(i + 1), 1);
    // The picture from the end of the third page on, where captured images go.
    crtc(pc::vga_reg::kCrtcStartHigh, 0xE1);
    crtc(pc::vga_reg::kCrtcStartLow, 0x00);
    static IMAGE* images[3] = {};
    each_frame({[] { images[0] = get_image(0, 0, 20, 71, 59); },
                [] { images[1] = get_image(0, 100, 28, 171, 52); },
                [] { images[2] = get_image(0, 200, 30, 215, 31); },
                [] {
                    for (IMAGE*& im : images) free_image(im), im = nullptr;
                    free_image_space();
                },
                [] { images[0] = get_image(0, 150, 25, 233, 55); }, [] { free_image(images[0]); }});
}

void runs_through_pc_h() {
    video_mode();
    each_frame({[] { pc::video_stosb(80 * 10, 0x44, 300); },
                [] {
                    pc::outpw(0x3CE, 0x0008);  // Bit Mask 00h: latch copies
                    pc::video_movsb(80 * 30, kPage1, 800);
                },
                [] {
                    const std::uint8_t masks[6] = {1, 2, 4, 8, 3, 15};
                    pc::video_copy_masked(80 * 90, kPage1 + 7, masks, 6);
                },
                [] { pc::video_copy_columns(80 * 100 + 5, kPage1, 7, 40, 80); },
                [] { pc::outpw(0x3CE, 0xFF08); },
                [] { pc::video_fill_row(80 * 150, 0x11, 77, 0x21); },
                [] {
                    std::uint8_t row[64];
                    for (int i = 0; i < 64; ++i) row[i] = std::uint8_t(i);
                    pc::video_put_row(80 * 160, 0x02, 64, row, true, 5);
                },
                [] {
                    std::uint8_t rows[40 * 30];
                    for (int i = 0; i < 40 * 30; ++i) rows[i] = std::uint8_t(i * 7);
                    pc::video_put_rows(80 * 170 + 2, 0x04, 40, 3, 30, 30, 80, rows, 40, false, 0);
                },
                [] {
                    pc::PointWalk walk;
                    const std::uint8_t cell[8] = {0xFF, 0x81, 0x81, 0xFF, 0, 0x3C, 0x3C, 0};
                    walk.put_left_rows(std::size_t(80 * 200 + 10) * 4 + 7, cell, 8, 0, 40);
                },
                [] {
                    pc::PointWalk walk;
                    walk.put_left_16(std::size_t(80 * 20 + 60) * 4 + 7, 0x0102040810204080ull, 0xFF00FF00FF00FF00ull, 41);
                },
                [] {
                    pc::PointWalk walk;
                    walk.put_left_at(std::size_t(80 * 210 + 30) * 4 + 3, 0xA5, 42);
                },
                [] { pc::memory_write(0xA0000 + 80 * 5, 0x5A); }});
}

void rows_across_the_retrace_and_the_window_end() {
    video_mode();
    static std::uint8_t row[400];
    for (int i = 0; i < 400; ++i) row[i] = std::uint8_t(i % 200 + 1);
    // Close before the retrace: what the rows write before it is in the frame held
    // at the retrace before.
    auto near_the_retrace = [] { pc::wait_for(pc::detail::hot.deadline - pc::detail::clock_now() - 20000); };
    each_frame({[=] {
                    near_the_retrace();
                    pc::video_put_row(80 * 30, 0x01, 400, row, false, 0);
                },
                [=] {
                    near_the_retrace();
                    pc::video_put_row(80 * 40, 0x02, 400, row, true, 7);
                },
                [=] {
                    near_the_retrace();
                    pc::video_fill_row(80 * 50, 0x01, 400, 9);
                },
                [=] {
                    near_the_retrace();
                    pc::video_stosb(80 * 60, 0x77, 400);
                },
                [] {
                    // The picture from near the window's end, round to its start.
                    crtc(pc::vga_reg::kCrtcStartHigh, 0xFF);
                    crtc(pc::vga_reg::kCrtcStartLow, 0x00);
                },
                [] { pc::video_put_row(0xFFF8, 0x01, 64, row, false, 0); },
                [] { pc::video_put_row(0xFFF0, 0x04, 100, row, true, 3); },
                [] { pc::video_fill_row(0xFFF4, 0x01, 90, 11); }});
}

void palette_page_flips_and_panning() {
    video_mode();
    for (int p = 0; p < 3; ++p) {
        set_draw_page(std::int8_t(p));
        cls(std::uint8_t(p * 40 + 1));
        circle(160, 120, std::int16_t(30 + 20 * p), std::uint8_t(p + 2), 1);
    }
    set_draw_page(0);
    each_frame({[] { set_palette_element(1, 63, 0, 0); }, [] { set_palette_element(41, 0, 63, 9); },
                [] { show_page(1); }, [] { cls(3); }, [] { show_page(2); },
                [] {
                    set_draw_page(1);
                    circle(50, 50, 40, 7, 1);
                },
                [] { show_page(0); },
                [] {
                    pc::inp(0x3DA);
                    pc::outp(0x3C0, 0x33);  // pel panning 2, the palette on
                    pc::outp(0x3C0, 2);
                },
                [] { line(319, 0, 319, 239, 60); }, [] { point(0, 0, 61); }});
}

void split_screen() {
    video_mode();
    set_draw_page(1);
    cls(20);
    set_draw_page(0);
    cls(30);
    each_frame({[] {
                    // Page 1 on top; from line 300 (of 480) on, offset 0.
                    crtc(pc::vga_reg::kCrtcStartHigh, kPage1 >> 8);
                    crtc(pc::vga_reg::kCrtcStartLow, kPage1 & 0xFF);
                    crtc(pc::vga_reg::kCrtcLineCompare, 300 & 0xFF);
                    pc::outpw(0x3D4, std::uint16_t((0x1F | 0x10) << 8 | pc::vga_reg::kCrtcOverflow));
                },
                [] { line(0, 5, 319, 5, 40); },
                [] {
                    set_draw_page(1);
                    line(0, 200, 319, 200, 41);
                    set_draw_page(0);
                },
                [] { point(100, 80, 42); }, [] { cls(43); }});
}

void text_mode_and_the_bios() {
    text_mode();
    each_frame({[] { pc::bios_teletype('A'); },
                [] {
                    for (int i = 0; i < 30; ++i) pc::bios_teletype('\n');  // a scroll
                },
                [] { pc::bios_set_cursor(3, 9); }, [] { pc::bios_teletype('z'); },
                [] { pc::bios_load_text_font(8); }, [] { pc::bios_teletype('q'); },
                [] { pc::memory_write(0xB8000 + 2 * 81, 'W'); },
                [] { pc::memory_write(0xB8000 + 2 * 81 + 1, 0x4E); }, [] { pc::bios_set_mode(0x12); },
                [] {
                    pc::outpw(0x3C4, 0x0502);
                    pc::video_write(80 * 100 + 9, 0xF0);
                },
                [] { pc::bios_set_mode(0x13); }, [] { pc::memory_write(0xA0000 + 320 * 50 + 7, 77); },
                [] { pc::bios_set_dac(77, 63, 63, 0); }, [] { pc::bios_set_mode(0x03); }});
}

// Registers alone between two retraces, no memory written: the attribute palette, the
// DAC's pel mask and the CRTC's pitch in the 16-colour mode (whose frames are the same picture while
// nothing changes); then in text mode, frames in which only the blink's phase moves.
void registers_alone() {
    pc::bios_set_mode(0x12);
    for (std::uint16_t p = 0; p < 4; ++p) {  // stripes of every colour
        pc::outpw(0x3C4, std::uint16_t((1u << p) << 8 | 2));
        for (std::uint16_t o = 0; o < 80 * 40; ++o) pc::video_write(o, std::uint8_t(0x55 << (p & 1)));
    }
    const auto attribute = [](std::uint8_t index, std::uint8_t value) {
        pc::inp(0x3DA);
        pc::outp(0x3C0, index);
        pc::outp(0x3C0, value);
        pc::outp(0x3C0, 0x20);  // the palette back to the display
    };
    std::vector<std::function<void()>> steps = {[&] { attribute(5, 0x3F); }, [&] { attribute(10, 0x01); },
                                                [] { pc::outp(0x3C6, 0x0F); }, [] { pc::outp(0x3C6, 0xFF); },
                                                [] { crtc(0x13, 0x30); }, [] { crtc(0x13, 0x28); },  // the pitch
                                                [] {}, [] { pc::bios_set_mode(0x03); },
                                                [] {
                                                    pc::memory_write(0xB8000, 'B');
                                                    pc::memory_write(0xB8001, 0x8F);  // blinking
                                                }};
    steps.resize(steps.size() + 40, [] {});  // a blink period and more, nothing written
    each_frame(steps);
}

const std::vector<Program>& programs() {
    static const std::vector<Program> all = {
        {"points and pixels", points_and_pixels},
        {"lines, rectangles and circles", lines_rectangles_and_circles},
        {"text", text},
        {"fill, cls and page copies", fill_cls_and_page_copies},
        {"blocks and images", blocks_and_images},
        {"images captured into memory on show", images_captured_into_memory_on_show},
        {"the window's runs through pc.h", runs_through_pc_h},
        {"rows across the retrace and round the window's end", rows_across_the_retrace_and_the_window_end},
        {"palette, page flips and panning", palette_page_flips_and_panning},
        {"split screen", split_screen},
        {"text mode and the BIOS", text_mode_and_the_bios},
        {"registers alone", registers_alone},
    };
    return all;
}

TEST(HeldFrames, AreTheFramesComposedAtTheirRetrace) {
    for (const Program& p : programs()) {
        SCOPED_TRACE(p.name);
        expect_held_as_composed(p.run);
    }
}

// The blocks a picture scans, for registers of every kind: memory outside them may
// hold anything, and the picture is the same.
TEST(HeldFrames, ThePictureReadsOnlyTheBlocksItScans) {
    using namespace pc::vga_reg;
    std::mt19937 rng(2027);
    auto pick = [&](int lo, int hi) { return int(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    std::vector<std::uint32_t> memory(0x10000), other(0x10000);
    for (auto& w : memory) w = std::uint32_t(rng());
    int scanned_part = 0;
    for (int i = 0; i < 400; ++i) {
        pc::Look l;
        for (int k = 0; k < 768; ++k) l.dac[std::size_t(k)] = std::uint8_t(k * 37 % 64);
        for (int k = 0; k < 16; ++k) l.attr[std::size_t(k)] = std::uint8_t(pick(0, 63));
        l.attr[kAttrModeControl] = std::uint8_t(pick(0, 1) | (pick(0, 1) ? kAttrPanAboveSplit : 0) |
                                                (pick(0, 3) == 0 ? kAttrBlink : 0));
        l.attr[kAttrPlaneEnable] = 0x0F;
        l.attr[kAttrPanning] = std::uint8_t(pick(0, 15));
        l.attr_index = kAttrPaletteSource;
        l.gc_mode = pick(0, 2) ? 0x40 : 0x00;
        l.clocking = pick(0, 1) ? kClockingEightDots : 0;
        l.crtc[kCrtcHorizontalDisplayEnd] = std::uint8_t(pick(9, 99));
        l.crtc[kCrtcMaxScanLine] = std::uint8_t(pick(0, 3) | (pick(0, 1) ? 0x80 : 0) | (pick(0, 1) ? 0x40 : 0));
        l.crtc[kCrtcOffset] = std::uint8_t(pick(0, 4) == 0 ? pick(0, 255) : pick(20, 60));
        l.crtc[kCrtcUnderline] = std::uint8_t(pick(0, 1) ? 0x40 : 0);
        l.crtc[kCrtcModeControl] = std::uint8_t((pick(0, 1) ? 0x40 : 0) | (pick(0, 1) ? 0x20 : 0));
        l.crtc[kCrtcLineCompare] = std::uint8_t(pick(0, 255));
        l.crtc[kCrtcOverflow] = std::uint8_t(pick(0, 1) ? 0x10 : 0);
        l.display_lines = pick(1, 480);
        l.start = std::uint16_t(pick(0, 4) == 0 ? pick(0xF000, 0xFFFF) : pick(0, 0xFFFF));
        std::array<std::uint64_t, 4> blocks;
        pc::scanned_blocks(l, blocks);
        // Outside the blocks: other words.
        int marked = 0;
        for (std::uint32_t o = 0; o < 0x10000; ++o) {
            const std::uint32_t b = o >> pc::detail::kHeldBlockShift;
            const bool in = (blocks[b >> 6] >> (b & 63)) & 1;
            other[o] = in ? memory[o] : ~memory[o];
            marked += in;
        }
        scanned_part += marked < 0x10000;
        std::vector<std::uint32_t> a, b;
        int aw, ah, bw, bh;
        pc::compose_picture(l, memory.data(), a, aw, ah);
        pc::compose_picture(l, other.data(), b, bw, bh);
        ASSERT_EQ(a, b) << "case " << i << ": start " << l.start << ", offset " << int(l.crtc[kCrtcOffset])
                        << ", lines " << l.display_lines << ", mode control " << int(l.crtc[kCrtcModeControl]);
    }
    EXPECT_GT(scanned_part, 100);  // most cases scan part of memory, not all of it
}

}  // namespace
}  // namespace gwtest
