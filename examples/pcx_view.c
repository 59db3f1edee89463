/*
 * pcx_view: shows a PCX picture until a key is pressed.
 *
 *     pcx_view PICTURE.PCX
 *
 * The program names the argument it takes in gw_usage() (so that --help shows it) and
 * reads it with gw_argument(0). Words beginning with "-" are the host's options (see
 * --help); a picture whose name begins with "-" comes after "--".
 *
 * load_pcx_screen draws the picture on a page and, asked to, loads its palette. It
 * shows pictures of 256 colours (8 bits a pixel, one plane); one larger than the
 * screen shows its top left 320 x 240 pixels. When it cannot show a file it says only
 * why in _video_error (10: cannot be opened, 4: not such a picture); the viewer reads
 * the file's first bytes itself to say more, then goes back to text and exits with
 * status 1. Without a picture's name, or with more than one, it says how to name one
 * and exits with status 2.
 *
 * The picture shown is marked as the checkpoint "picture" for --dump.
 */
#include <stdio.h>

#include "glimwave.h"

/* The fields of a PCX header that the messages need. */
typedef struct {
    int bytes;          /* of the header read: 128 when it is all there, -1 on an error */
    int manufacturer;   /* 0Ah in every PCX file */
    int bits_per_pixel; /* 8 for a picture of 256 colours */
    int planes;
    int width, height;
} Header;

static Header read_header(const char* name) {
    Header h = {0, 0, 0, 0, 0, 0};
    unsigned char b[128];
    FILE* f = fopen(name, "rb");
    if (!f) return h;
    h.bytes = (int)fread(b, 1, sizeof b, f);
    if (ferror(f)) h.bytes = -1; /* a folder, say */
    fclose(f);
    if (h.bytes < (int)sizeof b) return h;
    h.manufacturer = b[0];
    h.bits_per_pixel = b[3];
    h.planes = b[65];
    h.width = (b[8] | b[9] << 8) - (b[4] | b[5] << 8) + 1; /* xmax - xmin + 1 */
    h.height = (b[10] | b[11] << 8) - (b[6] | b[7] << 8) + 1;
    return h;
}

/* Why the picture could not be shown, in words, from the error and the header. */
static const char* why(int error, const Header* h) {
    static char text[128];
    if (error == GW_ERR_OPEN) return "cannot be opened";
    if (h->bytes < 0) return "cannot be read";
    if (h->bytes < 128 || h->manufacturer != 0x0A) return "is not a PCX picture";
    if (h->bits_per_pixel != 8 || h->planes > 1) {
        snprintf(text, sizeof text, "has %d bits a pixel in %d planes; only 8 bits in one plane (256 colours) can be shown",
                 h->bits_per_pixel, h->planes);
        return text;
    }
    return "is cut short or damaged";
}

const char* gw_usage(void) { return "FILE.PCX"; }

int main(void) {
    const char* name = gw_argument(0);
    Header header;

    if (!name || !*name) {
        fprintf(stderr, "usage: pcx_view [options] FILE.PCX (--help lists the options)\n");
        return 2;
    }
    if (gw_argument(1)) {
        fprintf(stderr, "pcx_view: one picture at a time; usage: pcx_view [options] FILE.PCX\n");
        return 2;
    }
    video_mode();
    if (load_pcx_screen(0, name, 1) != 0) { /* page 0, with the picture's own palette */
        int error = _video_error;
        header = read_header(name);
        text_mode();
        fprintf(stderr, "pcx_view: %s: %s\n", name, why(error, &header));
        return 1;
    }
    gw_checkpoint("picture");
    while (!gw_key_waiting()) { /* asking the keyboard also lets time pass */
    }
    gw_read_key();
    text_mode();
    header = read_header(name);
    printf("pcx_view: %s: %d x %d\n", name, header.width, header.height);
    return 0;
}
