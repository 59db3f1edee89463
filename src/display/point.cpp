#include "internal.h"

extern "C" int16_t point(int16_t x, int16_t y, uint8_t color) { return gw::point_inline(x, y, color); }
