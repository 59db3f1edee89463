// getcolor: no range check. Off the page the same formula, modulo 65,536, reads a
// pixel of another row or page; the mouse cursor relies on that at the edges.
#include "display/display.h"

extern "C" int16_t getcolor(int16_t x, int16_t y) {
    std::size_t plane = gw::pixel_plane(x);
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // The plane once, in a register as wide as an address: left to itself the compiler
    // works it out twice, once for Read Map Select and once to index the byte.
    asm("" : "+r"(plane));
#endif
    return pc::video_point_read(gw::pixel_offset(x, y), plane);
}
