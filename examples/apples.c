/*
 * apples: catch the falling apples in a basket, with the arrow keys.
 *
 * Left and Right move the basket 16 pixels a press; Esc ends the game. Apples fall one
 * at a time, each a little faster than the one before; the first falls straight into
 * the basket where it starts. Three apples missed end the game. A catch sounds a high
 * tone, a miss a low one, and the end of the game three falling notes.
 *
 * Keys: gw_key_waiting tells whether a key is in the keyboard buffer without waiting;
 * gw_read_key takes it, with its scan code in the high byte (Left 4Bh, Right 4Dh,
 * Esc 01h). Reading every key waiting each frame keeps the game moving while nobody
 * types. A tone is started with sound_on and stopped five frames later with sound_off,
 * so that the game goes on while it sounds (play_sound would wait for its end).
 *
 * Each catch and each miss is marked as a checkpoint for --dump ("caught", "missed"),
 * and so is the end ("game-over" or "quit"). For example, headless:
 *     apples --headless --key-at 0.5=Left --key-at 4=Esc --dump out
 */
#include <stdio.h>

#include "glimwave.h"

#define SKY 1
#define GROUND 2
#define SUN 14
#define BASKET 6
#define WICKER 0
#define APPLE 12
#define LEAF 10
#define WRITING 15

/* The clock's count restarts from 0 at midnight, after this many ticks. */
#define TICKS_PER_DAY 1573040UL

/* The ticks from `start` to `now`: a reading below the start has gone round midnight,
 * and the ticks up to the restart and those from 0 both count. */
static uint32_t ticks_since(uint32_t start, uint32_t now) {
    return now >= start ? now - start : (uint32_t)(now + TICKS_PER_DAY - start);
}

#define BASKET_W 32
#define BASKET_Y 212 /* top row of the basket */
#define STEP 16      /* pixels a key press moves the basket */
#define LIVES 3
#define TOP 12       /* where an apple starts: its leaf too must be on the page */

#define KEY_ESC 0x01 /* scan codes */
#define KEY_LEFT 0x4B
#define KEY_RIGHT 0x4D

static uint32_t seed = 2024; /* the same apples every game */
static int random_between(int low, int high) {
    seed = seed * 1103515245u + 12345u; /* 32 bits, the same on every machine */
    return low + (int)((seed >> 16) % (uint32_t)(high - low + 1));
}

/* A filled box, both corners included. The filled form of rectangle() leaves out its
 * far column and row, and moves a corner off the page onto it, so it cannot reach
 * column 319 or row 239; rows of line() can. */
static void box(int x1, int y1, int x2, int y2, uint8_t colour) {
    int y;
    for (y = y1; y <= y2; ++y) line((int16_t)x1, (int16_t)y, (int16_t)x2, (int16_t)y, colour);
}

/* The scenery, once, on page 2: every frame starts from a copy of it. */
static void draw_scenery(void) {
    set_draw_page(2);
    cls(SKY);
    circle(270, 40, 18, SUN, 1);
    circle(60, 262, 62, GROUND, 1); /* hills, mostly sunk into the ground */
    circle(210, 280, 84, GROUND, 1);
    box(0, 226, 319, 239, GROUND);
    set_text_color(WRITING, 0);
    set_current_font(1); /* 8 x 8, to fit the strip of ground */
    print_text(4, 229, "Left, Right: move   Esc: end");
    set_current_font(0);
}

static void draw_apple(int x, int y) {
    circle((int16_t)x, (int16_t)y, 6, APPLE, 1);
    line((int16_t)x, (int16_t)(y - 6), (int16_t)(x + 3), (int16_t)(y - 9), LEAF);
}

static void draw_basket(int x) {
    box(x, BASKET_Y, x + BASKET_W - 1, BASKET_Y + 11, BASKET);
    line((int16_t)x, BASKET_Y + 4, (int16_t)(x + BASKET_W - 1), BASKET_Y + 4, WICKER);
    line((int16_t)x, BASKET_Y + 8, (int16_t)(x + BASKET_W - 1), BASKET_Y + 8, WICKER);
}

int main(void) {
    int basket = 160 - BASKET_W / 2;
    int apple_x = 160, apple_y = TOP, speed = 2;
    int caught = 0, missed = 0, hidden = 1, sound_frames = 0, quit = 0;
    char score[40];

    video_mode();
    draw_scenery();
    copy_page(2, 0);

    while (!quit && missed < LIVES) {
        /* Every key that came in since the last frame. */
        while (gw_key_waiting()) {
            int scan = gw_read_key() >> 8;
            if (scan == KEY_LEFT) basket -= STEP;
            if (scan == KEY_RIGHT) basket += STEP;
            if (scan == KEY_ESC) quit = 1;
        }
        if (basket < 0) basket = 0;
        if (basket > 320 - BASKET_W) basket = 320 - BASKET_W;

        /* The apple falls; at the basket's rim it is caught or lost. */
        apple_y += speed;
        if (apple_y >= BASKET_Y) {
            if (apple_x >= basket && apple_x < basket + BASKET_W) {
                ++caught;
                sound_on(880);
                gw_checkpoint("caught");
            } else {
                ++missed;
                sound_on(110);
                gw_checkpoint("missed");
            }
            sound_frames = 5;
            apple_x = random_between(8, 311);
            apple_y = TOP;
            if (speed < 6) ++speed;
        }

        /* The frame, on the hidden page. */
        copy_page(2, (int8_t)hidden);
        set_draw_page((int8_t)hidden);
        draw_apple(apple_x, apple_y);
        draw_basket(basket);
        sprintf(score, "Caught %d   Missed %d", caught, missed);
        print_text(4, 4, score);
        show_page((uint8_t)hidden);
        hidden = 1 - hidden;
        if (sound_frames > 0 && --sound_frames == 0) sound_off(); /* a tone lasts five frames */
    }
    if (!quit) { /* the end: the last frame with the news over it, until a key or 5 s */
        uint32_t start;
        int shown = 1 - hidden;
        set_draw_page((int8_t)shown);
        set_text_magnify(3, 3);
        set_text_justify(2);
        print_text(160, 90, "GAME OVER");
        set_text_magnify(1, 1);
        set_text_justify(0);
        gw_checkpoint("game-over");
        play_sound(220, 3); /* each waits for its end: three falling notes */
        play_sound(165, 3);
        play_sound(110, 6);
        start = get_clock();
        while (!gw_key_waiting() && ticks_since(start, get_clock()) < 91) {
        }
    } else {
        sound_off();
        gw_checkpoint("quit");
    }

    text_mode();
    printf("apples: caught %d, missed %d\n", caught, missed);
    return 0;
}
