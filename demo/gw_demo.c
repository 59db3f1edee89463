/*
 * gw_demo: the GLIMWAVE demonstration. It sets the mode, keeps the start-up palette,
 * runs its screens one after another, each showing one family of the library's
 * functions, and ends in text mode with a farewell.
 */
#include <stdio.h>

#include "glimwave.h"

static uint8_t default_palette[768];

int main(void) {
    video_mode();
    get_palette(default_palette);
    set_draw_page(0);
    cls(0);

    text_mode();
    printf("Thank you for watching the GLIMWAVE demonstration.\n");
    printf("\n");
    printf("GLIMWAVE Version %s: 320 x 240 in 256 colours, three pages, sprites and more.\n",
           GLIMWAVE_VERSION);
    printf("Now draw something of your own with it.\n");
    return 0;
}
