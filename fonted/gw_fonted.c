/*
 * gw_fonted: the GLIMWAVE font editor.
 *
 *     gw_fonted [host options] [FILE]
 *
 * Edits a font file of the library's own format. A FILE that does not exist yet starts
 * a new font: a form asks its cell size, baseline and characters, blank or taken from
 * one of the two ROM fonts.
 *
 * The screen: the current glyph as a grid of cells with the baseline and the cell's
 * edges marked; the whole character set, drawn in the font itself, to pick from; a
 * line of text in the font at sizes 1 and 2; a row of tool buttons, each with its key;
 * a status line above (file, character, unsaved changes) and a help line below, where
 * messages appear too. The picker and the preview are drawn by the library's own text
 * calls from the font as it is being edited, loaded into slot 2.
 *
 * The mouse: the left button sets cells, the right clears them, dragging paints.
 * F1 or Ctrl+H lists every key. Saving is atomic: a failed save leaves the file as it was and
 * says why on the help line. With --dump the editor marks a checkpoint after every
 * command, named for it ("open", "stroke", "invert", "save", ...).
 */
#define _XOPEN_SOURCE 700

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "edit.h"
#include "font.h"
#include "glimwave.h"

const char* gw_usage(void) { return "[FILE]"; }

/* ----------------------------------------------------------------- colours */

enum {
    C_DESK = 64, C_PANEL, C_LIGHT, C_DARK, C_BAR, C_TEXT, C_DIM, C_OFF, C_OFF_LOW, C_ON, C_LINE,
    C_EDGE, C_BASE, C_SEL, C_SEL_EDGE, C_GOOD, C_BAD, C_WARN, C_GLYPH, C_BUTTON, C_PRESSED,
    C_GUIDE, C_FIELD, C_COUNT
};

static const uint8_t theme[C_COUNT - C_DESK][3] = {
    {7, 8, 11},    /* desk */
    {12, 13, 17},  /* panel */
    {21, 23, 29},  /* bevel light */
    {3, 3, 5},     /* bevel dark */
    {9, 16, 30},   /* bars */
    {54, 56, 60},  /* text */
    {31, 33, 39},  /* dim text */
    {4, 5, 8},     /* cell off */
    {7, 6, 11},    /* cell off, below the baseline */
    {62, 60, 50},  /* cell on */
    {14, 15, 20},  /* grid lines */
    {35, 39, 48},  /* the cell's edges */
    {63, 32, 10},  /* baseline */
    {13, 26, 48},  /* current character */
    {30, 46, 63},  /* its frame */
    {26, 58, 30},  /* good news */
    {63, 26, 24},  /* bad news */
    {63, 53, 18},  /* unsaved */
    {48, 50, 55},  /* glyphs in the picker */
    {16, 18, 24},  /* button */
    {26, 34, 48},  /* button pressed */
    {18, 20, 27},  /* preview baseline guide */
    {6, 7, 10},    /* form field */
};

/* ------------------------------------------------------------------ layout */

enum {
    SCREEN_W = 320,
    STATUS_Y0 = 0, STATUS_Y1 = 9,
    MAIN_Y0 = 12, MAIN_Y1 = 203,
    TOOL_Y0 = 206, TOOL_Y1 = 227,
    HELP_Y0 = 229, HELP_Y1 = 239,
    BUTTON_W = 19, BUTTON_STEP = 21, BUTTON_X0 = 3,
    FONT_SLOT = 2
};

typedef struct {
    int pitch;              /* grid: pixels from one cell to the next */
    int gx, gy;             /* its top-left corner, on the edge line */
    int gp_x1;              /* right edge of the grid panel */
    int px0, py0, px1, py1; /* picker panel */
    int qx, qy;             /* first picker box */
    int pcw, pch;           /* picker box pitch */
    int cols, rows;         /* boxes across and down */
    int top;                /* first row of characters shown */
    int prev_y0;            /* preview panel top, under the picker */
    int base1, base2;       /* the preview's baseline rows, sizes 1 and 2 */
} Layout;

/* ------------------------------------------------------------------- state */

typedef enum {
    CMD_NONE, CMD_HELP, CMD_SAVE, CMD_INVERT, CMD_CLEAR, CMD_MIRROR, CMD_FLIP, CMD_SHIFT_LEFT,
    CMD_SHIFT_RIGHT, CMD_SHIFT_UP, CMD_SHIFT_DOWN, CMD_COPY, CMD_PASTE, CMD_UNDO, CMD_REDO,
    CMD_BASE_UP, CMD_BASE_DOWN, CMD_QUIT
} Command;

static EditFont font;
static History history;
static Layout L;
static const char* path;
static char shown_name[64];
static int cur;                     /* the glyph being edited: code - first */
static unsigned saved_state;
static uint8_t clip[FONT_MAX_CELL * 4];
static int have_clip;
static char message[200];
static int message_colour;
static int hovered = -1;            /* toolbar button under the pointer */
static char scratch[512];           /* the font as edited, for load_font */
static int preview_ok;
static int have_mouse;

/* A stroke of the mouse: the glyph as it was when the button went down. */
static int stroke_button;           /* 0: none, 1 left (sets), 2 right (clears) */
static uint8_t stroke_before[FONT_MAX_CELL * 4];
static int stroke_col = -1, stroke_row = -1;
static uint16_t last_buttons;

static int modified(void) { return history_state(&history) != saved_state; }
static int code_of(int index) { return font.first + index; }

/* --------------------------------------------------------------- drawing */

static void fill(int x1, int y1, int x2, int y2, uint8_t c) {
    if (x2 >= x1 && y2 >= y1) rectangle(x1, y1, x2, y2, c, 1);
}

static void frame(int x1, int y1, int x2, int y2, uint8_t c) { rectangle(x1, y1, x2, y2, c, 0); }

/* A panel standing out (or pressed in) from the desk. */
static void bevel(int x1, int y1, int x2, int y2, uint8_t face, int sunken) {
    fill(x1, y1, x2, y2, face);
    line(x1, y1, x2, y1, sunken ? C_DARK : C_LIGHT);
    line(x1, y1, x1, y2, sunken ? C_DARK : C_LIGHT);
    line(x1 + 1, y2, x2, y2, sunken ? C_LIGHT : C_DARK);
    line(x2, y1 + 1, x2, y2, sunken ? C_LIGHT : C_DARK);
}

/* Text in the ROM 8 x 8 font, its first column at x and its top row at y. */
static void ui_text(int x, int y, const char* s, uint8_t colour) {
    set_current_font(1);
    set_text_justify(0);
    set_text_alignment(0);
    set_text_magnify(1, 1);
    set_text_color(colour, 0);
    print_text(x - 1, y, s);
}

static int text_px(const char* s) { return 8 * (int)strlen(s); }

/* Text with the parts in braces picked out: "{F1} Help". */
static void marked_text(int x, int y, const char* s, uint8_t plain, uint8_t picked) {
    char part[64];
    int on = 0;
    while (*s) {
        int n = 0;
        while (s[n] && s[n] != '{' && s[n] != '}' && n < 63) ++n;
        memcpy(part, s, (size_t)n);
        part[n] = 0;
        ui_text(x, y, part, on ? picked : plain);
        x += text_px(part);
        s += n;
        if (*s == '{') on = 1, ++s;
        else if (*s == '}') on = 0, ++s;
    }
}

