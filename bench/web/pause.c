/* What a program does most of the time: nothing. A picture, then a long pause with
 * delay_seconds, then a wait for a key that polls the keyboard, as the demonstration's
 * last screen does. */
#include <glimwave.h>

int main(void) {
    video_mode();
    set_draw_page(0);
    cls(1);
    circle(160, 120, 80, 14, 1);
    delay_seconds(20);
    rectangle(10, 10, 100, 60, 12, 1);
    while (!gw_key_waiting()) {
    }
    text_mode();
    return 0;
}
