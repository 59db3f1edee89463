/* fx_demo: three whole-screen effects built from the library's calls. */
#ifndef FX_DEMO_H
#define FX_DEMO_H

#include <stdint.h>

/* The draw page, reduced by xshrink across and yshrink down (0 counts as 1), lands in
 * its top-left corner; the rest of the page becomes `color`. */
void shrink_screen(uint8_t color, uint16_t xshrink, uint16_t yshrink);

/* Every palette entry in turn takes the colour of entry `color`, with a pause of
 * `clear_time` ticks every 16 entries; then the draw page is cleared to `color` and
 * the palette put back. */
void disintegrate_screen(uint8_t color, uint16_t clear_time);

/* All palette entries fade toward the colour of entry `fade_color` in 19 steps; then
 * the draw page is cleared to `fade_color` and the palette put back. */
void fade_screen(uint8_t fade_color, uint16_t fade_time);

#endif