static int marked_px(const char* s) {
    int n = 0;
    for (; *s; ++s) n += *s != '{' && *s != '}';
    return 8 * n;
}

/* An 8 x 8 picture from eight strings, '#' for a set pixel. */
static void icon(int x, int y, const char* const rows[8], uint8_t colour) {
    int r, c;
    for (r = 0; r < 8; ++r)
        for (c = 0; c < 8; ++c)
            if (rows[r][c] == '#') point(x + c, y + r, colour);
}

/* -------------------------------------------------------------- the tools */

typedef struct {
    Command cmd;
    const char* key;        /* on the button */
    const char* help;       /* on the help line, while the pointer is over it */
    const char* rows[8];
} Button;

static const Button buttons[] = {
    {CMD_SAVE, "F2", "{F2} {^S} Save the font",
     {"#######.", "#.#..#.#", "#.####.#", "#......#", "#.####.#", "#.#..#.#", "#.####.#", "########"}},
    {CMD_INVERT, "F3", "{F3} Invert every cell",
     {"########", "#...####", "#...####", "#...####", "#...####", "#...####", "#...####", "########"}},
    {CMD_CLEAR, "F4", "{F4} {Del} Clear the glyph",
     {"########", "#......#", "#.#..#.#", "#..##..#", "#..##..#", "#.#..#.#", "#......#", "########"}},
    {CMD_MIRROR, "F5", "{F5} Mirror left to right",
     {"#......#", "##....##", "###..#.#", "#####..#", "#####..#", "###..#.#", "##....##", "#......#"}},
    {CMD_FLIP, "F6", "{F6} Flip top to bottom",
     {"########", ".######.", "..####..", "...##...", "...##...", "..#..#..", ".#....#.", "########"}},
    {CMD_SHIFT_LEFT, "^J", "{^J} {^Left} Shift left a cell",
     {"........", "..#.....", ".##.....", "#######.", "#######.", ".##.....", "..#.....", "........"}},
    {CMD_SHIFT_RIGHT, "^L", "{^L} {^Right} Shift right a cell",
     {"........", ".....#..", ".....##.", ".#######", ".#######", ".....##.", ".....#..", "........"}},
    {CMD_SHIFT_UP, "^I", "{^I} Shift up a cell",
     {"...##...", "..####..", ".######.", "...##...", "...##...", "...##...", "...##...", "........"}},
    {CMD_SHIFT_DOWN, "^K", "{^K} Shift down a cell",
     {"........", "...##...", "...##...", "...##...", "...##...", ".######.", "..####..", "...##..."}},
    {CMD_COPY, "^C", "{F7} {^C} Copy the glyph",
     {"#####...", "#...#...", "#..#####", "#..#...#", "####...#", "...#...#", "...#####", "........"}},
    {CMD_PASTE, "^V", "{F8} {^V} Paste over the glyph",
     {"..####..", "###..###", "#......#", "#.####.#", "#......#", "#.####.#", "#......#", "########"}},
    {CMD_UNDO, "^Z", "{F9} {^Z} Undo",
     {"..#.....", ".#####..", "..#...#.", ".......#", ".......#", "......#.", "..####..", "........"}},
    {CMD_REDO, "^Y", "{F10} {^Y} Redo",
     {".....#..", "..#####.", ".#...#..", "#.......", "#.......", ".#......", "..####..", "........"}},
    {CMD_BASE_UP, "^U", "{^U} Baseline up a row",
     {"...##...", "..####..", ".######.", "...##...", "...##...", "........", "########", "........"}},
    {CMD_BASE_DOWN, "^D", "{^D} Baseline down a row",
     {"...##...", "...##...", ".######.", "..####..", "...##...", "........", "########", "........"}},
};
enum { BUTTONS = sizeof buttons / sizeof buttons[0] };

/* Ctrl+H as well as F1: where F1 belongs to the host (its inspector), Ctrl+H still
   reaches the editor. */
static const char* const kHelpLine = "{F1 ^H} Keys {\x1b\x1a\x18\x19} Pick {A-z} Jump {Esc} Quit";

/* ------------------------------------------------------------- the layout */

static int scrolling_for(int n) { return n > L.cols * L.rows; }

static void lay_out(void) {
    const int w = font.width, h = font.height, n = font_count(&font);
    const int avail_h = MAIN_Y1 - MAIN_Y0 + 1 - 10;
    int preview_h = 3 * h + 9, pitch;
    if (preview_h < 30) preview_h = 30;
    /* The grid as tall as the screen allows, and no wider than half of it. */
    pitch = avail_h / h;
    if (pitch > 14) pitch = 14;
    while (pitch > 3 && w * pitch > 150) --pitch;
    if (pitch < 3) pitch = 3;
    L.pitch = pitch;
    L.gx = 8;
    L.gy = MAIN_Y0 + 5 + (avail_h - h * pitch) / 2;
    L.gp_x1 = L.gx + w * pitch + 6;
    /* On the right, the picker above the preview. */
    L.px0 = L.gp_x1 + 3;
    L.px1 = SCREEN_W - 3;
    L.py0 = MAIN_Y0;
    L.prev_y0 = MAIN_Y1 - preview_h + 1;
    L.py1 = L.prev_y0 - 3;
    L.base1 = L.prev_y0 + 3 + (h - font.baseline);
    L.base2 = L.prev_y0 + h + 7 + 2 * (h - font.baseline);
    L.pcw = w + 3;
    L.pch = h + 3;
    L.cols = (L.px1 - L.px0 - 7) / L.pcw;
    if (L.cols > 16) L.cols = 16;
    if (L.cols > n) L.cols = n;
    if (L.cols < 1) L.cols = 1;
    L.rows = (L.py1 - L.py0 - 5) / L.pch;
    if (L.rows < 1) L.rows = 1;
    L.qx = L.px0 + (L.px1 - L.px0 - (scrolling_for(n) ? 6 : 0) + 1 - L.cols * L.pcw) / 2 + 1;
    L.qy = L.py0 + (L.py1 - L.py0 + 1 - (L.rows < (n + L.cols - 1) / L.cols ? L.rows : (n + L.cols - 1) / L.cols) * L.pch) / 2 + 1;
    L.top = 0;
}

static int scrolling(void) { return font_count(&font) > L.cols * L.rows; }

/* Keeps the current character among the rows shown; 1 when the view moved. */
static int follow_current(void) {
    const int row = cur / L.cols, total = (font_count(&font) + L.cols - 1) / L.cols;
    const int old = L.top;
    if (row < L.top) L.top = row;
    if (row >= L.top + L.rows) L.top = row - L.rows + 1;
    if (L.top > total - L.rows) L.top = total - L.rows;
    if (L.top < 0) L.top = 0;
    return L.top != old;
}

/* ------------------------------------------------ the font as the library sees it */

/* The scratch file is made new, under a name no file had (in a folder others write to,
 * a name known in advance could be a link someone left there); then it is ours. */
static void make_scratch(void) {
    const char* dir = getenv("TMPDIR");
    int fd;
    if (!dir || !*dir) dir = "/tmp";
    snprintf(scratch, sizeof scratch, "%s/gw_fonted-XXXXXX", dir);
    fd = mkstemp(scratch);
    if (fd < 0) scratch[0] = 0;
    else close(fd);
}

/* Writes the font as it stands and loads it into the font slot, for the picker and
 * the preview: they are drawn by the library's own text calls. */
