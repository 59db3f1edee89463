/*
 * gw_mode_360: a tweaked mode, 360 x 240 in 256 colours.
 *
 * From the 320 x 240 planar mode, the 28 MHz dot clock (Miscellaneous Output bits 2-3
 * = 01) and a wider horizontal timing give 360 pixels a line at the same 31.5 kHz line
 * rate; the Offset register (CRTC 13h) grows to 45 words, 90 bytes a row. Pixel (x, y)
 * is byte y * 90 + x / 4 of plane x % 4.
 */
#include <stdio.h>

#include "glimwave.h"
#include "glimwave_pc.h"

#define ROW 90

static const uint16_t horizontal[] = {
    0x6B00, 0x5901, 0x5A02, 0x8E03, 0x5E04, 0x8A05, /* total, display end, blanking, retrace */
    0x2D13,                                         /* Offset: 45 words a row */
};

static void set_360(void) {
    unsigned i;
    video_mode(); /* 320 x 240, planar */
    gw_outpw(0x3C4, 0x0100); /* synchronous reset while the clock changes */
    gw_outp(0x3C2, 0xE7);    /* 28 MHz */
    gw_outpw(0x3C4, 0x0300);
    gw_outp(0x3D4, 0x11); /* unlock CRTC registers 0-7 */
    gw_outp(0x3D5, (uint8_t)(gw_inp(0x3D5) & 0x7F));
    for (i = 0; i < sizeof horizontal / sizeof horizontal[0]; ++i) gw_outpw(0x3D4, horizontal[i]);
}

static void pixel(uint16_t x, uint16_t y, uint8_t colour) {
    gw_outpw(0x3C4, (uint16_t)((1u << (x & 3)) << 8 | 0x02));
    gw_pokeb(0xA000, (uint16_t)(y * ROW + x / 4), colour);
}

int main(void) {
    uint16_t x, y;
    set_360();
    for (y = 0; y < 240; ++y)
        for (x = 0; x < 360; ++x) {
            uint8_t c = (uint8_t)(32 + (x / 15) % 24 + 24 * ((y / 40) % 2));
            if (x == 0 || x == 359 || y == 0 || y == 239) c = 15; /* a frame at the edges */
            if ((x % 90 == 0) && (y % 8 < 4)) c = 0;              /* marks every 90 pixels */
            pixel(x, y, c);
        }
    gw_checkpoint("wide");
    delay_seconds(2);
    text_mode();
    printf("gw_mode_360: done\n");
    return 0;
}
