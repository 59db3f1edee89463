/*
 * starfield: a flight through the stars, on all three pages.
 *
 * Page 2 holds the backdrop, drawn once: a planet and a caption on black. Pages 0 and 1
 * take turns being shown. Each frame starts by copying the backdrop onto the page that
 * is not shown (copy_page moves a whole page inside video memory, four pixels at a
 * time, which is far quicker than erasing each star), then draws the stars on it and
 * shows it with show_page.
 *
 * The stars are points in space coming towards the viewer: each frame brings them
 * nearer, the perspective divide puts them on the screen, and the nearer a star the
 * brighter its grey (entries 16 to 31 of the default palette run from black to white).
 * A star is drawn only where the backdrop is black, so it passes behind the planet.
 *
 * A key ends it, and so do 360 frames (about six seconds). Checkpoints for --dump:
 * "flying" at frame 120 and "stopped" at the end.
 */
#include <stdio.h>

#include "glimwave.h"

#define STARS 250
#define FRAMES 360
#define FAR 1024   /* depth where stars start */
#define SPEED 12   /* depth they come nearer each frame */
#define PLANET 12  /* light red: the planet's day side */
#define SHADE 4    /* dark red: its night side */
#define CAPTION 14 /* yellow */

typedef struct {
    int x, y, z; /* z is the depth: 1 nearest, FAR farthest */
} Star;

/* A small random number generator of our own, so that every run is the same. */
static uint32_t seed = 12345;
static int random_between(int low, int high) {
    seed = seed * 1103515245u + 12345u; /* 32 bits, the same on every machine */
    return low + (int)((seed >> 16) % (uint32_t)(high - low + 1));
}

static void new_star(Star* s, int depth) {
    s->x = random_between(-1600, 1600);
    s->y = random_between(-1200, 1200);
    s->z = depth;
}

static void draw_backdrop(void) {
    set_draw_page(2);
    cls(0);
    circle(250, 200, 70, SHADE, 1);
    circle(240, 192, 60, PLANET, 1);
    set_text_color(CAPTION, 0);
    print_text(8, 8, "Starfield on three pages");
}

/* A star's pixel, where the backdrop on this page is black. */
static void star_pixel(int x, int y, uint8_t colour) {
    if (is_valid_coord((int16_t)x, (int16_t)y) && getcolor((int16_t)x, (int16_t)y) == 0)
        point((int16_t)x, (int16_t)y, colour);
}

int main(void) {
    Star stars[STARS];
    int i, frame, hidden = 1;

    video_mode();
    draw_backdrop();
    copy_page(2, 0);
    for (i = 0; i < STARS; ++i) new_star(&stars[i], random_between(1, FAR));

    for (frame = 1; frame <= FRAMES && !gw_key_waiting(); ++frame) {
        copy_page(2, (int8_t)hidden); /* a clean backdrop on the hidden page */
        set_draw_page((int8_t)hidden);
        for (i = 0; i < STARS; ++i) {
            Star* s = &stars[i];
            int sx, sy;
            uint8_t colour;
            s->z -= SPEED;
            if (s->z < 1) new_star(s, FAR);
            sx = 160 + s->x * 64 / s->z; /* nearer stars lie further from the centre */
            sy = 120 + s->y * 64 / s->z;
            if (!is_valid_coord((int16_t)sx, (int16_t)sy)) { /* flew past the edge */
                new_star(s, FAR);
                continue;
            }
            colour = (uint8_t)(31 - s->z * 11 / FAR); /* 20 far away to 31 near */
            star_pixel(sx, sy, colour);
            if (s->z < FAR / 4) { /* near stars are bigger */
                star_pixel(sx + 1, sy, colour);
                star_pixel(sx, sy + 1, colour);
                star_pixel(sx + 1, sy + 1, colour);
            }
        }
        show_page((uint8_t)hidden);
        hidden = 1 - hidden;
        if (frame == 120) gw_checkpoint("flying");
    }
    gw_checkpoint("stopped");

    text_mode();
    printf("starfield: %d frames\n", frame - 1);
    return 0;
}
