/*
 * make_pictures: draws the demonstration's three pictures with GLIMWAVE and saves them
 * with save_pcx_screen into the current directory:
 *
 *   GW_DEMO.PCX   a lake at sunset under the first stars, 320 x 240 in 256 colours
 *   KESTOLOG.PCX  the maker's logo, in the top-left 226 x 57 pixels
 *   GLIMWAVE.PCX  the product's name, in the top-left 177 x 28 pixels
 *
 * Run it headless:  make_pictures --headless
 * The two logos share one palette, since the demonstration shows the first under the
 * second's colours. Everything is drawn from fixed numbers, so the files come out the
 * same every time.
 */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "glimwave.h"

static uint8_t pal[768];
static int failures;

static void set_entry(int i, double r, double g, double b) {
    pal[3 * i] = (uint8_t)(r < 0 ? 0 : r > 63 ? 63 : r + 0.5);
    pal[3 * i + 1] = (uint8_t)(g < 0 ? 0 : g > 63 ? 63 : g + 0.5);
    pal[3 * i + 2] = (uint8_t)(b < 0 ? 0 : b > 63 ? 63 : b + 0.5);
}

/* A ramp of n entries from `first` through the colour stops (t in 0..1 over the stops). */
static void ramp(int first, int n, const double (*stops)[3], int nstops) {
    int i;
    for (i = 0; i < n; i++) {
        double t = n > 1 ? (double)i / (n - 1) * (nstops - 1) : 0;
        int k = (int)t;
        double f;
        if (k >= nstops - 1) k = nstops - 2;
        f = t - k;
        set_entry(first + i, stops[k][0] + (stops[k + 1][0] - stops[k][0]) * f,
                  stops[k][1] + (stops[k + 1][1] - stops[k][1]) * f, stops[k][2] + (stops[k + 1][2] - stops[k][2]) * f);
    }
}

/* A small fixed random sequence. */
static uint32_t seed = 12345;
static int rnd(int n) {
    seed = seed * 1103515245u + 12345u;
    return (int)((seed >> 16) % (uint32_t)n);
}

static const int bayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

/* ------------------------------------------------------------ the lake at sunset */

/* The demonstration draws over this picture in colours 14 (captions, over shadows of
 * colour 0) and 128 (a title), in the picture's own palette; those entries are kept
 * for it, and the scene's ramps go around them. */
enum {
    CAPTION = 14, WHITE = 15,   /* bright yellow, white */
    SKY = 16, SKY_N = 80,       /* 16..95: indigo at the top to gold at the horizon */
    SUN = 96, SUN_N = 32,       /* 96..127: glow to white-hot core */
    TITLE = 128,                /* light gold */
    FAR = 129, FAR_N = 32,      /* 129..160: the far range, hazy violet */
    NEAR = 161, NEAR_N = 32,    /* 161..192: the near hills, dusk blue */
    WATER = 193, WATER_N = 32,  /* 193..224: the sky in the water, darker */
    GLINT = 225, GLINT_N = 16,  /* 225..240: the sun's path on the water */
    TREE = 241, TREE_N = 8,     /* 241..248: pines and reeds */
    STAR = 249, STAR_N = 7      /* 249..255: stars */
};

#define HORIZON 150
#define SUN_X 212
#define SUN_Y 128

static void lake_palette(void) {
    static const double sky[][3] = {{3, 2, 14}, {12, 5, 28}, {30, 9, 34}, {50, 16, 30}, {61, 32, 14}, {63, 50, 22}};
    static const double sun[][3] = {{62, 38, 12}, {63, 48, 18}, {63, 58, 34}, {63, 63, 52}};
    static const double far[][3] = {{10, 6, 20}, {22, 12, 30}, {36, 20, 34}};
    static const double near[][3] = {{2, 3, 8}, {7, 8, 16}, {14, 12, 22}};
    static const double water[][3] = {{2, 3, 12}, {10, 6, 22}, {30, 14, 24}, {44, 28, 16}};
    static const double glint[][3] = {{48, 24, 8}, {63, 44, 14}, {63, 62, 44}};
    static const double tree[][3] = {{0, 1, 2}, {4, 8, 8}};
    static const double star[][3] = {{24, 24, 32}, {63, 63, 63}};
    int i;
    for (i = 0; i < 16; i++) set_entry(i, 0, 0, 0);
    set_entry(CAPTION, 63, 58, 16);
    set_entry(WHITE, 63, 63, 63);
    set_entry(TITLE, 63, 54, 32);
    ramp(SKY, SKY_N, sky, 6);
    ramp(SUN, SUN_N, sun, 4);
    ramp(FAR, FAR_N, far, 3);
    ramp(NEAR, NEAR_N, near, 3);
    ramp(WATER, WATER_N, water, 4);
    ramp(GLINT, GLINT_N, glint, 3);
    ramp(TREE, TREE_N, tree, 2);
    ramp(STAR, STAR_N, star, 2);
    set_palette(pal, 1);
}

