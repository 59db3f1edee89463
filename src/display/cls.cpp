// cls: every pixel of the draw page, one at a time, its plane selected for each. The
// page's rows follow one another in memory, so the page is one run of pixels.
#include "display/display.h"

extern "C" void cls(uint8_t color) {
    using namespace gw;
    pc::outp(kSeqIndex, kMapMask);
    // For each row from the top and each pixel from the left: Map Mask <- 1 << (x mod 4)
    // through the data port, then the pixel's byte.
    pc::video_fill_row(kPageBase[_draw_page], 0x01, 240 * 320, color);
}