static void reload_preview(void) {
    const size_t size = font_file_size(&font);
    uint8_t* bytes = malloc(size);
    FILE* out = scratch[0] ? fopen(scratch, "wb") : NULL;
    int ok = bytes && out;
    if (ok) {
        font_to_bytes(&font, bytes);
        ok = fwrite(bytes, 1, size, out) == size;
    }
    if (out && fclose(out) != 0) ok = 0;
    free(bytes);
    preview_ok = ok && load_font(FONT_SLOT, scratch) == 0;
}

static void glyph_text(int x, int y, int code, uint8_t colour, int magnify) {
    set_current_font(FONT_SLOT);
    set_text_justify(0);
    set_text_alignment(0);
    set_text_magnify(magnify, magnify);
    set_text_color(colour, 0);
    text_char(x, y, (uint8_t)code);
    set_text_magnify(1, 1);
    set_current_font(1);
}

/* -------------------------------------------------------------- the status */

/* A name cut to `room` characters, its middle given up for a "~". */
static void fit_name(char* out, size_t size, const char* name, int room) {
    const int n = (int)strlen(name);
    if (n <= room || room < 3) snprintf(out, size, "%.*s", room < 1 ? 1 : room, name);
    else snprintf(out, size, "%.*s~%s", (room - 1) / 2, name, name + n - (room - 1 - (room - 1) / 2));
}

static void draw_status(void) {
    char right[40], name[40];
    const int code = code_of(cur), printable = code >= 32 && code < 127;
    const char* flag;
    int room;
    fill(0, STATUS_Y0, SCREEN_W - 1, STATUS_Y1, C_BAR);
    snprintf(right, sizeof right, "%dx%d  %c%c%c %02Xh %3d", font.width, font.height, printable ? '\'' : ' ',
             printable ? code : ' ', printable ? '\'' : ' ', code, code);
    /* 39 characters across: the character on the right, the file on the left. */
    room = 39 - (int)strlen(right) - 1;
    flag = !modified() ? "" : room - 9 >= 8 ? " modified" : " *";
    fit_name(name, sizeof name, shown_name, room - (int)strlen(flag));
    ui_text(4, 1, name, C_TEXT);
    ui_text(4 + text_px(name), 1, flag, C_WARN);
    ui_text(SCREEN_W - 4 - text_px(right), 1, right, C_TEXT);
}

static void draw_bottom(void) {
    fill(0, HELP_Y0, SCREEN_W - 1, HELP_Y1, C_BAR);
    if (message[0]) ui_text(4, HELP_Y0 + 2, message, (uint8_t)message_colour);
    else if (hovered >= 0) marked_text(4, HELP_Y0 + 2, buttons[hovered].help, C_DIM, C_TEXT);
    else marked_text(4, HELP_Y0 + 2, kHelpLine, C_DIM, C_TEXT);
}

/* A message on the help line, in one line of it: a longer one is cut with "...". */
static void say(const char* text, int colour) {
    if (strlen(text) > 39) snprintf(message, sizeof message, "%.36s...", text);
    else snprintf(message, sizeof message, "%s", text);
    message_colour = colour;
    draw_bottom();
}

static void quiet(void) {
    if (!message[0]) return;
    message[0] = 0;
    draw_bottom();
}

/* ---------------------------------------------------------------- the grid */

static int below_baseline(int row) { return row >= font.height - font.baseline; }

static void draw_cell(int col, int row) {
    const int x = L.gx + col * L.pitch + 1, y = L.gy + row * L.pitch + 1;
    const uint8_t c = font_pixel(&font, cur, col, row) ? C_ON : below_baseline(row) ? C_OFF_LOW : C_OFF;
    fill(x, y, x + L.pitch - 2, y + L.pitch - 2, c);
}

static void draw_grid(void) {
    const int w = font.width, h = font.height, p = L.pitch;
    const int x2 = L.gx + w * p, y2 = L.gy + h * p, yb = L.gy + (h - font.baseline) * p;
    int r, c;
    bevel(2, MAIN_Y0, L.gp_x1, MAIN_Y1, C_PANEL, 0);
    fill(L.gx, L.gy, x2, y2, C_LINE);
    for (r = 0; r < h; ++r)
        for (c = 0; c < w; ++c) draw_cell(c, r);
    frame(L.gx, L.gy, x2, y2, C_EDGE);
    /* The baseline: the line above the baseline row, with marks outside the cell. */
    line(L.gx - 4, yb, x2 + 4, yb, C_BASE);
    point(L.gx - 5, yb - 1, C_BASE);
    point(L.gx - 5, yb + 1, C_BASE);
    point(x2 + 5, yb - 1, C_BASE);
    point(x2 + 5, yb + 1, C_BASE);
}

/* ---------------------------------------------------------------- the picker */

static void draw_box(int index) {
    const int v = index - L.top * L.cols;
    int x, y;
    if (v < 0 || v >= L.cols * L.rows) return;
    x = L.qx + (v % L.cols) * L.pcw;
    y = L.qy + (v / L.cols) * L.pch;
    if (index == cur) {
        fill(x, y, x + font.width + 1, y + font.height + 1, C_SEL);
        frame(x - 1, y - 1, x + font.width + 2, y + font.height + 2, C_SEL_EDGE);
    } else {
        frame(x - 1, y - 1, x + font.width + 2, y + font.height + 2, C_PANEL);
        fill(x, y, x + font.width + 1, y + font.height + 1, C_OFF);
    }
    if (preview_ok) glyph_text(x, y + 1, code_of(index), index == cur ? C_ON : C_GLYPH, 1);
}

static void draw_scrollbar(void) {
    const int total = (font_count(&font) + L.cols - 1) / L.cols;
    const int x1 = L.px1 - 5, x2 = L.px1 - 3, y1 = L.py0 + 3, y2 = L.py1 - 3;
    const int span = y2 - y1 + 1;
    const int t1 = y1 + span * L.top / total, t2 = y1 + span * (L.top + L.rows) / total - 1;
    if (!scrolling()) return;
    fill(x1, y1, x2, y2, C_OFF);
    fill(x1, t1, x2, t2 < t1 ? t1 : t2, C_DIM);
}

static void draw_picker(void) {
    int i;
    bevel(L.px0, L.py0, L.px1, L.py1, C_PANEL, 0);
    for (i = L.top * L.cols; i < font_count(&font) && i < (L.top + L.rows) * L.cols; ++i) draw_box(i);
    draw_scrollbar();
}

/* --------------------------------------------------------------- the preview */

/* One line of the preview: the current character among others. */
static void preview_line(int x, int x_end, int baseline, int magnify) {
    static const char context[] = "nn\1nn HH\1HH oo\1oo";
    const char* s;
    set_current_font(FONT_SLOT);
    set_text_alignment(2);
    set_text_magnify(magnify, magnify);
    for (s = context; *s && x < x_end; ++s, x += magnify * font.width) {
        set_text_color(*s == 1 ? C_ON : C_GLYPH, 0);
        text_char(x - 1, baseline, (uint8_t)(*s == 1 ? code_of(cur) : *s));
    }
    set_text_magnify(1, 1);
    set_text_alignment(0);
    set_current_font(1);
}

/* The preview is put together on page 2 and copied onto the page shown in one go;
 * what runs past the panel is left behind. */
