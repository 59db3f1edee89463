// The mouse: the link to the mouse driver (interrupt 33h), the event handler it calls,
// the shared mouse state the handler fills in, and the button and click queries over
// that state with their three click trackers.
//
// The handler runs at interrupt time: in this PC at a safe point, when the program
// polls the clock, the keyboard or Input Status 1, or turns interrupts back on. The
// queries that step the trackers themselves (is_mouse_release, get_mouse_click,
// get_mouse_dclick) read the clock while they do, which is such a point; they hold
// interrupts off for the length of the step, so that the handler's own step cannot
// fall into the middle of theirs. The other queries only read.
//
// A program that waits for the mouse polls the clock (or the keyboard) while it waits:
// a loop of nothing but is_mouse_click() lets no time pass and so no event in.
#include "display/display.h"
#include "mouse/mouse.h"

extern "C" {

uint8_t _mouse_present = 0, _mouse_visible = 0;
int16_t _mouse_maxx = 319, _mouse_maxy = 239, _mousex = 160, _mousey = 120;
uint16_t _mouse_event = 0, _button_check = 0, _last_check = 0;
int16_t _leftpressx = 0, _leftpressy = 0, _leftreleasex = 0, _leftreleasey = 0;
int16_t _rightpressx = 0, _rightpressy = 0, _rightreleasex = 0, _rightreleasey = 0;
int16_t _middlepressx = 0, _middlepressy = 0, _middlereleasex = 0, _middlereleasey = 0;

}  // extern "C"

namespace {

constexpr uint16_t kMoved = 0x01, kLeftPressed = 0x02, kLeftReleased = 0x04, kRightPressed = 0x08,
                   kRightReleased = 0x10, kMiddlePressed = 0x20, kMiddleReleased = 0x40;
constexpr uint16_t kButtonEvents = 0x7E, kAllEvents = 0x7F;

// States of a click tracker.
enum : uint16_t { kIdle = 0, kPressed = 1, kClicked = 2, kPressedAgain = 3, kDoubleClicked = 4 };

struct Tracker {
    uint16_t mask;   // 1, 2 or 4; 0 until init_mouse
    uint16_t state;  // kIdle .. kDoubleClicked
    uint32_t stamp;  // tick count of the latest timed transition
};

Tracker g_trackers[3];  // left, right, middle
uint32_t g_click_window = 18;

// An installed driver: the vector is set and does not lead to a bare IRET.
bool driver_installed() {
    const pc::FarPtr v = pc::dos_get_vector(0x33);
    return !v.is_null() && *pc::far_pointer(v) != 0xCF;
}

void driver_call(uint16_t function, uint16_t cx = 0, uint16_t dx = 0, pc::Regs* out = nullptr) {
    pc::Regs r;
    r.ax = function;
    r.cx = cx;
    r.dx = dx;
    if (function == 0x000C) r.handler = &_mouse_handler;
    pc::mouse_int33(r);
    if (out) *out = r;
}

// Whether more than the click window has passed since `stamp`. The count restarts
// from 0 at midnight: a count below the stamp has gone round, and the ticks up to the
// restart count too (else a click made before midnight would stay for a day).
bool expired(uint32_t stamp, uint32_t now) {
    const uint32_t elapsed = now >= stamp ? now - stamp : now + pc::kTicksPerDay - stamp;
    return elapsed > g_click_window;
}

void step(Tracker& t) {
    const uint16_t m = t.mask;
    const bool b = _button_check & m, l = _last_check & m;
    switch (t.state) {
        case kIdle:
            if (l) _last_check = uint16_t(_last_check & ~m);
            if (b) {
                t.state = kPressed;
                t.stamp = get_clock();
            }
            break;
        case kPressed:
        case kPressedAgain:
            if (b) break;
            if (l) {
                t.state = t.state == kPressed ? kClicked : kDoubleClicked;
                t.stamp = get_clock();
            } else {
                t.state = kIdle;
            }
            break;
        case kClicked:
            if (b) {
                t.state = kPressedAgain;
                t.stamp = get_clock();
            } else if (!l) {
                t.state = kIdle;
            }
            break;
        default: break;  // double-clicked: only the time-out ends it
    }
    const uint32_t now = get_clock();
    if (expired(t.stamp, now)) t.state = kIdle;
}

MOUSE_COORD press_of(uint16_t mask) {
    switch (mask) {
        case 1: return {_leftpressx, _leftpressy};
        case 2: return {_rightpressx, _rightpressy};
        default: return {_middlepressx, _middlepressy};
    }
}

MOUSE_COORD release_of(uint16_t mask) {
    switch (mask) {
        case 1: return {_leftreleasex, _leftreleasey};
        case 2: return {_rightreleasex, _rightreleasey};
        default: return {_middlereleasex, _middlereleasey};
    }
}

bool single_button(uint16_t state) { return state == 1 || state == 2 || state == 4; }

// What the queries give when no button qualifies: button 0 at the pointer.
MOUSE_BUTTON no_button() { return {0, _mousex, _mousey}; }

MOUSE_BUTTON with_press(uint16_t mask) {
    const MOUSE_COORD c = press_of(mask);
    return {int16_t(mask), c.x, c.y};
}

// Runs `f` with the event handler held off, and puts the interrupt flag back as it
// was. Events that fell due meanwhile come in when interrupts are on again.
template <class F>
auto with_handler_held(F f) {
    const bool on = pc::interrupts_enabled();
    if (on) pc::disable_interrupts();
    const auto result = f();
    if (on) pc::enable_interrupts();
    return result;
}

// The first tracker, left, right, middle, whose state is at least `lowest` (and at
// most `highest`): its button with its press position.
MOUSE_BUTTON first_in(uint16_t lowest, uint16_t highest) {
    for (const Tracker& t : g_trackers)
        if (t.mask && t.state >= lowest && t.state <= highest) return with_press(t.mask);
    return no_button();
}

}  // namespace

