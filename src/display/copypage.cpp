// Whole pages by latch copy: one read loads four pixels into the latches, one write
// with Bit Mask 00h stores them; nothing passes through the processor.
#include "display/display.h"

extern "C" {

int16_t copy_page(int8_t from_page, int8_t to_page) {
    if (!gw::valid_page(from_page) || !gw::valid_page(to_page)) return gw::fail(GW_ERR_PAGE);
    _copypage(gw::kPageBase[to_page], gw::kPageBase[from_page]);
    return 0;
}

void _copypage(uint16_t dest, uint16_t src) {
    using namespace gw;
    pc::outpw(kGcIndex, 0x0008);   // Bit Mask 00h: writes store the latches
    pc::outpw(kSeqIndex, 0x0F02);  // into all four planes
    // For each offset upwards: a read at src + i, a write at dest + i (REP MOVSB).
    pc::video_movsb(dest, src, kPageBytes);
    pc::outp(kGcData, 0xFF);  // Bit Mask back to plain writes
}

}  // extern "C"