static void draw_preview(void) {
    const int x1 = L.px0, x2 = L.px1, y1 = L.prev_y0, y2 = MAIN_Y1;
    set_draw_page(2);
    bevel(x1, y1, x2, y2, C_PANEL, 1);
    line(x1 + 2, L.base1, x2 - 2, L.base1, C_GUIDE);
    line(x1 + 2, L.base2, x2 - 2, L.base2, C_GUIDE);
    if (preview_ok) {
        preview_line(x1 + 4, x2, L.base1, 1);
        preview_line(x1 + 4, x2, L.base2, 2);
    } else {
        ui_text(x1 + 4, y1 + 4, "No preview: no scratch", C_DIM);
        ui_text(x1 + 4, y1 + 14, "file in $TMPDIR", C_DIM);
    }
    set_draw_page(0);
    transparent_off();
    copy_block(2, x1 + 1, y1 + 1, x2 - 1, y2 - 1, 0, x1 + 1, y1 + 1);
    transparent_on();
    line(x1, y1, x2, y1, C_DARK);
    line(x1, y1, x1, y2, C_DARK);
    line(x1 + 1, y2, x2, y2, C_LIGHT);
    line(x2, y1 + 1, x2, y2, C_LIGHT);
}

/* --------------------------------------------------------------- the toolbar */

static int button_x(int i) { return BUTTON_X0 + i * BUTTON_STEP; }

static void draw_button(int i, int pressed) {
    const int x = button_x(i);
    const char* key = buttons[i].key;
    bevel(x, TOOL_Y0, x + BUTTON_W - 1, TOOL_Y1, pressed ? C_PRESSED : C_BUTTON, pressed);
    icon(x + 5 + pressed, TOOL_Y0 + 3 + pressed, buttons[i].rows, C_TEXT);
    ui_text(x + (BUTTON_W - text_px(key)) / 2 + pressed, TOOL_Y0 + 13 + pressed, key, C_DIM);
}

static void draw_toolbar(void) {
    int i;
    fill(0, TOOL_Y0 - 1, SCREEN_W - 1, TOOL_Y1 + 1, C_DESK);
    for (i = 0; i < BUTTONS; ++i) draw_button(i, 0);
}

static int button_of(Command cmd) {
    int i;
    for (i = 0; i < BUTTONS; ++i)
        if (buttons[i].cmd == cmd) return i;
    return -1;
}

/* ------------------------------------------------------------ the whole screen */

static void draw_all(void) {
    hide_mouse();
    cls(C_DESK);
    draw_status();
    draw_grid();
    draw_picker();
    draw_preview();
    draw_toolbar();
    draw_bottom();
    show_mouse();
}

/* A checkpoint for --dump: the screen without the pointer. */
static void mark(const char* name) {
    hide_mouse();
    gw_checkpoint(name);
    show_mouse();
}

/* After the glyph changed: its picker box, the preview, the status. */
static void glyph_changed(void) {
    reload_preview();
    hide_mouse();
    draw_box(cur);
    draw_preview();
    draw_status();
    show_mouse();
}

static void select_glyph(int index) {
    const int n = font_count(&font);
    int old = cur;
    if (index < 0) index = 0;
    if (index > n - 1) index = n - 1;
    cur = index;
    hide_mouse();
    if (follow_current()) {
        draw_picker();
    } else {
        draw_box(old);
        draw_box(cur);
    }
    {
        int r, c;
        for (r = 0; r < font.height; ++r)
            for (c = 0; c < font.width; ++c) draw_cell(c, r);
    }
    draw_preview();
    draw_status();
    show_mouse();
}

/* ------------------------------------------------------------------ commands */

static void flash(Command cmd) {
    const int i = button_of(cmd);
    if (i < 0) return;
    hide_mouse();
    draw_button(i, 1);
    show_mouse();
    delay_ticks(2);
    hide_mouse();
    draw_button(i, 0);
    show_mouse();
}

static void tool(GlyphTool t) {
    uint8_t before[FONT_MAX_CELL * 4];
    memcpy(before, font_glyph(&font, cur), (size_t)font_glyph_size(&font));
    glyph_apply(&font, cur, t);
    if (history_glyph(&history, &font, cur, before) < 0) {
        memcpy(font_glyph(&font, cur), before, (size_t)font_glyph_size(&font));
        say("Not enough memory to keep the change", C_BAD);
        return;
    }
    hide_mouse();
    draw_grid();
    show_mouse();
    glyph_changed();
}

static void move_baseline(int by) {
    const int old = font.baseline, want = old + by;
    if (want < 0 || want > font.height) {
        say(by > 0 ? "The baseline is at the top already" : "The baseline is at the bottom already", C_DIM);
        return;
    }
    font.baseline = want;
    history_baseline(&history, old, want);
    lay_out();
    follow_current();
    reload_preview();
    draw_all();
}

static void after_history(int index) {
    if (index < 0) {
        lay_out();
        follow_current();
        reload_preview();
        draw_all();
    } else {
        reload_preview();
        if (index != cur) select_glyph(index);
        hide_mouse();
        draw_grid();
        draw_box(cur);
        draw_preview();
        draw_status();
        show_mouse();
    }
}

static void save(void) {
    char why[160], text[200];
    if (font_save(&font, path, why, sizeof why) != 0) {
        snprintf(text, sizeof text, "Not saved: %s", why);
        say(text, C_BAD);
        mark("save-failed");
        return;
    }
    saved_state = history_state(&history);
    snprintf(text, sizeof text, "Saved, %lu bytes", (unsigned long)font_file_size(&font));
    hide_mouse();
    draw_status();
    show_mouse();
    say(text, C_GOOD);
    mark("save");
}

static int ask_quit(void);
static void help_page(void);

/* Runs a command; 1 when the editor is to end. */
static int run(Command cmd) {
    int index;
    if (cmd == CMD_NONE) return 0;
    quiet();
    flash(cmd);
    switch (cmd) {
        case CMD_HELP: help_page(); break;
        case CMD_SAVE: save(); return 0;
        case CMD_INVERT: tool(TOOL_INVERT); mark("invert"); break;
        case CMD_CLEAR: tool(TOOL_CLEAR); mark("clear"); break;
        case CMD_MIRROR: tool(TOOL_MIRROR); mark("mirror"); break;
        case CMD_FLIP: tool(TOOL_FLIP); mark("flip"); break;
        case CMD_SHIFT_LEFT: tool(TOOL_SHIFT_LEFT); mark("shift-left"); break;
        case CMD_SHIFT_RIGHT: tool(TOOL_SHIFT_RIGHT); mark("shift-right"); break;
        case CMD_SHIFT_UP: tool(TOOL_SHIFT_UP); mark("shift-up"); break;
        case CMD_SHIFT_DOWN: tool(TOOL_SHIFT_DOWN); mark("shift-down"); break;
        case CMD_COPY:
            memcpy(clip, font_glyph(&font, cur), (size_t)font_glyph_size(&font));
            have_clip = 1;
            say("Copied", C_GOOD);
            mark("copy");
            break;
        case CMD_PASTE: {
            uint8_t before[FONT_MAX_CELL * 4];
            EditFont from = font;
            if (!have_clip) {
                say("Nothing to paste: copy a glyph first", C_DIM);
                break;
            }
            memcpy(before, font_glyph(&font, cur), (size_t)font_glyph_size(&font));
            from.glyphs = clip;
            glyph_copy_pixels(&font, cur, &from, 0);
            history_glyph(&history, &font, cur, before);
            hide_mouse();
            draw_grid();
            show_mouse();
            glyph_changed();
            mark("paste");
            break;
        }
        case CMD_UNDO:
            if (history_undo(&history, &font, &index)) after_history(index);
            else say("Nothing to undo", C_DIM);
            mark("undo");
            break;
        case CMD_REDO:
            if (history_redo(&history, &font, &index)) after_history(index);
            else say("Nothing to redo", C_DIM);
            mark("redo");
            break;
        case CMD_BASE_UP: move_baseline(1); mark("baseline-up"); break;
        case CMD_BASE_DOWN: move_baseline(-1); mark("baseline-down"); break;
        case CMD_QUIT: return ask_quit();
        case CMD_NONE: break;
    }
    return 0;
}

