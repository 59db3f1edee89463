/*
 * fx_demo: whole-screen effects. shrink_screen works on the draw page alone; the
 * other two work in the library's palette buffer _palette, change the hardware
 * palette, clear the draw page and put the palette back.
 */
#include "fx_demo.h"

#include <string.h>

#include "glimwave.h"

static uint8_t keep_palette[768];

void shrink_screen(uint8_t color, uint16_t xshrink, uint16_t yshrink) {
    uint16_t x_size, y_size, x, y, cnt;
    if (xshrink == 0) xshrink = 1;
    if (yshrink == 0) yshrink = 1;
    x_size = (uint16_t)((getmaxx() + 1) / xshrink);
    y_size = (uint16_t)((getmaxy() + 1) / yshrink);
    /* In place: the sample of (x, y) lies at or right of column x and, in that column,
     * at or below row y, so every pixel is read before it is overwritten. */
    for (x = 0; x < x_size; x++) {
        for (y = 0; y < y_size; y++)
            point((int16_t)x, (int16_t)y, (uint8_t)getcolor((int16_t)(x * xshrink), (int16_t)(y * yshrink)));
        if (y_size <= getmaxy()) line((int16_t)x, (int16_t)y_size, (int16_t)x, getmaxy(), color);
    }
    for (cnt = x_size; cnt <= getmaxx(); cnt++) line((int16_t)cnt, 0, (int16_t)cnt, getmaxy(), color);
}

void disintegrate_screen(uint8_t color, uint16_t clear_time) {
    uint8_t red, green, blue;
    int cnt;
    get_palette_element(color, &red, &green, &blue);
    get_palette(_palette);
    for (cnt = 0; cnt < 256; cnt++) {
        set_palette_element((uint8_t)cnt, red, green, blue);
        if (cnt % 16 == 0) delay_ticks(clear_time);
    }
    cls(color); /* looks like everything else by now */
    set_palette(_palette, 1);
}

/* One unit toward the target, and one more if it is still not there. */
static uint8_t step_toward(uint8_t c, uint8_t target) {
    int i;
    for (i = 0; i < 2 && c != target; i++) c = (uint8_t)(c < target ? c + 1 : c - 1);
    return c;
}

void fade_screen(uint8_t fade_color, uint16_t fade_time) {
    uint8_t target[3];
    int cnt, cnt2, k;
    get_palette_element(fade_color, &target[0], &target[1], &target[2]);
    get_palette(_palette);
    memcpy(keep_palette, _palette, sizeof keep_palette);
    for (cnt = 0; cnt <= 18; cnt++) {
        for (cnt2 = 0; cnt2 < 256; cnt2++)
            for (k = 0; k < 3; k++) _palette[3 * cnt2 + k] = step_toward(_palette[3 * cnt2 + k], target[k]);
        set_palette(_palette, 1);
        if (cnt % 4 == 0) delay_ticks(fade_time);
    }
    /* A component more than 38 units from its target is still short of it; the page
     * becomes plain fade_color, whose restored colour is the target, all the same. */
    cls(fade_color);
    set_palette(keep_palette, 1);
}
