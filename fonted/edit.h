/*
 * edit.h: what the editor's tools do to a glyph, and the history that undoes them.
 *
 * The tools work on the glyph's pixels only: the unused high bits of a row stay as
 * they were. The history holds the last HISTORY_SIZE changes, each a glyph before
 * and after, or a move of the baseline.
 */
#ifndef FONTED_EDIT_H
#define FONTED_EDIT_H

#include "font.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    TOOL_INVERT,
    TOOL_CLEAR,
    TOOL_MIRROR,      /* left to right */
    TOOL_FLIP,        /* top to bottom */
    TOOL_SHIFT_LEFT,  /* the shifts move every pixel one cell; what leaves one edge */
    TOOL_SHIFT_RIGHT, /* comes back at the other, so that nothing is lost */
    TOOL_SHIFT_UP,
    TOOL_SHIFT_DOWN
} GlyphTool;

void glyph_apply(const EditFont* f, int index, GlyphTool tool);

/* Copies the pixels of glyph `from` (of font `src`) onto glyph `to` of `dst`, the two
 * of the same size. */
void glyph_copy_pixels(const EditFont* dst, int to, const EditFont* src, int from);

enum { HISTORY_SIZE = 256 };

typedef struct {
    int index;                  /* the glyph changed, or -1 for the baseline */
    uint8_t *before, *after;    /* the glyph's bytes */
    int old_baseline, new_baseline;
    unsigned serial;
} Change;

typedef struct {
    Change ring[HISTORY_SIZE];
    int start;          /* the oldest change kept */
    int done, undone;   /* changes that can be undone, then those that can be redone */
    unsigned serial;    /* of the newest change made */
    unsigned dropped;   /* serial of the last change pushed out of the ring, 0 if none */
} History;

void history_init(History* h);
void history_free(History* h);

/* Records that glyph `index` of `f` has changed from `before` to what it holds now.
 * Nothing is recorded for no change. 1 when recorded, 0 if not, -1 out of memory. */
int history_glyph(History* h, const EditFont* f, int index, const uint8_t* before);
int history_baseline(History* h, int old_baseline, int new_baseline);

/* Undoes or redoes one change in `f`: 1 and the glyph it touched in `*index` (-1 for
 * the baseline), or 0 when there is nothing to undo or redo. */
int history_undo(History* h, EditFont* f, int* index);
int history_redo(History* h, EditFont* f, int* index);

/* Which state the font is in: equal numbers, equal contents. */
unsigned history_state(const History* h);

#ifdef __cplusplus
}
#endif

#endif
