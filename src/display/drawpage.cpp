#include "display/display.h"

extern "C" {

int16_t set_draw_page(int8_t page) {
    if (!gw::valid_page(page)) return gw::fail(GW_ERR_PAGE);
    _draw_page = page;
    return 0;
}

int16_t get_draw_page(void) { return _draw_page; }

}  // extern "C"
