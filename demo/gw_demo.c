/*
 * gw_demo: the GLIMWAVE demonstration.
 *
 * It sets the mode, keeps the start-up palette and runs thirteen screens one after
 * another, each showing one family of the library's functions; then it returns to
 * text mode and says goodbye. It runs by itself: the only key it reads ends the last
 * screen. Its three pictures are read from the current folder, or else from the folder
 * the demonstration was installed with (data_path.h). Every screen is a straight run
 * of drawing calls, fixed pauses and timed loops; each relies on the state the one
 * before it left behind.
 *
 * Timed loops: start_time = get_clock(); then passes of the screen's action, each
 * followed by a reading of the clock, until more than N ticks have passed. A pass
 * always runs at least once, and a pass that has begun is always finished.
 */
#include <stdio.h>
#include <stdlib.h>

#include "data_path.h"
#include "fx_demo.h"
#include "glimwave.h"

static uint8_t default_palette[768];
static uint8_t temp_palette[768];

/* One of the demonstration's pictures: in the current folder, or else where the
 * demonstration was installed (data_path.h). */
static const char* picture(const char* name) {
    static char path[1024];
    char in_data[64];
    snprintf(in_data, sizeof in_data, "demo/%s", name);
    return data_path(name, in_data, path, sizeof path);
}

/* The clock's count restarts from 0 at midnight, after this many ticks. */
#define TICKS_PER_DAY 1573040UL

/* Whether more than `ticks` have passed since start_time. A reading below the start
 * has gone round midnight: the ticks up to the restart and those from 0 both count,
 * so a loop begun in the last seconds of a day ends after its length too. */
static int timed_out(uint32_t start_time, uint32_t ticks) {
    const uint32_t now = get_clock();
    const uint32_t elapsed = now >= start_time ? now - start_time : (uint32_t)(now + TICKS_PER_DAY - start_time);
    return elapsed > ticks;
}

/* Text centred at a column, the given y its top. */
static void centred_text_style(uint8_t fg, uint8_t bg) {
    set_text_color(fg, bg);
    set_text_justify(2);
    set_text_alignment(0);
}

/* ------------------------------------------------------------ opening screens */

static void welcome(void) {
    uint32_t start_time;
    int m;
    cls(0);
    set_current_font(0);
    centred_text_style(12, 0);
    shadow_text(160, 100, "WELCOME TO GLIMWAVE!", 1, -1, 4);

    /* The shadow pulses: entry 4 climbs from black to mid grey, again and again. */
    start_time = get_clock();
    do {
        for (m = 0; m < 32; m++) set_palette_element(4, (uint8_t)m, (uint8_t)m, (uint8_t)m);
    } while (!timed_out(start_time, 90));

    /* The caption collapses into the centre line; the moved areas carry their black. */
    transparent_off();
    for (m = 0; m <= 97; m++) {
        move_block(0, (int16_t)(60 + m), 98, 158, 114, (int16_t)(62 + m), 98);
        line((int16_t)(60 + m), 98, (int16_t)(60 + m), 114, 0);
        line((int16_t)(61 + m), 98, (int16_t)(61 + m), 114, 0);
        move_block(0, 162, 98, (int16_t)(260 - m), 114, 160, 98);
        line((int16_t)(260 - m), 98, (int16_t)(260 - m), 114, 0);
        line((int16_t)(259 - m), 98, (int16_t)(259 - m), 114, 0);
    }
    transparent_on();
}

