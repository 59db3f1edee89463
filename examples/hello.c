/*
 * hello: a first program.
 *
 * A program includes glimwave.h and defines main, as for DOS; the library's start-up
 * calls it. It sets the mode, draws on a page that is not shown yet, shows it, waits,
 * and goes back to text. Run it with --headless --dump out to find its picture in
 * out/01-hello/page1.png.
 */
#include <stdio.h>

#include "glimwave.h"

int main(void) {
    video_mode();                       /* 320 x 240, 256 colours; page 0 drawn and shown */
    set_draw_page(1);                   /* draw out of sight */
    cls(1);                             /* blue */
    circle(160, 100, 60, 14, 1);        /* a yellow disc ... */
    circle(160, 100, 60, 15, 0);        /* ... with a white rim */
    rectangle(40, 170, 280, 220, 4, 1); /* a red band: x 40 to 279, y 170 to 219 */
    set_text_justify(2);                /* centre the text on the point given */
    set_text_magnify(2, 2);             /* each glyph pixel 2 x 2 */
    print_text(160, 179, "Hello!");     /* font 0 (8 x 16) in white, the default */
    show_page(1);                       /* flips at the next vertical retrace */
    gw_checkpoint("hello");             /* a moment for --dump to keep */
    delay_seconds(2);
    text_mode();
    printf("hello: done\n");
    return 0;
}
