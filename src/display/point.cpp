#include "internal.h"

extern "C" int16_t point(int16_t x, int16_t y, uint8_t color) {
    using namespace gw;
    if (valid_coord(x, y)) return -1;  // _valid_coord, inline
    pc::outpw(kSeqIndex, uint16_t((1u << pixel_plane(x)) << 8 | kMapMask));
    pc::video_write(pixel_offset(x, y), color);
    return 0;
}
