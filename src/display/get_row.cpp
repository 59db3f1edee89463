// _get_row: pixels of one row of the draw page into a buffer, buf[i] for position
// x + i. Positions off the page are not read and their bytes are left as they were.
#include "internal.h"

extern "C" void _get_row(int16_t x, int16_t y, int16_t count, uint8_t* buf) {
    using namespace gw;
    if (y < 0 || y > 239 || count <= 0) return;
    uint16_t offset = pixel_offset(x, y);
    uint8_t plane = pixel_plane(x);
    for (int i = 0; i < count; ++i) {
        const int px = x + i;
        if (px >= 0 && px <= 319) {
            pc::outpw(kGcIndex, uint16_t(plane << 8 | kReadMapSelect));
            buf[i] = pc::video_read(offset);
        }
        if (++plane == 4) {
            plane = 0;
            ++offset;
        }
    }
}
