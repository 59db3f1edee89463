// cls: every pixel of the draw page, one at a time, its plane selected for each.
#include "internal.h"

extern "C" void cls(uint8_t color) {
    using namespace gw;
    pc::outp(kSeqIndex, kMapMask);
    const uint16_t base = kPageBase[_draw_page];
    for (int y = 0; y < 240; ++y) {
        const uint16_t row = uint16_t(base + 80 * y);
        for (int x = 0; x < 320; ++x) {
            pc::outp(kSeqData, uint8_t(1u << (x & 3)));
            pc::video_write(uint16_t(row + (x >> 2)), color);
        }
    }
}