/* ------------------------------------------------------------------- the keys */

static Command command_for(uint16_t key) {
    switch (key) {
        case 0x3B00: case 0x2308: return CMD_HELP;          /* F1, Ctrl+H */
        case 0x3C00: case 0x1F13: return CMD_SAVE;          /* F2, Ctrl+S */
        case 0x3D00: return CMD_INVERT;                       /* F3 */
        case 0x3E00: case 0x5300: return CMD_CLEAR;           /* F4, Del */
        case 0x3F00: return CMD_MIRROR;                       /* F5 */
        case 0x4000: return CMD_FLIP;                         /* F6 */
        case 0x4100: case 0x2E03: return CMD_COPY;            /* F7, Ctrl+C */
        case 0x4200: case 0x2F16: return CMD_PASTE;           /* F8, Ctrl+V */
        case 0x4300: case 0x2C1A: return CMD_UNDO;            /* F9, Ctrl+Z */
        case 0x4400: case 0x1519: return CMD_REDO;            /* F10, Ctrl+Y */
        case 0x240A: case 0x7300: return CMD_SHIFT_LEFT;      /* Ctrl+J, Ctrl+Left */
        case 0x260C: case 0x7400: return CMD_SHIFT_RIGHT;     /* Ctrl+L, Ctrl+Right */
        case 0x1709: return CMD_SHIFT_UP;                     /* Ctrl+I */
        case 0x250B: return CMD_SHIFT_DOWN;                   /* Ctrl+K */
        case 0x1615: return CMD_BASE_UP;                      /* Ctrl+U */
        case 0x2004: return CMD_BASE_DOWN;                    /* Ctrl+D */
        case 0x011B: case 0x1011: return CMD_QUIT;            /* Esc, Ctrl+Q */
        default: return CMD_NONE;
    }
}

static void end_stroke(void);

/* 1 when the editor is to end. */
static int on_key(uint16_t key) {
    const int page = L.cols * L.rows;
    const uint8_t ch = (uint8_t)key, scan = (uint8_t)(key >> 8);
    const Command cmd = command_for(key);
    end_stroke();
    if (cmd != CMD_NONE) return run(cmd);
    quiet();
    if (ch == 0 || ch == 0xE0) {
        switch (scan) {
            case 0x4B: select_glyph(cur - 1); break;
            case 0x4D: select_glyph(cur + 1); break;
            case 0x48: if (cur >= L.cols) select_glyph(cur - L.cols); break;
            case 0x50: if (cur + L.cols < font_count(&font)) select_glyph(cur + L.cols); break;
            case 0x49: select_glyph(cur - page); break;
            case 0x51: select_glyph(cur + page); break;
            case 0x47: select_glyph(0); break;
            case 0x4F: select_glyph(font_count(&font) - 1); break;
            default: return 0;
        }
        mark("select");
        return 0;
    }
    if (ch >= 0x20 && ch != 0x7F) {
        if (ch < font.first || ch > font.last) {
            char text[64];
            snprintf(text, sizeof text, "%02Xh is not in this font (%02Xh-%02Xh)", ch, font.first, font.last);
            say(text, C_DIM);
        } else {
            select_glyph(ch - font.first);
        }
        mark("select");
    }
    return 0;
}

/* ------------------------------------------------------------------- the mouse */

static int in_rect(MOUSE_COORD m, int x1, int y1, int x2, int y2) {
    return m.x >= x1 && m.x <= x2 && m.y >= y1 && m.y <= y2;
}

static int cell_at(MOUSE_COORD m, int* col, int* row) {
    if (m.x < L.gx || m.y < L.gy) return 0;
    *col = (m.x - L.gx) / L.pitch;
    *row = (m.y - L.gy) / L.pitch;
    return *col < font.width && *row < font.height;
}

static int button_at(MOUSE_COORD m) {
    int i;
    if (m.y < TOOL_Y0 || m.y > TOOL_Y1) return -1;
    for (i = 0; i < BUTTONS; ++i)
        if (m.x >= button_x(i) && m.x < button_x(i) + BUTTON_W) return i;
    return -1;
}

static int box_at(MOUSE_COORD m) {
    int col, row, index;
    if (m.x < L.qx - 1 || m.y < L.qy - 1) return -1;
    col = (m.x - L.qx + 1) / L.pcw;
    row = (m.y - L.qy + 1) / L.pch;
    if (col >= L.cols || row >= L.rows) return -1;
    index = (L.top + row) * L.cols + col;
    return index < font_count(&font) ? index : -1;
}

static void paint_cell(int col, int row) {
    const int on = stroke_button == 1;
    if (font_pixel(&font, cur, col, row) == on) return;
    font_set_pixel(&font, cur, col, row, on);
    draw_cell(col, row);
}

/* Every cell on the straight way from the last one, so that a fast stroke leaves no
 * gaps. */
static void paint_to(int col, int row) {
    hide_mouse();
    if (stroke_col < 0) {
        paint_cell(col, row);
    } else {
        const int dx = abs(col - stroke_col), dy = abs(row - stroke_row);
        const int sx = col > stroke_col ? 1 : -1, sy = row > stroke_row ? 1 : -1;
        int x = stroke_col, y = stroke_row, err = dx - dy;
        for (;;) {
            paint_cell(x, y);
            if (x == col && y == row) break;
            if (2 * err > -dy) err -= dy, x += sx;
            if (2 * err < dx) err += dx, y += sy;
        }
    }
    show_mouse();
    stroke_col = col;
    stroke_row = row;
}

static void end_stroke(void) {
    int recorded;
    if (!stroke_button) return;
    stroke_button = 0;
    stroke_col = stroke_row = -1;
    recorded = history_glyph(&history, &font, cur, stroke_before);
    if (recorded < 0) {
        memcpy(font_glyph(&font, cur), stroke_before, (size_t)font_glyph_size(&font));
        say("Not enough memory to keep the change", C_BAD);
        select_glyph(cur);
        return;
    }
    if (recorded) glyph_changed();
    mark("stroke");
}

static void page_picker(int rows) {
    const int total = (font_count(&font) + L.cols - 1) / L.cols;
    L.top += rows;
    if (L.top > total - L.rows) L.top = total - L.rows;
    if (L.top < 0) L.top = 0;
    hide_mouse();
    draw_picker();
    show_mouse();
}

