// Scripted mouse input for headless runs (--mouse FILE).
//
// One line for each moment the mouse changes, in time order:
//
//     # a comment, to the end of the line; blank lines are skipped
//     TIME X Y BUTTONS
//     1.25 100 50 1      # at 1.25 s the pointer is at (100, 50), left button down
//
// TIME     virtual seconds since power-on (digits and a decimal point), never earlier
//          than the line before; lines with equal times are delivered in file order
// X, Y     the pointer position in the mouse driver's units, whole numbers from
//          -32768 to 32767; the driver keeps it inside its ranges (the library sets
//          them to the screen, 0-319 and 0-239)
// BUTTONS  the buttons held down from then on: 0 none, 1 left, 2 right, 4 middle, or
//          a sum of them (3: left and right)
//
// Each line is one report to the driver, which turns what changed since the last one
// into its movement and button events.
#pragma once

#include <string>
#include <vector>

#include "machine.h"

namespace gw::host {

struct MouseScript {
    std::vector<pc::InputEvent> events;  // kind mouse, in time order
    std::string error;                   // "line N: ..." (or why the file is unreadable); empty when good
};

MouseScript parse_mouse_script(const std::string& text);
MouseScript load_mouse_script(const std::string& path);

}  // namespace gw::host