static void mode_info(void) {
    uint16_t m;
    uint32_t start_time;
    /* A curtain of colour 176 spreads from the centre over whatever was there. */
    for (m = 0; m < 160; m++) {
        line((int16_t)(159 - m), 0, (int16_t)(159 - m), 239, 176);
        line((int16_t)(160 + m), 0, (int16_t)(160 + m), 239, 176);
    }
    set_current_font(0);
    centred_text_style(9, 0);
    print_text(160, 45, "GLIMWAVE Version 1.0");
    print_text(160, 95, "IS A GRAPHICS LIBRARY");
    print_text(160, 145, "OF OVER 100 FUNCTIONS FOR THIS");
    print_text(160, 195, "320x240 - 256 COLOR VGA GRAPHICS MODE");

    /* The two words run through all 256 colours; the spaces draw nothing, their pixels
     * being background pixels of the transparent colour. */
    m = 0;
    start_time = get_clock();
    do {
        set_text_color((uint8_t)(m & 0xFF), 0);
        print_text(160, 195, "          256 COLOR                  ");
        m++;
    } while (!timed_out(start_time, 150));
}

static void drawing(void) {
    int k;
    cls(0);
    set_text_color(15, 0);
    set_current_font(1);
    set_text_justify(2);
    set_text_alignment(0);
    print_text(160, 20, "BASIC DRAWING ROUTINES");
    print_text(160, 40, "ARE SUPPLIED");
    /* Each label is drawn opaque over the one before, all four being ten wide. */
    set_text_color(13, 0);
    set_current_font(0);
    transparent_off();
    delay_seconds(1);

    print_text(160, 60, "  POINTS  ");
    for (k = 0; k <= 35; k++) point((int16_t)(50 + 6 * k), 105, (uint8_t)(32 + k));
    for (k = 0; k <= 17; k++) point((int16_t)(26 + 6 * k), 155, (uint8_t)(32 + k));
    for (k = 0; k <= 17; k++) point((int16_t)(182 + 6 * k), 155, (uint8_t)(32 + k));
    delay_seconds(3);

    print_text(160, 60, "  LINES   ");
    for (k = 0; k <= 17; k++) line((int16_t)(26 + 6 * k), 155, (int16_t)(50 + 6 * k), 105, (uint8_t)(32 + k));
    for (k = 0; k <= 17; k++) line((int16_t)(158 + 6 * k), 105, (int16_t)(182 + 6 * k), 155, (uint8_t)(32 + k));
    delay_seconds(3);

    print_text(160, 60, " CIRCLES  ");
    for (k = 0; k <= 36; k++) circle((int16_t)(50 + 6 * k), 205, 25, (uint8_t)(32 + k), 0);
    delay_seconds(3);

    /* The fill floods the frame around the rectangle, above the white line. */
    print_text(160, 60, " PAINTING ");
    line(0, 86, 319, 86, 15);
    rectangle(30, 15, 290, 80, 15, 0);
    paint(160, 82, 9, 15);
    delay_seconds(5);

    set_transparent_color(0);
    transparent_on();
}

/* ------------------------------------------------- sound and animation screens */

static void sound_generate(void) {
    int m;
    uint8_t* ptr;
    cls(0);
    set_current_font(0);
    set_text_color(14, 0);
    set_text_justify(0);
    set_text_alignment(0);
    print_text(0, 20, "SOUND GENERATING ROUTINES ARE PROVIDED");

    /* Growing circles, each paced by a rising one-tick tone. */
    for (m = 2; m <= 99; m++) {
        circle(160, 140, (int16_t)m, (uint8_t)m, 0);
        play_sound((uint16_t)(3 * m + 100), 1);
    }

    /* The caption's band sweeps down, one row per displayed frame, page 1 taking the
     * even rows and page 0 the odd; its black rows wipe out the circles. */
    ptr = (uint8_t*)malloc((size_t)block_size(0, 17, 319, 36));
    if (ptr) get_block(0, 0, 17, 319, 36, ptr);
    transparent_off();
    copy_page(0, 1);
    for (m = 18; m <= 238; m += 2) {
        show_page(0);
        if (ptr) put_block(1, 0, (int16_t)m, ptr);
        show_page(1);
        if (ptr) put_block(0, 0, (int16_t)(m + 1), ptr);
    }
    transparent_on();
    free(ptr);
}

/* The words' counters, one step on: m[0] and m[1] run along the caption line, m[2]
 * and m[3] each way as m[0] stands. */
