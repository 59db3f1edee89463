/* An old-style C program: it draws, loads a font that came with the library, checks
 * itself and says so. */
#include <stdio.h>

#include <glimwave.h>

int main(void) {
    int ok;
    video_mode();
    set_draw_page(1);
    cls(4);
    point(10, 10, 9);
    ok = getcolor(10, 10) == 9 && getcolor(11, 10) == 4 && point(400, 0, 1) == -1 && _video_error == 2;
#ifdef FONT_FILE
    ok = ok && load_font(2, FONT_FILE) == 0;
#endif
    show_page(1);
    delay_ticks(2);
    text_mode();
    printf("%s\n", ok ? "c program ok" : "c program FAILED");
    return 0;
}
