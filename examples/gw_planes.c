/*
 * gw_planes: the four planes written one by one through Map Mask, and a latch copy.
 *
 * In the 320 x 240 mode pixel (x, y) is byte y * 80 + x / 4 of plane x % 4. Map Mask
 * (Sequencer register 2) chooses the planes a write goes into: one plane gives one
 * pixel in four, all four give four pixels with one byte. A read loads the four
 * latches with the four planes' bytes; with Bit Mask 00h (Graphics Controller register
 * 8) a write then stores the latches, so each byte read and written moves four pixels.
 */
#include <stdio.h>

#include "glimwave.h"
#include "glimwave_pc.h"

#define ROW 80 /* bytes of a row, each plane */

int main(void) {
    uint16_t x, y;
    uint8_t plane;
    video_mode();
    /* Each plane on its own: plane p gets colour 40 + 8 p in the top half, so every
       fourth column is one plane's. */
    for (plane = 0; plane < 4; ++plane) {
        gw_outpw(0x3C4, (uint16_t)((1u << plane) << 8 | 0x02));
        for (y = 0; y < 100; ++y)
            for (x = 0; x < 20; ++x) gw_pokeb(0xA000, (uint16_t)(y * ROW + x + 20 * plane), (uint8_t)(40 + 8 * plane));
    }
    /* A 16 x 16 tile, drawn once with the library at the left of the lower half. */
    for (y = 0; y < 16; ++y)
        for (x = 0; x < 16; ++x) point((int16_t)x, (int16_t)(120 + y), (uint8_t)(x == y || x + y == 15 ? 15 : 1 + (x ^ y) % 8 + 32));
    /* Latch copies: the tile's 4 bytes a row into 19 more places along the row. */
    gw_outpw(0x3C4, 0x0F02); /* all planes */
    gw_outpw(0x3CE, 0x0008); /* Bit Mask 00h: the latches go out */
    for (y = 0; y < 16; ++y) {
        const uint16_t from = (uint16_t)((120 + y) * ROW);
        uint16_t copy, i;
        for (copy = 1; copy < 20; ++copy)
            for (i = 0; i < 4; ++i) {
                (void)gw_peekb(0xA000, (uint16_t)(from + i));
                gw_pokeb(0xA000, (uint16_t)(from + 4 * copy + i), 0);
            }
    }
    gw_outpw(0x3CE, 0xFF08); /* Bit Mask back as the library keeps it */
    gw_checkpoint("planes");
    delay_seconds(2);
    text_mode();
    printf("gw_planes: done\n");
    return 0;
}
