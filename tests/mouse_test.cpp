// The mouse: the driver behind interrupt 33h, the library's link to it, the button
// and click tracking, the software cursor, and interrupt-time work that must leave
// the interrupted code intact.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "pc_fixture.h"

namespace gwtest {
namespace {

constexpr std::uint16_t kMoved = 0x01;

std::vector<pc::TraceEntry> int33_calls(const std::vector<pc::TraceEntry>& t) {
    std::vector<pc::TraceEntry> calls;
    for (const auto& e : t)
        if (e.kind == pc::TraceEntry::Kind::service && (e.address >> 8) == 0x33) calls.push_back(e);
    return calls;
}

class MouseTest : public ModeTest {
protected:
    pc::MachineConfig config() override {
        pc::MachineConfig c;
        c.mouse = pc::MouseSetup::driver;
        return c;
    }
    void SetUp() override {
        ModeTest::SetUp();
        ASSERT_EQ(init_mouse(), 0);
    }
    pc::MouseDriver& driver() { return *m().mouse(); }

    // The mouse reports (x, y) with `buttons` held, `after_ns` from now; it comes in
    // at the next safe point, here a read of the clock.
    void post(std::int16_t x, std::int16_t y, std::uint16_t buttons, std::uint64_t after_ns = 0) {
        pc::InputEvent e;
        e.kind = pc::InputEvent::Kind::mouse;
        e.time_ns = m().now() + after_ns;
        e.x = x;
        e.y = y;
        e.buttons = buttons;
        m().post(e);
    }
    void report(std::int16_t x, std::int16_t y, std::uint16_t buttons) {
        post(x, y, buttons);
        get_clock();
        ASSERT_EQ(m().pending_input(), 0u);
    }
    // A press and a release at (x, y).
    void click(std::int16_t x, std::int16_t y, std::uint16_t button) {
        report(x, y, button);
        report(x, y, 0);
    }
    // A page of page-specific noise, so that a pixel put back in the wrong place shows.
    void fill_pattern(int p) {
        set_draw_page(std::int8_t(p));
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) point(std::int16_t(x), std::int16_t(y), std::uint8_t((x * 7 + y * 13 + p * 5) % 251));
        set_draw_page(0);
    }
};

// The default arrow as drawn: B outline 0, W body 15, '.' left alone.
const char* const kArrow[12] = {
    "BB..........", "BWB.........", "BWWB........", "BWWWB.......", "BWWWWB......", "BWWWWWB.....",
    "BWWWWWWB....", "BWWWWBB.....", "BWWWWB......", "BWBBWWB.....", "BWB.BWB.....", ".B...B......",
};

// ------------------------------------------------------------- detection

TEST(MouseSetups, DetectionCallsTheDriverOnlyWhenOneIsThere) {
    struct Case {
        pc::MouseSetup setup;
        int result;
        std::vector<std::uint32_t> init_calls;  // AX of each int 33h call
        std::size_t other_calls;                // set_mouse_pos and reset_mouse together
    };
    const Case cases[] = {
        {pc::MouseSetup::none, -1, {}, 0},
        {pc::MouseSetup::bare_iret, -1, {}, 0},
        {pc::MouseSetup::no_hardware, -1, {0x0000}, 2},
        {pc::MouseSetup::driver, 0, {0x0000, 0x0007, 0x0008, 0x000C}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.setup));
        pc::MachineConfig config;
        config.mouse = c.setup;
        pc::Machine machine(config);
        _gw_reset_state();
        machine.set_trace(true);
        EXPECT_EQ(init_mouse(), c.result);
        EXPECT_EQ(_mouse_present, c.result == 0 ? 1 : 0);
        std::vector<std::uint32_t> ax;
        for (const auto& e : int33_calls(machine.trace())) ax.push_back(e.value);
        EXPECT_EQ(ax, c.init_calls);
        if (pc::MouseDriver* d = machine.mouse()) {
            // Only a driver that found its mouse gets the ranges and the handler.
            EXPECT_EQ(d->handler(), c.result == 0 ? &_mouse_handler : nullptr);
            EXPECT_EQ(d->mask(), c.result == 0 ? 0x7F : 0);
            if (c.result == 0) {
                EXPECT_EQ(d->max_x(), 319);
                EXPECT_EQ(d->max_y(), 239);
            }
        }
        EXPECT_EQ(_mousex, 160);  // not read from the driver
        EXPECT_EQ(_mousey, 120);

        machine.clear_trace();
        EXPECT_EQ(set_mouse_pos(10, 20), 0);
        EXPECT_EQ(_mousex, 10);
        EXPECT_EQ(_mousey, 20);
        reset_mouse();
        EXPECT_EQ(_mouse_present, 0);
        EXPECT_EQ(int33_calls(machine.trace()).size(), c.other_calls);
        if (machine.mouse()) EXPECT_EQ(machine.mouse()->handler(), nullptr);
    }
}

