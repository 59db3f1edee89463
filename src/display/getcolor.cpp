// getcolor: no range check. Off the page the same formula, modulo 65,536, reads a
// pixel of another row or page; the mouse cursor relies on that at the edges.
#include "display/display.h"

namespace {

// 80 y, of which only the low 16 bits count: one multiply where the compiler makes two
// instructions of it (a scaled add and a shift). y's register goes in as it is, its
// bits above the 16 of y being of no account to those low 16 bits.
inline unsigned row_offset(int16_t y) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    unsigned row;
    asm("imull $80, %k1, %k0" : "=r"(row) : "r"(y));
    return row;
#else
    return unsigned(80 * y);
#endif
}

}  // namespace

extern "C" int16_t getcolor(int16_t x, int16_t y) {
    const unsigned row = row_offset(y);
    std::size_t plane = gw::pixel_plane(x);
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    // The plane once, in a register as wide as an address: left to itself the compiler
    // works it out twice, once for Read Map Select and once to index the byte.
    asm("" : "+r"(plane));
#endif
    const auto offset = uint16_t(unsigned(int(_draw_page)) * gw::kPageBytes + row + unsigned(x >> 2));
    return pc::video_point_read(offset, plane);
}
