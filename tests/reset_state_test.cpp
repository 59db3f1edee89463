// _gw_reset_state, on which every test's isolation stands: after it each variable of the
// library holds what it held as the program started. The library's variables are found
// in the program itself (support/library_memory.h), so that one a module adds is judged
// too: the test drives every one of them away from its start, through the calls and,
// where no call reaches, directly, then resets and compares byte for byte.
#include <cstring>
#include <string>

#include "library_memory.h"
#include "pc_fixture.h"

namespace gwtest {
namespace {

class ResetState : public PcTest {
protected:
    pc::MachineConfig config() override {
        pc::MachineConfig c;
        c.mouse = pc::MouseSetup::driver;
        return c;
    }
    // The mouse reports (x, y) with `buttons` held; its handler runs at the next safe
    // point, here a read of the clock.
    void report(std::int16_t x, std::int16_t y, std::uint16_t buttons) {
        pc::InputEvent e;
        e.kind = pc::InputEvent::Kind::mouse;
        e.time_ns = m().now();
        e.x = x;
        e.y = y;
        e.buttons = buttons;
        m().post(e);
        get_clock();
    }
    // Every part of the library's state away from its start.
    void change_everything() {
        video_mode();
        // Pixels, the palette buffer, the error, the scratch and the fill's queue.
        set_palette_element(5, 1, 2, 3);
        get_palette(_palette);
        EXPECT_EQ(point(-1, -1, 1), -1);  // sets the error
        circle(160, 120, 50, 3, 1);       // the circle's step table in the scratch buffer
        circle(160, 120, 40, 3, 0);       // and the outline's and the filled circle's shapes kept
        rectangle(10, 10, 100, 60, 4, 0);
        paint(50, 30, 6, 4);
        transparent_on();
        set_transparent_color(7);
        // Image space (the image itself is the caller's, and goes).
        IMAGE* image = get_image(0, 0, 0, 15, 15);
        ASSERT_NE(image, nullptr);
        free_image(image);
        // Text: the BIOS fonts fetched, every setting, fonts in two slots, and the glyphs
        // of the current font kept while its slot is loaded again.
        print_text(0, 0, "text");
        set_text_color(3, 4);
        set_text_justify(2);
        set_text_alignment(1);
        set_text_direction(1);
        set_text_magnify(2, 3);
        const std::string fonts = std::string(GW_SOURCE_DIR) + "/fonts/";
        ASSERT_EQ(load_font(2, (fonts + "fixed13.fnt").c_str()), 0);
        ASSERT_EQ(load_font(3, (fonts + "narrow12.fnt").c_str()), 0);
        ASSERT_EQ(set_current_font(2), 0);
        ASSERT_EQ(load_font(2, (fonts + "mono24.fnt").c_str()), 0);
        // The mouse: attached, its click window, a shape of its own on page 1, each
        // button pressed and released somewhere, the left and right ones held at the end.
        ASSERT_EQ(init_mouse(), 0);
        adjust_mouse_click(5);
        std::uint8_t colours[144], mask[144];
        for (int i = 0; i < 144; ++i) colours[i] = std::uint8_t(i), mask[i] = std::uint8_t(i % 3);
        set_mouse_cursor(colours, mask);
        set_draw_page(1);
        cls(9);  // under the cursor, kept while it is shown
        ASSERT_EQ(set_mouse_page(1), 0);
        show_mouse();
        std::int16_t at = 10;
        for (std::uint16_t button : {1, 2, 4}) {
            report(at, std::int16_t(at + 1), button);
            report(std::int16_t(at + 2), std::int16_t(at + 3), 0);
            at = std::int16_t(at + 20);
        }
        report(200, 150, 1);
        report(200, 150, 3);  // the right one pressed while the left is held
        // No call moves the pointer's range: a program may write it.
        _mouse_maxx = 200;
        _mouse_maxy = 100;
        // A latch copy under way, with a redraw of the cursor falling due meanwhile.
        _enable_copy4();
        report(210, 160, 3);
        set_draw_page(2);
    }
};

TEST_F(ResetState, PutsBackEveryVariableOfTheLibrary) {
    const auto& vars = LibraryMemory::variables();
    ASSERT_FALSE(vars.empty()) << LibraryMemory::error();
    const auto& start = LibraryMemory::start();
    ASSERT_EQ(start.size(), vars.size()) << "the tests' main keeps the start (support/main.cpp)";
    // The start is what reset gives: the fixture's reset has run already.
    for (std::size_t i = 0; i < vars.size(); ++i) ASSERT_EQ(vars[i].bytes(), start[i]) << vars[i].name;

    change_everything();
    std::string unchanged;
    for (std::size_t i = 0; i < vars.size(); ++i)
        if (vars[i].bytes() == start[i]) unchanged += "\n  " + vars[i].name + " (" + vars[i].object + ")";
    EXPECT_EQ(unchanged, "") << "left at their start values, so the reset is not tested on them: drive them in "
                                "change_everything";

    _gw_reset_state();
    std::string kept;
    for (std::size_t i = 0; i < vars.size(); ++i)
        if (vars[i].bytes() != start[i]) kept += "\n  " + vars[i].name + " (" + vars[i].object + ")";
    EXPECT_EQ(kept, "") << "not put back by _gw_reset_state (byte for byte: a structure's padding too)";
}

// The variables found are the library's and all of them: the ones the public header
// declares are among them, at their own addresses, and none is the tests' own.
TEST(LibraryMemoryFound, HoldsTheDeclaredStateAndNothingElse) {
    const auto& vars = LibraryMemory::variables();
    ASSERT_FALSE(vars.empty()) << LibraryMemory::error();
    auto found = [&](const void* address, std::size_t size) {
        for (const auto& v : vars)
            if (v.address == address) return v.size == size;
        return false;
    };
    EXPECT_TRUE(found(&_draw_page, 1));
    EXPECT_TRUE(found(_palette, sizeof _palette));
    EXPECT_TRUE(found(&_image_space_next, 2));
    EXPECT_TRUE(found(&_mousex, 2));
    EXPECT_TRUE(found(&_text_8x8, sizeof _text_8x8));
    EXPECT_TRUE(found(&gw::text_state, sizeof gw::text_state));
    for (const auto& v : vars) EXPECT_EQ(v.name.find("gwtest"), std::string::npos) << v.name;
}

}  // namespace
}  // namespace gwtest