extern "C" {

// ------------------------------------------------------------- driver link

int8_t init_mouse(void) {
    if (!driver_installed()) return -1;
    pc::Regs r;
    driver_call(0x0000, 0, 0, &r);
    if ((r.ax & 0xFF) == 0) return -1;
    driver_call(0x0007, 0, uint16_t(_mouse_maxx));
    driver_call(0x0008, 0, uint16_t(_mouse_maxy));
    driver_call(0x000C, kAllEvents);
    _init_mouse();
    return 0;
}

void _init_mouse(void) {
    for (int i = 0; i < 3; ++i) {
        g_trackers[i].mask = uint16_t(1u << i);
        g_trackers[i].state = kIdle;
    }
    _mouse_present = 1;
}

void reset_mouse(void) {
    if (driver_installed()) driver_call(0x0000);
    _mouse_present = 0;
}

void _set_mouse_pos(int16_t x, int16_t y) {
    if (driver_installed()) driver_call(0x0004, uint16_t(x), uint16_t(y));
}

int16_t set_mouse_pos(int16_t x, int16_t y) {
    if (!is_valid_coord(x, y)) return gw::fail(GW_ERR_COORD);
    const bool was_visible = _mouse_visible;
    hide_mouse();
    _set_mouse_pos(x, y);
    _mousex = x;
    _mousey = y;
    if (was_visible) show_mouse();
    return 0;
}

// Called by the driver: AX event flags, BX buttons, CX x, DX y.
void _mouse_handler(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    const auto x = int16_t(cx), y = int16_t(dx);
    _mouse_event = ax;
    if (ax & kButtonEvents) {
        _last_check = _button_check;
        _button_check = bx;
        // A release is always recorded; a press only for a button that was up.
        if (ax & kRightReleased) _rightreleasex = x, _rightreleasey = y;
        if ((ax & kRightPressed) && !(_last_check & 2)) _rightpressx = x, _rightpressy = y;
        if (ax & kLeftReleased) _leftreleasex = x, _leftreleasey = y;
        if ((ax & kLeftPressed) && !(_last_check & 1)) _leftpressx = x, _leftpressy = y;
        if (ax & kMiddleReleased) _middlereleasex = x, _middlereleasey = y;
        if ((ax & kMiddlePressed) && !(_last_check & 4)) _middlepressx = x, _middlepressy = y;
    }
    if (ax & kMoved) {
        _mousex = x;
        _mousey = y;
        if (_mouse_visible == 1) gw::cursor_moved();
    }
    _mmachine();
}

// ---------------------------------------------------------- buttons, clicks

void _mmachine(void) {
    for (Tracker& t : g_trackers) step(t);
}

int16_t is_mouse_press(void) { return _button_check != 0; }

int16_t is_mouse_release(void) {
    return with_handler_held([] {
        _mmachine();
        return int16_t(_last_check != 0);
    });
}

MOUSE_BUTTON get_mouse_press(void) {
    const uint16_t b = _button_check;
    return single_button(b) ? with_press(b) : no_button();
}

MOUSE_BUTTON get_mouse_release(void) {
    const uint16_t b = _last_check;
    if (!single_button(b)) return no_button();
    const MOUSE_COORD c = release_of(b);
    return {int16_t(b), c.x, c.y};
}

MOUSE_COORD get_left_press(void) { return press_of(1); }
MOUSE_COORD get_left_release(void) { return release_of(1); }
MOUSE_COORD get_right_press(void) { return press_of(2); }
MOUSE_COORD get_right_release(void) { return release_of(2); }
MOUSE_COORD get_middle_press(void) { return press_of(4); }
MOUSE_COORD get_middle_release(void) { return release_of(4); }

int16_t is_mouse_click(void) {
    for (const Tracker& t : g_trackers)
        if (t.state >= kClicked) return 1;
    return 0;
}

int16_t is_mouse_dclick(void) {
    for (const Tracker& t : g_trackers)
        if (t.state == kDoubleClicked) return 1;
    return 0;
}

MOUSE_BUTTON get_mouse_click(void) {
    return with_handler_held([] {
        _mmachine();
        return first_in(kClicked, kDoubleClicked);
    });
}

MOUSE_BUTTON get_mouse_dclick(void) {
    return with_handler_held([] {
        _mmachine();
        return first_in(kDoubleClicked, kDoubleClicked);
    });
}

void adjust_mouse_click(uint16_t ticks) { g_click_window = ticks; }

}  // extern "C"

void gw::reset_mouse_state() {
    _mouse_present = 0;
    _mouse_visible = 0;
    _mouse_maxx = 319;
    _mouse_maxy = 239;
    _mousex = 160;
    _mousey = 120;
    _mouse_event = _button_check = _last_check = 0;
    _leftpressx = _leftpressy = _leftreleasex = _leftreleasey = 0;
    _rightpressx = _rightpressy = _rightreleasex = _rightreleasey = 0;
    _middlepressx = _middlepressy = _middlereleasex = _middlereleasey = 0;
    for (Tracker& t : g_trackers) t = {0, kIdle, 0};
    g_click_window = 18;
}
