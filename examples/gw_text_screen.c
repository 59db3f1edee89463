/*
 * gw_text_screen: the 80 x 25 text mode, written straight into its memory.
 *
 * In mode 3 the adapter shows the words at B800:0000, 80 a row: the character in the
 * low byte, its attribute in the high byte (bits 0-3 the foreground colour, 4-6 the
 * background, 7 blink). The cursor is the CRT controller's: its place in registers 0Eh
 * and 0Fh (a word's number from the start), its shape, the first and last scan line of
 * the cell, in 0Ah and 0Bh.
 */
#include <stdio.h>
#include <string.h>

#include "glimwave.h"
#include "glimwave_pc.h"

static void put(uint16_t col, uint16_t row, const char* text, uint8_t attribute) {
    for (; *text; ++text, ++col)
        gw_pokew(0xB800, (uint16_t)(2 * (row * 80 + col)), (uint16_t)(attribute << 8 | (uint8_t)*text));
}

static void cursor_at(uint16_t col, uint16_t row) {
    const uint16_t at = (uint16_t)(row * 80 + col);
    gw_outpw(0x3D4, (uint16_t)((at & 0xFF00) | 0x0E));
    gw_outpw(0x3D4, (uint16_t)(at << 8 | 0x0F));
}

int main(void) {
    GW_REGS r = {0};
    uint16_t i, colour;
    r.ax = 0x0003; /* INT 10h: mode 3, 80 x 25 text */
    gw_int(0x10, &r);
    for (i = 0; i < 80 * 25; ++i) gw_pokew(0xB800, (uint16_t)(2 * i), 0x1720); /* grey on blue */
    put(2, 1, "Programming the adapter yourself: the text screen", 0x1F);
    for (colour = 0; colour < 16; ++colour) {
        char name[8];
        sprintf(name, " %2u ", (unsigned)colour);
        put((uint16_t)(2 + 4 * colour), 3, name, (uint8_t)(colour << 4 | (colour < 8 ? 15 : 0)) & 0x7F);
        put((uint16_t)(2 + 4 * colour), 4, "\xDB\xDB\xB2\xB1", (uint8_t)(0x10 | colour));
    }
    put(2, 6, "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB", 0x1E);
    put(2, 7, "\xBA  boxed   \xBA", 0x1E);
    put(2, 8, "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC", 0x1E);
    put(20, 7, "this line blinks", 0x9C); /* bit 7: blink */
    put(2, 10, "C:\\>", 0x17);
    cursor_at(6, 10);
    gw_outpw(0x3D4, 0x000A); /* a block cursor: scan lines 0 to 15 */
    gw_outpw(0x3D4, 0x0F0B);
    gw_checkpoint("text");
    delay_seconds(2);
    text_mode();
    printf("gw_text_screen: done\n");
    return 0;
}