TEST(MouseSetups, WithoutADriverTheCursorStaysOffAndEventsGoNowhere) {
    for (pc::MouseSetup setup : {pc::MouseSetup::none, pc::MouseSetup::no_hardware}) {
        pc::MachineConfig config;
        config.mouse = setup;
        pc::Machine machine(config);
        _gw_reset_state();
        video_mode();
        EXPECT_EQ(init_mouse(), -1);
        show_mouse();
        EXPECT_EQ(is_mouse_visible(), 0);
        pc::InputEvent e;
        e.kind = pc::InputEvent::Kind::mouse;
        e.x = 30;
        e.y = 40;
        e.buttons = 1;
        machine.post(e);
        get_clock();
        EXPECT_EQ(_mousex, 160);
        EXPECT_EQ(_button_check, 0);
        std::vector<std::uint8_t> page(320 * 240);
        machine.vga().page_pixels(0, page.data());
        EXPECT_EQ(std::count(page.begin(), page.end(), 0), 320 * 240);
    }
}

// ------------------------------------------------------------- the driver

TEST_F(MouseTest, TheDriverKeepsThePointerInItsRangesAndReportsWhatChanged) {
    // The handler's registers, as the driver hands them over.
    static std::vector<std::array<std::uint16_t, 4>> calls;
    calls.clear();
    pc::Regs r;
    r.ax = 0x000C;
    r.cx = 0x7F;
    r.handler = [](std::uint16_t ax, std::uint16_t bx, std::uint16_t cx, std::uint16_t dx) {
        calls.push_back({ax, bx, cx, dx});
    };
    pc::mouse_int33(r);

    report(400, -5, 0);   // clamped into 0..319, 0..239
    report(400, -5, 1);   // no movement, left pressed
    report(10, 20, 5);    // moved, middle pressed
    report(10, 20, 2);    // left and middle released, right pressed
    report(10, 20, 2);    // nothing changed: no call
    const std::vector<std::array<std::uint16_t, 4>> want = {
        {0x01, 0, 319, 0}, {0x02, 1, 319, 0}, {0x21, 5, 10, 20}, {0x4C, 2, 10, 20}};
    EXPECT_EQ(calls, want);

    // A reversed range is taken the right way round; the pointer moves into it.
    r = {};
    r.ax = 0x0007;
    r.cx = 200;
    r.dx = 100;
    pc::mouse_int33(r);
    EXPECT_EQ(driver().min_x(), 100);
    EXPECT_EQ(driver().max_x(), 200);
    EXPECT_EQ(driver().x(), 100);
    // Function 4 is held inside the range too, and reports nothing.
    calls.clear();
    r = {};
    r.ax = 0x0004;
    r.cx = 500;
    r.dx = 7;
    pc::mouse_int33(r);
    EXPECT_EQ(driver().x(), 200);
    EXPECT_EQ(driver().y(), 7);
    EXPECT_TRUE(calls.empty());

    // Only events in the mask are passed, and only they cause a call.
    r = {};
    r.ax = 0x000C;
    r.cx = 0x02;
    r.handler = [](std::uint16_t ax, std::uint16_t bx, std::uint16_t cx, std::uint16_t dx) {
        calls.push_back({ax, bx, cx, dx});
    };
    pc::mouse_int33(r);
    report(150, 7, 0);  // moved, right released: neither is in the mask
    report(150, 8, 1);  // moved, left pressed
    EXPECT_EQ(calls, (std::vector<std::array<std::uint16_t, 4>>{{0x02, 1, 150, 8}}));

    // An unknown function leaves the registers as they were.
    r = {};
    r.ax = 0x0024;
    r.bx = 0x1234;
    pc::mouse_int33(r);
    EXPECT_EQ(r.ax, 0x0024);
    EXPECT_EQ(r.bx, 0x1234);
}