static void step_counters(uint16_t m[4]) {
    m[0] += 2;
    if (m[0] > 220) m[0] = 0;
    m[1] -= 1;
    if (m[1] == 0) m[1] = 220;
    if (m[0] > 120) {
        m[2] += 2;
        m[3] -= 1;
    } else {
        m[2] -= 2;
        m[3] += 1;
    }
    /* Unsigned: a counter that falls below 0 becomes large and is caught here. */
    if (m[2] > 220) m[2] = 0;
    if (m[3] > 220) m[3] = 0;
    if (m[2] == 0) m[2] = 220;
    if (m[3] == 0) m[3] = 220;
}

enum { ERASER, CAPTION, WORD1, WORD2, WORD3, WORD4, WORD5, IMAGES };

/* The caption on pages 0 and 1, and the images the animation moves: an opaque black
 * patch the size of a word for erasing, the caption line, and the word in five
 * colours, each leaving its black out. */
static void animation_images(IMAGE* images[IMAGES]) {
    static const uint8_t colours[4] = {40, 60, 14, 100};
    int16_t w, h;
    int i;
    set_draw_page(0);
    cls(0); /* while page 1, black, is shown */
    set_text_color(47, 0);
    set_current_font(1);
    set_text_justify(2);
    set_text_alignment(0);
    print_text(160, 50, "GLIMWAVE PROVIDES FAST, FLICKER-FREE");
    print_text(160, 70, "ANIMATION");
    copy_page(0, 1);

    w = text_width();
    h = text_height();
    transparent_off();
    images[ERASER] = get_image(0, 124, 90, (int16_t)(124 + 9 * w), (int16_t)(90 + h));
    set_transparent_color(0);
    transparent_on();
    images[CAPTION] = get_image(0, 0, 50, 319, (int16_t)(50 + h));
    images[WORD1] = get_image(0, 124, 70, (int16_t)(124 + 9 * w), (int16_t)(70 + h));
    for (i = 0; i < 4; i++) {
        set_text_color(colours[i], 0);
        print_text(160, 70, "ANIMATION");
        images[WORD2 + i] = get_image(0, 124, 70, (int16_t)(124 + 9 * w), (int16_t)(70 + h));
    }
}

/* Page `p`: erase the words where this page last had them (`last`), restore the
 * caption line, draw the words at their new places (`m`). */
static void animation_frame(IMAGE* images[IMAGES], int8_t p, const uint16_t last[4], const uint16_t m[4]) {
    put_image(images[ERASER], p, (int16_t)last[0], 70);
    put_image(images[ERASER], p, (int16_t)last[1], 70);
    put_image(images[ERASER], p, (int16_t)last[1], (int16_t)last[0]);
    put_image(images[ERASER], p, (int16_t)last[3], (int16_t)last[1]);
    put_image(images[ERASER], p, (int16_t)last[2], (int16_t)last[3]);
    put_image(images[CAPTION], p, 0, 50);
    put_image(images[WORD1], p, (int16_t)m[0], 70);
    put_image(images[WORD2], p, (int16_t)m[1], 70);
    put_image(images[WORD3], p, (int16_t)m[1], (int16_t)m[0]);
    put_image(images[WORD4], p, (int16_t)m[3], (int16_t)m[1]);
    put_image(images[WORD5], p, (int16_t)m[2], (int16_t)m[3]);
}

static void animate(void) {
    IMAGE* images[IMAGES];
    uint16_t m[4] = {124, 124, 124, 124}, last[4];
    uint32_t start_time;
    int page, i;

    /* Page 2 becomes image space for this screen. */
    free_expanded_image_space();
    animation_images(images);
    start_time = get_clock();
    do {
        for (i = 0; i < 4; i++) last[i] = m[i];
        step_counters(m);
        /* Each page drawn, then shown. */
        for (page = 0; page <= 1; page++) {
            animation_frame(images, (int8_t)page, last, m);
            show_page((uint8_t)page);
        }
    } while (!timed_out(start_time, 240));

    for (i = 0; i < IMAGES; i++) free_image(images[i]);
    free_image_space();
    show_page(0);
}

