// _put_row: a row of pixels from a buffer onto the draw page. Map Mask carries the
// plane bit in both halves (11h, 22h, 44h, 88h): rotating it left selects the next
// plane, and its return to 11h says the next 4-pixel group has begun.
#include "internal.h"

extern "C" void _put_row(int16_t x, int16_t y, int16_t count, const uint8_t* buf) {
    using namespace gw;
    if (y < 0 || y > 239 || count <= 0) return;
    const bool transparent = _trans_on == 1;
    const uint8_t skip = _transparent_color;
    uint16_t offset = pixel_offset(x, y);
    uint8_t mask = uint8_t(0x11 << pixel_plane(x));
    pc::outpw(kSeqIndex, uint16_t(mask << 8 | kMapMask));
    for (int i = 0; i < count; ++i) {
        const int px = x + i;
        const uint8_t c = buf[i];
        if (px >= 0 && px <= 319 && !(transparent && c == skip)) pc::video_write(offset, c);
        if (i + 1 == count) break;
        mask = uint8_t(mask << 1 | mask >> 7);
        pc::outp(kSeqData, mask);
        if (mask == 0x11) ++offset;
    }
}
