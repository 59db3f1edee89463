// circle: the outline or, for any non-zero `fill`, the filled circle. Neither the
// centre nor the radius need lie on the page; off-page pixels are clipped silently.
//
// A radius outside 0 to 319 draws nothing and leaves error 3, as _valid_radius reports
// it: the step table is sized for that range, and a circle that big or a negative one
// has no sound picture to fall back on.
#include "display/display.h"
#include "draw/draw.h"

extern "C" void circle(int16_t x, int16_t y, int16_t radius, uint8_t color, uint8_t fill) {
    if (_valid_radius(radius)) return;
    if (fill)
        _scircle(x, y, radius, color);
    else
        _ecircle(x, y, radius, color);
}
