/* An old-style C program: it draws, loads a font that came with the library, checks
 * itself and says so. */
#include <stdio.h>

#include <glimwave.h>
#include <glimwave_dos.h>

int main(void) {
    int ok;
    video_mode();
    set_draw_page(1);
    cls(4);
    point(10, 10, 9);
    ok = getcolor(10, 10) == 9 && getcolor(11, 10) == 4 && point(400, 0, 1) == -1 && _video_error == 2;
    /* The adapter by hand too: all four planes, then one byte at page 1's start. */
    outpw(0x3C4, 0x0F02);
    pokeb(0xA000, 0x4B00 + 1, 9);
    ok = ok && getcolor(4, 0) == 9 && getcolor(7, 0) == 9 && getcolor(8, 0) == 4 && peekb(0x40, 0x49) == 0x13;
#ifdef FONT_FILE
    ok = ok && load_font(2, FONT_FILE) == 0;
#endif
    show_page(1);
    delay_ticks(2);
    text_mode();
    printf("%s\n", ok ? "c program ok" : "c program FAILED");
    return 0;
}
