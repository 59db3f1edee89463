// The model's quick ways against its plain one. Every run here is done twice on a fresh
// PC: once as it normally runs, and once access by access (MachineConfig::
// access_by_access), where every batched run, fused access and library shortcut takes
// the plain single-access way. At every vertical retrace and at every checkpoint the
// two must agree on a digest of the whole PC (video memory, latches, registers, DAC,
// clock, speaker, mouse driver, vectors and BIOS data, pending input) and of the
// library's state; and after every call the program makes to the library, on all of
// that but video memory, which the next frame shows. A quick way that changed one
// register write, one latch, one plane byte, one virtual nanosecond or one frame shows
// up as the first sample that differs, even when a later call would have set the
// register right again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <type_traits>
#include <string>
#include <vector>

#include "digest.h"
#include "files.h"
#include "internal.h"
#include "library_state.h"
#include "machine.h"
// Last: from here on the library's calls go through the table, which looks after each.
#include "sampled_calls.h"
// The fill's mazes, drawn through the table too.
#include "fill_mazes.h"
#include "library_memory.h"

// The demonstration's own main and its checkpoints, built into this test under these
// names (see CMakeLists.txt).
extern "C" int oracle_demo_main(void);
extern "C" void oracle_demo_checkpoint(const char* name);
extern "C" int16_t oracle_demo_key_waiting(void);

namespace gwtest {
namespace {

struct Sample {
    const char* what;  // "frame", "wait", the call's or the checkpoint's name
    std::uint64_t time_ns = 0;
    std::uint64_t machine = 0, library = 0;
    bool operator==(const Sample& o) const {
        return std::strcmp(what, o.what) == 0 && time_ns == o.time_ns && machine == o.machine && library == o.library;
    }
};

std::uint64_t library_digest() {
    pc::Digest d;
    const std::string state = gw::host::library_state_json();
    d.add_bytes(state.data(), state.size());
    d.add_bytes(_palette, sizeof _palette);
    d.add_bytes(_work_buf, sizeof _work_buf);
    const std::int16_t mouse[] = {_leftpressx,    _leftpressy,    _leftreleasex,   _leftreleasey,
                                  _rightpressx,   _rightpressy,   _rightreleasex,  _rightreleasey,
                                  _middlepressx,  _middlepressy,  _middlereleasex, _middlereleasey,
                                  _mouse_maxx,    _mouse_maxy,    std::int16_t(_mouse_event),
                                  std::int16_t(_last_check)};
    d.add_bytes(mouse, sizeof mouse);
    return d.value();
}

// Takes a sample at every retrace, whenever the program begins to wait, and at every
// checkpoint the run marks.
class Recorder : public pc::HostLink {
public:
    explicit Recorder(pc::Machine& m) : m_(m) {}
    void retrace(std::uint64_t) override { take("frame"); }
    // Video memory is left out here, to keep the many waits and calls quick; what a
    // wait or a call could leave different in it is still there at the next frame.
    void wait_starts(std::uint64_t) override { take("wait", false); }
    void call_ended(const char* name) { take(name, false); }
    void checkpoint(const char* name) { take(kept(name)); }
    // `what` is a string literal or a name kept for the whole test program.
    void take(const char* what, bool with_memory = true) {
        samples.push_back({what, m_.now(), m_.digest(with_memory), library_digest()});
    }
    std::vector<Sample> samples;

private:
    static const char* kept(const char* name) { return names().insert(name).first->c_str(); }
    static std::set<std::string>& names() {
        static std::set<std::string> all;
        return all;
    }
    pc::Machine& m_;
};

Recorder* g_recorder = nullptr;

void checkpoint(const char* name) {
    if (g_recorder) g_recorder->checkpoint(name);
}

// The table the program's calls go through (sampled_calls.h): each makes the call and
// then has the recorder look, under the call's name.
template <auto F>
struct After;
template <typename R, typename... A, R (*F)(A...)>
struct After<F> {
    inline static const char* called = "";
    static R call(A... a) {
        if constexpr (std::is_void_v<R>) {
            F(a...);
            if (g_recorder) g_recorder->call_ended(called);
        } else {
            const R r = F(a...);
            if (g_recorder) g_recorder->call_ended(called);
            return r;
        }
    }
};

#define GW_AFTER(fn) &gwtest::After<&::fn>::call,
#define GW_NAME(fn) After<&::fn>::called = #fn;
const bool g_named = [] {
    GW_SAMPLED_CALLS(GW_NAME)
    return true;
}();

}  // namespace
}  // namespace gwtest

extern "C" const gw_sampled_calls gw_sampled = {GW_SAMPLED_CALLS(GW_AFTER)};