/* 1 when the editor is to end. */
static int on_mouse(void) {
    const MOUSE_COORD m = get_mouse_coord();
    const uint16_t b = _button_check, pressed = b & ~last_buttons;
    int col, row, over;
    last_buttons = b;

    over = button_at(m);
    if (over != hovered) {
        hovered = over;
        if (!message[0]) {
            hide_mouse();
            draw_bottom();
            show_mouse();
        }
    }
    if (stroke_button) {
        if (!(b & stroke_button)) end_stroke();
        else if (cell_at(m, &col, &row)) paint_to(col, row);
        else stroke_col = stroke_row = -1;
        return 0;
    }
    if (!(pressed & 3)) return 0;
    quiet();
    if (cell_at(m, &col, &row)) {
        stroke_button = pressed & 1 ? 1 : 2;
        memcpy(stroke_before, font_glyph(&font, cur), (size_t)font_glyph_size(&font));
        paint_to(col, row);
        return 0;
    }
    if (!(pressed & 1)) return 0;
    if (over >= 0) return run(buttons[over].cmd);
    if (in_rect(m, L.qx - 1, L.qy - 1, L.px1, L.py1)) {
        const int index = box_at(m);
        if (scrolling() && m.x >= L.px1 - 6) {
            const int total = (font_count(&font) + L.cols - 1) / L.cols;
            const int thumb = L.py0 + 3 + (L.py1 - L.py0 - 5) * L.top / total;
            page_picker(m.y < thumb ? -L.rows : L.rows);
        } else if (index >= 0) {
            select_glyph(index);
            mark("select");
        }
    }
    return 0;
}

/* ---------------------------------------------------------------- dialogs */

/* A box over the screen; what it covers is kept in a block and put back after. */
typedef struct {
    int x1, y1, x2, y2;
    uint8_t* under;
} Box;

static void open_box(Box* b, int w, int h, const char* title) {
    b->x1 = (SCREEN_W - w) / 2;
    b->y1 = (240 - h) / 2 - 10;
    b->x2 = b->x1 + w - 1;
    b->y2 = b->y1 + h - 1;
    hide_mouse();
    b->under = malloc((size_t)block_size(b->x1, b->y1, b->x2 + 2, b->y2 + 2));
    if (b->under) get_block(0, b->x1, b->y1, b->x2 + 2, b->y2 + 2, b->under);
    fill(b->x1 + 2, b->y1 + 2, b->x2 + 2, b->y2 + 2, C_DARK);
    bevel(b->x1, b->y1, b->x2, b->y2, C_PANEL, 0);
    fill(b->x1 + 1, b->y1 + 1, b->x2 - 1, b->y1 + 11, C_BAR);
    ui_text(b->x1 + 6, b->y1 + 3, title, C_TEXT);
}

static void close_box(Box* b) {
    hide_mouse();
    if (b->under) {
        transparent_off();
        put_block(0, b->x1, b->y1, b->under);
        transparent_on();
        free(b->under);
        b->under = NULL;
    } else {
        draw_all();
    }
    show_mouse();
}

/* A button of a dialog, its key picked out. */
static void box_button(int x, int y, const char* text, int pressed) {
    const int w = marked_px(text) + 12;
    bevel(x, y, x + w - 1, y + 13, pressed ? C_PRESSED : C_BUTTON, pressed);
    marked_text(x + 6, y + 3, text, C_DIM, C_TEXT);
}

/* Waits for a key or a left click: the key, or 0 with the click's place. */
static uint16_t wait_input(MOUSE_COORD* click) {
    for (;;) {
        uint16_t b;
        if (gw_key_waiting()) return gw_read_key();
        b = _button_check;
        if ((b & 1) && !(last_buttons & 1)) {
            last_buttons = b;
            *click = get_mouse_coord();
            return 0;
        }
        last_buttons = b;
    }
}

static int ask_quit(void) {
    Box b;
    MOUSE_COORD at;
    const int w = 232, h = 64;
    int answer = -1;
    if (!modified()) return 1;
    open_box(&b, w, h, "Quit");
    ui_text(b.x1 + 10, b.y1 + 18, "There are unsaved changes.", C_TEXT);
    ui_text(b.x1 + 10, b.y1 + 28, "Quit without saving them?", C_TEXT);
    box_button(b.x1 + 46, b.y1 + 43, "{Y}es, quit", 0);
    box_button(b.x1 + 150, b.y1 + 43, "{N}o", 0);
    show_mouse();
    mark("quit-asked");
    while (answer < 0) {
        const uint16_t key = wait_input(&at);
        const int ch = key & 0xFF;
        if (key == 0) {
            if (in_rect(at, b.x1 + 46, b.y1 + 43, b.x1 + 46 + 11 * 8 + 11, b.y1 + 56)) answer = 1;
            if (in_rect(at, b.x1 + 150, b.y1 + 43, b.x1 + 150 + 4 * 8 + 11, b.y1 + 56)) answer = 0;
        } else if (ch == 'y' || ch == 'Y') {
            answer = 1;
        } else if (ch == 'n' || ch == 'N' || key == 0x011B) {
            answer = 0;
        }
    }
    if (!answer) close_box(&b);
    else free(b.under);
    return answer;
}

static void help_page(void) {
    static const char* const lines[] = {
        "{Mouse} left sets cells, right clears",
        "them, dragging paints. Click a",
        "character in the set to edit it.",
        "",
        "{\x1b \x1a}        previous, next character",
        "{\x18 \x19}        a row up, down",
        "{PgUp PgDn}  a page up, down",
        "{Home End}   the first, the last",
        "{A key}      the character it types",
        "",
        "{F2 ^S}  save      {Esc ^Q}  quit",
        "{F3}     invert    {F4 Del}  clear",
        "{F5}     mirror    {F6}      flip",
        "{^J ^L}  shift left, right a cell",
        "{^I ^K}  shift up, down a cell",
        "{F7 ^C}  copy      {F8 ^V}   paste",
        "{F9 ^Z}  undo      {F10 ^Y}  redo",
        "{^U ^D}  baseline up, down a row",
        "",
        "Shifts wrap round: nothing falls off.",
    };
    MOUSE_COORD at;
    int i;
    hide_mouse();
    set_draw_page(1);
    cls(C_DESK);
    fill(0, STATUS_Y0, SCREEN_W - 1, STATUS_Y1, C_BAR);
    ui_text(4, 1, "GLIMWAVE font editor: keys", C_TEXT);
    bevel(6, 16, SCREEN_W - 7, 221, C_PANEL, 0);
    for (i = 0; i < (int)(sizeof lines / sizeof lines[0]); ++i) marked_text(12, 21 + 10 * i, lines[i], C_DIM, C_TEXT);
    fill(0, HELP_Y0, SCREEN_W - 1, HELP_Y1, C_BAR);
    marked_text(4, HELP_Y0 + 2, "A key or a click goes back", C_DIM, C_TEXT);
    set_draw_page(0);
    show_page(1);
    gw_checkpoint("help");
    wait_input(&at);
    show_page(0);
    show_mouse();
}

/* Text broken into lines of at most `width` characters at spaces. */
static int wrapped(int x, int y, const char* s, int width, uint8_t colour) {
    char row[64];
    int lines = 0;
    while (*s) {
        int n = (int)strlen(s), cut = n;
        if (n > width) {
            cut = width;
            while (cut > 0 && s[cut] != ' ') --cut;
            if (cut == 0) cut = width;
        }
        memcpy(row, s, (size_t)cut);
        row[cut] = 0;
        ui_text(x, y + 10 * lines++, row, colour);
        s += cut;
        while (*s == ' ') ++s;
    }
    return lines;
}

