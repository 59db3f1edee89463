// rectangle: an outline of four lines, or a fill through _rectangle. A corner off the
// page is moved onto it; the rectangle is still drawn and the call reports -1.
#include "display/display.h"
#include "draw/draw.h"

extern "C" int16_t rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color,
                             uint8_t fill) {
    int16_t result = 0;
    if (_valid_coord(x1, y1) || _valid_coord(x2, y2)) {
        _fix_coord(&x1, &y1);
        _fix_coord(&x2, &y2);
        result = -1;
    }
    if (fill == 1) {
        _rectangle(x1, y1, x2, y2, color);
    } else {
        line(x1, y1, x2, y1, color);
        line(x1, y2, x2, y2, color);
        line(x1, y1, x1, y2, color);
        line(x2, y1, x2, y2, color);
    }
    return result;
}
