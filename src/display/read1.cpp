#include "display/display.h"

extern "C" int16_t _read1(uint16_t offset, uint8_t plane) {
    pc::outpw(gw::kGcIndex, uint16_t((plane & 3) << 8 | gw::kReadMapSelect));
    return pc::video_read(offset);
}
