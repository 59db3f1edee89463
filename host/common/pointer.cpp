/*
 * Turns a fraction of the picture into mouse driver coordinates and posts them to the machine as
 * an input event.
 */
#include "pointer.h"

namespace gw::host {

std::int16_t pointer_place(double f, int lo, int hi) {
    // For 0 to 639, f = 0.5 gives 320; f = 1 gives 640, which the next line holds to 639.
    const int v = lo + int(f * (hi - lo + 1));
    return std::int16_t(v > hi ? hi : v < lo ? lo : v);
}

void post_pointer(pc::Machine& m, double fx, double fy, unsigned buttons, std::uint64_t time_ns) {
    const pc::MouseDriver* driver = m.mouse();
    if (!driver) return;
    pc::InputEvent e;
    e.kind = pc::InputEvent::Kind::mouse;
    e.time_ns = time_ns ? time_ns : m.now();
    e.x = pointer_place(fx, driver->min_x(), driver->max_x());
    e.y = pointer_place(fy, driver->min_y(), driver->max_y());
    e.buttons = std::uint16_t(buttons & 7);
    m.post(e);
}

}  // namespace gw::host