/* ----------------------------------------------- palette, character and font */

static void palette(void) {
    int m, i;
    uint32_t start_time;
    cls(0);
    set_text_color(15, 0);
    set_current_font(1);
    set_text_justify(2);
    set_text_alignment(0);
    print_text(160, 50, "PALETTE MANIPULATION FUNCTIONS");
    print_text(160, 70, "ARE PROVIDED");
    /* A band of lines, colour 0 at the centre and one higher per column outward. */
    for (m = 0; m <= 127; m++) {
        line((int16_t)(159 - m), 100, (int16_t)(159 - m), 200, (uint8_t)m);
        line((int16_t)(160 + m), 100, (int16_t)(160 + m), 200, (uint8_t)m);
    }
    delay_seconds(3);

    /* The picture moves without a pixel drawn: the palette turns, one entry a pass. */
    get_palette(temp_palette);
    start_time = get_clock();
    for (i = 0; i < 384; i++) temp_palette[384 + i] = temp_palette[i];
    do {
        temp_palette[765] = temp_palette[0];
        temp_palette[766] = temp_palette[1];
        temp_palette[767] = temp_palette[2];
        for (i = 3; i <= 767; i++) temp_palette[i - 3] = temp_palette[i];
        set_palette(temp_palette, 1);
        delay_ticks(1);
    } while (!timed_out(start_time, 180));
    set_palette(default_palette, 1);
}

/* The caption, then shadowed, vertical and magnified text, each shown for 3 s and
 * erased. */
static void character_styles(void) {
    cls(15);
    copy_page(0, 2);
    transparent_off(); /* text with its background from here */
    set_current_font(1);
    centred_text_style(0, 15);
    print_text(160, 50, "A SET OF ROUTINES FOR BIT-MAPPED");
    print_text(160, 66, "CHARACTER DISPLAY ARE INCLUDED");
    delay_seconds(3);

    shadow_text(160, 150, "SHADOWING", 1, -1, 7);
    delay_seconds(3);
    set_text_color(15, 15);
    shadow_text(159, 150, "SHADOWING", 1, -1, 15);

    set_text_justify(0);
    set_text_color(8, 15);
    set_text_direction(1);
    print_text(150, 130, "VERTICAL");
    delay_seconds(3);
    set_text_color(15, 15);
    print_text(150, 130, "VERTICAL");
    set_text_direction(0);

    set_text_color(8, 15);
    set_text_justify(2);
    set_text_magnify(2, 2);
    print_text(160, 150, "MAGNIFIED");
    delay_seconds(3);
    set_text_color(15, 15);
    print_text(160, 150, "MAGNIFIED");
    set_text_magnify(1, 1);
}

/* One page's step of the slide: the lines 2 pixels further apart and, while the
 * letter `moving`, the letter 2 on, its last place on this page cleared first when
 * `clear`. */
static void slide_step(int8_t page, int16_t x[3], int16_t* y1, int m, int clear, int moving,
                       const uint8_t* ptr[3]) {
    const int16_t y = 50;
    x[0] += 2;
    x[1] -= 2;
    x[2] += 2;
    if (m > 16) *y1 += 2;
    if (clear) {
        set_draw_page(page);
        rectangle(x[2], *y1, (int16_t)(x[2] + 11), (int16_t)(*y1 + 12), 15, 1);
    }
    put_block(page, x[0], y, ptr[0]);
    put_block(page, x[1], (int16_t)(y + 16), ptr[1]);
    if (moving) {
        transparent_on(); /* white is transparent: only the letter's black */
        put_block(page, x[2], *y1, ptr[2]);
        transparent_off();
    }
}

