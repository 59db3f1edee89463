// show_page: the new start address is written during the active display and is
// latched at the next vertical retrace, which is when the call returns. The page shown
// before may then be drawn on at once.
#include "display/display.h"

extern "C" void show_page(uint8_t page) {
    using namespace gw;
    if (page > 2) page = 0;
    const uint16_t base = kPageBase[page];
    pc::wait_input_status(0x01, 0x00);  // while (inp(3DAh) & 1): the display is blanked
    pc::outpw(kCrtcIndex, uint16_t((base & 0xFF00) | 0x0C));  // Start Address High
    pc::outpw(kCrtcIndex, uint16_t((base << 8) | 0x0D));      // Start Address Low
    pc::wait_input_status(0x08, 0x08);  // until inp(3DAh) & 8: the vertical retrace
}
