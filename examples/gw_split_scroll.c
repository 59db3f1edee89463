/*
 * gw_split_scroll: a playfield scrolling smoothly sideways under a status bar that
 * stays put.
 *
 * The playfield is 640 pixels wide: the Offset register (CRTC 13h) at 80 words makes a
 * row 160 bytes, and the display shows 320 of them from the start address. The start
 * address moves by bytes, four pixels at a time; the Attribute Controller's Horizontal
 * Pel Panning register (13h) moves the picture the last 0-3 pixels (in the 256-colour
 * modes in steps of two: 0, 2, 4, 6). The status bar is the split screen: at the
 * scan line in Line Compare (CRTC 18h, with bit 8 in 07h bit 4 and bit 9 in 09h bit 6)
 * the adapter starts again from address 0; with Attribute mode control bit 5 set it also
 * drops the panning there. The new start address is written while the picture is
 * displayed (it takes effect at the next vertical retrace), the panning during the
 * retrace.
 */
#include <stdio.h>

#include "glimwave.h"
#include "glimwave_pc.h"

#define PITCH 160            /* bytes a row, each plane: 640 pixels */
#define BAR_ROWS 40          /* the status bar's rows at the bottom */
#define FIELD_ROWS (240 - BAR_ROWS)
#define FIELD ((uint16_t)(BAR_ROWS * PITCH)) /* the playfield's first byte */

static void crtc(uint8_t index, uint8_t value) { gw_outpw(0x3D4, (uint16_t)(value << 8 | index)); }

static uint8_t crtc_read(uint8_t index) {
    gw_outp(0x3D4, index);
    return gw_inp(0x3D5);
}

static void attribute(uint8_t index, uint8_t value) {
    (void)gw_inp(0x3DA);              /* the flip-flop to index */
    gw_outp(0x3C0, (uint8_t)(0x20 | index)); /* bit 5: the display stays on */
    gw_outp(0x3C0, value);
}

static uint8_t attribute_read(uint8_t index) {
    (void)gw_inp(0x3DA);
    gw_outp(0x3C0, (uint8_t)(0x20 | index));
    return gw_inp(0x3C1);
}

static void draw(void) {
    uint16_t x, y;
    uint8_t plane;
    for (plane = 0; plane < 4; ++plane) {
        gw_outpw(0x3C4, (uint16_t)((1u << plane) << 8 | 0x02));
        for (y = 0; y < FIELD_ROWS; ++y)
            for (x = 0; x < PITCH; ++x) {
                const uint16_t px = (uint16_t)(4 * x + plane);
                uint8_t c = (uint8_t)(104 + (px / 40) % 8);           /* columns of colour */
                if ((px + y) % 64 < 3 || (px + 639 - y) % 64 < 3) c = 15; /* a lattice */
                gw_pokeb(0xA000, (uint16_t)(FIELD + y * PITCH + x), c);
            }
        for (y = 0; y < BAR_ROWS; ++y) /* the bar: address 0 on, grey with a rim */
            for (x = 0; x < PITCH; ++x)
                gw_pokeb(0xA000, (uint16_t)(y * PITCH + x), (uint8_t)(y < 2 ? 15 : 20 + (y / 4) % 4));
    }
}

static void wait_display(void) { while (gw_inp(0x3DA) & 0x08) {} }
static void wait_retrace(void) { while (!(gw_inp(0x3DA) & 0x08)) {} }

int main(void) {
    const uint16_t split = (uint16_t)(2 * FIELD_ROWS - 1); /* scan lines: every row is shown twice */
    uint16_t x = 0;
    int step = 1, frame;
    video_mode();
    crtc(0x13, PITCH / 2);
    draw();
    crtc(0x18, (uint8_t)split);
    crtc(0x07, (uint8_t)((crtc_read(0x07) & ~0x10) | (split >> 8 & 1) << 4));
    crtc(0x09, (uint8_t)((crtc_read(0x09) & ~0x40) | (split >> 9 & 1) << 6));
    attribute(0x10, (uint8_t)(attribute_read(0x10) | 0x20)); /* the split part is not panned */
    for (frame = 0; frame < 700 && !gw_key_waiting(); ++frame) {
        const uint16_t start = (uint16_t)(FIELD + x / 4);
        wait_display();
        crtc(0x0C, (uint8_t)(start >> 8));
        crtc(0x0D, (uint8_t)start);
        wait_retrace();
        attribute(0x13, (uint8_t)(2 * (x & 3)));
        if (frame == 150) gw_checkpoint("scrolling");
        x = (uint16_t)(x + step);
        if (x == 0 || x == 320) step = -step;
    }
    text_mode();
    printf("gw_split_scroll: %d frames\n", frame);
    return 0;
}