static int sky_colour(int x, int y) {
    /* Rows 0..149 over 80 shades, dithered so the bands do not show. */
    int v = (y * (SKY_N - 1) * 16) / (HORIZON - 1) + bayer4[y & 3][x & 3];
    int c = v / 16;
    return SKY + (c > SKY_N - 1 ? SKY_N - 1 : c);
}

static double far_ridge(int x) {
    return 112 - 14 * sin(x * 0.021 + 0.4) - 7 * sin(x * 0.057 + 1.3) - 3 * sin(x * 0.13 + 2.1) -
           1.5 * sin(x * 0.31);
}

static double near_ridge(int x) {
    double h = 138 - 10 * sin(x * 0.017 + 2.6) - 4 * sin(x * 0.071 + 0.2) - 1.5 * sin(x * 0.23 + 1.0);
    if (x < 110) h -= (110 - x) * 0.30; /* a hill on the left where the pines stand */
    return h;
}

static void pine(int x, int base, int height) {
    int y;
    line((int16_t)x, (int16_t)(base - height), (int16_t)x, (int16_t)base, TREE + 2);
    for (y = 0; y < height - 2; y++) {
        /* Layers of branches, widest at the bottom of each layer. */
        int layer = y % 7;
        int half = 1 + (y * 5) / height * 2 / 2 + layer / 2 + y / 9;
        int shade = TREE + (y * 3 / height) + (layer < 2 ? 2 : 0);
        line((int16_t)(x - half), (int16_t)(base - height + 2 + y), (int16_t)(x + half),
             (int16_t)(base - height + 2 + y), (uint8_t)shade);
    }
}

static void bird(int x, int y, int span) {
    line((int16_t)(x - span), (int16_t)(y - span / 2), (int16_t)x, (int16_t)y, 0);
    line((int16_t)x, (int16_t)y, (int16_t)(x + span), (int16_t)(y - span / 2), 0);
}

/* The colour a pixel of the scene takes when seen in the water. */
static int reflected(int c, int depth) {
    if (c >= SKY && c < SKY + SKY_N) return WATER + (c - SKY) * (WATER_N - 1) / (SKY_N - 1) - depth / 40;
    if (c >= SUN && c < SUN + SUN_N) return GLINT + (c - SUN) * (GLINT_N - 1) / (SUN_N - 1);
    if (c >= FAR && c < FAR + FAR_N) return NEAR + (c - FAR) / 3 + 6;
    if (c >= NEAR && c < NEAR + NEAR_N) return NEAR + (c - NEAR) / 4;
    if (c >= TREE && c < TREE + TREE_N) return TREE;
    if (c >= STAR) return WATER + 4;
    return 0;
}