TEST_F(MouseTest, ResetCostsMoreThanACallAndDetachesTheHandler) {
    auto cost = [&](std::uint16_t ax) {
        pc::Regs r;
        r.ax = ax;
        const auto t0 = m().now();
        pc::mouse_int33(r);
        return m().now() - t0;
    };
    EXPECT_EQ(cost(0x0004), m().costs().mouse_call);
    EXPECT_EQ(cost(0x0000), m().costs().mouse_reset);

    ASSERT_EQ(init_mouse(), 0);
    reset_mouse();
    const auto calls = driver().handler_calls();
    report(50, 60, 1);
    EXPECT_EQ(driver().handler_calls(), calls);
    EXPECT_EQ(_mousex, 160);
    EXPECT_EQ(_button_check, 0);
}

TEST_F(MouseTest, HandlerAndTrackerReadsOfTheClockDoNotMoveIt) {
    // The trackers read the clock several times in a row; that is no wait, and the
    // clock must not jump a tick for each read.
    const std::uint64_t t0 = m().now();
    for (int i = 0; i < 10; ++i) is_mouse_release();
    EXPECT_LT(m().now() - t0, 1 * pc::kMs);
    const std::uint64_t t1 = m().now();
    for (int i = 0; i < 10; ++i) report(std::int16_t(100 + i), 100, 0);
    EXPECT_LT(m().now() - t1, 1 * pc::kMs);
}

TEST_F(MouseTest, TheHandlerIsNeverEnteredAgainWhileItRuns) {
    // A handler that polls the clock, with the next event already due.
    static int depth, deepest, calls;
    depth = deepest = calls = 0;
    pc::Regs r;
    r.ax = 0x000C;
    r.cx = 0x7F;
    r.handler = [](std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t) {
        deepest = std::max(deepest, ++depth);
        ++calls;
        pc::bios_get_ticks();
        pc::inp(0x3DA);
        --depth;
    };
    pc::mouse_int33(r);
    post(1, 1, 0);
    post(2, 2, 0);
    post(3, 3, 1);
    get_clock();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(deepest, 1);
}

TEST_F(MouseTest, EventsWaitWhileInterruptsAreOffAndComeInWhenTheyAreOn) {
    post(33, 44, 0);
    pc::disable_interrupts();
    get_clock();
    get_clock();
    EXPECT_EQ(_mousex, 160);
    pc::enable_interrupts();
    EXPECT_EQ(_mousex, 33);
    EXPECT_EQ(_mousey, 44);
}

// ------------------------------------------------------- presses and releases

TEST_F(MouseTest, PressesAndReleasesRecordWhereTheyHappened) {
    EXPECT_EQ(_mousex, 160);  // init_mouse reads no position
    report(10, 11, 1);        // left down
    EXPECT_EQ(_button_check, 1);
    EXPECT_EQ(_last_check, 0);
    EXPECT_EQ(get_left_press().x, 10);
    EXPECT_EQ(get_left_press().y, 11);
    EXPECT_EQ(is_mouse_press(), 1);
    EXPECT_EQ(get_mouse_press().button, 1);

    report(20, 21, 0);  // moves and lets go: a movement alone would change no state
    EXPECT_EQ(_mouse_event, 0x05);
    EXPECT_EQ(get_left_release().x, 20);
    EXPECT_EQ(get_left_release().y, 21);
    EXPECT_EQ(get_left_press().x, 10);
    EXPECT_EQ(_last_check, 1);
    EXPECT_EQ(_button_check, 0);

    report(30, 31, 0);  // movement only
    EXPECT_EQ(_mouse_event, kMoved);
    EXPECT_EQ(_last_check, 1);
    EXPECT_EQ(_button_check, 0);
    EXPECT_EQ(get_mouse_coord().x, 30);

    report(40, 41, 1);  // left held ...
    report(40, 41, 5);  // ... middle pressed with it
    EXPECT_EQ(get_middle_press().x, 40);
    EXPECT_EQ(get_middle_press().y, 41);
    EXPECT_EQ(is_mouse_press(), 1);
    EXPECT_EQ(get_mouse_press().button, 0);  // two buttons: no single answer
    report(50, 51, 4);                       // left up, middle still down
    EXPECT_EQ(get_left_release().x, 50);
    report(50, 51, 6);  // right pressed
    EXPECT_EQ(get_right_press().x, 50);
    report(60, 61, 2);  // middle released
    EXPECT_EQ(get_middle_release().x, 60);
    report(60, 61, 0);
    EXPECT_EQ(get_right_release().y, 61);
    EXPECT_EQ(get_mouse_release().button, 2);
    EXPECT_EQ(get_mouse_release().x, 60);
}