static void character(void) {
    uint8_t *ptr1, *ptr2, *ptr3;
    int16_t x[3], y1;
    int m;

    character_styles();
    /* The first line without its first letter, the second line, and the letter. */
    ptr1 = (uint8_t*)malloc((size_t)block_size(44, 50, 287, 58));
    ptr2 = (uint8_t*)malloc((size_t)block_size(39, 66, 284, 74));
    ptr3 = (uint8_t*)malloc((size_t)block_size(28, 45, 39, 57));
    if (!ptr1 || !ptr2 || !ptr3) {
        free(ptr1);
        free(ptr2);
        free(ptr3);
        ptr1 = ptr2 = ptr3 = NULL;
    } else {
        get_block(0, 44, 50, 287, 58, ptr1);
        get_block(0, 39, 66, 284, 74, ptr2);
        get_block(0, 28, 45, 39, 57, ptr3);
    }
    x[0] = 44;
    x[1] = 39;
    x[2] = 28;
    y1 = 45;
    copy_page(0, 1);
    set_transparent_color(15);

    /* The lines slide apart and the letter drifts away, one page drawn per frame. */
    for (m = 0; m <= 69 && ptr1; m++) {
        const uint8_t* ptr[3] = {ptr1, ptr2, ptr3};
        slide_step(1, x, &y1, m, m <= 40, m < 40, ptr);
        show_page(1);
        slide_step(0, x, &y1, m, m < 40, m < 40, ptr);
        if (m == 40) { /* the letter is stamped on both pages and stays */
            set_draw_page(0);
            rectangle((int16_t)(x[2] - 3), (int16_t)(y1 - 1), x[2], (int16_t)(y1 + 10), 15, 1);
            set_draw_page(1);
            rectangle((int16_t)(x[2] - 3), (int16_t)(y1 - 1), (int16_t)(x[2] + 4), (int16_t)(y1 + 10), 15, 1);
            put_block(0, (int16_t)(x[2] - 2), (int16_t)(y1 - 2), ptr3);
            put_block(1, (int16_t)(x[2] - 2), (int16_t)(y1 - 2), ptr3);
        }
        show_page(0);
    }
    free(ptr3);
    free(ptr2);
    free(ptr1);
    set_transparent_color(0);
    transparent_on();
}

static void font(void) {
    int16_t x, y;
    transparent_off();
    set_draw_page(0);
    centred_text_style(5, 15);
    print_text(160, 50, "GLIMWAVE ALSO COMES COMPLETE");
    print_text(160, 66, "WITH A FONT EDITOR AND A SET OF");
    print_text(160, 82, "EXTERNAL FONTS");
    /* A font editor's grid, 8 columns by 10 rows of cells, a line a tick. */
    for (y = 115; y <= 165; y += 5) {
        line(100, y, 140, y, 0);
        delay_ticks(1);
    }
    for (x = 100; x <= 140; x += 5) {
        line(x, 115, x, 165, 0);
        delay_ticks(1);
    }
    /* The cells of a capital A. */
    rectangle(105, 130, 115, 160, 0, 1); /* left leg */
    rectangle(110, 125, 130, 130, 0, 1); /* shoulders */
    rectangle(115, 120, 125, 125, 0, 1); /* apex */
    rectangle(125, 130, 135, 160, 0, 1); /* right leg */
    rectangle(115, 145, 125, 150, 0, 1); /* crossbar */
    set_transparent_color(0);
    transparent_on();
}

/* --------------------------------------------------- mouse and picture screens */

static void mouse_support(void) {
    int8_t status;
    int16_t x, y;
    int m;
    delay_seconds(5);
    set_current_font(0);
    set_text_color(1, 15);
    set_text_justify(0);
    set_text_alignment(0);
    print_text(10, 190, "MOUSE SUPPORT ROUTINES ALSO INCLUDED!");
    delay_seconds(1);

    status = init_mouse();
    show_mouse();
    /* The pointer walks up and to the left into the grid, one step a tick. */
    x = 207;
    y = 187;
    for (m = 0; m <= 34; m++) {
        set_mouse_pos(x, y);
        delay_ticks(1);
        x -= 2;
        y -= 2;
    }
    hide_mouse();
    rectangle(135, 115, 140, 120, 0, 1);
    point(201, 143, 0);
    show_mouse();
    for (m = 0; m <= 17; m++) {
        set_mouse_pos(x, y);
        delay_ticks(1);
        x -= 2;
    }
    hide_mouse();
    rectangle(100, 115, 105, 120, 0, 1);
    point(194, 143, 0);
    show_mouse();

    /* The picture into the hidden page; its palette arrives at once. */
    load_pcx_screen(1, picture("GW_DEMO.PCX"), 1);
    hide_mouse();
    if (status == 0) reset_mouse();
}