/* The file could not be opened: say why and end, touching nothing. */
static void cannot_open(const char* why) {
    MOUSE_COORD at;
    Box b;
    char text[240];
    int lines;
    cls(C_DESK);
    fill(0, STATUS_Y0, SCREEN_W - 1, STATUS_Y1, C_BAR);
    ui_text(4, 1, shown_name, C_TEXT);
    snprintf(text, sizeof text, "%s.", why);
    open_box(&b, 280, 96, "Cannot open the font");
    lines = wrapped(b.x1 + 10, b.y1 + 18, text, 32, C_BAD);
    wrapped(b.x1 + 10, b.y1 + 24 + 10 * lines, "The file is left as it is.", 32, C_TEXT);
    free(b.under);
    fill(0, HELP_Y0, SCREEN_W - 1, HELP_Y1, C_BAR);
    marked_text(4, HELP_Y0 + 2, "{A key} or {a click} ends the editor", C_DIM, C_TEXT);
    show_mouse();
    mark("open-failed");
    wait_input(&at);
}

/* ------------------------------------------------------------- a new font */

enum { F_SOURCE, F_WIDTH, F_HEIGHT, F_BASELINE, F_FIRST, F_LAST, F_CREATE, F_QUIT, FIELDS };

typedef struct {
    int source; /* 0 blank, 1 the ROM 8 x 16 font, 2 the ROM 8 x 8 font */
    int value[F_LAST + 1];
    int focus;
    char error[200];
} Form;

static const char* const kSources[] = {"Blank", "ROM 8x16", "ROM 8x8"};
static const char* const kLabels[] = {"Start", "Width", "Height", "Baseline", "First", "Last"};

enum {
    FORM_X1 = 16, FORM_Y1 = 20, FORM_X2 = 303, FORM_Y2 = 198,
    FORM_LABEL_X = 28, FORM_FIELD_X = 108, FORM_ROW = 18,
    SOURCE_X = 76, SOURCE_W = 70, SOURCE_STEP = 74,
    CREATE_X = 108, QUIT_X = 226
};

static int form_row_y(int field) { return FORM_Y1 + 36 + FORM_ROW * field; }
static int buttons_y(void) { return form_row_y(F_LAST) + 26; }
static int source_x(int i) { return SOURCE_X + SOURCE_STEP * i; }

static int fixed_by_source(const Form* f, int field) {
    return f->source != 0 && (field == F_WIDTH || field == F_HEIGHT);
}

static void draw_form(const Form* f) {
    char text[64];
    int i;
    hide_mouse();
    cls(C_DESK);
    fill(0, STATUS_Y0, SCREEN_W - 1, STATUS_Y1, C_BAR);
    ui_text(4, 1, shown_name, C_TEXT);
    ui_text(SCREEN_W - 4 - text_px("new font"), 1, "new font", C_WARN);
    fill(FORM_X1 + 2, FORM_Y1 + 2, FORM_X2 + 2, FORM_Y2 + 2, C_DARK);
    bevel(FORM_X1, FORM_Y1, FORM_X2, FORM_Y2, C_PANEL, 0);
    fill(FORM_X1 + 1, FORM_Y1 + 1, FORM_X2 - 1, FORM_Y1 + 11, C_BAR);
    ui_text(FORM_X1 + 6, FORM_Y1 + 3, "A new font", C_TEXT);
    ui_text(FORM_LABEL_X, FORM_Y1 + 18, "It is written when you save it.", C_DIM);
    for (i = F_SOURCE; i <= F_LAST; ++i) {
        const int y = form_row_y(i);
        const int fixed = fixed_by_source(f, i);
        ui_text(FORM_LABEL_X, y + 3, kLabels[i], f->focus == i ? C_TEXT : C_DIM);
        if (i == F_SOURCE) {
            int s;
            for (s = 0; s < 3; ++s) {
                const int x = source_x(s), on = f->source == s;
                bevel(x, y, x + SOURCE_W - 1, y + 13, on ? C_SEL : C_BUTTON, on);
                ui_text(x + (SOURCE_W - text_px(kSources[s])) / 2, y + 3, kSources[s], on ? C_ON : C_DIM);
            }
            if (f->focus == i)
                frame(source_x(f->source) - 2, y - 2, source_x(f->source) + SOURCE_W + 1, y + 15, C_SEL_EDGE);
            continue;
        }
        bevel(FORM_FIELD_X, y, FORM_FIELD_X + 37, y + 13, fixed ? C_PANEL : C_FIELD, 1);
        snprintf(text, sizeof text, "%d", f->value[i]);
        ui_text(FORM_FIELD_X + 34 - text_px(text), y + 3, text, fixed ? C_DIM : C_ON);
        if (f->focus == i) frame(FORM_FIELD_X - 2, y - 2, FORM_FIELD_X + 39, y + 15, C_SEL_EDGE);
        if (i == F_FIRST || i == F_LAST) {
            const int c = f->value[i];
            snprintf(text, sizeof text, "%02Xh", c & 0xFF);
            ui_text(FORM_FIELD_X + 46, y + 3, text, C_DIM);
            if (c >= 32 && c < 127) {
                char one[2] = {(char)c, 0};
                ui_text(FORM_FIELD_X + 46 + 40, y + 3, one, C_TEXT);
            }
        }
        if (i == F_BASELINE) ui_text(FORM_FIELD_X + 46, y + 3, "rows", C_DIM);
        if (i == F_WIDTH || i == F_HEIGHT) ui_text(FORM_FIELD_X + 46, y + 3, "pixels", C_DIM);
    }
    box_button(CREATE_X, buttons_y(), "{Enter} Create", f->focus == F_CREATE);
    box_button(QUIT_X, buttons_y(), "{Esc} Quit", f->focus == F_QUIT);
    fill(0, HELP_Y0, SCREEN_W - 1, HELP_Y1, C_BAR);
    if (f->error[0]) ui_text(4, HELP_Y0 + 2, f->error, C_BAD);
    else marked_text(4, HELP_Y0 + 2, "{\x18\x19} Field  {\x1b\x1a 0-9} Value  {Enter} Create", C_DIM, C_TEXT);
    show_mouse();
}

static void form_source(Form* f, int source) {
    f->source = source;
    if (source) {
        f->value[F_WIDTH] = 8;
        f->value[F_HEIGHT] = source == 1 ? 16 : 8;
        f->value[F_BASELINE] = source == 1 ? 3 : 1;
        f->value[F_FIRST] = 0;
        f->value[F_LAST] = 255;
    }
}

static void form_step(Form* f, int by) {
    if (f->focus == F_SOURCE) {
        form_source(f, (f->source + 3 + by) % 3);
    } else if (f->focus <= F_LAST && !fixed_by_source(f, f->focus)) {
        int v = f->value[f->focus] + by;
        if (v < 0) v = 0;
        if (v > 255) v = 255;
        f->value[f->focus] = v;
    }
}

static void form_move(Form* f, int by) {
    do f->focus = (f->focus + FIELDS + by) % FIELDS;
    while (fixed_by_source(f, f->focus));
}