TEST_F(MouseTest, APressOfAButtonAlreadyDownKeepsItsFirstPosition) {
    _mouse_handler(0x02, 1, 5, 6);
    _mouse_handler(0x02, 1, 7, 8);  // the state before already shows left down
    EXPECT_EQ(get_left_press().x, 5);
    EXPECT_EQ(get_left_press().y, 6);
    _mouse_handler(0x08, 3, 9, 9);  // right down, left still held
    EXPECT_EQ(get_right_press().x, 9);
    EXPECT_EQ(get_left_press().x, 5);
    _mouse_handler(0x08, 3, 1, 1);
    EXPECT_EQ(get_right_press().x, 9);
}

TEST_F(MouseTest, SetMousePosChecksTheScreenAndMovesAtOnce) {
    _video_error = 0;
    EXPECT_EQ(set_mouse_pos(320, 10), -1);
    EXPECT_EQ(_video_error, GW_ERR_COORD);
    EXPECT_EQ(set_mouse_pos(10, -1), -1);
    EXPECT_EQ(_mousex, 160);
    EXPECT_EQ(set_mouse_pos(319, 239), 0);
    EXPECT_EQ(_mousex, 319);
    EXPECT_EQ(_mousey, 239);
    EXPECT_EQ(driver().x(), 319);
    EXPECT_EQ(set_mouse_pos(100, 50), 0);
    EXPECT_EQ(get_mouse_coord().x, 100);
    EXPECT_EQ(get_mouse_coord().y, 50);
    EXPECT_EQ(driver().y(), 50);
}

// ----------------------------------------------------------------- clicks

TEST_F(MouseTest, AClickStaysUntilTheWindowPassesAndIsNotConsumedByReading) {
    report(12, 13, 1);
    report(14, 15, 0);
    EXPECT_EQ(is_mouse_click(), 1);
    EXPECT_EQ(is_mouse_dclick(), 0);
    for (int i = 0; i < 2; ++i) {
        const MOUSE_BUTTON c = get_mouse_click();
        EXPECT_EQ(c.button, 1);
        EXPECT_EQ(c.x, 12);  // the press position
        EXPECT_EQ(c.y, 13);
    }
    EXPECT_EQ(is_mouse_release(), 1);
    EXPECT_EQ(get_mouse_release().button, 1);
    EXPECT_EQ(get_mouse_release().x, 14);

    // Without events and without a stepping call nothing changes, however long.
    delay_ticks(100);
    EXPECT_EQ(is_mouse_click(), 1);
    // The next step finds the window passed; the one after clears the left bit.
    EXPECT_EQ(get_mouse_click().button, 0);
    EXPECT_EQ(is_mouse_click(), 0);
    EXPECT_EQ(_last_check, 1);
    EXPECT_EQ(is_mouse_release(), 0);
    EXPECT_EQ(_last_check, 0);
}

TEST_F(MouseTest, TheClickWindowIsCountedInTicksAndCanBeChanged) {
    struct Case {
        std::uint16_t window;
        std::uint16_t wait;
        bool still_clicked;
    };
    // A wait of n ticks lasts n - 1 to n tick periods after the release's stamp, and
    // the clock then reads n ticks past it: a click stays while that count is at most
    // the window, and is gone at the tick after.
    for (const Case& c : {Case{18, 17, true}, Case{18, 18, true}, Case{18, 19, false}, Case{18, 20, false},
                          Case{36, 35, true}, Case{36, 36, true}, Case{36, 37, false}, Case{1, 1, true},
                          Case{1, 2, false}, Case{0, 0, true}, Case{0, 1, false}}) {
        SCOPED_TRACE("window " + std::to_string(c.window) + ", read " + std::to_string(c.wait) + " ticks after");
        adjust_mouse_click(c.window);
        click(10, 10, 1);
        delay_ticks(c.wait);
        EXPECT_EQ(get_mouse_click().button, c.still_clicked ? 1 : 0);
        delay_ticks(40);
        get_mouse_click();
        is_mouse_release();
    }
}

