/*
 * gw_mode_by_hand: the 320 x 240 planar mode set with ports, as a DOS program sets it.
 *
 * The BIOS sets mode 13h (320 x 200, chained); then the Sequencer turns chain-4 off
 * (four planes, each byte of the window one plane's), the Miscellaneous Output register
 * picks the sync polarities of 480 lines, and the CRT controller gets the vertical
 * timing of 240 doubled lines and byte addressing. The program reads back what it set,
 * has video_mode() set the mode its own way, and reports whether the two agree.
 */
#include <stdio.h>

#include "glimwave.h"
#include "glimwave_pc.h"

/* CRT controller registers and values for 240 lines, byte addressing. */
static const uint8_t crtc_index[] = {0x06, 0x07, 0x09, 0x10, 0x11, 0x12, 0x14, 0x15, 0x16, 0x17};
static const uint8_t crtc_value[] = {0x0D, 0x3E, 0x41, 0xEA, 0xAC, 0xDF, 0x00, 0xE7, 0x06, 0xE3};
#define CRTC_COUNT (sizeof crtc_index)

static void set_240_lines(void) {
    GW_REGS r = {0};
    unsigned i;
    r.ax = 0x0013; /* INT 10h: mode 13h */
    gw_int(0x10, &r);
    gw_outpw(0x3C4, 0x0604); /* Memory Mode: chain-4 off */
    gw_outpw(0x3C4, 0x0100); /* synchronous reset while the clock changes */
    gw_outp(0x3C2, 0xE3);    /* 25 MHz, sync polarities for 480 lines */
    gw_outpw(0x3C4, 0x0300); /* run again */
    gw_outp(0x3D4, 0x11);    /* unlock CRTC registers 0-7 */
    gw_outp(0x3D5, (uint8_t)(gw_inp(0x3D5) & 0x7F));
    for (i = 0; i < CRTC_COUNT; ++i) gw_outpw(0x3D4, (uint16_t)(crtc_value[i] << 8 | crtc_index[i]));
}

/* What the adapter holds now: the CRT registers above, Memory Mode, Misc Output. */
static void read_back(uint8_t* out) {
    unsigned i;
    for (i = 0; i < CRTC_COUNT; ++i) {
        gw_outp(0x3D4, crtc_index[i]);
        out[i] = gw_inp(0x3D5);
    }
    gw_outp(0x3C4, 0x04);
    out[CRTC_COUNT] = gw_inp(0x3C5);
    out[CRTC_COUNT + 1] = gw_inp(0x3CC);
}

/* Four bands of colours, each written to all four planes at once: one byte, four pixels. */
static void draw_bands(void) {
    uint16_t y, x;
    gw_outpw(0x3C4, 0x0F02);
    for (y = 0; y < 240; ++y)
        for (x = 0; x < 80; ++x) gw_pokeb(0xA000, (uint16_t)(y * 80 + x), (uint8_t)(32 + (x / 5) + 16 * (y / 60)));
}

int main(void) {
    uint8_t by_hand[CRTC_COUNT + 2], by_library[CRTC_COUNT + 2];
    unsigned i, differ = 0;
    set_240_lines();
    read_back(by_hand);
    gw_outpw(0x3C4, 0x0F02); /* clear all 64 KiB of every plane */
    for (i = 0; i < 0x10000; ++i) gw_pokeb(0xA000, (uint16_t)i, 0);
    draw_bands();
    gw_checkpoint("by_hand");
    delay_seconds(1);

    video_mode();
    read_back(by_library);
    for (i = 0; i < CRTC_COUNT + 2; ++i) differ += by_hand[i] != by_library[i];
    draw_bands();
    gw_checkpoint("by_library");
    delay_seconds(1);
    text_mode();
    if (differ)
        printf("gw_mode_by_hand: %u registers differ from video_mode()'s\n", differ);
    else
        printf("gw_mode_by_hand: the mode set by hand is video_mode()'s\n");
    return differ != 0;
}
