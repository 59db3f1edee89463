/*
 * mouse_paint: paint with the mouse.
 *
 * Hold the left button to paint with a 3 x 3 brush along the pointer's path. Each
 * press of the right button picks the next colour, shown in the swatch at the top
 * left; the middle button clears the picture. A double click of the right button
 * ends the program, and so do ten seconds in which the mouse does nothing.
 *
 * Before it ends it marks the checkpoint "painted" (the picture without the pointer),
 * so that a run such as
 *     mouse_paint --headless --mouse strokes.txt --dump out
 * leaves the painting in out/01-painted/page0.png.
 */
#include <stdio.h>

#include "glimwave.h"

#define BACKGROUND 1 /* blue in the start-up palette */
#define IDLE_TICKS 182 /* ten seconds */

/* The clock's count restarts from 0 at midnight, after this many ticks. */
#define TICKS_PER_DAY 1573040UL

/* The ticks from `start` to `now`: a reading below the start has gone round midnight,
 * and the ticks up to the restart and those from 0 both count. */
static uint32_t ticks_since(uint32_t start, uint32_t now) {
    return now >= start ? now - start : (uint32_t)(now + TICKS_PER_DAY - start);
}

static const uint8_t colours[] = {15, 12, 10, 9, 14}; /* white, red, green, blue, yellow */
#define COLOURS ((int)(sizeof colours / sizeof colours[0]))

static void dab(int x, int y, uint8_t colour) {
    int i, j;
    for (i = -1; i <= 1; ++i)
        for (j = -1; j <= 1; ++j)
            if (is_valid_coord((int16_t)(x + j), (int16_t)(y + i)))
                point((int16_t)(x + j), (int16_t)(y + i), colour);
}

/* Dabs at every step of the straight path from (x1, y1) to (x2, y2). */
static void stroke(int x1, int y1, int x2, int y2, uint8_t colour) {
    int dx = x2 - x1, dy = y2 - y1;
    int n = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy) ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
    int k;
    if (n == 0) {
        dab(x1, y1, colour);
        return;
    }
    for (k = 0; k <= n; ++k) dab(x1 + (dx * k + (dx >= 0 ? n / 2 : -n / 2)) / n,
                                 y1 + (dy * k + (dy >= 0 ? n / 2 : -n / 2)) / n, colour);
}

static void swatch(uint8_t colour) {
    int x, y;
    for (y = 2; y < 14; ++y)
        for (x = 2; x < 14; ++x)
            point((int16_t)x, (int16_t)y, (x == 2 || x == 13 || y == 2 || y == 13) ? 0 : colour);
}

int main(void) {
    int colour = 0, last_x = 0, last_y = 0, painting = 0;
    uint16_t last_buttons = 0;
    MOUSE_COORD last_seen;
    uint32_t idle_since;

    video_mode();
    cls(BACKGROUND);
    if (init_mouse() != 0) {
        text_mode();
        printf("mouse_paint: there is no mouse driver\n");
        return 1;
    }
    swatch(colours[colour]);
    set_mouse_pos(160, 120);
    show_mouse();
    last_seen = get_mouse_coord();
    idle_since = get_clock();

    for (;;) {
        /* Reading the clock is where the mouse driver's events come in. */
        uint32_t now = get_clock();
        MOUSE_COORD at = get_mouse_coord();
        uint16_t buttons = _button_check;

        if (at.x != last_seen.x || at.y != last_seen.y || buttons != last_buttons) idle_since = now;
        else if (ticks_since(idle_since, now) >= IDLE_TICKS) break;

        if (is_mouse_dclick() && get_mouse_dclick().button == 2) break;

        if ((buttons & 2) && !(last_buttons & 2)) {
            colour = (colour + 1) % COLOURS;
            hide_mouse();
            swatch(colours[colour]);
            show_mouse();
        }
        if ((buttons & 4) && !(last_buttons & 4)) {
            hide_mouse();
            cls(BACKGROUND);
            swatch(colours[colour]);
            show_mouse();
        }
        if ((buttons & 1) && (!painting || at.x != last_x || at.y != last_y)) {
            hide_mouse();
            if (painting) stroke(last_x, last_y, at.x, at.y, colours[colour]);
            else dab(at.x, at.y, colours[colour]);
            show_mouse();
            painting = 1;
            last_x = at.x;
            last_y = at.y;
        } else if (!(buttons & 1)) {
            painting = 0;
        }
        last_seen = at;
        last_buttons = buttons;
    }

    hide_mouse();
    gw_checkpoint("painted");
    reset_mouse();
    text_mode();
    printf("mouse_paint: done\n");
    return 0;
}