TEST_F(MouseTest, TwoQuickClicksMakeADoubleClickAtTheSecondPress) {
    click(10, 20, 1);
    click(11, 21, 1);
    EXPECT_EQ(is_mouse_dclick(), 1);
    EXPECT_EQ(is_mouse_click(), 1);
    const MOUSE_BUTTON d = get_mouse_dclick();
    EXPECT_EQ(d.button, 1);
    EXPECT_EQ(d.x, 11);
    EXPECT_EQ(d.y, 21);
    // A third click changes nothing until the double click times out.
    click(12, 22, 1);
    EXPECT_EQ(get_mouse_dclick().button, 1);
    EXPECT_EQ(is_mouse_dclick(), 1);
    delay_ticks(20);
    EXPECT_EQ(get_mouse_dclick().button, 0);
}

TEST_F(MouseTest, AnotherButtonsEventSendsATrackerBackToIdle) {
    click(10, 10, 1);
    report(10, 10, 2);  // right pressed within the window
    EXPECT_EQ(is_mouse_click(), 0);
    report(10, 10, 0);  // the right click counts on its own
    EXPECT_EQ(get_mouse_click().button, 2);

    // Both released by one event: left comes first.
    delay_ticks(20);
    get_mouse_click();
    report(30, 30, 3);
    report(30, 30, 0);
    EXPECT_EQ(get_mouse_click().button, 1);
    EXPECT_EQ(is_mouse_click(), 1);
}

TEST_F(MouseTest, TheRightAndMiddleTrackersClickToo) {
    click(40, 41, 4);
    EXPECT_EQ(get_mouse_click().button, 4);
    click(42, 43, 4);
    const MOUSE_BUTTON d = get_mouse_dclick();
    EXPECT_EQ(d.button, 4);
    EXPECT_EQ(d.x, 42);
}

class MidnightMouseTest : public MouseTest {
protected:
    pc::MachineConfig config() override {
        pc::MachineConfig c = MouseTest::config();
        c.clock_seconds = 86399;  // 23:59:59
        return c;
    }
};

TEST_F(MidnightMouseTest, AClickBeforeMidnightTimesOutAfterIt) {
    while (get_clock() < 0x1800B0u - 3) {
    }  // the last few ticks before the count restarts
    click(10, 10, 1);
    delay_ticks(10);
    ASSERT_LT(get_clock(), 10u);
    EXPECT_EQ(get_mouse_click().button, 1);  // within the window across midnight
    delay_ticks(12);
    EXPECT_EQ(get_mouse_click().button, 0);
}

// ------------------------------------------------------------------ cursor

TEST_F(MouseTest, TheCursorIsPaintedAndErasedExactly) {
    fill_pattern(0);
    const auto before = page(0);
    set_mouse_pos(100, 50);
    show_mouse();
    EXPECT_EQ(is_mouse_visible(), 1);
    const auto shown = page(0);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const int i = y - 50, j = x - 100;
            const bool in = i >= 0 && i < 12 && j >= 0 && j < 12;
            const char c = in ? kArrow[i][j] : '.';
            const std::uint8_t want = c == 'B' ? 0 : c == 'W' ? 15 : before[320 * y + x];
            ASSERT_EQ(shown[320 * y + x], want) << x << "," << y;
        }
    show_mouse();  // paints nothing more: the next hide still brings the page back
    hide_mouse();
    EXPECT_EQ(is_mouse_visible(), 0);
    EXPECT_EQ(page(0), before);

    // A second hide erases nothing: what was drawn since stays.
    point(100, 50, 77);
    hide_mouse();
    EXPECT_EQ(pixel(0, 100, 50), 77);
}

TEST_F(MouseTest, TheCursorFollowsThePointerAndKeepsTheDrawPage) {
    fill_pattern(0);
    const auto before = page(0);
    show_mouse();
    set_draw_page(2);
    report(5, 6, 0);
    EXPECT_EQ(_draw_page, 2);
    EXPECT_EQ(pixel(0, 5, 6), 0);
    EXPECT_EQ(pixel(0, 6, 7), 15);
    EXPECT_EQ(pixel(0, 161, 121), before[320 * 121 + 161]);  // the old place put back
    report(6, 6, 1);  // a press that moves it one pixel
    report(6, 6, 0);  // no movement: no redraw
    EXPECT_EQ(pixel(0, 5, 6), before[320 * 6 + 5]);
    EXPECT_EQ(pixel(0, 6, 6), 0);
    hide_mouse();
    EXPECT_EQ(page(0), before);
}

