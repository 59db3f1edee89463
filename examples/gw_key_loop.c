/*
 * gw_key_loop: a game loop driven by the timer and the keys held down.
 *
 * The program sets timer channel 0 to 70 interrupts a second and hooks the timer: its
 * function only counts. The loop waits for the count to move, reads which keys are
 * held (gw_key_held: two at once, say Up and Right, move the ship diagonally), draws
 * the next frame on the hidden page and shows it. Esc ends it, and so does any key
 * typed in the BIOS buffer that is not an arrow. Before leaving it puts the timer back
 * as the BIOS had it.
 */
#include <stdio.h>

#include "glimwave.h"
#include "glimwave_pc.h"

#define RATE 70
static volatile uint32_t ticks; /* counted by the hook */

static void on_timer(void) { ++ticks; }

static void set_timer_divisor(uint32_t divisor) {
    gw_outp(0x43, 0x36); /* channel 0, low then high byte, mode 3 */
    gw_outp(0x40, (uint8_t)divisor);
    gw_outp(0x40, (uint8_t)(divisor >> 8));
}

static int is_arrow(uint16_t key) {
    const uint8_t scan = (uint8_t)(key >> 8);
    return scan == GW_SCAN_UP || scan == GW_SCAN_DOWN || scan == GW_SCAN_LEFT || scan == GW_SCAN_RIGHT;
}

int main(void) {
    int16_t x = 150, y = 110, moved = 0, frames = 0;
    uint8_t page = 1;
    uint32_t seen;
    video_mode();
    set_timer_divisor(1193182u / RATE);
    gw_set_timer_hook(on_timer);
    seen = ticks;
    for (;;) {
        if (gw_key_held(GW_SCAN_ESC)) break;
        if (gw_key_waiting()) {
            const uint16_t key = gw_read_key();
            if (!is_arrow(key)) break;
        }
        while (ticks == seen) gw_wait_us(1000); /* until the next interrupt */
        seen = ticks;
        x = (int16_t)(x + 2 * (gw_key_held(GW_SCAN_RIGHT) - gw_key_held(GW_SCAN_LEFT)));
        y = (int16_t)(y + 2 * (gw_key_held(GW_SCAN_DOWN) - gw_key_held(GW_SCAN_UP)));
        if (x < 0) x = 0;
        if (x > 300) x = 300;
        if (y < 0) y = 0;
        if (y > 220) y = 220;
        moved += gw_key_held(GW_SCAN_RIGHT) || gw_key_held(GW_SCAN_LEFT) || gw_key_held(GW_SCAN_UP) ||
                 gw_key_held(GW_SCAN_DOWN);
        set_draw_page((int8_t)page);
        cls(1);
        rectangle(0, 0, 319, 239, 9, 0);
        rectangle(x, y, (int16_t)(x + 20), (int16_t)(y + 20), 14, 1);
        show_page(page);
        if (++frames == 20) gw_checkpoint("playing");
        page = (uint8_t)(3 - page); /* 1 and 2 in turn */
        if (seen > 60 * RATE) break;
    }
    gw_set_timer_hook(0);
    set_timer_divisor(0); /* 65,536: 18.2 Hz again */
    text_mode();
    printf("gw_key_loop: %d frames, %lu timer interrupts, moved on %d, ship at %d,%d\n", frames, (unsigned long)ticks,
           moved, x, y);
    return 0;
}