static void pcx_demo(void) {
    IMAGE *image1, *image2;
    int16_t m, w, h;
    free_image_space();
    set_draw_page(2);
    cls(15); /* while page 0 is still shown */
    set_transparent_color(15);
    set_current_font(0);
    set_text_color(14, 15);
    set_text_justify(0);
    set_text_alignment(0);
    shadow_text(10, 10, "PCX FILES CAN BE LOADED AND", 1, 1, 0);
    shadow_text(10, 30, "SAVED IN YOUR OWN APPLICATIONS", 1, 1, 0);
    transparent_on();
    w = text_width();
    h = text_height();
    image1 = get_image(2, 10, 9, (int16_t)(10 + 27 * w), (int16_t)(10 + h));
    image2 = get_image(2, 10, 29, (int16_t)(10 + 30 * w), (int16_t)(29 + h));
    transparent_off();
    set_draw_page(0);

    show_page(1); /* the picture */
    copy_page(1, 0);
    copy_page(1, 2); /* page 2 stays the clean background from here on */
    show_page(0);

    /* The captions rise from the bottom, one row a frame; the second is drawn only
     * once it fits, since images are not clipped. */
    for (m = 220; m >= 102; m -= 2) {
        erase_image(image1, 2, 1, 20, (int16_t)(m + 3));
        if (is_valid_coord(20, (int16_t)(m + 41))) erase_image(image2, 2, 1, 20, (int16_t)(m + 23));
        put_image(image1, 1, 20, (int16_t)(m + 1));
        if (is_valid_coord(20, (int16_t)(m + 40))) put_image(image2, 1, 20, (int16_t)(m + 21));
        show_page(1);
        erase_image(image1, 2, 0, 20, (int16_t)(m + 2));
        if (is_valid_coord(20, (int16_t)(m + 41))) erase_image(image2, 2, 0, 20, (int16_t)(m + 22));
        put_image(image1, 0, 20, m);
        if (is_valid_coord(20, (int16_t)(m + 40))) put_image(image2, 0, 20, (int16_t)(m + 20));
        show_page(0);
    }
    delay_seconds(3);
    /* Page 1, hidden, gets the clean picture back for the effects. */
    erase_image(image1, 2, 1, 20, 103);
    erase_image(image2, 2, 1, 20, 123);
    free_image(image1);
    free_image(image2);
    free_image_space();
    show_page(0);
}

/* -------------------------------------------------------------- special effects */

static void fx(void) {
    static const int16_t stamp_x[10] = {10, 14, 20, 28, 38, 53, 73, 98, 125, 155};
    static const int16_t stamp_y[10] = {15, 37, 59, 81, 95, 100, 105, 110, 112, 115};
    int i;
    set_draw_page(1);
    shrink_screen(0, 2, 2);
    set_current_font(0);
    set_text_justify(2);
    set_text_alignment(0);
    set_text_color(128, 0);
    show_page(1);
    copy_page(1, 0);
    print_text(240, 20, "SPECIAL EFFECTS");
    print_text(240, 50, "ARE ALSO PROVIDED");
    delay_seconds(3);
    /* The reduced picture stamped along a curve, each over the ones before. */
    for (i = 0; i < 10; i++) copy_block(0, 0, 0, 159, 119, 1, stamp_x[i], stamp_y[i]);
    show_page(1);
    delay_seconds(2);
    disintegrate_screen(0, 0);
    delay_ticks(3);
    set_palette(default_palette, 1);
    delay_ticks(3);
}

