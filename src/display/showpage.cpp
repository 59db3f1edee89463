// show_page: the new start address is written during the active display and is
// latched at the next vertical retrace, which is when the call returns. The page shown
// before may then be drawn on at once.
#include "internal.h"

extern "C" void show_page(uint8_t page) {
    using namespace gw;
    if (page > 2) page = 0;
    const uint16_t base = kPageBase[page];
    while (pc::inp(kInputStatus1) & 0x01) {
    }
    pc::outpw(kCrtcIndex, uint16_t((base & 0xFF00) | 0x0C));  // Start Address High
    pc::outpw(kCrtcIndex, uint16_t((base << 8) | 0x0D));      // Start Address Low
    while (!(pc::inp(kInputStatus1) & 0x08)) {
    }
}
