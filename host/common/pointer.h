// The pointer over the picture, for the mouse driver: where it is as a fraction of the
// picture (0 at the left and top, 1 at the right and bottom; pacing.h finds it from a
// window's or a page's coordinates) and the buttons held.
#pragma once

#include "machine.h"

namespace gw::host {

// The place in the driver's range [lo, hi] for fraction `f`: each column (or row) of
// the range takes an equal share of the picture, and the far edge is the last one.
std::int16_t pointer_place(double f, int lo, int hi);

// The pointer goes to the mouse driver at `time_ns` (0: now), mapped onto the range the
// program gave it; buttons 1 left, 2 right, 4 middle. Nothing happens on a PC without
// a driver.
void post_pointer(pc::Machine& m, double fx, double fy, unsigned buttons, std::uint64_t time_ns = 0);

}  // namespace gw::host