/* The first field that cannot be as it is, with what it may be; -1 if none. */
static int form_check(Form* f) {
    const int* v = f->value;
    if (v[F_WIDTH] < 1 || v[F_WIDTH] > FONT_MAX_CELL) {
        snprintf(f->error, sizeof f->error, "The width may be 1 to %d pixels", FONT_MAX_CELL);
        return F_WIDTH;
    }
    if (v[F_HEIGHT] < 1 || v[F_HEIGHT] > FONT_MAX_CELL) {
        snprintf(f->error, sizeof f->error, "The height may be 1 to %d pixels", FONT_MAX_CELL);
        return F_HEIGHT;
    }
    if (v[F_BASELINE] > v[F_HEIGHT]) {
        snprintf(f->error, sizeof f->error, "The baseline may be 0 to %d rows", v[F_HEIGHT]);
        return F_BASELINE;
    }
    if (v[F_LAST] < v[F_FIRST]) {
        snprintf(f->error, sizeof f->error, "Last may not be below First");
        return F_LAST;
    }
    return -1;
}

/* Makes the font the form describes: 0, or -1 with the reason in the form. */
static int form_create(Form* f) {
    char why[96];
    const int* v = f->value;
    const int wrong = form_check(f);
    int i;
    if (wrong >= 0) {
        f->focus = wrong;
        return -1;
    }
    if (font_create(&font, v[F_WIDTH], v[F_HEIGHT], v[F_BASELINE], v[F_FIRST], v[F_LAST], why, sizeof why) != 0) {
        snprintf(f->error, sizeof f->error, "%.39s", why);
        return -1;
    }
    if (f->source) {
        const uint8_t* rom = f->source == 1 ? _text_8x16 : _text_8x8;
        for (i = 0; rom && i < font_count(&font); ++i)
            memcpy(font_glyph(&font, i), rom + (size_t)code_of(i) * (size_t)font.height, (size_t)font.height);
    }
    return 0;
}

/* Asks what the new font is to be; 0 when made, -1 to end the editor. */
static int new_font(void) {
    Form f;
    MOUSE_COORD at;
    memset(&f, 0, sizeof f);
    f.value[F_WIDTH] = 8;
    f.value[F_HEIGHT] = 16;
    f.value[F_BASELINE] = 3;
    f.value[F_FIRST] = 32;
    f.value[F_LAST] = 126;
    f.focus = F_SOURCE;
    draw_form(&f);
    mark("new-font");
    for (;;) {
        const uint16_t key = wait_input(&at);
        const uint8_t ch = (uint8_t)key, scan = (uint8_t)(key >> 8);
        int act = -1; /* 1 create, 0 quit */
        f.error[0] = 0;
        if (key == 0) {
            int i;
            for (i = 0; i < 3; ++i)
                if (in_rect(at, source_x(i), form_row_y(F_SOURCE), source_x(i) + SOURCE_W - 1,
                            form_row_y(F_SOURCE) + 13)) {
                    form_source(&f, i);
                    f.focus = F_SOURCE;
                }
            for (i = F_WIDTH; i <= F_LAST; ++i)
                if (in_rect(at, FORM_FIELD_X, form_row_y(i), FORM_FIELD_X + 37, form_row_y(i) + 13) &&
                    !fixed_by_source(&f, i))
                    f.focus = i;
            if (in_rect(at, CREATE_X, buttons_y(), CREATE_X + marked_px("Enter Create") + 11, buttons_y() + 13))
                act = 1;
            if (in_rect(at, QUIT_X, buttons_y(), QUIT_X + marked_px("Esc Quit") + 11, buttons_y() + 13)) act = 0;
        } else if (key == 0x011B) {
            act = 0;
        } else if (ch == 0x0D) {
            act = f.focus == F_QUIT ? 0 : 1;
        } else if (scan == 0x48 || key == 0x0F00) {
            form_move(&f, -1);
        } else if (scan == 0x50 || ch == 0x09) {
            form_move(&f, 1);
        } else if (scan == 0x4B && ch == 0) {
            form_step(&f, -1);
        } else if (scan == 0x4D && ch == 0) {
            form_step(&f, 1);
        } else if (ch == ' ' && f.focus == F_SOURCE) {
            form_step(&f, 1);
        } else if (ch >= '0' && ch <= '9' && f.focus >= F_WIDTH && f.focus <= F_LAST &&
                   !fixed_by_source(&f, f.focus)) {
            int v = f.value[f.focus] * 10 + (ch - '0');
            f.value[f.focus] = v > 255 ? ch - '0' : v;
        } else if (ch == 0x08 && f.focus >= F_WIDTH && f.focus <= F_LAST && !fixed_by_source(&f, f.focus)) {
            f.value[f.focus] /= 10;
        }
        if (act == 0) return -1;
        if (act == 1 && form_create(&f) == 0) return 0;
        draw_form(&f);
        mark(f.error[0] ? "new-font-refused" : "new-font");
    }
}

/* ------------------------------------------------------------------- the run */

static void set_theme(void) {
    int i;
    for (i = 0; i < C_COUNT - C_DESK; ++i)
        set_palette_element((uint8_t)(C_DESK + i), theme[i][0], theme[i][1], theme[i][2]);
}

static void show_name(void) {
    const char* slash = strrchr(path, '/');
    fit_name(shown_name, sizeof shown_name, slash && slash[1] ? slash + 1 : path, 38);
}

static int editing, finished;

/* The run can end without the editor's say: closing the window, or a request to stop
 * (SIGTERM, Ctrl+C, a closed terminal), ends it at once. Then the scratch font goes,
 * and changes not saved are kept in a new file beside the font. */
static void at_exit(void) {
    char keep[4200], why[160];
    if (finished) return;
    if (scratch[0]) remove(scratch);
    if (!editing || !modified()) return;
    if (font_keep(&font, path, keep, sizeof keep, why, sizeof why) == 0)
        fprintf(stderr, "gw_fonted: ended with unsaved changes; they are in %s\n", keep);
    else
        fprintf(stderr, "gw_fonted: ended with unsaved changes, which could not be kept in %s: %s\n", keep, why);
}

static void finish(void) {
    finished = 1;
    hide_mouse();
    if (have_mouse) reset_mouse();
    text_mode();
    if (scratch[0]) remove(scratch);
    history_free(&history);
    font_free(&font);
}

int main(void) {
    char why[200];
    path = gw_argument(0);
    if (!path || !*path) path = "untitled.fnt";
    show_name();
    make_scratch();
    history_init(&history);
    atexit(at_exit);

    video_mode();
    set_theme();
    have_mouse = init_mouse() == 0;
    if (have_mouse) set_mouse_pos(160, 120);
    cls(C_DESK);
    ui_text(1, 0, " ", C_DESK); /* the first text fetches the ROM fonts' tables */

    if (font_read(&font, path, why, sizeof why) != 0) {
        if (errno != ENOENT) {
            cannot_open(why);
            finish();
            return 1;
        }
        if (new_font() != 0) {
            finish();
            return 0;
        }
        saved_state = ~0u; /* not on disk yet */
    }
    editing = 1;
    cur = font.first <= 'A' && font.last >= 'A' ? 'A' - font.first : 0;
    lay_out();
    follow_current();
    reload_preview();
    if (gw_argument(1)) {
        message_colour = C_DIM;
        snprintf(message, sizeof message, "One font at a time: the others wait");
    }
    draw_all();
    mark("open");
    for (;;) {
        if (gw_key_waiting()) {
            if (on_key(gw_read_key())) break;
        } else if (on_mouse()) {
            break;
        }
    }
    mark("quit");
    finish();
    return 0;
}
