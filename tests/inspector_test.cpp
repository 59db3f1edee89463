// The inspector: what it prints against the registers and state it reads, its views of
// video memory against the planes, that drawing it changes nothing in the PC, and the
// demonstration caught at chosen moments, in a run of the test's own and through
// --inspect, with and without which a run leaves the same files.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "common/inspector.h"
#include "options.h"
#include "dump.h"
#include "files.h"
#include "pc_fixture.h"
#include "pictures.h"
#include "process.h"
#include "rom_tables.h"

extern "C" int gw_demo_main(void);  // the demonstration, built into the tests

namespace gwtest {
namespace {

using gw::host::Canvas;
using gw::host::CanvasPoint;
using gw::host::Glyphs;
using gw::host::Inspector;
using gw::host::LibraryView;
using gw::host::Model;
using gw::host::Pointed;

// The value a field prints first, read back as the hexadecimal it is ("4B00h, ...").
unsigned hex_of(const Model& m, const std::string& id) {
    const gw::host::Field* f = m.find(id);
    if (!f) {
        ADD_FAILURE() << "no field " << id;
        return ~0u;
    }
    return unsigned(std::stoul(f->text, nullptr, 16));
}

std::string text_of(const Model& m, const std::string& id) {
    const gw::host::Field* f = m.find(id);
    return f ? f->text : "(no field " + id + ")";
}

// Every byte of every plane where both views draw it, in its DAC colour: the count of
// those that are not.
long views_differing(const Canvas& c, const std::vector<std::uint32_t>& vram, const std::array<std::uint32_t, 256>& dac) {
    long wrong = 0;
    for (unsigned o = 0; o < 0x10000; ++o)
        for (int p = 0; p < 4; ++p) {
            const std::uint32_t want = dac[(vram[o] >> (8 * p)) & 0xFF];
            const CanvasPoint a = Inspector::in_pixel_view(std::uint16_t(o), p);
            const CanvasPoint b = Inspector::in_plane_view(std::uint16_t(o), p);
            wrong += c.at(a.x, a.y) != want;
            wrong += c.at(b.x, b.y) != want;
        }
    return wrong;
}

// Everything of the PC that drawing the panel could disturb, as it stands.
struct PcState {
    std::vector<std::uint32_t> vram;
    std::vector<int> registers;
    std::array<std::uint32_t, 256> dac{};
    std::uint64_t now = 0, frames = 0;
    std::uint32_t ticks = 0;
    std::size_t speaker_changes = 0;
    std::vector<std::uint8_t> low_memory;  // the interrupt vectors and the BIOS data area
    bool operator==(const PcState&) const = default;
};

PcState state_of(const pc::Machine& m) {
    const pc::Vga& v = m.vga();
    PcState s;
    for (unsigned o = 0; o < 0x10000; ++o) s.vram.push_back(v.plane_word(std::uint16_t(o)));
    for (int i = 0; i < 8; ++i) s.registers.push_back(v.seq(i));
    for (int i = 0; i < 16; ++i) s.registers.push_back(v.gc(i));
    for (int i = 0; i < 32; ++i) s.registers.push_back(v.crtc(i));
    for (int i = 0; i < 32; ++i) s.registers.push_back(v.attr(i));
    s.registers.push_back(v.misc());
    s.registers.push_back(int(v.latches()));
    s.registers.push_back(v.pel_mask());
    s.registers.push_back(v.latched_start());
    for (int i = 0; i < 256; ++i) s.dac[i] = v.dac_rgb32(i);
    s.now = m.now();
    s.frames = v.frames_handed();
    s.ticks = m.tick_count();
    s.speaker_changes = m.speaker().record().size();
    const std::uint8_t* mem = const_cast<pc::Machine&>(m).memory();
    s.low_memory.assign(mem, mem + 0x500);
    return s;
}

std::array<std::uint32_t, 256> dac_of(const pc::Vga& v) {
    std::array<std::uint32_t, 256> d{};
    for (int i = 0; i < 256; ++i) d[i] = v.dac_rgb32(i);
    return d;
}

// ------------------------------------------------------------------ the canvas

TEST(InspectorCanvas, TextIsTheRomGlyphsClippedToTheCanvas) {
    Canvas c(20, 20);
    c.clear(0x111111);
    EXPECT_EQ(c.text(0, 0, "A", 0xFFFFFF), 8);
    EXPECT_EQ(c.text(8, 0, "g", 0xFF0000, Glyphs::tall), 16);
    for (int r = 0; r < 16; ++r)
        for (int b = 0; b < 8; ++b) {
            if (r < 8) {
                const bool set = pc::rom::font_8x8['A' * 8 + r] & (0x80 >> b);
                EXPECT_EQ(c.at(b, r), set ? 0xFFFFFFu : 0x111111u) << "A " << r << "," << b;
            }
            const bool set = pc::rom::font_8x16['g' * 16 + r] & (0x80 >> b);
            EXPECT_EQ(c.at(8 + b, r), set ? 0xFF0000u : 0x111111u) << "g " << r << "," << b;
        }
    // Across every edge: what lies inside is drawn, nothing outside is touched.
    Canvas e(10, 10);
    e.text(-3, -5, "\xDB", 0xABCDEF);  // a full block
    e.text(6, 7, "\xDB", 0x123456);
    e.fill(-5, 8, 100, 100, 0x777777);
    EXPECT_EQ(e.at(0, 0), 0xABCDEFu);
    EXPECT_EQ(e.at(4, 2), 0xABCDEFu);
    EXPECT_EQ(e.at(5, 3), 0u);
    EXPECT_EQ(e.at(9, 7), 0x123456u);
    EXPECT_EQ(e.at(9, 9), 0x777777u);
}

// --------------------------------------------------------------- the model

struct Case {
    const char* what;
    std::function<void(pc::Machine&)> setup;
    const char* field;
    std::string want;
};

class InspectorModel : public ::testing::Test {
protected:
    // A PC of its own for each case, in the library's mode, with a mouse driver.
    Model model_after(const std::function<void(pc::Machine&)>& setup, Pointed pointed = {}) {
        machine_.reset();
        pc::MachineConfig cfg;
        cfg.mouse = pc::MouseSetup::driver;
        machine_ = std::make_unique<pc::Machine>(cfg);
        _gw_reset_state();
        video_mode();
        setup(*machine_);
        return gw::host::build_model(*machine_, gw::host::read_library_view(), pointed);
    }
    void TearDown() override { machine_.reset(); }
    std::unique_ptr<pc::Machine> machine_;
};

TEST_F(InspectorModel, PrintsTheRegistersAsTheyWereProgrammed) {
    auto nothing = [](pc::Machine&) {};
    const Case cases[] = {
        // As the mode's set-up leaves them.
        {"mode", nothing, "seq.memory_mode", "06h  chain-4 off, odd/even off"},
        {"mode", nothing, "crtc.vtotal", "0Dh  527 lines, ovf 3Eh"},
        {"mode", nothing, "crtc.vdisplay", "DFh  480 lines shown"},
        {"mode", nothing, "crtc.vretrace", "EAh  lines 490 to 491"},
        {"mode", nothing, "crtc.vretrace_end", "ACh  protect on (0-7)"},
        {"mode", nothing, "crtc.vblank", "E7h-06h  lines 487 to 517"},
        {"mode", nothing, "crtc.max_scan", "41h  2 lines a row"},
        {"mode", nothing, "crtc.offset", "28h  80 a row, byte"},
        {"mode", nothing, "crtc.underline", "00h  doubleword off"},
        {"mode", nothing, "crtc.mode_control", "E3h  byte mode"},
        {"mode", nothing, "misc", "E3h  25 MHz, 3Dxh 480 lines"},
        {"mode", nothing, "lib.pages", "draw 0, shown page 0"},
        {"mode", nothing, "lib.image_space", "E100h-FFFCh"},
        {"mode", nothing, "lib.image_space2", "next E100h, 7932 bytes left"},
        {"mode", nothing, "time.mouse", "x 320 y 100, buttons -"},
        // Written through the ports.
        {"map mask", [](pc::Machine&) { pc::outpw(0x3C4, 0x0502); }, "seq.map_mask", "05h"},
        {"read map", [](pc::Machine&) { pc::outpw(0x3CE, 0x0204); }, "gc.read_map", "02h"},
        {"latch copy", [](pc::Machine&) { pc::outpw(0x3CE, 0x0008); }, "gc.bit_mask", "00h  latches"},
        {"bit mask", [](pc::Machine&) { pc::outpw(0x3CE, 0xA508); }, "gc.bit_mask", "A5h"},
        {"write mode", [](pc::Machine&) { pc::outpw(0x3CE, 0x4A05); }, "gc.mode", "4Ah  write 2, read 1, 256-col"},
        {"rotate", [](pc::Machine&) { pc::outpw(0x3CE, 0x1B03); }, "gc.rotate", "1Bh  by 3, XOR"},
        {"set/reset", [](pc::Machine&) { pc::outpw(0x3CE, 0x0900); pc::outpw(0x3CE, 0x0F01); }, "gc.set_reset",
         "09h  enable 0Fh"},
        {"start, before the retrace",
         [](pc::Machine&) { pc::outpw(0x3D4, 0x4B0C); pc::outpw(0x3D4, 0x000D); }, "crtc.start",
         "4B00h, latched 0000h"},
        {"start, after it",
         [](pc::Machine& m) {
             pc::outpw(0x3D4, 0x4B0C);
             pc::outpw(0x3D4, 0x100D);
             m.advance_to(m.vga().next_retrace_after(m.now()));
         },
         "crtc.start", "4B10h, latched 4B10h"},
        {"a page flip", [](pc::Machine&) { show_page(2); }, "lib.pages", "draw 0, shown page 2"},
        {"mode", nothing, "split", "none, pan 00h"},
        {"a split from row 160", [](pc::Machine&) { pc::outpw(0x3D4, 0x3F18); pc::outpw(0x3D4, 0x0109); },
         "split", "line 320, pan 00h"},
        {"panning, the split kept still",
         [](pc::Machine&) {
             pc::inp(0x3DA);
             for (std::uint8_t b : {0x33, 0x02, 0x30, 0x61}) pc::outp(0x3C0, b);
         },
         "split", "none, pan 02h (still)"},
        {"unprotected", [](pc::Machine&) { pc::outpw(0x3D4, 0x2C11); }, "crtc.vretrace_end", "2Ch  protect off"},
        {"the latches",
         [](pc::Machine&) {
             _write4(0x1234, 0x11, 0x22, 0x33, 0x44);
             _read1(0x1234, 0);
         },
         "latches", "11 22 33 44"},
        {"mode 13h", [](pc::Machine&) { pc::bios_set_mode(0x13); }, "seq.memory_mode", "0Eh  chain-4 on, odd/even off"},
        {"mode 13h", [](pc::Machine&) { pc::bios_set_mode(0x13); }, "crtc.offset", "28h  80 a row, doubleword"},
        {"mode 13h", [](pc::Machine&) { pc::bios_set_mode(0x13); }, "misc", "63h  25 MHz, 3Dxh 400 lines"},
        {"a tone", [](pc::Machine&) { sound_on(1000); }, "time.speaker", "1000.2 Hz, gate on, out on"},
        {"silence", [](pc::Machine&) { sound_on(1000); sound_off(); }, "time.speaker", "1000.2 Hz, gate off, out off"},
        {"ten seconds on", [](pc::Machine& m) { m.run_for(10 * pc::kSecond); }, "time.ticks", ""},
        {"the mouse",
         [](pc::Machine& m) {
             pc::InputEvent e;
             e.kind = pc::InputEvent::Kind::mouse;
             e.x = 100;
             e.y = 50;
             e.buttons = 5;
             m.post(e);
             pc::bios_key_waiting();  // a safe point: the driver takes it
         },
         "time.mouse", "x 100 y 50, buttons LM"},
        // The library's state.
        {"draw page", [](pc::Machine&) { set_draw_page(2); }, "lib.pages", "draw 2, shown page 0"},
        {"transparency",
         [](pc::Machine&) {
             transparent_off();
             set_transparent_color(7);
         },
         "lib.transparency", "off, colour 7"},
        {"text",
         [](pc::Machine&) {
             set_text_color(5, 9);
             set_text_magnify(2, 3);
         },
         "lib.text", "colour 5 on 9, magnify 2x3"},
        {"text", [](pc::Machine&) { set_text_justify(2); set_text_alignment(1); set_text_direction(1); },
         "lib.text2", "justify 2, align 1, dir 1"},
        {"font 1", [](pc::Machine&) { set_current_font(1); }, "lib.font", "1: 8x8, 0-127, baseline 1"},
        {"expanded", [](pc::Machine&) { free_expanded_image_space(); }, "lib.image_space", "9600h-FFFCh (expanded)"},
        {"expanded", [](pc::Machine&) { free_expanded_image_space(); }, "lib.image_space2",
         "next 9600h, 27132 bytes left"},
        {"an image",
         [](pc::Machine&) { free_image(get_image(0, 124, 70, 196, 86)); },  // the space stays taken
         "lib.image_space2", "next E5C0h, 6716 bytes left"},
        {"an error", [](pc::Machine&) { set_draw_page(5); }, "lib.error", "1"},
        {"the cursor",
         [](pc::Machine&) {
             init_mouse();
             show_mouse();
         },
         "lib.cursor", "shown (160, 120), buttons -"},
    };
    for (const Case& c : cases) {
        const Model m = model_after(c.setup);
        if (std::string(c.field) == "time.ticks") {
            // 09:00:10, as the tick count gives it.
            EXPECT_EQ(text_of(m, c.field), std::to_string(machine_->tick_count()) + "  (09:00:10)") << c.what;
            continue;
        }
        EXPECT_EQ(text_of(m, c.field), c.want) << c.what;
    }
}

TEST_F(InspectorModel, TheClockFrameBeamAndTheEntryPointedAt) {
    const Model at_retrace = model_after([](pc::Machine& m) {
        m.advance_to(m.vga().next_retrace_after(m.now() + 200 * pc::kMs));
        set_palette_element(37, 12, 34, 56);
    }, Pointed{Pointed::Kind::dac, 0, 0, 37});
    const pc::Machine& m = *machine_;
    // The clock to the nanosecond, read back from what is printed.
    const std::string clock = text_of(at_retrace, "time.clock");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(clock, parts, std::regex(R"((\d+)\.(\d{9}) s)"))) << clock;
    EXPECT_EQ(std::stoull(parts[1]) * 1'000'000'000 + std::stoull(parts[2]), m.now());
    EXPECT_EQ(std::stoull(text_of(at_retrace, "time.frame")), m.vga().frames_handed());
    EXPECT_NE(text_of(at_retrace, "time.frame").find("at 59.71 Hz"), std::string::npos);
    // Retrace begins on line 490 of the library's mode.
    EXPECT_EQ(text_of(at_retrace, "time.beam").substr(0, 9), "line 490,");
    EXPECT_NE(text_of(at_retrace, "time.beam").find(": retrace"), std::string::npos);
    // 6-bit values and the 8-bit ones they stand for (v << 2 | v >> 4).
    EXPECT_EQ(at_retrace.find("dac.entry")->label, "Entry  37");
    EXPECT_EQ(text_of(at_retrace, "dac.entry"), "12 34 56  8-bit  48 138 227");
    // Half way down the picture the beam is on display lines.
    const Model mid = model_after([](pc::Machine& m) {
        m.advance_to(m.vga().next_retrace_after(m.now()) + 9 * pc::kMs);
    });
    EXPECT_EQ(text_of(mid, "time.beam").substr(0, 5), "line ");
    EXPECT_EQ(text_of(mid, "time.beam").find("retrace"), std::string::npos) << text_of(mid, "time.beam");
}


// The raster each mode programs, as the timing section prints it: the dot clock and
// the character's dots, the totals and what is shown of them, and the frame rate.
TEST_F(InspectorModel, TheRasterOfEachModeItsClockTotalsAndRate) {
    auto nothing = [](pc::Machine&) {};
    auto mode3 = [](pc::Machine&) { pc::bios_set_mode(0x03); };
    auto wide360 = [](pc::Machine&) {
        pc::inp(0x3DA);
        pc::outpw(0x3C4, 0x0100);  // synchronous reset while the clock changes
        pc::outp(0x3C2, 0xE7);     // the 28 MHz clock
        pc::outpw(0x3C4, 0x0300);
        pc::outpw(0x3D4, 0x2C11);  // CRTC 0-7 writable
        for (std::uint16_t w : {0x6B00, 0x5901, 0x5A02, 0x8E03, 0x5E04, 0x8A05, 0x2D13}) pc::outpw(0x3D4, w);
    };
    auto halved = [](pc::Machine&) {
        pc::bios_set_mode(0x03);
        pc::outpw(0x3C4, 0x0801);  // Clocking: the dot clock halved, 9 dots kept
    };
    struct Raster {
        const char* what;
        std::function<void(pc::Machine&)> setup;
        const char *clock, *totals, *rate;
    };
    const Raster cases[] = {
        {"the 240-line mode", nothing, "25.175 MHz, 8 dots a char", "800 x 527, shown 640 x 480", "at 59.71 Hz"},
        {"mode 3", mode3, "28.322 MHz, 9 dots a char", "900 x 449, shown 720 x 400", "at 70.09 Hz"},
        {"360 wide", wide360, "28.322 MHz, 8 dots a char", "896 x 527, shown 720 x 480", "at 59.98 Hz"},
        {"mode 3, clock halved", halved, "14.161 MHz /2, 9 dots a char", "900 x 449, shown 720 x 400", "at 35.04 Hz"},
    };
    for (const Raster& c : cases) {
        const Model md = model_after(c.setup);
        EXPECT_EQ(text_of(md, "time.dot_clock"), c.clock) << c.what;
        EXPECT_EQ(text_of(md, "time.totals"), c.totals) << c.what;
        EXPECT_NE(text_of(md, "time.frame").find(c.rate), std::string::npos) << c.what << ": " << text_of(md, "time.frame");
    }
}

// ---------------------------------------------------------------- the panel

class InspectorPanel : public ModeTest {};

TEST_F(InspectorPanel, BothViewsShowEveryByteOfEveryPlaneInItsDacColour) {
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (unsigned o = 0; o < 0x10000; ++o) {
        const std::uint32_t r = next();
        _write4(std::uint16_t(o), std::uint8_t(r), std::uint8_t(r >> 8), std::uint8_t(r >> 16), std::uint8_t(r >> 24));
    }
    for (int i = 0; i < 256; ++i) set_palette_element(std::uint8_t(i), std::uint8_t(i & 63), std::uint8_t(i >> 2), std::uint8_t((i * 7) & 63));
    Inspector panel;
    panel.draw(m(), gw::host::read_library_view());
    std::vector<std::uint32_t> vram;
    for (unsigned o = 0; o < 0x10000; ++o) vram.push_back(vga().plane_word(std::uint16_t(o)));
    EXPECT_EQ(views_differing(panel.canvas(), vram, dac_of(vga())), 0);
    // The pointer over either view names the byte drawn there; between them, nothing.
    for (unsigned o : {0u, 79u, 80u, 0x4AFFu, 0x4B00u, 0x9600u, 0xE0FFu, 0xE100u, 0xFFFFu, 12345u})
        for (int p = 0; p < 4; ++p)
            for (const CanvasPoint at : {Inspector::in_pixel_view(std::uint16_t(o), p),
                                         Inspector::in_plane_view(std::uint16_t(o), p)}) {
                const Pointed got = panel.under(vga(), at);
                EXPECT_EQ(got.kind, Pointed::Kind::memory) << o << " " << p;
                EXPECT_EQ(got.offset, o);
                EXPECT_EQ(got.plane, p);
                EXPECT_EQ(got.dac, vga().plane_byte(p, std::uint16_t(o)));
            }
    EXPECT_EQ(panel.under(vga(), {Inspector::kPlaneLeft - 2, 100}).kind, Pointed::Kind::none);
    EXPECT_EQ(panel.under(vga(), {Inspector::kPixelLeft + 100, Inspector::row_top(240) - 1}).kind,
              Pointed::Kind::none);  // the gap between pages 0 and 1
    EXPECT_EQ(panel.under(vga(), {Inspector::kPixelLeft + 64, Inspector::row_top(819)}).kind,
              Pointed::Kind::none);  // past offset FFFFh
    // The pointer over the pixel view: what it prints.
    panel.draw(m(), gw::host::read_library_view(), Inspector::in_pixel_view(0x4B00 + 80 * 7 + 3, 2));
    EXPECT_EQ(text_of(panel.model(), "at.where"), "page 1, x 14 y 7");
    char want[64];
    const int value = vga().plane_byte(2, 0x4B00 + 80 * 7 + 3);
    std::snprintf(want, sizeof want, "4D33h  plane 2, value %d (%02Xh)", value, value);
    EXPECT_EQ(text_of(panel.model(), "at.offset"), want);
    EXPECT_EQ(panel.model().find("dac.entry")->label, "Entry " + std::string(value < 100 ? value < 10 ? "  " : " " : "") +
                                                           std::to_string(value));
}

TEST_F(InspectorPanel, PrintsEachFieldWhereItSaysInTheRomFont) {
    Inspector panel;
    panel.draw(m(), gw::host::read_library_view());
    int checked = 0;
    for (const auto& s : panel.model().sections)
        for (const auto& f : s.fields) {
            ASSERT_GE(f.x, 0) << f.id;
            ASSERT_LE(f.x + int(f.text.size()) * 8, Inspector::kWidth) << f.id << ": '" << f.text << "' runs off";
            Canvas want(Inspector::kWidth, Inspector::kHeight);
            want.text(f.x, f.y, f.text, 0xFFFFFF);
            for (int y = f.y; y < f.y + 8; ++y)
                for (int x = f.x; x < f.x + int(f.text.size()) * 8; ++x)
                    ASSERT_EQ(want.at(x, y) == 0xFFFFFF, panel.canvas().at(x, y) == 0xE8EAED)
                        << f.id << " at " << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 30);
}

TEST_F(InspectorPanel, Mode13hShowsChainFourAsItLiesInThePlanes) {
    pc::bios_set_mode(0x13);
    for (int i = 0; i < 64000; ++i) pc::video_write(std::uint16_t(i), std::uint8_t(i % 251));
    Inspector panel;
    panel.draw(m(), gw::host::read_library_view());
    // Chain-4: address a is plane a mod 4 at offset a rounded down to four.
    const Canvas& c = panel.canvas();
    long wrong = 0;
    for (int a = 0; a < 64000; a += 7) {
        const CanvasPoint p = Inspector::in_plane_view(std::uint16_t(a & ~3), a & 3);
        wrong += c.at(p.x, p.y) != vga().dac_rgb32(a % 251);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(text_of(panel.model(), "seq.memory_mode"), "0Eh  chain-4 on, odd/even off");
    // The display reads doublewords: the picture's 200 lines cover 800 rows of offsets.
    EXPECT_EQ(panel.model().shown_offset, 0);
    EXPECT_EQ(panel.model().rows_shown, 800);
}

TEST_F(InspectorPanel, DrawingItChangesNothingInThePc) {
    // A PC in the middle of things: a latch copy under way, a tone, a flip pending,
    // the DAC half way through an entry, the beam somewhere in the picture.
    show_page(1);
    sound_on(440);
    pc::outpw(0x3CE, 0x0008);
    pc::outp(0x3C4, 0x02);
    pc::video_read(0x1000);
    pc::outpw(0x3D4, 0x960C);
    pc::outp(0x3C8, 9);
    pc::outp(0x3C9, 20);
    m().run_for(3 * pc::kMs);
    const PcState before = state_of(m());
    Inspector panel;
    for (const auto& at : {std::optional<CanvasPoint>{}, std::optional<CanvasPoint>{Inspector::in_pixel_view(0x200, 1)},
                           std::optional<CanvasPoint>{CanvasPoint{Inspector::kTextLeft + 40, 420}}})
        panel.draw(m(), gw::host::read_library_view(), at);
    EXPECT_TRUE(state_of(m()) == before);
    // And the DAC write goes on where it was: the next two components finish entry 9.
    pc::outp(0x3C9, 30);
    pc::outp(0x3C9, 40);
    EXPECT_EQ(vga().dac(9), (std::array<std::uint8_t, 3>{20, 30, 40}));
}

// ------------------------------------------------- the demonstration, caught

// The demonstration's checkpoints, from a headless run of it: when each screen ended.
std::map<std::string, double> demo_checkpoints(const fs::path& dir) {
    std::map<std::string, double> at;
    auto [status, out] = run_command({GW_DEMO_PATH, "--headless", "--dump", (dir / "dump").string()}, {}, 120,
                                     fs::path(GW_SOURCE_DIR) / "demo");
    EXPECT_EQ(status, 0) << out;
    for (const fs::path& f : checkpoint_folders(dir / "dump")) {
        const Checkpoint c = read_checkpoint(f);
        at[c.name] = c.time_s();
    }
    return at;
}

// A moment of the run, as the PC itself and the panel drawn there had it.
struct Moment {
    std::uint64_t time = 0;
    std::vector<std::uint32_t> vram;
    std::array<std::uint32_t, 256> dac{};
    std::uint8_t seq2 = 0, seq4 = 0, gc4 = 0, gc5 = 0, gc8 = 0, crtc_start_high = 0, crtc_start_low = 0;
    std::uint32_t latches = 0;
    std::uint16_t latched = 0, previous_latched = 0;
    LibraryView lib;
    std::unique_ptr<Inspector> panel;
};

// Watches the demonstration at every retrace for the moments asked for, in its screens.
class Watch : public pc::HostLink {
public:
    Watch(pc::Machine& m, std::uint64_t animate_from, std::uint64_t animate_to, std::uint64_t fx_to)
        : m_(m), animate_{animate_from, animate_to}, fx_{fx_to} {}
    Moment flip, copy, fx;

    void retrace(std::uint64_t t) override {
        const pc::Vga& v = m_.vga();
        const bool animating = t > animate_[0] && t < animate_[1];
        // A page flip: the start address latched here is not the one before, and the
        // copies are over.
        if (animating && !flip.panel && v.latched_start() != latched_ && v.gc(8) == 0xFF) take(flip, t);
        // A latch copy in progress: Bit Mask 00h, the frame ending in the middle of it.
        // (The screen's sprites are drawn between one retrace and the next; the page
        // copy it starts with is what a retrace can fall into.)
        if (animating && !copy.panel && v.gc(8) == 0) take(copy, t);
        // The effects screen a second before its end: the picture shrunk and stamped
        // over itself, in the picture's own palette.
        if (t + pc::kSecond > fx_ && t < fx_ && !fx.panel) take(fx, t);
        latched_ = v.latched_start();
    }

private:
    void take(Moment& at, std::uint64_t t) {
        const pc::Vga& v = m_.vga();
        at.time = t;
        for (unsigned o = 0; o < 0x10000; ++o) at.vram.push_back(v.plane_word(std::uint16_t(o)));
        at.dac = dac_of(v);
        at.seq2 = v.seq(2);
        at.seq4 = v.seq(4);
        at.gc4 = v.gc(4);
        at.gc5 = v.gc(5);
        at.gc8 = v.gc(8);
        at.crtc_start_high = v.crtc(0x0C);
        at.crtc_start_low = v.crtc(0x0D);
        at.latches = v.latches();
        at.latched = v.latched_start();
        at.previous_latched = latched_;
        at.lib = gw::host::read_library_view();
        at.panel = std::make_unique<Inspector>();
        at.panel->draw(m_, at.lib);
    }
    pc::Machine& m_;
    std::uint64_t animate_[2], fx_;
    std::uint16_t latched_ = 0;
};

class DemoMoments : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new ScratchDir("inspector-demo");
        const auto at = demo_checkpoints(*dir_);
        ASSERT_TRUE(at.count("sound_generate") && at.count("animate") && at.count("fx"));
        // The demonstration as a headless run has it: 09:00:00, a mouse, a space
        // pressed for it when it waits; the pictures from its folder.
        pc::MachineConfig cfg;
        cfg.mouse = pc::MouseSetup::driver;
        pc::Machine machine(cfg);
        machine.set_auto_key(3 * pc::kSecond);
        _gw_reset_state();
        auto ns = [](double s) { return std::uint64_t(s * 1e9); };
        watch_ = new Watch(machine, ns(at.at("sound_generate")), ns(at.at("animate")), ns(at.at("fx")));
        machine.link(watch_);
        const fs::path was = fs::current_path();
        fs::current_path(fs::path(GW_SOURCE_DIR) / "demo");
        std::fflush(stdout);
        gw_demo_main();
        std::fflush(stdout);
        fs::current_path(was);
        machine.link(nullptr);
    }
    static void TearDownTestSuite() {
        delete watch_;
        watch_ = nullptr;
        delete dir_;
    }
    // What the panel printed of the adapter equals the registers, and both views
    // equal the planes, byte for byte.
    static void expect_true_to(const Moment& at) {
        ASSERT_TRUE(at.panel) << "the moment did not come";
        const Model& md = at.panel->model();
        EXPECT_EQ(hex_of(md, "seq.map_mask"), at.seq2);
        EXPECT_EQ(hex_of(md, "seq.memory_mode"), at.seq4);
        EXPECT_EQ(hex_of(md, "gc.read_map"), at.gc4);
        EXPECT_EQ(hex_of(md, "gc.mode"), at.gc5);
        EXPECT_EQ(hex_of(md, "gc.bit_mask"), at.gc8);
        EXPECT_EQ(hex_of(md, "crtc.start"), unsigned(at.crtc_start_high << 8 | at.crtc_start_low));
        EXPECT_NE(text_of(md, "crtc.start").find(", latched " + hex4(at.latched)), std::string::npos);
        unsigned l[4];
        ASSERT_EQ(std::sscanf(text_of(md, "latches").c_str(), "%x %x %x %x", &l[0], &l[1], &l[2], &l[3]), 4);
        EXPECT_EQ(l[0] | l[1] << 8 | l[2] << 16 | l[3] << 24, at.latches);
        EXPECT_EQ(views_differing(at.panel->canvas(), at.vram, at.dac), 0);
        // The library's own state, as its interface reports it.
        EXPECT_EQ(text_of(md, "lib.pages").substr(0, 7), "draw " + std::to_string(at.lib.draw_page) + ",");
    }
    static std::string hex4(unsigned v) {
        char b[8];
        std::snprintf(b, sizeof b, "%04Xh", v);
        return b;
    }
    static ScratchDir* dir_;
    static Watch* watch_;
};

ScratchDir* DemoMoments::dir_ = nullptr;
Watch* DemoMoments::watch_ = nullptr;

TEST_F(DemoMoments, APageFlipInTheAnimateScreen) {
    const Moment& at = watch_->flip;
    expect_true_to(at);
    ASSERT_TRUE(at.panel);
    const Model& md = at.panel->model();
    // The other page of the two the screen flips between is shown from here on.
    EXPECT_NE(at.latched, at.previous_latched);
    ASSERT_TRUE(at.latched == 0 || at.latched == 0x4B00) << at.latched;
    const int shown = at.latched / 0x4B00;
    EXPECT_EQ(md.shown_page, shown);
    EXPECT_EQ(text_of(md, "lib.pages"), "draw " + std::to_string(at.lib.draw_page) + ", shown page " + std::to_string(shown));
    // Page 2 is image space in this screen.
    EXPECT_EQ(text_of(md, "lib.image_space"), "9600h-FFFCh (expanded)");
    EXPECT_LT(at.lib.image_space_next, 0xE100u);
}

TEST_F(DemoMoments, ALatchCopyInProgressInTheAnimateScreen) {
    const Moment& at = watch_->copy;
    expect_true_to(at);
    ASSERT_TRUE(at.panel);
    EXPECT_EQ(text_of(at.panel->model(), "gc.bit_mask"), "00h  latches");
    EXPECT_EQ(at.panel->model().bit_mask, 0);
}

TEST_F(DemoMoments, TheEffectsScreenAndItsPalette) {
    const Moment& at = watch_->fx;
    expect_true_to(at);
    ASSERT_TRUE(at.panel);
    // The DAC grid: every entry in its colour, as the DAC holds it at that moment,
    // and the pointer there names it.
    const Canvas& c = at.panel->canvas();
    for (int i = 0; i < 256; ++i) {
        const CanvasPoint p = at.panel->dac_cell(i);
        EXPECT_EQ(c.at(p.x, p.y), at.dac[i]) << "entry " << i;
    }
}

// Mode 3's colours as its palette registers give them (0-5, 14h, 7, 38h-3Fh), in the DAC.
std::uint32_t mode3_colour(const pc::Vga& v, int attribute_colour) {
    static const int palette[16] = {0, 1, 2, 3, 4, 5, 0x14, 7, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    return v.dac_rgb32(palette[attribute_colour & 15]);
}

// Cell (row, column) of the text view drawn as glyph `ch` of the 8 x 16 ROM font in
// `fg` on `bg`: the pixels that are not.
long cell_wrong(const Canvas& c, const gw::host::TextScreen& t, int row, int column, std::uint8_t ch,
                std::uint32_t fg, std::uint32_t bg) {
    const CanvasPoint at = Inspector::text_cell(t, row, column);
    long wrong = 0;
    for (int y = 0; y < 16; ++y)
        for (int b = 0; b < 8; ++b) {
            const bool set = pc::rom::font_8x16[ch * 16 + y] & (0x80 >> b);
            wrong += c.at(at.x + b, at.y + y) != (set ? fg : bg);
        }
    return wrong;
}

// In a text mode the memory view is the text screen: the displayed page's cells as
// characters in their attribute colours, from the latched start address, with blink
// or bright backgrounds as the attribute mode says, the cursor, and the pointer over a
// cell naming its bytes.
TEST_F(InspectorPanel, ATextModeShowsItsScreenAsCharactersInTheirAttributeColours) {
    pc::bios_set_mode(0x03);
    struct Cell {
        int row, column;
        std::uint8_t ch, attribute;
    };
    const Cell cells[] = {{0, 0, 'A', 0x1F}, {24, 79, 0xDB, 0x4E}, {12, 40, 'z', 0x8C}, {1, 0, 0xC4, 0x70}};
    // Row 0 of memory is scrolled off: the display starts one row (80 cells) on.
    for (const Cell& c : cells) vga().set_text_cell(std::uint32_t((c.row + 1) * 80 + c.column), c.ch, c.attribute);
    pc::bios_set_cursor(5, 10);
    pc::bios_set_cursor_shape(3, 9);
    pc::outpw(0x3D4, 0x000C);
    pc::outpw(0x3D4, 0x500D);
    m().advance_to(vga().next_retrace_after(m().now()));
    Inspector panel;
    panel.draw(m(), gw::host::read_library_view());
    const gw::host::TextScreen& t = panel.model().text;
    ASSERT_TRUE(t.shown);
    EXPECT_EQ(t.columns, 80);
    EXPECT_EQ(t.rows, 25);
    const Canvas& c = panel.canvas();
    for (const Cell& cell : cells) {
        const int bg = (cell.attribute >> 4) & 7;  // bit 7 blinks
        EXPECT_EQ(cell_wrong(c, t, cell.row, cell.column, cell.ch, mode3_colour(vga(), cell.attribute & 15),
                             mode3_colour(vga(), bg)), 0)
            << cell.row << "," << cell.column;
    }
    // The cursor, scrolled with the screen: row 5 of memory is row 4 on it, over
    // scan lines 3 to 9 of a blank cell (grey on black).
    EXPECT_EQ(t.cursor_row, 4);
    EXPECT_EQ(t.cursor_column, 10);
    EXPECT_TRUE(t.cursor_on);
    const CanvasPoint cur = Inspector::text_cell(t, 4, 10);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(c.at(cur.x + x, cur.y + y), mode3_colour(vga(), y >= 3 && y <= 9 ? 7 : 0))
                << "cursor cell " << x << "," << y;
    // The pointer over a cell.
    struct Over {
        int row, column;
        const char *where, *offset, *attribute;
    };
    const Over overs[] = {
        {0, 0, "text row 0, column 0", "00A0h  char 41h (65) 'A'", "1Fh  fg 15, bg 1, blink off"},
        {24, 79, "text row 24, column 79", "103Eh  char DBh (219)", "4Eh  fg 14, bg 4, blink off"},
        {12, 40, "text row 12, column 40", "0870h  char 7Ah (122) 'z'", "8Ch  fg 12, bg 0, blink on"},
    };
    for (const Over& o : overs) {
        const CanvasPoint at = Inspector::text_cell(t, o.row, o.column);
        const CanvasPoint inside{at.x + 5, at.y + 11};
        const Pointed got = panel.under(vga(), inside);
        ASSERT_EQ(got.kind, Pointed::Kind::text) << o.where;
        panel.draw(m(), gw::host::read_library_view(), inside);
        EXPECT_EQ(text_of(panel.model(), "at.where"), o.where);
        EXPECT_EQ(text_of(panel.model(), "at.offset"), o.offset);
        EXPECT_EQ(text_of(panel.model(), "at.attribute"), o.attribute);
    }
    EXPECT_EQ(panel.under(vga(), {Inspector::kPixelLeft + 80 * 8 + 4, Inspector::kViewTop + 4}).kind, Pointed::Kind::none);
    EXPECT_EQ(panel.under(vga(), {Inspector::kPixelLeft + 4, Inspector::kViewTop + 25 * 16 + 2}).kind, Pointed::Kind::none);
    // Attribute bit 7 as a bright background: the blinking cell on colour 8.
    pc::inp(0x3DA);
    for (std::uint8_t b : {0x30, 0x04}) pc::outp(0x3C0, b);  // mode control: blink off, line graphics kept
    panel.draw(m(), gw::host::read_library_view(), Inspector::text_cell(t, 12, 40));
    EXPECT_EQ(cell_wrong(panel.canvas(), panel.model().text, 12, 40, 'z', mode3_colour(vga(), 12), mode3_colour(vga(), 8)), 0);
    EXPECT_EQ(text_of(panel.model(), "at.attribute"), "8Ch  fg 12, bg 8, no blink");
    // Every field still lies inside the panel, the pointer's three lines and all.
    for (const auto& s : panel.model().sections)
        for (const auto& f : s.fields) EXPECT_LE(f.y + 8, Inspector::kHeight) << f.id;
}

TEST_F(InspectorPanel, ThePointerOverTheDacGridNamesTheEntry) {
    set_palette_element(200, 1, 2, 63);
    Inspector panel;
    panel.draw(m(), gw::host::read_library_view());
    const CanvasPoint p = panel.dac_cell(200);
    EXPECT_EQ(panel.canvas().at(p.x, p.y), vga().dac_rgb32(200));
    const Pointed got = panel.under(vga(), p);
    EXPECT_EQ(got.kind, Pointed::Kind::dac);
    EXPECT_EQ(got.dac, 200);
    panel.draw(m(), gw::host::read_library_view(), p);
    EXPECT_EQ(text_of(panel.model(), "at.where"), "DAC entry 200");
    EXPECT_EQ(text_of(panel.model(), "dac.entry"), " 1  2 63  8-bit   4   8 255");
}

// --inspect writes the panel as it stood: the same, pixel for pixel, as drawn in the
// test's own run at that moment.
TEST_F(DemoMoments, InspectWritesThePanelAsItStood) {
    // Kept in the build's folder, to be looked at.
    const fs::path keep = fs::path(GW_BUILD_DIR) / "inspector";
    fs::create_directories(keep);
    std::vector<std::string> args = {GW_DEMO_PATH, "--headless"};
    const std::pair<const Moment*, const char*> moments[] = {
        {&watch_->flip, "animate-flip.png"}, {&watch_->copy, "animate-latch-copy.png"}, {&watch_->fx, "effects.png"}};
    for (const auto& [at, name] : moments) {
        ASSERT_TRUE(at->panel);
        char t[64];
        // Half a millisecond on: the last retrace by then is the moment's own.
        std::snprintf(t, sizeof t, "%.6f=", (at->time + 500'000) / 1e9);
        args.push_back("--inspect");
        args.push_back(t + (keep / name).string());
    }
    auto [status, out] = run_command(args, {}, 120, fs::path(GW_SOURCE_DIR) / "demo");
    ASSERT_EQ(status, 0) << out;
    int n = 0;
    for (const auto& [at, name] : moments) {
        ++n;
        const Rgb png = read_rgb_png(keep / name);
        ASSERT_EQ(png.width, Inspector::kWidth);
        ASSERT_EQ(png.height, Inspector::kHeight);
        long wrong = 0;
        for (int y = 0; y < png.height; ++y)
            for (int x = 0; x < png.width; ++x) wrong += png.at(x, y) != at->panel->canvas().at(x, y);
        EXPECT_EQ(wrong, 0) << name << " at " << at->time;
    }
}

TEST_F(DemoMoments, ARunLeavesTheSameFilesWithAndWithoutIt) {
    auto run = [&](const std::string& name, bool inspect) {
        const fs::path out = *dir_ / name;
        fs::create_directories(out);
        std::vector<std::string> args = {GW_DEMO_PATH, "--headless", "--dump", (out / "dump").string(), "--audio",
                                         (out / "sound.wav").string()};
        for (double t : {10.0, 40.0, 45.5, 96.0, 110.0}) {
            args.push_back("--screenshot");
            args.push_back(std::to_string(t) + "=" + (out / ("shot" + std::to_string(int(t)) + ".png")).string());
            if (inspect) {
                for (double dt : {-0.01, 0.0, 0.02}) {
                    args.push_back("--inspect");
                    args.push_back(std::to_string(t + dt) + "=" + (*dir_ / (name + std::to_string(t + dt) + ".png")).string());
                }
            }
        }
        auto [status, text] = run_command(args, {}, 120, fs::path(GW_SOURCE_DIR) / "demo");
        EXPECT_EQ(status, 0) << text;
        return files_under(out);
    };
    const auto without = run("without", false);
    const auto with = run("with", true);
    EXPECT_GT(without.size(), 20u);
    ASSERT_EQ(with.size(), without.size());
    for (const auto& [path, bytes] : without) {
        ASSERT_TRUE(with.count(path)) << path;
        EXPECT_TRUE(with.at(path) == bytes) << path << " differs";
    }
}

// ------------------------------------------------------------ the option

TEST(InspectOption, TakesTimesAndFilesAndSaysWhatIsWrong) {
    auto r = gw::host::parse_options({"--inspect", "1.5=a.png", "--inspect=0=b c.png", "--screenshot", "2=s.png"});
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.options.inspections.size(), 2u);
    EXPECT_EQ(r.options.inspections[0].time_ns, 1'500'000'000u);
    EXPECT_EQ(r.options.inspections[0].path, "a.png");
    EXPECT_EQ(r.options.inspections[1].time_ns, 0u);
    EXPECT_EQ(r.options.inspections[1].path, "b c.png");
    EXPECT_EQ(r.options.screenshots.size(), 1u);
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--inspect"}, {"--inspect", "a.png"}, {"--inspect", "1="}, {"--inspect", "x=a.png"},
             {"--inspect", "-1=a.png"}, {"--inspect", "1e3=a.png"}})
        EXPECT_NE(gw::host::parse_options(bad).error.find("--inspect"), std::string::npos) << bad.back();
    EXPECT_NE(gw::host::help_text("prog").find("--inspect T=FILE"), std::string::npos);
}

TEST(InspectOption, AFileThatCannotBeWrittenOrATimeNeverReachedGivesStatus1) {
    const ScratchDir dir("inspect-status");
    struct Case {
        std::string arg, said;
    };
    const Case cases[] = {
        {"1=" + (dir / "no such folder" / "x.png").string(), "--inspect: "},
        {"1=/dev/full", "--inspect: /dev/full"},
        {"500=" + (dir / "late.png").string(), "--inspect at 500.000 s: the run ended at"},
    };
    for (const Case& c : cases) {
        Child p({GW_TEST_PROGRAMS, "picture", "--headless", "--inspect", c.arg,
                 "--inspect", "0.5=" + (dir / "fine.png").string()}, {}, dir);
        EXPECT_EQ(p.wait(60), 1) << c.arg << ": " << p.err();
        EXPECT_NE(p.err().find(c.said), std::string::npos) << p.err();
        // The one that could be written is written whole.
        EXPECT_EQ(read_rgb_png(dir / "fine.png").width, Inspector::kWidth) << c.arg;
        fs::remove(dir / "fine.png");
    }
    EXPECT_FALSE(fs::exists(dir / "late.png"));
    for (const auto& e : fs::directory_iterator(dir)) ADD_FAILURE() << "left behind: " << e.path();
}

// Mode 13h through --inspect: in the picture of the planes, the program's red half and
// blue half lie at every fourth offset, and the panel says chain-4 is on.
TEST(InspectOption, Mode13hAsTheFileShowsIt) {
    const ScratchDir dir("inspect-13h");
    auto [status, out] = run_command({GW_TEST_PROGRAMS, "modes", "--headless", "--inspect",
                                      "1.6=" + (dir / "13h.png").string()});
    ASSERT_EQ(status, 0) << out;
    const Rgb png = read_rgb_png(dir / "13h.png");
    ASSERT_EQ(png.width, Inspector::kWidth);
    long wrong = 0;
    for (unsigned o = 0; o < 0x10000; o += 3)
        for (int p = 0; p < 4; ++p) {
            const unsigned a = o + unsigned(p);
            const std::uint32_t want = o % 4 ? 0 : a < 32000 ? 0xAA0000 : a < 64000 ? 0x0000AA : 0;
            const CanvasPoint at = Inspector::in_plane_view(std::uint16_t(o), p);
            wrong += png.at(at.x, at.y) != want;
        }
    EXPECT_EQ(wrong, 0);
    // Where the panel prints Memory Mode, the ROM font's "0Eh  chain-4 on, ...".
    pc::Machine machine;
    _gw_reset_state();
    Inspector layout;
    layout.draw(machine, gw::host::read_library_view());
    const gw::host::Field& f = *layout.model().find("seq.memory_mode");
    Canvas want(Inspector::kWidth, Inspector::kHeight);
    const std::string text = "0Eh  chain-4 on, odd/even off";
    want.text(f.x, f.y, text, 0xFFFFFF);
    long glyph_wrong = 0;
    for (int y = f.y; y < f.y + 8; ++y)
        for (int x = f.x; x < f.x + int(text.size()) * 8; ++x)
            glyph_wrong += (want.at(x, y) == 0xFFFFFF) != (png.at(x, y) == 0xE8EAED);
    EXPECT_EQ(glyph_wrong, 0);
}

// A text-mode program through --inspect: its title, white on blue, drawn cell by cell
// in the ROM's characters where the text view puts them, and its block cursor.
TEST(InspectOption, ATextScreenAsTheFileShowsIt) {
    const ScratchDir dir("inspect-text");
    auto [status, out] = run_command({std::string(GW_EXAMPLES_DIR) + "/gw_text_screen", "--headless", "--inspect",
                                      "1=" + (dir / "text.png").string()});
    ASSERT_EQ(status, 0) << out;
    const Rgb png = read_rgb_png(dir / "text.png");
    ASSERT_EQ(png.width, Inspector::kWidth);
    gw::host::TextScreen t;  // the layout of an 80 x 25 screen
    t.columns = 80;
    t.rows = 25;
    const std::string title = "Programming the adapter yourself: the text screen";
    long wrong = 0;
    for (std::size_t i = 0; i < title.size(); ++i) {
        const CanvasPoint at = Inspector::text_cell(t, 1, 2 + int(i));
        for (int y = 0; y < 16; ++y)
            for (int b = 0; b < 8; ++b) {
                const bool set = pc::rom::font_8x16[std::uint8_t(title[i]) * 16 + y] & (0x80 >> b);
                wrong += png.at(at.x + b, at.y + y) != (set ? 0xFFFFFFu : 0x0000AAu);
            }
    }
    EXPECT_EQ(wrong, 0);
    // The block cursor after the prompt: the whole cell in one colour, not the blue.
    const CanvasPoint cur = Inspector::text_cell(t, 10, 6);
    const std::uint32_t block = png.at(cur.x, cur.y);
    EXPECT_NE(block, 0x0000AAu);
    long uneven = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) uneven += png.at(cur.x + x, cur.y + y) != block;
    EXPECT_EQ(uneven, 0);
}

}  // namespace
}  // namespace gwtest