TEST_F(MouseTest, AtTheCornerOnlyTheOnScreenPartIsPainted) {
    for (int p = 0; p < 3; ++p) fill_pattern(p);
    const auto p0 = page(0), p1 = page(1), p2 = page(2);
    show_mouse();
    _video_error = 0;
    report(315, 235, 0);
    EXPECT_EQ(_video_error, GW_ERR_COORD);
    const auto shown = page(0);
    int changed = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const int k = 320 * y + x;
            if (x >= 315 && y >= 235) {
                const char c = kArrow[y - 235][x - 315];
                EXPECT_EQ(shown[k], c == 'B' ? 0 : c == 'W' ? 15 : p0[k]);
            } else {
                changed += shown[k] != p0[k];
            }
        }
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(page(1), p1);  // nothing spilled into the next page
    EXPECT_EQ(page(2), p2);
    hide_mouse();
    EXPECT_EQ(page(0), p0);
}

TEST_F(MouseTest, TheCursorLivesOnTheMousePageOnly) {
    for (int p = 0; p < 3; ++p) fill_pattern(p);
    const auto p0 = page(0), p1 = page(1), p2 = page(2);
    _video_error = 0;
    EXPECT_EQ(set_mouse_page(3), -1);
    EXPECT_EQ(_video_error, GW_ERR_PAGE);
    EXPECT_EQ(set_mouse_page(-1), -1);
    EXPECT_EQ(set_mouse_page(1), 0);
    show_page(0);
    show_mouse();
    report(20, 30, 0);
    EXPECT_EQ(page(0), p0);
    EXPECT_EQ(page(2), p2);
    EXPECT_EQ(pixel(1, 20, 30), 0);
    EXPECT_EQ(pixel(1, 21, 31), 15);
    hide_mouse();
    EXPECT_EQ(page(1), p1);
}

TEST_F(MouseTest, ANewShapeShowsAtTheNextRedrawAndTheOldOneErasesCleanly) {
    fill_pattern(0);
    const auto before = page(0);
    show_mouse();
    std::array<std::uint8_t, 144> colors{}, mask{};
    colors.fill(99);
    mask.fill(1);
    set_mouse_cursor(colors.data(), mask.data());
    EXPECT_EQ(pixel(0, 160, 120), 0);  // still the arrow
    EXPECT_EQ(pixel(0, 171, 131), before[320 * 131 + 171]);
    report(200, 100, 0);
    EXPECT_EQ(pixel(0, 160, 120), before[320 * 120 + 160]);
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) EXPECT_EQ(pixel(0, 200 + j, 100 + i), 99);
    default_mouse_cursor();
    hide_mouse();
    EXPECT_EQ(page(0), before);
    show_mouse();
    EXPECT_EQ(pixel(0, 201, 101), 15);
    hide_mouse();
}

TEST_F(MouseTest, SetMousePosMovesAVisibleCursor) {
    fill_pattern(0);
    const auto before = page(0);
    show_mouse();
    EXPECT_EQ(set_mouse_pos(30, 40), 0);
    EXPECT_EQ(is_mouse_visible(), 1);
    EXPECT_EQ(pixel(0, 30, 40), 0);
    EXPECT_EQ(pixel(0, 160, 120), before[320 * 120 + 160]);
    hide_mouse();
    EXPECT_EQ(page(0), before);
    reset_mouse();  // after it, show and hide do nothing
    show_mouse();
    EXPECT_EQ(page(0), before);
}

// ------------------------------------------------ interrupt-time work stays out

