// _write4: one byte into each plane at an absolute offset: the 4-pixel group there.
#include "display/display.h"

extern "C" void _write4(uint16_t offset, uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3) {
    using namespace gw;
    pc::outpw(kSeqIndex, 0x0102);
    pc::video_write(offset, c0);
    pc::outpw(kSeqIndex, 0x0202);
    pc::video_write(offset, c1);
    pc::outpw(kSeqIndex, 0x0402);
    pc::video_write(offset, c2);
    pc::outpw(kSeqIndex, 0x0802);
    pc::video_write(offset, c3);
}
