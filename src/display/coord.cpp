#include "display/display.h"

extern "C" {

int16_t getmaxx(void) { return 319; }
int16_t getmaxy(void) { return 239; }

int16_t is_valid_coord(int16_t x, int16_t y) { return x >= 0 && x <= 319 && y >= 0 && y <= 239; }

int16_t _valid_coord(int16_t x, int16_t y) { return gw::valid_coord(x, y); }

int16_t _valid_radius(int16_t radius) {
    if (radius >= 0 && radius <= 319) return 0;
    _video_error = GW_ERR_RADIUS;
    return -1;
}

void _fix_coord(int16_t* x, int16_t* y) {
    if (*x < 0) *x = 0;
    if (*x > 319) *x = 319;
    if (*y < 0) *y = 0;
    if (*y > 239) *y = 239;
}

}  // extern "C"
