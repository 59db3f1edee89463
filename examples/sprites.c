/*
 * sprites: images moving over a background, with page flipping.
 *
 * Three small pictures are drawn once and captured with get_image into image space,
 * the spare video memory after the three pages. Page 2 keeps a clean copy of the
 * background; pages 0 and 1 take turns being shown. Each frame is drawn on the page
 * that is not shown: every sprite is erased there first (erase_image copies the
 * background back from page 2 over the place the sprite had on that page), then drawn
 * at its new place (put_image), and show_page flips the pages at the next vertical
 * retrace, so the viewer never sees a frame half drawn.
 *
 * A key ends it, and so do 300 frames (about five seconds). It marks two checkpoints
 * for --dump: "moving" at frame 100 and "stopped" at the end.
 */
#include <stdio.h>

#include "glimwave.h"

#define SPRITES 6
#define SIZE 16 /* each picture is 16 x 16 pixels */
#define FRAMES 300

/* Colours of the default palette: the background uses these ... */
#define SKY 1
#define CLOUD 7
#define EARTH 6
#define GRASS 2
#define CAPTION 11
#define SHADOW 8
/* ... and the sprites others, so that a sprite never looks like the background. */
#define BALL 12
#define SHINE 15
#define STAR 14
#define FACE 10
#define EYES 4

typedef struct {
    int x, y, dx, dy;
    IMAGE* image;
} Sprite;

/* The three pictures, side by side at the top left of page 1, on colour 0. Colour 0 is
 * the transparent colour (video_mode sets it so), and transparency is on, so when they
 * are captured their colour-0 corners are left out: they will not hide the background. */
static void draw_pictures(void) {
    set_draw_page(1);
    cls(0);
    circle(8, 8, 7, BALL, 1); /* a ball with a shine */
    circle(5, 5, 2, SHINE, 1);
    line(24, 1, 31, 8, STAR); /* a diamond: its outline, then filled */
    line(31, 8, 24, 15, STAR);
    line(24, 15, 17, 8, STAR);
    line(17, 8, 24, 1, STAR);
    paint(24, 8, STAR, STAR);
    circle(40, 8, 7, FACE, 1); /* a face */
    rectangle(37, 5, 39, 7, EYES, 1);
    rectangle(42, 5, 44, 7, EYES, 1);
    line(37, 11, 43, 11, EYES);
}

/* A filled box, both corners included. The filled form of rectangle() leaves out its
 * far column and row, and moves a corner off the page onto it, so it cannot reach
 * column 319 or row 239; rows of line() can. */
static void box(int x1, int y1, int x2, int y2, uint8_t colour) {
    int y;
    for (y = y1; y <= y2; ++y) line((int16_t)x1, (int16_t)y, (int16_t)x2, (int16_t)y, colour);
}

/* The background, on page 2. */
static void draw_background(void) {
    int i;
    set_draw_page(2);
    cls(SKY);
    for (i = 0; i < 4; ++i) { /* clouds of three circles each */
        int x = 40 + 80 * i, y = 40 + 25 * (i % 2);
        circle((int16_t)(x - 13), (int16_t)y, 9, CLOUD, 1);
        circle((int16_t)x, (int16_t)(y - 5), 12, CLOUD, 1);
        circle((int16_t)(x + 13), (int16_t)y, 8, CLOUD, 1);
    }
    box(0, 200, 319, 239, EARTH);
    box(0, 200, 319, 203, GRASS);
    set_text_color(CAPTION, 0);
    shadow_text(8, 212, "Sprites over a background", 1, 1, SHADOW);
}

int main(void) {
    Sprite s[SPRITES];
    int drawn_x[2][SPRITES], drawn_y[2][SPRITES]; /* where each page has each sprite */
    int on_page[2] = {0, 0};                      /* has the page had sprites yet? */
    IMAGE* pictures[3];
    int i, frame, hidden = 1;

    video_mode();
    draw_pictures();
    /* get_image takes the rows y1 to y2 - 1 and, here, the columns x1 to x2 - 1. */
    for (i = 0; i < 3; ++i) {
        pictures[i] = get_image(1, (int16_t)(16 * i), 0, (int16_t)(16 * i + SIZE), SIZE);
        if (!pictures[i]) {
            text_mode();
            printf("sprites: no room for the pictures (error %d)\n", _video_error);
            return 1;
        }
    }
    draw_background();
    copy_page(2, 0);
    copy_page(2, 1);
    set_draw_page(0);

    for (i = 0; i < SPRITES; ++i) {
        static const int speed_x[SPRITES] = {1, 2, 3, -2, -1, -3}, speed_y[SPRITES] = {2, -1, 1, 3, -2, -1};
        s[i].image = pictures[i % 3];
        s[i].x = 20 + 47 * i;
        s[i].y = 20 + 29 * i;
        s[i].dx = speed_x[i];
        s[i].dy = speed_y[i];
    }

    for (frame = 1; frame <= FRAMES && !gw_key_waiting(); ++frame) {
        /* Erase every sprite from the hidden page first, then draw them all, so that
         * one sprite's erasing never cuts into another drawn this frame. */
        if (on_page[hidden])
            for (i = 0; i < SPRITES; ++i)
                erase_image(s[i].image, 2, (int8_t)hidden, (int16_t)drawn_x[hidden][i],
                            (int16_t)drawn_y[hidden][i]);
        for (i = 0; i < SPRITES; ++i) {
            s[i].x += s[i].dx;
            s[i].y += s[i].dy;
            if (s[i].x < 0 || s[i].x > 320 - SIZE) s[i].dx = -s[i].dx, s[i].x += 2 * s[i].dx;
            if (s[i].y < 0 || s[i].y > 200 - SIZE) s[i].dy = -s[i].dy, s[i].y += 2 * s[i].dy;
            put_image(s[i].image, (int8_t)hidden, (int16_t)s[i].x, (int16_t)s[i].y);
            drawn_x[hidden][i] = s[i].x;
            drawn_y[hidden][i] = s[i].y;
        }
        on_page[hidden] = 1;
        show_page((uint8_t)hidden); /* returns at the retrace: the other page is free now */
        hidden = 1 - hidden;
        if (frame == 100) gw_checkpoint("moving");
    }
    gw_checkpoint("stopped");

    for (i = 0; i < 3; ++i) free_image(pictures[i]);
    free_image_space();
    text_mode();
    printf("sprites: %d frames\n", frame - 1);
    return 0;
}
