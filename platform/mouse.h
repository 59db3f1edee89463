// The resident mouse driver behind interrupt 33h, and the three-button mouse it reads.
//
// The front end reports where the pointer is and which buttons are down (InputEvent,
// kind mouse); at a safe point the machine hands each report to the driver, which
// keeps the pointer inside its ranges, turns what changed into event flags and calls
// the program's event handler when any of them is in the handler's mask.
//
// Functions of interrupt 33h (pc::mouse_int33):
//   0000h  reset: AX = FFFFh and BX = 3 (buttons) with a mouse, AX = 0000h without;
//          the ranges go back to 0..639 x 0..199, the pointer to their centre, and the
//          event handler is detached (mask 0).
//   0004h  set pointer position: CX = x, DX = y, held inside the ranges. No event.
//   0007h  set horizontal range: CX = minimum, DX = maximum (swapped if reversed).
//   0008h  set vertical range: the same for y.
//   000Ch  set event handler: CX = event mask, Regs::handler = the handler (ES:DX).
// Any other function is ignored, with the registers left as they were.
//
// Event flags, as the handler receives them in AX (only those in the mask): 01h moved,
// 02h left pressed, 04h left released, 08h right pressed, 10h right released, 20h
// middle pressed, 40h middle released. BX holds the buttons (1 left, 2 right, 4
// middle), CX and DX the position.
#pragma once

#include <cstdint>

#include "digest.h"
#include "pc.h"

namespace pc {

struct InputEvent;

class MouseDriver {
public:
    // `hardware`: false for a driver that is loaded but finds no mouse; its reset
    // reports none and it never calls the program.
    explicit MouseDriver(bool hardware) : hardware_(hardware) { reset(); }

    // One int 33h call; the caller has spent its time and traced it.
    void call(Regs& r);
    // A report from the front end, at a safe point.
    void report(const InputEvent& e);

    // ---- inspection, for tests and front ends
    bool hardware() const { return hardware_; }
    std::int16_t x() const { return x_; }
    std::int16_t y() const { return y_; }
    std::uint16_t buttons() const { return buttons_; }
    std::uint16_t mask() const { return mask_; }
    MouseHandler handler() const { return handler_; }
    std::int16_t min_x() const { return min_x_; }
    std::int16_t max_x() const { return max_x_; }
    std::int16_t min_y() const { return min_y_; }
    std::int16_t max_y() const { return max_y_; }
    std::uint64_t handler_calls() const { return handler_calls_; }
    void add_to(Digest& d) const;

private:
    void reset();
    void clamp_position();

    bool hardware_;
    std::int16_t x_ = 0, y_ = 0;
    std::uint16_t buttons_ = 0;
    std::int16_t min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 199;
    std::uint16_t mask_ = 0;
    MouseHandler handler_ = nullptr;
    std::uint64_t handler_calls_ = 0;
};

}  // namespace pc