namespace gwtest {
namespace {


struct Run {
    pc::MachineConfig config;
    std::function<void(pc::Machine&)> setup;  // input to post before the program starts
    std::function<void()> program;
};

std::vector<Sample> run(const Run& r, bool access_by_access) {
    pc::MachineConfig config = r.config;
    config.access_by_access = access_by_access;
    pc::Machine m(config);
    _gw_reset_state();
    Recorder rec(m);
    g_recorder = &rec;
    m.link(&rec);
    if (r.setup) r.setup(m);
    r.program();
    rec.take("end");
    m.link(nullptr);
    g_recorder = nullptr;
    return rec.samples;
}

// Runs `r` both ways and reports the first sample where they part.
void expect_same_both_ways(const Run& r) {
    const std::vector<Sample> quick = run(r, false);
    const std::vector<Sample> plain = run(r, true);
    ASSERT_GT(plain.size(), 2u);
    const std::size_t n = std::min(quick.size(), plain.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (quick[i] == plain[i]) continue;
        if (getenv("GW_ORACLE_DUMP"))
            for (std::size_t k = (i > 6 ? i - 6 : 0); k < std::min(n, i + 3); ++k)
                std::fprintf(stderr, "%zu: plain %s %llu %llx | quick %s %llu %llx\n", k, plain[k].what,
                             (unsigned long long)plain[k].time_ns, (unsigned long long)plain[k].machine,
                             quick[k].what, (unsigned long long)quick[k].time_ns,
                             (unsigned long long)quick[k].machine);
        ADD_FAILURE() << "sample " << i << " of " << plain.size() << ": access by access "
                      << plain[i].what << " at " << plain[i].time_ns << " ns, quick " << quick[i].what
                      << " at " << quick[i].time_ns << " ns; machine "
                      << (quick[i].machine == plain[i].machine ? "same" : "differs") << ", library "
                      << (quick[i].library == plain[i].library ? "same" : "differs");
        return;
    }
    EXPECT_EQ(quick.size(), plain.size());
}

// A small deterministic generator, so that both runs draw the same things.
struct Lcg {
    std::uint32_t s;
    explicit Lcg(std::uint32_t seed) : s(seed) {}
    int next(int lo, int hi) {  // lo..hi inclusive
        s = s * 1664525u + 1013904223u;
        return lo + int((s >> 8) % std::uint32_t(hi - lo + 1));
    }
};

// ------------------------------------------------------------------ scripts

void drawing() {
    video_mode();
    Lcg r(7);
    for (int round = 0; round < 24; ++round) {
        set_draw_page(std::int8_t(round % 3));
        if (round % 4 == 0) cls(std::uint8_t(round));
        for (int i = 0; i < 40; ++i) {
            // Endpoints often off the page: the clamped walks.
            line(std::int16_t(r.next(-40, 360)), std::int16_t(r.next(-40, 280)), std::int16_t(r.next(-40, 360)),
                 std::int16_t(r.next(-40, 280)), std::uint8_t(r.next(0, 255)));
        }
        for (int i = 0; i < 12; ++i) {
            const int x = r.next(0, 319), y = r.next(0, 239);
            line(std::int16_t(x), std::int16_t(y), std::int16_t(x + r.next(-30, 30)), std::int16_t(y), 3);  // rows
            line(std::int16_t(x), std::int16_t(y), std::int16_t(x), std::int16_t(y + r.next(-30, 30)), 4);
        }
        for (int i = 0; i < 10; ++i)
            rectangle(std::int16_t(r.next(-20, 330)), std::int16_t(r.next(-20, 250)), std::int16_t(r.next(-20, 330)),
                      std::int16_t(r.next(-20, 250)), std::uint8_t(r.next(0, 255)), std::uint8_t(r.next(0, 2)));
        for (int i = 0; i < 10; ++i)
            circle(std::int16_t(r.next(-60, 380)), std::int16_t(r.next(-60, 300)), std::int16_t(r.next(-2, 120)),
                   std::uint8_t(r.next(0, 255)), std::uint8_t(r.next(0, 1)));
        for (int i = 0; i < 200; ++i) {
            const int x = r.next(-5, 325), y = r.next(-5, 245);
            point(std::int16_t(x), std::int16_t(y), std::uint8_t(getcolor(std::int16_t(y), std::int16_t(x)) + 1));
        }
        // A closed outline filled, then the open page around it from a corner.
        circle(160, 120, std::int16_t(20 + round), 250, 0);
        paint(160, 120, std::uint8_t(round + 1), 250);
        if (round % 6 == 5) paint(0, 0, 9, 250);
        show_page(std::uint8_t(round % 3));
        checkpoint("drawing");
    }
    for (int i = 0; i < 5; ++i) circle(160, 120, std::int16_t(310 + i * 3), 7, std::uint8_t(i & 1));
    copy_page(0, 1);
    copy_page(2, 0);
    checkpoint("copied");
}

// Circles one after another, each followed by a look at the whole PC: every radius up
// to 120 and a few larger, wholly on the page, cut by an edge and off it, outlined and
// filled, on each page, three of each radius; back to back, so that retraces fall
// inside some of them, and some placed so that they end right at one.
void circles() {
    video_mode();
    Lcg r(17);
    for (int radius = 0; radius <= 130; ++radius) {
        const int big = radius > 120 ? 60 * (radius - 120) + 120 : radius;
        for (int where = 0; where < 3; ++where) {
            set_draw_page(std::int8_t((radius + where) % 3));
            int x = 160, y = 120;
            if (where == 1) x = r.next(-big, 319 + big), y = r.next(-big, 239 + big);
            if (where == 2) x = r.next(big, std::max(big, 319 - big)), y = r.next(big, std::max(big, 239 - big));
            circle(std::int16_t(x), std::int16_t(y), std::int16_t(big), std::uint8_t(r.next(0, 255)),
                   std::uint8_t(where == 0 ? radius % 2 : r.next(0, 1)));
            checkpoint("circle");
            // A row through the scratch buffer the step table is built in, so that the
            // next circle of this radius finds other bytes there.
            copy_block(0, 0, std::int16_t(radius), 319, std::int16_t(radius), 1, 0, std::int16_t(239 - radius));
        }
    }
    // Circles that end a nanosecond before a retrace, on it, and a nanosecond after it:
    // what each costs is measured by drawing it once.
    pc::Machine& m = pc::Machine::current();
    for (const int radius : {1, 7, 25, 60, 119}) {
        for (const std::uint8_t fill : {0, 1}) {
            const std::uint64_t t0 = m.now();
            circle(160, 120, std::int16_t(radius), 9, fill);
            const std::uint64_t cost = m.now() - t0;
            for (const std::uint64_t late : {0, 1, 2}) {
                m.advance_to(pc::detail::hot.deadline);
                m.advance_to(pc::detail::hot.deadline - cost - 1 + late);
                circle(160, 120, std::int16_t(radius), std::uint8_t(10 + late), fill);
                checkpoint("circle at a retrace");
            }
        }
    }
}

// Single pixel reads and writes that end a nanosecond before a retrace, on it and a
// nanosecond after it: a read alone, a write alone, a read then a write of the pixel
// read, a write then a read, and a read far off the page (where the offset wraps), on
// every page. After each, the latches the last read loaded are written back through Bit
// Mask 00h, by point into its pixel's plane and then into all four planes, so that a
// checkpoint sees them in video memory as well as in the registers. What each step costs is measured by making it once.
void pixels_at_a_retrace() {
    video_mode();
    pc::Machine& m = pc::Machine::current();
    Lcg r(23);
    for (int i = 0; i < 3000; ++i) {
        set_draw_page(std::int8_t(i % 3));
        point(std::int16_t(r.next(0, 319)), std::int16_t(r.next(0, 239)), std::uint8_t(r.next(0, 255)));
    }
    int x = 0, y = 0;
    const std::function<void()> steps[] = {
        [&] { getcolor(std::int16_t(x), std::int16_t(y)); },
        [&] { point(std::int16_t(x), std::int16_t(y), std::uint8_t(x + y)); },
        [&] { point(std::int16_t(x), std::int16_t(y), std::uint8_t(getcolor(std::int16_t(x), std::int16_t(y)) + 1)); },
        [&] {
            point(std::int16_t(x), std::int16_t(y), std::uint8_t(x ^ y));
            getcolor(std::int16_t(y), std::int16_t(x));
        },
        [&] { getcolor(std::int16_t(x * 97 - 20000), std::int16_t(y * -131)); },  // far off the page
    };
    for (int page = 0; page < 3; ++page) {
        set_draw_page(std::int8_t(page));
        for (const auto& step : steps) {
            x = r.next(0, 319), y = r.next(0, 239);
            const std::uint64_t t0 = m.now();
            step();
            const std::uint64_t cost = m.now() - t0;
            for (const std::uint64_t late : {0, 1, 2}) {
                x = r.next(0, 319), y = r.next(0, 239);
                m.advance_to(pc::detail::hot.deadline);
                m.advance_to(pc::detail::hot.deadline - cost - 1 + late);
                step();
                checkpoint("pixel at a retrace");
                pc::outpw(0x3CE, 0x0008);  // Bit Mask 00h: the latches alone
                point(std::int16_t(319 - x), std::int16_t(239 - y), 0xFF);
                pc::outpw(0x3C4, 0x0F02);
                pc::video_write(std::uint16_t(0xFFF0 + late), 0);
                pc::outpw(0x3CE, 0xFF08);
                checkpoint("latches after it");
            }
        }
    }
}

// The fill's queue as the library keeps it (every slot's position, the padding byte
// after it aside, and the most that waited) in the checkpoint's name, so that both runs
// must leave the same.
void after_fill(const char* what) {
    pc::Digest d;
    int found = 0;
    for (const auto& v : LibraryMemory::variables()) {
        if (v.object.find("paint") == std::string::npos) continue;
        if (v.name == "(anonymous namespace)::paint_queue") {
            for (std::size_t slot = 0; slot + 4 <= v.size; slot += 4) d.add_bytes(v.address + slot, 3);
            ++found;
        } else if (v.name == "(anonymous namespace)::high_water") {
            d.add_bytes(v.address, v.size);
            ++found;
        }
    }
    ASSERT_EQ(found, 2) << LibraryMemory::error();
    checkpoint((std::string(what) + ", queue " + std::to_string(d.value()) + ", most " +
                std::to_string(gw::paint_queue_high_water()))
                   .c_str());
}

// Fills of the open page, from its centre and from each corner, on every page: fronts
// that reach every edge, retraces inside each fill, and the queue's ends round its
// ring many times.
void open_page_fills() {
    for (int p = 0; p < 3; ++p) {
        set_draw_page(std::int8_t(p));
        cls(0);
        struct At {
            int x, y;
        };
        std::uint8_t c = 1;
        for (const At a : {At{160, 120}, {0, 0}, {319, 239}, {319, 0}, {0, 239}, {200, 3}}) {
            paint(std::int16_t(a.x), std::int16_t(a.y), c, 15);
            after_fill("open page");
            c = std::uint8_t(c % 3 + 1);
        }
    }
}

// Starts on the fill colour and on the border, equal colours, and regions strewn with
// other colours, with the border's and with the fill's: a pixel of the fill colour
// stops the fill as the border does.
void odd_fills() {
    set_draw_page(1);
    cls(5);
    paint(100, 100, 5, 15);  // the colour already there
    after_fill("already");
    rectangle(20, 20, 120, 90, 15, 0);
    paint(20, 50, 9, 15);  // on the border
    after_fill("on the border");
    paint(60, 50, 7, 7);  // equal colours: up to the rectangle's outline, then all of the page
    after_fill("equal colours");
    Lcg r(29);
    for (int round = 0; round < 6; ++round) {
        cls(0);
        for (int i = 0; i < 1500; ++i)
            point(std::int16_t(r.next(0, 319)), std::int16_t(r.next(0, 239)), std::uint8_t(r.next(0, 3)));
        for (int i = 0; i < 25; ++i)
            line(std::int16_t(r.next(0, 319)), std::int16_t(r.next(0, 239)), std::int16_t(r.next(0, 319)),
                 std::int16_t(r.next(0, 239)), 15);
        paint(std::int16_t(r.next(0, 319)), std::int16_t(r.next(0, 239)), std::uint8_t(1 + round % 3), 15);
        after_fill("strewn");
    }
}

// Small fills that end just before a retrace, on it and just after: what each costs
// is measured by making it once.
void fills_at_a_retrace() {
    pc::Machine& m = pc::Machine::current();
    set_draw_page(0);
    for (const int size : {1, 3, 40, 150}) {
        cls(0);
        rectangle(10, 10, std::int16_t(11 + size), std::int16_t(11 + size / 2), 15, 0);
        const std::uint64_t t0 = m.now();
        paint(11, 11, 1, 15);
        const std::uint64_t cost = m.now() - t0;
        for (const std::uint64_t late : {0, 1, 2, 3}) {
            m.advance_to(pc::detail::hot.deadline);
            m.advance_to(pc::detail::hot.deadline - cost - 1 + late);
            paint(11, 11, std::uint8_t(late % 2 ? 1 : 2), 15);
            after_fill("fill at a retrace");
        }
    }
}

void fills() {
    video_mode();
    open_page_fills();
    odd_fills();
    fills_at_a_retrace();
    for (int p = 0; p < 3; ++p) {  // the queue full to its last place, and over
        set_draw_page(std::int8_t(p));
        fill_maze::filling_the_queue_exactly();
        paint(160, 120, 14, 15);
        after_fill("maze, the queue full");
        fill_maze::overflowing_the_queue();
        paint(160, 120, 13, 15);
        after_fill("maze, the queue over");
    }
    // Bit Mask other than FFh: every access the ordinary way, a pixel's write the fill
    // colour's bits where Bit Mask has ones and the latches' (the pixel's, 0) elsewhere,
    // so that a fill of 3Ch paints 3Ch.
    cls(0);
    pc::outpw(0x3CE, 0x3C08);
    paint(160, 120, 0x3C, 15);
    pc::outpw(0x3CE, 0xFF08);
    after_fill("Bit Mask 3Ch");
}

// Fills of the page the mouse driver keeps its cursor on, moved between fills: its
// body of colour 15, the fill's border, in the way, its outline painted over.
void fills_around_the_cursor() {
    video_mode();
    init_mouse();
    set_mouse_page(0);
    show_mouse();
    for (int round = 0; round < 6; ++round) {
        cls(0);
        if (round % 2) fill_maze::overflowing_the_queue();
        paint(160, 120, std::uint8_t(1 + round % 3), 15);
        after_fill("around the cursor");
        delay_ticks(1);  // the cursor moves
    }
    hide_mouse();
}

void moves_now_and_then(pc::Machine& m) {
    Lcg r(31);
    for (int i = 0; i < 400; ++i) {
        pc::InputEvent e;
        e.kind = pc::InputEvent::Kind::mouse;
        e.time_ns = 50 * pc::kMs + std::uint64_t(i) * 5 * pc::kMs;
        e.x = std::int16_t(r.next(0, 319));
        e.y = std::int16_t(r.next(0, 239));
        m.post(e);
    }
}

// Strings in the foreground alone whose last cell ends with a full row (the
// underscore), in fonts eight columns wide and narrower, and a palette entry, each ending a nanosecond before a retrace, on it and a nanosecond after it:
// what each costs is measured by making it once.
void text_at_a_retrace() {
    pc::Machine& m = pc::Machine::current();
    set_text_color(9, 0);
    set_transparent_color(0);
    transparent_on();  // the foreground alone: eight columns at a time
    const std::function<void()> steps[] = {
        [] { set_current_font(0); print_text(40, 60, "_"); },
        [] { set_current_font(0); print_text(40, 60, "A_"); },
        [] { set_current_font(1); print_text(40, 90, "_"); },
        [] { set_current_font(1); print_text(40, 90, "A_"); },
        [] { set_current_font(1); text_char(100, 90, '_'); },
        [] { set_current_font(4); print_text(40, 120, "A_"); },  // narrower than eight
        [] { set_palette_element(7, 1, 2, 3); },
    };
    for (const auto& step : steps) {
        const std::uint64_t t0 = m.now();
        step();
        const std::uint64_t cost = m.now() - t0;
        for (const std::uint64_t late : {0, 1, 2}) {
            m.advance_to(pc::detail::hot.deadline);
            m.advance_to(pc::detail::hot.deadline - cost - 1 + late);
            step();
            checkpoint("text at a retrace");
        }
    }
}

void text() {
    video_mode();
    const std::string fonts = std::string(GW_SOURCE_DIR) + "/fonts/";
    load_font(2, (fonts + "fixed13.fnt").c_str());
    load_font(3, (fonts + "large28.fnt").c_str());
    load_font(4, (fonts + "narrow12.fnt").c_str());
    const char* strings[] = {"Hello, planes!", "        spaces  and  gaps        ", "\x01\x7F\x80\xFE\xFF edge",
                             "A string that runs on well past the right edge of the page", ""};
    Lcg r(11);
    for (int round = 0; round < 40; ++round) {
        set_draw_page(std::int8_t(round % 3));
        const int font = round % 5;
        set_current_font(std::int8_t(font));
        set_text_magnify(std::uint8_t(1 + round % 4), std::uint8_t(1 + (round / 4) % 4));
        set_text_direction(std::uint8_t((round / 5) % 2));
        set_text_justify(std::uint8_t(round % 3));
        set_text_alignment(std::uint8_t((round / 3) % 3));
        if (round % 7 < 3) transparent_on(); else transparent_off();
        set_transparent_color(std::uint8_t(round % 2 ? 0 : 5));
        set_text_color(std::uint8_t(r.next(0, 15)), std::uint8_t(round % 3 == 0 ? 0 : r.next(0, 15)));
        for (int i = 0; i < 6; ++i) {
            const char* s = strings[r.next(0, 4)];
            const int x = r.next(-10, 330), y = r.next(-10, 250);
            switch (i % 3) {
                case 0: print_text(std::int16_t(x), std::int16_t(y), s); break;
                case 1: shadow_text(std::int16_t(x), std::int16_t(y), s, std::int16_t(r.next(-3, 3)), 2, 8); break;
                default: text_char(std::int16_t(x), std::int16_t(y), std::uint8_t(r.next(0, 255))); break;
            }
        }
        set_text_magnify(1, 1);
        set_text_direction(0);
        set_text_justify(0);
        // The same string again and again, as a screen redraws its caption.
        for (int i = 0; i < 20; ++i) print_text(8, std::int16_t(100 + i % 5), "   mode   320 x 240   ");
        show_page(std::uint8_t(round % 3));
        checkpoint("text");
    }
    // Under a Bit Mask the program set, which the library's text leaves as it is.
    set_draw_page(0);
    set_text_color(0xC3, 0x81);
    point(1, 1, 0x5A);
    getcolor(1, 1);  // latches not all zero
    pc::outpw(0x3CE, 0x3C08);
    print_text(20, 30, "Bit Mask 3Ch");
    pc::outpw(0x3CE, 0xFF08);
    checkpoint("text under a Bit Mask");
    text_at_a_retrace();
}

void blocks(const ScratchDir& dir) {
    video_mode();
    Lcg r(3);
    for (int y = 0; y < 240; y += 3) line(0, std::int16_t(y), 319, std::int16_t(239 - y), std::uint8_t(y));
    static std::uint8_t buf[320 * 240 + 5];
    for (int round = 0; round < 30; ++round) {
        if (round % 2) transparent_on(); else transparent_off();
        set_transparent_color(std::uint8_t(round % 5));
        const int x1 = r.next(0, 300), y1 = r.next(0, 220);
        const int x2 = x1 + r.next(0, 19), y2 = y1 + r.next(0, 19);
        get_block(std::int8_t(round % 3), std::int16_t(x1), std::int16_t(y1), std::int16_t(x2), std::int16_t(y2), buf);
        for (int i = 0; i < 8; ++i)
            put_block(std::int8_t(r.next(0, 2)), std::int16_t(r.next(-30, 330)), std::int16_t(r.next(-30, 250)), buf);
        copy_block(std::int8_t(round % 3), std::int16_t(x1), std::int16_t(y1), std::int16_t(x2), std::int16_t(y2),
                   std::int8_t((round + 1) % 3), std::int16_t(r.next(-20, 330)), std::int16_t(r.next(-20, 250)));
        move_block(std::int8_t(round % 3), std::int16_t(x1), std::int16_t(y1), std::int16_t(x2), std::int16_t(y2),
                   std::int16_t(x1 + r.next(-5, 5)), std::int16_t(y1 + r.next(-5, 5)));
        if (round % 10 == 0) {
            get_block(0, 0, 0, 319, 239, buf);  // a whole page, and back
            put_block(1, 0, 0, buf);
            save_block(2, std::int16_t(x1), std::int16_t(y1), std::int16_t(x2), std::int16_t(y2), dir.path("b.blk").c_str());
            load_block(0, std::int16_t(r.next(-10, 310)), std::int16_t(r.next(-10, 230)), dir.path("b.blk").c_str());
        }
        show_page(std::uint8_t(round % 3));
        checkpoint("blocks");
    }
    // Blocks one after another with no wait between, so that retraces fall inside them
    // at every row: on the page, cut at each edge, taller or wider than what is left of
    // the page, a page and more, with and without transparency.
    static std::uint8_t small[160 * 100 + 5];
    get_block(1, 40, 30, 199, 129, small);
    for (int i = 0; i < 240; ++i) {
        if (i % 3) transparent_on(); else transparent_off();
        set_transparent_color(std::uint8_t(i % 7));
        put_block(std::int8_t(i % 3), std::int16_t(r.next(-170, 330)), std::int16_t(r.next(-110, 250)), small);
        const int x1 = r.next(0, 319), y1 = r.next(0, 239);
        get_block(std::int8_t((i + 1) % 3), std::int16_t(x1), std::int16_t(y1), std::int16_t(r.next(x1, 319)),
                  std::int16_t(r.next(y1, 239)), buf);
        if (i % 40 == 0) checkpoint("blocks back to back");
    }
    get_block(2, 0, 0, 319, 239, buf);
    for (const int xy : {-319, -200, -1, 1, 200, 319})
        put_block(std::int8_t((xy + 400) % 3), std::int16_t(xy), std::int16_t(-xy * 3 / 4), buf);
    put_block(0, -32768, 0, buf);
    put_block(1, 0, 32767, buf);
}

// Captures of every narrow width and of odd places, with and without transparency, each
// put back on page 0 from each of its four copies (their masks decide which planes are
// written) and looked at; so many
// that retraces fall inside them. Then captures out of page 2 into image space that
// overlaps it.
void captures() {
    Lcg r(11);
    set_transparent_color(0);
    for (int i = 0; i < 120; ++i) {
        free_image_space();
        if (i % 2) transparent_on(); else transparent_off();
        const int x1 = r.next(0, 300), y1 = r.next(0, 230);
        const int x2 = std::min(319, x1 + (i < 40 ? i / 4 : r.next(0, 120))), y2 = std::min(239, y1 + r.next(1, 12));
        IMAGE* im = get_image(std::int8_t(i % 3), std::int16_t(x1), std::int16_t(y1), std::int16_t(x2), std::int16_t(y2));
        checkpoint("capture");
        const int x = r.next(0, 248), y = r.next(0, 200);
        for (int k = 0; k < 4 && im; ++k) put_image(im, 0, std::int16_t(x + 17 * k), std::int16_t(y));  // each copy
        free_image(im);
    }
    // Single rows, wide, of a page whose every pixel along a row differs: a retrace
    // falls inside some, and the capture's last row is the one that meets it. So many
    // that the access meeting it is now a group's read and now an OUTW before one, and
    // now one of the spare column's stores, after the columns done at once before it.
    set_draw_page(1);
    for (int x = 0; x < 320; ++x) line(std::int16_t(x), 0, std::int16_t(x), 239, std::uint8_t(x * 7 + 1));
    for (int i = 0; i < 1000; ++i) {
        free_image_space();
        const int y = r.next(0, 238);
        IMAGE* im = get_image(1, std::int16_t(r.next(0, 40)), std::int16_t(y), std::int16_t(r.next(200, 319)),
                              std::int16_t(y + 1));
        checkpoint("row captured");
        free_image(im);
    }
    free_expanded_image_space();
    for (int y : {0, 100, 200}) {
        IMAGE* im = get_image(2, 8, std::int16_t(y), 160, std::int16_t(y + 30));
        checkpoint("capture into its page");
        if (im) put_image(im, 0, 3, std::int16_t(y / 2));
        free_image(im);
        free_expanded_image_space();
    }
    // Wide captures of many rows with a transparent colour the rows hold (page 2's
    // background), a retrace falling into some, each put back from its four copies.
    set_transparent_color(20);
    transparent_on();
    for (int i = 0; i < 40; ++i) {
        free_image_space();
        const int x1 = r.next(0, 200), y1 = r.next(0, 200);
        IMAGE* im = get_image(2, std::int16_t(x1), std::int16_t(y1), std::int16_t(std::min(319, x1 + r.next(16, 119))),
                              std::int16_t(std::min(239, y1 + r.next(2, 30))));
        checkpoint("wide capture");
        for (int k = 0; k < 4 && im; ++k) put_image(im, 0, std::int16_t(r.next(0, 50) * 4 + k), std::int16_t(r.next(0, 200)));
        free_image(im);
    }
    transparent_off();
}

void images() {
    video_mode();
    set_draw_page(1);
    for (int y = 0; y < 240; ++y) line(0, std::int16_t(y), 319, std::int16_t(y), std::uint8_t(y % 7 ? y : 0));
    circle(60, 60, 30, 0, 1);
    set_draw_page(2);
    cls(20);
    for (int i = 0; i < 30; ++i) circle(std::int16_t(i * 11), std::int16_t(i * 8), 9, std::uint8_t(i + 40), 1);
    transparent_on();
    set_transparent_color(0);
    IMAGE* a = get_image(1, 30, 30, 93, 91);
    IMAGE* b = get_image(1, 5, 100, 40, 120);
    transparent_off();
    IMAGE* c = get_image(2, 100, 100, 131, 115);
    copy_page(2, 0);
    Lcg r(5);
    for (int round = 0; round < 60; ++round) {
        const int page = round % 2;
        copy_page(2, std::int8_t(page));
        for (IMAGE* im : {a, b, c}) {
            const int x = r.next(0, 230), y = r.next(0, 160);
            put_image(im, std::int8_t(page), std::int16_t(x), std::int16_t(y));
            if (r.next(0, 3) == 0) erase_image(im, 2, std::int8_t(page), std::int16_t(x), std::int16_t(y));
        }
        show_page(std::uint8_t(page));
        if (round % 10 == 0) checkpoint("images");
    }
    free_image(a);
    free_image(b);
    free_image(c);
    free_expanded_image_space();
    IMAGE* big = get_image(0, 0, 0, 319, 90);
    checkpoint("captured");  // the latches and plane selects as the capture left them
    if (big) put_image(big, 1, 2, 100);
    free_image(big);
    captures();
}

// A PCX picture of `lines` lines of `width` pixels from (xmin, ymin), in runs of every
// length (one crossing each line's end now and then, a count of 0 among them) and
// single colours, the last `cut` bytes of its data (all of them, at most) left off.
std::vector<std::uint8_t> pcx_picture(int xmin, int ymin, int width, int lines, std::uint32_t seed, int cut = 0) {
    std::vector<std::uint8_t> f(128, 0);
    auto word = [&](int at, int v) {
        f[at] = std::uint8_t(v);
        f[at + 1] = std::uint8_t(v >> 8);
    };
    f[0] = 0x0A, f[1] = 5, f[2] = 1, f[3] = 8, f[65] = 1;
    word(4, xmin), word(6, ymin), word(8, xmin + width - 1), word(10, ymin + lines - 1), word(66, width);
    Lcg r(seed);
    for (long left = long(width) * lines; left > 0;) {
        const int n = int(std::min<long>(left, r.next(0, 3) ? r.next(1, 63) : 1));
        const std::uint8_t c = std::uint8_t(r.next(0, 255));
        if (n == 1 && r.next(0, 7) == 0) f.push_back(0xC0);  // a count of none, which still gives its colour once
        else if (n > 1 || c >= 0xC0) f.push_back(std::uint8_t(0xC0 + n));
        f.push_back(c);
        left -= n;
    }
    const std::size_t data = f.size() - 128;
    f.resize(128 + data - std::min(data, std::size_t(cut)));
    return f;
}

void files(const ScratchDir& dir) {
    video_mode();
    // Pictures at odd places: cut by each edge, wholly off the page on each side
    // (refused pixels left of or above it, dropped ones right of or below it), wider
    // than the page, and files that end in the middle of a line.
    struct Picture {
        int xmin, ymin, width, lines, cut;
    };
    const Picture pictures[] = {{-7, -3, 333, 250, 0}, {300, 230, 40, 20, 0},  {-400, 5, 300, 30, 0},
                                {5, -300, 200, 40, 0}, {400, 10, 30, 30, 0},   {10, 300, 30, 30, 0},
                                {-9, 17, 500, 90, 77}, {3, -2, 317, 241, 1},   {-32768, -32768, 65535, 2, 0},
                                {1, 1, 1, 239, 0},     {0, 0, 320, 240, 333},  {-1, 0, 321, 3, 0},
                                {0, -1, 8, 2, 0},      {330, -5, 20, 10, 0},   {-5, 245, 20, 10, 0},
                                {-3, 4, 10, 5, 1 << 20}};
    for (const Picture& p : pictures) {
        const std::string name = dir.path("odd.pcx");
        write_file(name, pcx_picture(p.xmin, p.ymin, p.width, p.lines, std::uint32_t(p.xmin * 31 + p.ymin), p.cut));
        _video_error = 0;
        load_pcx_screen(std::int8_t((p.xmin & 0xFF) % 3), name.c_str(), 0);
        checkpoint("odd pcx");
    }
    const std::string demo = std::string(GW_SOURCE_DIR) + "/demo/";
    load_pcx_screen(0, (demo + "GW_DEMO.PCX").c_str(), 1);
    checkpoint("pcx");
    load_pcx_screen(1, (demo + "KESTOLOG.PCX").c_str(), 0);
    save_pcx_screen(1, dir.path("k.pcx").c_str());
    save_screen(0, dir.path("p.scr").c_str());
    load_screen(2, dir.path("p.scr").c_str());
    load_pcx_screen(1, dir.path("k.pcx").c_str(), 1);
    show_page(1);
    checkpoint("files");
    save_block(0, 10, 10, 200, 100, dir.path("b.blk").c_str());
    load_block(2, 100, 150, dir.path("b.blk").c_str());
    load_pcx_screen(2, (demo + "GLIMWAVE.PCX").c_str(), 1);
}

void palette_and_sound() {
    video_mode();
    std::uint8_t pal[768], saved[768];
    get_palette(saved);
    for (int step = 0; step < 40; ++step) {
        for (int i = 0; i < 768; ++i) pal[i] = std::uint8_t(saved[i] * (40 - step) / 40);
        set_palette(pal, std::int16_t(step % 2));
        if (step % 5 == 0) {
            std::uint8_t red, green, blue;
            set_palette_element(std::uint8_t(step), 63, std::uint8_t(step), 0);
            get_palette_element(std::int16_t(step), &red, &green, &blue);
        }
        if (step % 8 == 0) play_sound(std::uint16_t(200 + step * 20), 1);
        show_page(std::uint8_t(step % 3));
    }
    sound_on(440);
    delay_seconds(1);
    sound_off();
    delay_ticks(3);
    set_palette(saved, 1);
    text_mode();
}

// A program's own timing code: loops of back-to-back Input Status 1 reads that count
// what they see, between the library's waits, and channel 2 read back through the
// latch command with an odd and an even divisor, interleaved with plane writes.
void own_timing() {
    video_mode();
    for (int round = 0; round < 6; ++round) {
        int blanked = 0;
        for (int i = 0; i < 30'000; ++i) blanked += pc::inp(0x3DA) & 1;
        checkpoint("reads");
        _sound_on(std::uint16_t(round % 2 ? 2705 : 2712));
        std::uint32_t sum = 0;
        for (int i = 0; i < 3000; ++i) {
            pc::outp(0x43, 0x80);
            sum += pc::inp(0x42);
            sum += pc::inp(0x42);
            pc::outpw(0x3C4, std::uint16_t((1 << (i & 3)) << 8 | 2));
            pc::video_write(std::uint16_t(i), std::uint8_t(sum + blanked));
        }
        checkpoint("counts");
        show_page(std::uint8_t(round % 3));
        while (!(pc::inp(0x3DA) & 8)) {
        }
    }
    sound_off();
}

void mouse_input(pc::Machine& m) {
    Lcg r(9);
    std::uint16_t buttons = 0;
    for (int i = 0; i < 400; ++i) {
        pc::InputEvent e;
        e.kind = pc::InputEvent::Kind::mouse;
        e.time_ns = 200 * pc::kMs + std::uint64_t(i) * 7 * pc::kMs;
        e.x = std::int16_t(r.next(-10, 330));
        e.y = std::int16_t(r.next(-10, 250));
        if (r.next(0, 4) == 0) buttons = std::uint16_t(r.next(0, 7));
        e.buttons = buttons;
        m.post(e);
    }
}

void mouse() {
    video_mode();
    init_mouse();
    set_mouse_page(0);
    show_mouse();
    Lcg r(13);
    for (int round = 0; round < 120; ++round) {
        // Drawing and waiting while the handler redraws the cursor over it.
        for (int i = 0; i < 5; ++i)
            circle(std::int16_t(r.next(0, 319)), std::int16_t(r.next(0, 239)), std::int16_t(r.next(1, 30)),
                   std::uint8_t(r.next(1, 255)), std::uint8_t(i & 1));
        print_text(std::int16_t(r.next(0, 250)), std::int16_t(r.next(0, 220)), "mouse");
        if (is_mouse_click()) {
            const MOUSE_BUTTON b = get_mouse_click();
            paint(b.x, b.y, 14, 15);
        }
        if (is_mouse_press()) get_mouse_press();
        if (is_mouse_release()) get_mouse_release();
        is_mouse_dclick();
        if (round == 60) {
            hide_mouse();
            set_mouse_page(1);
            show_mouse();
        }
        show_page(std::uint8_t(round % 2 ? 1 : 0));
        delay_ticks(std::uint16_t(round % 3));
        if (round % 20 == 0) checkpoint("mouse");
    }
    hide_mouse();
    reset_mouse();
}

// The demonstration, started where its pictures are.
void demonstration() {
    char cwd[4096];
    const bool have_cwd = getcwd(cwd, sizeof cwd) != nullptr;
    if (chdir(GW_SOURCE_DIR "/demo") != 0) FAIL() << "no demo folder";
    oracle_demo_main();
    if (have_cwd && chdir(cwd) != 0) FAIL() << "cannot go back to " << cwd;
}

pc::MachineConfig with_mouse() {
    pc::MachineConfig c;
    c.mouse = pc::MouseSetup::driver;
    return c;
}

pc::MachineConfig at_speed(double factor) {
    pc::MachineConfig c;
    c.speed = pc::Speed{factor, std::to_string(factor)};
    return c;
}

TEST(BothWays, Drawing) { expect_same_both_ways({{}, nullptr, drawing}); }

TEST(BothWays, DrawingOnSlowerAndFasterMachines) {
    for (double f : {0.4, 2.5, 7.0}) {
        SCOPED_TRACE(f);
        expect_same_both_ways({at_speed(f), nullptr, drawing});
    }
}

TEST(BothWays, PixelsAtARetraceOnEveryMachine) {
    for (double f : {1.0, 0.4, 7.0}) {
        SCOPED_TRACE(f);
        expect_same_both_ways({at_speed(f), nullptr, pixels_at_a_retrace});
    }
}

TEST(BothWays, Circles) { expect_same_both_ways({{}, nullptr, circles}); }

TEST(BothWays, Fills) { expect_same_both_ways({{}, nullptr, fills}); }

TEST(BothWays, FillsOnSlowerAndFasterMachines) {
    for (double f : {0.4, 7.0}) {
        SCOPED_TRACE(f);
        expect_same_both_ways({at_speed(f), nullptr, fills});
    }
}

TEST(BothWays, FillsAroundTheMouseCursor) {
    expect_same_both_ways({with_mouse(), moves_now_and_then, fills_around_the_cursor});
}

TEST(BothWays, Text) { expect_same_both_ways({{}, nullptr, text}); }

TEST(BothWays, Blocks) {
    ScratchDir dir;
    expect_same_both_ways({{}, nullptr, [&] { blocks(dir); }});
}

TEST(BothWays, Images) { expect_same_both_ways({{}, nullptr, images}); }

TEST(BothWays, Files) {
    ScratchDir dir;
    expect_same_both_ways({{}, nullptr, [&] { files(dir); }});
}

TEST(BothWays, PaletteWaitsAndSound) {
    for (double f : {1.0, 0.4}) {
        SCOPED_TRACE(f);
        expect_same_both_ways({at_speed(f), nullptr, palette_and_sound});
    }
}

TEST(BothWays, AProgramsOwnStatusAndTimerReads) { expect_same_both_ways({{}, nullptr, own_timing}); }

TEST(BothWays, MouseEventsDuringDrawingAndWaits) { expect_same_both_ways({with_mouse(), mouse_input, mouse}); }

// The whole demonstration as the headless start-up runs it: mouse driver, 09:00,
// and the key that a headless run presses once the keyboard has been polled empty.
TEST(BothWays, TheDemonstration) {
    auto headless = [](pc::Machine& m) { m.set_auto_key(3 * pc::kSecond); };
    expect_same_both_ways({with_mouse(), headless, demonstration});
}

TEST(BothWays, TheDemonstrationWithTheMouseMoving) {
    auto input = [](pc::Machine& m) {
        m.set_auto_key(3 * pc::kSecond);
        Lcg r(21);
        for (int i = 0; i < 3000; ++i) {
            pc::InputEvent e;
            e.kind = pc::InputEvent::Kind::mouse;
            e.time_ns = std::uint64_t(i) * 41 * pc::kMs;
            e.x = std::int16_t(r.next(0, 319));
            e.y = std::int16_t(r.next(0, 239));
            e.buttons = std::uint16_t(i % 17 == 0 ? 1 : i % 23 == 0 ? 2 : 0);
            m.post(e);
        }
    };
    expect_same_both_ways({with_mouse(), input, demonstration});
}

// Every call the public header declares goes through the table, and each of the
// table's calls has its line that sends the program's calls to it: else a call's own
// end would go unseen.
TEST(BothWays, EveryPublicCallIsLookedAtAfterIt) {
    std::set<std::string> declared, listed, sent;
    const std::string header = read_file(GW_SOURCE_DIR "/include/glimwave.h");
    const std::regex declaration(R"(^(?:const )?[A-Za-z_][A-Za-z0-9_]*[ *]+([a-z_0-9]+)\()");
    std::istringstream lines(header);
    for (std::string l; std::getline(lines, l);) {
        std::smatch m;
        if (std::regex_search(l, m, declaration) && m[1].str().rfind("gw_", 0) != 0) declared.insert(m[1]);
    }
#define GW_LISTED(fn) listed.insert(#fn);
    GW_SAMPLED_CALLS(GW_LISTED)
#undef GW_LISTED
    const std::string table = read_file(GW_SOURCE_DIR "/tests/support/sampled_calls.h");
    const std::regex line_of(R"(#define ([a-z_0-9]+)\(\.\.\.\) gw_sampled\.([a-z_0-9]+)\(__VA_ARGS__\))");
    for (auto it = std::sregex_iterator(table.begin(), table.end(), line_of); it != std::sregex_iterator(); ++it)
        if ((*it)[1] == (*it)[2]) sent.insert((*it)[1]);
    ASSERT_TRUE(declared.count("video_mode") && declared.count("shadow_text") && declared.count("play_sound"));
    EXPECT_EQ(listed, declared);
    EXPECT_EQ(sent, declared);
}

// The comparison itself can tell: runs that differ in one plane byte, or by one
// nanosecond, have different digests; the same run twice has the same.
TEST(BothWays, TheDigestSeesOneByteAndOneNanosecond) {
    auto written = [](std::uint8_t value, std::uint64_t wait) {
        pc::Machine m;
        _gw_reset_state();
        video_mode();
        pc::outpw(0x3C4, 0x0402);
        pc::video_write(1234, value);
        m.run_for(wait);
        return m.digest();
    };
    EXPECT_EQ(written(1, 0), written(1, 0));
    EXPECT_NE(written(1, 0), written(2, 0));
    EXPECT_NE(written(1, 0), written(1, 1));
}

}  // namespace
}  // namespace gwtest

extern "C" void oracle_demo_checkpoint(const char* name) { gwtest::checkpoint(name ? name : ""); }
// As the start-up answers it.
extern "C" int16_t oracle_demo_key_waiting(void) { return pc::bios_key_waiting(); }