/* -------------------------------------------------------------- closing screens */

static void fact(int16_t bullet_y, int16_t text_y, const char* line1, const char* line2, uint16_t pause) {
    circle(8, bullet_y, 3, 135, 1);
    print_text(15, text_y, line1);
    if (line2) print_text(15, (int16_t)(text_y + 10), line2);
    play_sound(261, 3);
    delay_seconds(pause);
}

static void lib_info(void) {
    set_draw_page(0);
    cls(255);
    show_page(0);
    transparent_off();
    set_text_justify(0);
    set_text_color(0, 255);
    set_current_font(0);
    set_text_alignment(1);
    /* The two logos into the hidden pages; the palette ends as the second's. */
    load_pcx_screen(2, picture("KESTOLOG.PCX"), 1);
    load_pcx_screen(1, picture("GLIMWAVE.PCX"), 1);
    copy_block(2, 0, 0, 225, 56, 0, 47, 10);
    copy_block(1, 0, 0, 176, 27, 0, 72, 70);
    delay_seconds(3);
    set_current_font(1);
    fact(110, 115, "ALL CODE IS WRITTEN IN C AND ASSEMBLER", NULL, 4);
    fact(140, 145, "COMPILED LIBRARIES ARE PROVIDED FOR", "  MICROSOFT AND BORLAND C COMPILERS.", 5);
    fact(175, 180, "LIBRARY SOURCE CODE IS OFFERED.", NULL, 4);
    fact(200, 205, "ALL CODE IS OFFERED ROYALTY FREE!", NULL, 5);
    cls(0);
    set_palette(default_palette, 1);
}

static void order_info(void) {
    cls(0);
    set_current_font(1);
    set_text_justify(0);
    set_text_color(15, 0);
    set_text_alignment(0);
    print_text(20, 35, "If you are interested in GLIMWAVE,");
    print_text(20, 45, "Contact:");
    set_current_font(0);
    set_text_color(5, 0);
    print_text(50, 60, "KESTO SOFTWARE");
    set_text_color(7, 0);
    print_text(50, 75, "P.O. Box 0000");
    print_text(50, 90, "Nowhere City, ZZ 00000");
    print_text(50, 105, "Tel. (555) 555-0100");
    print_text(50, 130, "GLIMWAVE Version 1.0");
    print_text(50, 155, "$39 Manual Only");
    print_text(50, 170, "$69 Manual and Source Code");
    set_current_font(1);
    set_text_color(15, 0);
    set_text_justify(2);
    print_text(160, 220, "Press any key to exit");
    /* Wait for a key without taking it: it stays in the keyboard buffer. */
    while (!gw_key_waiting()) {
    }
    fade_screen(0, 0);
}

/* ------------------------------------------------------------------- the run */

int main(void) {
    video_mode();
    get_palette(default_palette);
    set_draw_page(0);
    cls(0);

    welcome();
    gw_checkpoint("welcome");
    mode_info();
    gw_checkpoint("mode_info");
    drawing();
    gw_checkpoint("drawing");
    sound_generate();
    gw_checkpoint("sound_generate");
    animate();
    gw_checkpoint("animate");
    palette();
    gw_checkpoint("palette");
    character();
    gw_checkpoint("character");
    font();
    gw_checkpoint("font");
    mouse_support();
    gw_checkpoint("mouse_support");
    pcx_demo();
    gw_checkpoint("pcx_demo");
    fx();
    gw_checkpoint("fx");
    lib_info();
    gw_checkpoint("lib_info");
    order_info();
    gw_checkpoint("order_info");

    text_mode();
    printf("Thank you for watching the GLIMWAVE demonstration.\n");
    printf("\n");
    printf("GLIMWAVE Version %s: 320 x 240 in 256 colours, three pages, sprites and more.\n",
           GLIMWAVE_VERSION);
    printf("Now draw something of your own with it.\n");
    return 0;
}