static void lake(void) {
    int x, y, i;
    set_draw_page(0);
    cls(0);
    lake_palette();

    /* The sky, and the first stars high in it. */
    for (y = 0; y < HORIZON; y++)
        for (x = 0; x < 320; x++) point((int16_t)x, (int16_t)y, (uint8_t)sky_colour(x, y));
    for (i = 0; i < 140; i++) {
        int sx = rnd(320), sy = rnd(70);
        int bright = STAR + rnd(STAR_N) * (70 - sy) / 70;
        if (bright > STAR + STAR_N - 2) bright = STAR + STAR_N - 2;
        if (sx > SUN_X - 70 && sx < SUN_X + 70 && sy > 40) continue; /* not in the glow */
        point((int16_t)sx, (int16_t)sy, (uint8_t)bright);
        if (i % 23 == 0) { /* a few bright ones, with a twinkle */
            point((int16_t)(sx - 1), (int16_t)sy, STAR + 3);
            point((int16_t)(sx + 1), (int16_t)sy, STAR + 3);
            point((int16_t)sx, (int16_t)(sy - 1), STAR + 3);
            point((int16_t)sx, (int16_t)(sy + 1), STAR + 3);
            point((int16_t)sx, (int16_t)sy, STAR + STAR_N - 1);
        }
    }

    /* The sun and its glow, dithered into the sky at the rim. */
    for (y = SUN_Y - 60; y < HORIZON; y++)
        for (x = SUN_X - 60; x <= SUN_X + 60; x++) {
            double d = sqrt((double)(x - SUN_X) * (x - SUN_X) + (double)(y - SUN_Y) * (y - SUN_Y));
            if (x < 0 || x > 319 || y < 0) continue;
            if (d < 17) {
                point((int16_t)x, (int16_t)y, (uint8_t)(SUN + SUN_N - 1 - (int)(d * 8 / 17)));
            } else if (d < 58) {
                /* 0 at the rim of the disc, 1 at the glow's edge: the glow's level falls
                 * off smoothly, dithered between neighbouring shades, and near its edge
                 * it thins out into the sky. */
                double t = (d - 17) / 41, level = pow(1 - t, 1.4) * (SUN_N - 9);
                int c = (int)level, b = bayer4[y & 3][x & 3];
                if ((level - c) * 16 > b) c++;
                if (t > 0.55 && (1 - t) / 0.45 * 16 <= b) continue;
                point((int16_t)x, (int16_t)y, (uint8_t)(SUN + c));
            }
        }

    /* The far range, lit from behind: brighter on the slopes that face the sun. */
    for (x = 0; x < 320; x++) {
        /* The slope over a few columns, so the light follows the mountain's form and
         * not every wrinkle of its ridge. */
        double top = far_ridge(x), slope = (far_ridge(x + 5) - far_ridge(x - 5)) / 5;
        for (y = (int)top; y < HORIZON; y++) {
            double light = 0.5 + 0.6 * (x < SUN_X ? slope : -slope) - (y - top) / 70.0 +
                           0.25 * exp(-fabs(x - SUN_X) / 60.0);
            int c = FAR + (int)(light * (FAR_N - 1) + bayer4[y & 3][x & 3] / 16.0);
            if (c < FAR) c = FAR;
            if (c > FAR + FAR_N - 1) c = FAR + FAR_N - 1;
            point((int16_t)x, (int16_t)y, (uint8_t)c);
        }
    }
    /* The near hills. */
    for (x = 0; x < 320; x++) {
        double top = near_ridge(x), slope = (near_ridge(x + 4) - near_ridge(x - 4)) / 4;
        for (y = (int)top; y < HORIZON; y++) {
            double light = 0.45 + 0.6 * (x < SUN_X ? slope : -slope) - (y - top) / 40.0;
            int c = NEAR + (int)(light * (NEAR_N - 1) + bayer4[y & 3][x & 3] / 16.0);
            if (c < NEAR) c = NEAR;
            if (c > NEAR + NEAR_N - 1) c = NEAR + NEAR_N - 1;
            point((int16_t)x, (int16_t)y, (uint8_t)c);
        }
    }
    /* Pines on the hill at the left, and birds going home. */
    for (i = 0; i < 9; i++) {
        int px = 6 + i * 12 + rnd(6);
        pine(px, (int)near_ridge(px) + 3, 18 + rnd(16) + (110 - px) / 6);
    }
    bird(150, 52, 4);
    bird(162, 46, 3);
    bird(141, 44, 3);
    bird(172, 57, 2);
    bird(133, 58, 2);

    /* The water: each row shows the scene above the horizon, mirrored, a little
     * squeezed, rippling more the nearer it is. */
    for (y = HORIZON; y < 240; y++) {
        int depth = y - HORIZON;
        int src = HORIZON - 1 - (int)(depth * 1.15);
        for (x = 0; x < 320; x++) {
            int dx = (int)floor(0.5 + (1.0 + depth / 25.0) * sin(y * 0.9 + x * 0.045));
            int sx = x + dx, c;
            if (sx < 0) sx = 0;
            if (sx > 319) sx = 319;
            c = src >= 0 ? reflected(getcolor((int16_t)sx, (int16_t)src), depth) : WATER;
            if (c < WATER && c >= WATER - 4) c = WATER;
            if ((y * 7 + x / 9) % 23 == 0 && depth > 8) c = c >= GLINT && c < GLINT + GLINT_N ? GLINT + GLINT_N - 1 : WATER + 2;
            point((int16_t)x, (int16_t)y, (uint8_t)c);
        }
    }
    /* A bright band where the hills meet the water, and reeds in the corner. */
    line(0, HORIZON, 319, HORIZON, WATER + 10);
    for (i = 0; i < 40; i++) {
        int rx = 262 + rnd(58), h = 14 + rnd(22);
        line((int16_t)rx, 239, (int16_t)(rx + rnd(5) - 2), (int16_t)(239 - h), (uint8_t)(TREE + rnd(3)));
    }
    failures += save_pcx_screen(0, "GW_DEMO.PCX") != 0;
}

/* ------------------------------------------------------------------- the logos */

enum {
    BLACK = 0,
    BLUE = 1, BLUE_N = 48,      /* 1..48: deep blue to cyan */
    GOLD = 65, GOLD_N = 48,     /* 65..112: rust to gold */
    BULLET = 135,               /* the demonstration's bullets */
    PAPER = 255                 /* the page behind the logos and the facts */
};

