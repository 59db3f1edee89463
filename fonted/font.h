/*
 * font.h: a font file of the library's format, in memory, as the editor holds it.
 *
 * The file: a 32-byte header ("KF", format byte 12, one byte the format leaves alone,
 * height, width and baseline as 16-bit little-endian numbers, first and last
 * character, 20 bytes left alone), then the glyphs of the characters first to last,
 * each `height` rows of (width + 7) / 8 bytes. Within a row the lowest bit of the
 * first byte is the rightmost pixel.
 *
 * The editor keeps every byte it does not edit as it found it: the header bytes the
 * format leaves alone, the unused high bits of a row, and anything after the glyphs.
 * A font read and written unchanged gives the same bytes.
 */
#ifndef FONTED_FONT_H
#define FONTED_FONT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    FONT_HEADER_SIZE = 32,
    FONT_MAX_GLYPH_BYTES = 65535, /* the format's limit */
    FONT_MAX_CELL = 32,           /* the largest width and height the editor shows */
    FONT_MAX_TAIL = 1 << 20       /* bytes after the glyphs that are kept */
};

typedef struct {
    int width, height, baseline;
    int first, last;                    /* character codes, 0 to 255 */
    int row_bytes;                      /* (width + 7) / 8 */
    uint8_t header[FONT_HEADER_SIZE];   /* as read; the fields above are written over it */
    uint8_t* glyphs;                    /* count x height x row_bytes */
    uint8_t* tail;                      /* what followed the glyphs in the file */
    size_t tail_size;
} EditFont;

int font_count(const EditFont* f);        /* characters first to last */
int font_glyph_size(const EditFont* f);   /* bytes of one glyph */
size_t font_data_size(const EditFont* f); /* bytes of all the glyphs */
uint8_t* font_glyph(const EditFont* f, int index);

/* Pixel (col, row) of glyph `index`, col 0 the leftmost. */
int font_pixel(const EditFont* f, int index, int col, int row);
void font_set_pixel(const EditFont* f, int index, int col, int row, int on);

/* The measurements a font may have here: 1 to FONT_MAX_CELL wide and high, a
 * baseline of 0 to height, first <= last, glyph data within the format's limit.
 * Returns 0, or -1 with the reason in `why`. */
int font_check_size(int width, int height, int baseline, int first, int last, char* why, size_t why_size);

/* A new font, every glyph blank. 0, or -1 with the reason in `why`. */
int font_create(EditFont* f, int width, int height, int baseline, int first, int last, char* why,
                size_t why_size);

/* Reads `path`. 0, or -1 with a sentence for the user in `why` (the file is not
 * there: errno is ENOENT and `why` says so). */
int font_read(EditFont* f, const char* path, char* why, size_t why_size);

/* The whole file as bytes, into `out` (font_file_size bytes). */
size_t font_file_size(const EditFont* f);
void font_to_bytes(const EditFont* f, uint8_t* out);

/* Writes the font over `path` atomically: into a new file beside it, then renamed
 * over it, so that the file on disk is always either the old one whole or the new
 * one whole. A file that was there keeps its permissions; a symbolic link keeps
 * pointing where it did, and the file it leads to is replaced. 0, or -1 with the
 * reason in `why`, the old file untouched and nothing left behind. */
int font_save(const EditFont* f, const char* path, char* why, size_t why_size);

/* Keeps the font in a new file beside `path`: PATH.unsaved, or PATH.unsaved-2 and
 * so on when that name is taken. The file is made, never opened: a name that is there,
 * a symbolic link included, is passed over and left as it is. The name used goes into
 * `kept`. 0, or -1 with the reason in `why` and nothing left behind. */
int font_keep(const EditFont* f, const char* path, char* kept, size_t kept_size, char* why, size_t why_size);

void font_free(EditFont* f);

#ifdef __cplusplus
}
#endif

#endif
