/* edit.c: the glyph tools and the history (edit.h). */
#include "edit.h"

#include <stdlib.h>
#include <string.h>

/* Changes one glyph's pixels in place and keeps a ring of changes to undo. A caller saves the
   glyph's bytes before an edit and hands them to history_glyph afterwards, which stores both
   versions if they differ. From `start` the ring holds the done changes, oldest first, then the
   undone ones. Undo and redo move the border between the two and copy stored bytes back; a new
   change discards the undone ones. */
void glyph_apply(const EditFont* f, int index, GlyphTool tool) {
    const int w = f->width, h = f->height;
    uint8_t px[FONT_MAX_CELL][FONT_MAX_CELL];
    int r, c;
    /* The copy is needed because the loop below writes into the glyph it reads from: mirroring 8
       columns, column 7 takes column 0, which has already been overwritten. */
    for (r = 0; r < h; ++r)
        for (c = 0; c < w; ++c) px[r][c] = (uint8_t)font_pixel(f, index, c, r);
    for (r = 0; r < h; ++r)
        for (c = 0; c < w; ++c) {
            int on = 0;
            switch (tool) {
                case TOOL_INVERT: on = !px[r][c]; break;
                case TOOL_CLEAR: on = 0; break;
                case TOOL_MIRROR: on = px[r][w - 1 - c]; break;
                case TOOL_FLIP: on = px[h - 1 - r][c]; break;
                case TOOL_SHIFT_LEFT: on = px[r][(c + 1) % w]; break;
                /* Adding w - 1 keeps the operand of % from going negative: with w = 8, column 0
                   reads column 7. */
                case TOOL_SHIFT_RIGHT: on = px[r][(c + w - 1) % w]; break;
                case TOOL_SHIFT_UP: on = px[(r + 1) % h][c]; break;
                case TOOL_SHIFT_DOWN: on = px[(r + h - 1) % h][c]; break;
            }
            font_set_pixel(f, index, c, r, on);
        }
}

void glyph_copy_pixels(const EditFont* dst, int to, const EditFont* src, int from) {
    int r, c;
    for (r = 0; r < dst->height; ++r)
        for (c = 0; c < dst->width; ++c) font_set_pixel(dst, to, c, r, font_pixel(src, from, c, r));
}

void history_init(History* h) { memset(h, 0, sizeof *h); }

static Change* at(History* h, int i) { return &h->ring[(h->start + i) % HISTORY_SIZE]; }

static void forget(Change* c) {
    free(c->before);
    free(c->after);
    memset(c, 0, sizeof *c);
}

void history_free(History* h) {
    int i;
    for (i = 0; i < h->done + h->undone; ++i) forget(at(h, i));
    history_init(h);
}

/* Returns a zeroed slot, so a baseline change leaves both pointers null and forget can free them.
   When full, the oldest slot is emptied and becomes the newest. */
static Change* push(History* h) {
    int i;
    for (i = h->done; i < h->done + h->undone; ++i) forget(at(h, i));
    h->undone = 0;
    if (h->done == HISTORY_SIZE) {
        h->dropped = at(h, 0)->serial;
        forget(at(h, 0));
        h->start = (h->start + 1) % HISTORY_SIZE;
        --h->done;
    }
    ++h->done;
    return at(h, h->done - 1);
}

int history_glyph(History* h, const EditFont* f, int index, const uint8_t* before) {
    const size_t n = (size_t)font_glyph_size(f);
    const uint8_t* now = font_glyph(f, index);
    uint8_t *b, *a;
    Change* c;
    if (memcmp(before, now, n) == 0) return 0;
    /* Both copies are made before push, so running out of memory leaves the redoable changes
       intact. */
    b = malloc(n);
    a = malloc(n);
    if (!b || !a) {
        free(b);
        free(a);
        return -1;
    }
    memcpy(b, before, n);
    memcpy(a, now, n);
    c = push(h);
    c->index = index;
    c->before = b;
    c->after = a;
    c->serial = ++h->serial;
    return 1;
}

int history_baseline(History* h, int old_baseline, int new_baseline) {
    Change* c;
    if (old_baseline == new_baseline) return 0;
    c = push(h);
    c->index = -1;
    c->old_baseline = old_baseline;
    c->new_baseline = new_baseline;
    c->serial = ++h->serial;
    return 1;
}

static void put(EditFont* f, const Change* c, int forwards) {
    if (c->index < 0) f->baseline = forwards ? c->new_baseline : c->old_baseline;
    else memcpy(font_glyph(f, c->index), forwards ? c->after : c->before, (size_t)font_glyph_size(f));
}

int history_undo(History* h, EditFont* f, int* index) {
    const Change* c;
    if (h->done == 0) return 0;
    c = at(h, --h->done);
    ++h->undone;
    put(f, c, 0);
    if (index) *index = c->index;
    return 1;
}

int history_redo(History* h, EditFont* f, int* index) {
    const Change* c;
    if (h->undone == 0) return 0;
    c = at(h, h->done++);
    --h->undone;
    put(f, c, 1);
    if (index) *index = c->index;
    return 1;
}

/* With nothing left to undo, the state is the one the last dropped change produced. */
unsigned history_state(const History* h) {
    return h->done ? h->ring[(h->start + h->done - 1) % HISTORY_SIZE].serial : h->dropped;
}