TEST_F(MouseTest, NoRedrawFallsInsideALatchCopyRun) {
    // Source: a pattern in image space; destination: a band of page 0 that the
    // cursor is about to move onto.
    fill_pattern(0);
    for (std::uint16_t i = 0; i < 80; ++i)
        _write4(std::uint16_t(gw::kImageSpaceBase + i), std::uint8_t(i), std::uint8_t(i + 1), std::uint8_t(i + 2),
                std::uint8_t(i + 3));
    const auto before = page(0);
    show_mouse();

    _enable_copy4();
    for (std::uint16_t i = 0; i < 40; ++i) _copy4(std::uint16_t(80 * 100 + i), std::uint16_t(gw::kImageSpaceBase + i));
    // A safe point in the middle of the run (an effect waiting for a tick between
    // columns), with the pointer moving onto the band.
    post(20, 95, 0);
    get_clock();
    EXPECT_EQ(_mousex, 20);  // the event is in; the cursor has not moved yet
    EXPECT_EQ(pixel(0, 20, 95), before[320 * 95 + 20]);
    for (std::uint16_t i = 40; i < 80; ++i) _copy4masked(std::uint16_t(80 * 100 + i), std::uint16_t(gw::kImageSpaceBase + i), 0x0F);
    _disable_copy4();

    // The row holds exactly the copy (the cursor drawn over it afterwards), and the
    // cursor stands at the new place.
    for (int x = 0; x < 320; ++x) {
        const int j = x - 20, i = 100 - 95;
        const char c = j >= 0 && j < 12 ? kArrow[i][j] : '.';
        const std::uint8_t copied = std::uint8_t(x / 4 + x % 4);
        ASSERT_EQ(pixel(0, x, 100), c == 'B' ? 0 : c == 'W' ? 15 : copied) << x;
    }
    EXPECT_EQ(pixel(0, 160, 120), before[320 * 120 + 160]);
    // Erasing puts back the copied row, not what was there before the copy.
    hide_mouse();
    for (int x = 0; x < 320; ++x) ASSERT_EQ(pixel(0, x, 100), std::uint8_t(x / 4 + x % 4)) << x;
    EXPECT_EQ(pixel(0, 25, 96), before[320 * 96 + 25]);
}

TEST_F(MouseTest, ARedrawAtInterruptTimeKeepsTheAdapterSelections) {
    show_mouse();
    // The program has set Map Mask (plane 2) and Read Map Select (plane 3), left the
    // graphics index on Bit Mask, and reads the clock before it goes on through the
    // data ports alone.
    pc::outpw(gw::kSeqIndex, 0x0402);
    pc::outpw(gw::kGcIndex, 0x0304);
    pc::outp(gw::kGcIndex, gw::kBitMask);
    post(50, 50, 0);
    get_clock();
    ASSERT_EQ(_mousex, 50);
    ASSERT_EQ(pixel(0, 50, 50), 0);  // the cursor did move
    EXPECT_EQ(vga().seq(2), 0x04);
    EXPECT_EQ(vga().gc(4), 0x03);
    pc::outp(gw::kSeqData, 0x01);  // the data ports reach what the program selected
    pc::outp(gw::kGcData, 0x0F);
    EXPECT_EQ(vga().seq(2), 0x01);
    EXPECT_EQ(vga().gc(8), 0x0F);
    EXPECT_EQ(vga().gc(4), 0x03);
    pc::outp(gw::kGcData, 0xFF);
}

TEST_F(MouseTest, ADrawingCallIsNotInterrupted) {
    fill_pattern(0);
    show_mouse();
    const auto source = page(0);
    post(10, 10, 0, 1 * pc::kMs);  // due while the copy runs (it takes about 8 ms)
    copy_page(0, 1);
    EXPECT_EQ(page(1), source);
    EXPECT_EQ(_mousex, 160);
    get_clock();
    EXPECT_EQ(_mousex, 10);
    EXPECT_EQ(page(1), source);
}

TEST_F(MouseTest, AClickStepInOrdinaryCodeIsNotTornByTheHandler) {
    click(10, 10, 1);
    delay_ticks(20);  // the click has timed out, though no step has noticed yet
    // A new press falls due inside get_mouse_click's own step, just as it reads the
    // clock to time the old click out.
    post(30, 30, 1, 1);
    EXPECT_EQ(get_mouse_click().button, 0);
    EXPECT_EQ(_button_check, 1);  // taken in once the step was done
    EXPECT_EQ(get_left_press().x, 30);
    report(30, 30, 0);
    // Stepped one after the other: the old click ends, the press and release that
    // follow make one new click, not a double click and not none.
    EXPECT_EQ(is_mouse_dclick(), 0);
    const MOUSE_BUTTON c = get_mouse_click();
    EXPECT_EQ(c.button, 1);
    EXPECT_EQ(c.x, 30);
}

TEST_F(MouseTest, AStepWithInterruptsAlreadyOffLeavesThemOff) {
    pc::disable_interrupts();
    is_mouse_release();
    get_mouse_click();
    EXPECT_FALSE(m().interrupts_enabled());
    pc::enable_interrupts();
    EXPECT_TRUE(m().interrupts_enabled());
}

}  // namespace
}  // namespace gwtest
