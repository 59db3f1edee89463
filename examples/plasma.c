/*
 * plasma: a picture drawn once and set in motion by its palette alone.
 *
 * Every pixel holds a colour index, and the adapter's DAC turns the index into the
 * colour seen. The plasma below is drawn once, with indices 1 to 254 following smooth
 * waves across the screen; the palette gives those indices a smooth loop of colours.
 * Then, once a frame, the colours move round the loop: every entry takes the colour
 * the entry after it had, and set_palette loads all 256 entries at the next vertical
 * retrace. Not one pixel is drawn again, yet the whole picture flows.
 *
 * Entries 0 (black) and 255 (white) stay out of the loop, for the caption.
 *
 * A key ends it, and so do 300 frames (about five seconds). Checkpoints for --dump:
 * "start" when the picture is drawn, "cycled" 64 frames later, "stopped" at the end.
 */
#include <math.h>
#include <stdio.h>

#include "glimwave.h"

#define FIRST 1  /* the entries that cycle: 1 to 254 */
#define LAST 254
#define LOOP (LAST - FIRST + 1)
#define FRAMES 300
#define BAND 224 /* the plasma's rows: 0 to 223; the caption's below */

static const double tau = 6.28318530717958647692;

/* The plasma: three waves added, mapped onto the loop of indices. */
static void draw_plasma(void) {
    int x, y;
    for (y = 0; y < BAND; ++y)
        for (x = 0; x < 320; ++x) {
            double v = sin(x / 23.0) + sin(y / 17.0) + sin((x + 2 * y) / 41.0); /* -3 to 3 */
            int index = FIRST + (int)((v + 3.0) / 6.0 * (LOOP - 1) * 2.0) % LOOP;
            point((int16_t)x, (int16_t)y, (uint8_t)index);
        }
}

/* A loop of colours for entries 1 to 254: red, green and blue rise and fall in turn. */
static void make_palette(uint8_t pal[768]) {
    int i, c;
    for (i = FIRST; i <= LAST; ++i)
        for (c = 0; c < 3; ++c)
            pal[3 * i + c] = (uint8_t)(31.5 + 31.5 * sin(tau * (i - FIRST) / LOOP + c * tau / 3));
    pal[0] = pal[1] = pal[2] = 0;           /* black */
    pal[765] = pal[766] = pal[767] = 63;    /* white */
}

/* Every cycling entry takes the colour of the one after it; the last takes the first's. */
static void cycle(uint8_t pal[768]) {
    uint8_t first[3];
    int i;
    for (i = 0; i < 3; ++i) first[i] = pal[3 * FIRST + i];
    for (i = 3 * FIRST; i < 3 * LAST; ++i) pal[i] = pal[i + 3];
    for (i = 0; i < 3; ++i) pal[3 * LAST + i] = first[i];
}

int main(void) {
    uint8_t pal[768];
    int frame;

    video_mode();
    make_palette(pal);
    set_palette(pal, 1);
    draw_plasma();
    set_text_color(255, 0);
    print_text(8, BAND, "Only the palette changes");
    gw_checkpoint("start");

    for (frame = 1; frame <= FRAMES && !gw_key_waiting(); ++frame) {
        cycle(pal);
        set_palette(pal, 1); /* waits for the retrace: one step a frame */
        if (frame == 64) gw_checkpoint("cycled");
    }
    gw_checkpoint("stopped");

    text_mode();
    printf("plasma: %d frames\n", frame - 1);
    return 0;
}
