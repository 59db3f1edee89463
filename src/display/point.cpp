#include "display/display.h"

extern "C" int16_t point(int16_t x, int16_t y, uint8_t color) { return gw::point_inline(x, y, color); }

void gw::point_row(int16_t x, int16_t y, int count, const uint8_t* buf) {
    pc::video_point_row(pixel_offset(x, y), pixel_plane(x), uint32_t(count), buf);
}