static void logo_palette(void) {
    static const double blue[][3] = {{4, 8, 30}, {8, 26, 50}, {20, 52, 63}};
    static const double gold[][3] = {{36, 12, 4}, {56, 30, 6}, {63, 52, 18}};
    int i;
    for (i = 0; i < 256; i++) set_entry(i, 0, 0, 0);
    ramp(BLUE, BLUE_N, blue, 3);
    ramp(GOLD, GOLD_N, gold, 3);
    set_entry(BULLET, 52, 8, 10);
    set_entry(PAPER, 60, 58, 50);
    set_palette(pal, 1);
}

/* Recolours the pixels of colour `from` in a box with a top-to-bottom gradient. */
static void gradient(int x1, int y1, int x2, int y2, int from, int first, int n) {
    int x, y;
    for (y = y1; y <= y2; y++)
        for (x = x1; x <= x2; x++)
            if (getcolor((int16_t)x, (int16_t)y) == from)
                point((int16_t)x, (int16_t)y, (uint8_t)(first + (y - y1) * (n - 1) / (y2 - y1 > 0 ? y2 - y1 : 1)));
}

static void kestrel(int cx, int cy) {
    int i;
    /* Wings swept back, a body, a head with a hooked beak, a fanned tail. */
    for (i = 0; i < 24; i++) {
        line((int16_t)cx, (int16_t)cy, (int16_t)(cx - 26 + i / 3), (int16_t)(cy - 20 + i), (uint8_t)(GOLD + 20 + i));
        line((int16_t)cx, (int16_t)cy, (int16_t)(cx + 26 - i / 3), (int16_t)(cy - 20 + i), (uint8_t)(GOLD + 20 + i));
    }
    circle((int16_t)cx, (int16_t)(cy + 4), 7, GOLD + 10, 1);
    circle((int16_t)cx, (int16_t)(cy - 8), 5, GOLD + 30, 1);
    point((int16_t)(cx - 2), (int16_t)(cy - 9), BLACK);
    point((int16_t)(cx + 2), (int16_t)(cy - 9), BLACK);
    line((int16_t)cx, (int16_t)(cy - 5), (int16_t)cx, (int16_t)(cy - 3), BLACK);
    for (i = -4; i <= 4; i++) line((int16_t)cx, (int16_t)(cy + 8), (int16_t)(cx + i * 2), (int16_t)(cy + 22), (uint8_t)(GOLD + 4));
}

static void maker_logo(void) {
    set_draw_page(0);
    cls(PAPER);
    logo_palette();
    transparent_on();
    set_transparent_color(PAPER);
    kestrel(30, 26);
    set_current_font(0);
    set_text_justify(0);
    set_text_alignment(0);
    set_text_direction(0);
    set_text_magnify(3, 2);
    set_text_color(GOLD, PAPER);
    shadow_text(64, 2, "KESTO", 2, 2, BLACK);
    gradient(64, 2, 190, 34, GOLD, GOLD + 4, GOLD_N - 4);
    set_current_font(1);
    set_text_magnify(2, 2);
    set_text_color(BLUE + 8, PAPER);
    print_text(64, 39, "SOFTWARE");
    set_text_magnify(1, 1);
    line(64, 36, 222, 36, BLUE + 30);
    failures += save_pcx_screen(0, "KESTOLOG.PCX") != 0;
}

static void name_logo(void) {
    int x;
    set_draw_page(0);
    cls(PAPER);
    logo_palette();
    transparent_on();
    set_transparent_color(PAPER);
    set_current_font(0);
    set_text_justify(0);
    set_text_alignment(0);
    set_text_magnify(2, 1);
    set_text_color(BLUE, PAPER);
    shadow_text(22, 1, "GLIMWAVE", 1, 1, BLACK);
    gradient(22, 1, 150, 17, BLUE, BLUE + 6, BLUE_N - 6);
    set_text_magnify(1, 1);
    /* A wave under the name, and a glint at its start. */
    for (x = 0; x < 177; x++) {
        int y = 22 + (int)floor(0.5 + 3 * sin(x * 0.11));
        point((int16_t)x, (int16_t)y, (uint8_t)(BLUE + 20 + x * 27 / 176));
        point((int16_t)x, (int16_t)(y + 1), (uint8_t)(BLUE + 10 + x * 27 / 176));
    }
    line(8, 4, 8, 14, GOLD + 40);
    line(3, 9, 13, 9, GOLD + 40);
    point(8, 9, GOLD + GOLD_N - 1);
    failures += save_pcx_screen(0, "GLIMWAVE.PCX") != 0;
}

int main(void) {
    video_mode();
    lake();
    maker_logo();
    name_logo();
    text_mode();
    if (failures) {
        printf("make_pictures: %d of the pictures could not be written\n", failures);
        return 1;
    }
    printf("GW_DEMO.PCX, KESTOLOG.PCX and GLIMWAVE.PCX written\n");
    return 0;
}
