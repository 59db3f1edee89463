/*
 * glimwave.h: GLIMWAVE, graphics for the 320 x 240, 256-colour planar VGA mode.
 *
 * Three video pages with page flipping, image space for latch-copy sprites, lines,
 * rectangles, circles, flood fill, bitmapped text in the ROM fonts and in font files,
 * blocks, PCX and raw screen files, the mouse with a software cursor, speaker tones
 * and the BIOS tick clock.
 *
 * Plain functions over single-instance state. A failing call returns -1 (or a null
 * pointer) and leaves a code in _video_error; no successful call clears it.
 *
 * The widths are those of the interface: an int is 16 bits, a colour or page byte
 * 8 bits, plane offsets 16 bits unsigned (they wrap at 65,536), ticks 32 bits.
 *
 * A program includes this header and defines `int main(void)`; the start-up it links
 * with owns the process entry point, reads the host's own options (see --help) and
 * then calls the program's main, as a DOS C run-time would.
 */
#ifndef GLIMWAVE_H
#define GLIMWAVE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GLIMWAVE_VERSION "1.0"

/* ------------------------------------------------------------- error codes */

enum {
    GW_ERR_PAGE = 1,         /* page number not 0, 1 or 2 */
    GW_ERR_COORD = 2,        /* point off the page, empty rectangle, too little image space */
    GW_ERR_RADIUS = 3,       /* radius outside 0 to 319 */
    GW_ERR_SIGNATURE = 4,    /* wrong file signature or unsupported PCX header */
    GW_ERR_BLOCK_SIZE = 5,   /* negative size in a block header */
    GW_ERR_NULL_IMAGE = 6,   /* null image */
    GW_ERR_MEMORY = 7,       /* memory not available */
    GW_ERR_MASK_MEMORY = 8,  /* image mask buffer not available */
    GW_ERR_CREATE = 9,       /* file cannot be created (or written) */
    GW_ERR_OPEN = 10,        /* file cannot be opened */
    GW_ERR_MAGNIFY = 11,     /* magnification outside 1 to 4 */
    GW_ERR_FONT = 12,        /* font number out of range, or not a font file */
    GW_ERR_DIRECTION = 13,   /* direction not 0 or 1 */
    GW_ERR_ALIGNMENT = 14,   /* alignment not 0 to 2 */
    GW_ERR_JUSTIFY = 15,     /* justify not 0 to 2 */
    GW_ERR_NOT_LOADED = 16   /* font slot not loaded */
};

/* ------------------------------------------------------------------ records */

typedef struct {
    uint8_t alignment, justify, direction, bgcolor, fgcolor, xmagnify, ymagnify;
} TEXT_SETTINGS;

typedef struct {
    int16_t width;            /* 4-pixel groups per row of a shifted copy, spare one included */
    int16_t height;           /* rows x 80: the span of the rows in a page's memory */
    uint16_t image_size;      /* bytes of one shifted copy: width x rows */
    uint8_t* mask;            /* 4 x image_size mask bytes, owned by the record */
    uint8_t* m[4];            /* m[k] = mask + k x image_size */
    int16_t stored_image[4];  /* plane offsets of the four shifted copies in image space */
} IMAGE;

typedef struct {
    int16_t x, y;
} MOUSE_COORD;

typedef struct {
    int16_t button, x, y;
} MOUSE_BUTTON;

/* ------------------------------------------------------------ library state */

extern int8_t _draw_page;            /* the page every drawing and reading call uses */
extern int16_t _video_error;         /* code of the latest failure, 0 when none */
extern uint8_t _trans_on;            /* 1: transparent colour left out of row writes and text */
extern uint8_t _transparent_color;
extern uint8_t _palette[768];        /* the shared palette buffer: 256 x red, green, blue, 0-63 */
extern uint16_t _image_space_next;   /* first free plane offset of image space */
extern const uint8_t* _text_8x8;     /* the BIOS character tables, null until fetched */
extern const uint8_t* _text_8x16;

extern uint8_t _mouse_present, _mouse_visible;
extern int16_t _mouse_maxx, _mouse_maxy, _mousex, _mousey;
extern uint16_t _mouse_event, _button_check, _last_check;
extern int16_t _leftpressx, _leftpressy, _leftreleasex, _leftreleasey;
extern int16_t _rightpressx, _rightpressy, _rightreleasex, _rightreleasey;
extern int16_t _middlepressx, _middlepressy, _middlereleasex, _middlereleasey;

/* -------------------------------------------- mode, pages, palette, coordinates */

void video_mode(void);
void text_mode(void);
int16_t set_draw_page(int8_t page);
int16_t get_draw_page(void);
void show_page(uint8_t page);
void cls(uint8_t color);
int16_t getmaxx(void);
int16_t getmaxy(void);
int16_t is_valid_coord(int16_t x, int16_t y);
void set_palette(const uint8_t* pal, int16_t all_at_once);
void get_palette(uint8_t* pal);
void set_palette_element(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
void get_palette_element(int16_t index, uint8_t* red, uint8_t* green, uint8_t* blue);

/* ---------------------------------------------------- pixels and transparency */

int16_t point(int16_t x, int16_t y, uint8_t color);
int16_t getcolor(int16_t x, int16_t y);
void set_transparent_color(uint8_t color);
int16_t get_transparent_color(void);
void transparent_on(void);
void transparent_off(void);

/* ------------------------------------------------------------- page copies */

int16_t copy_page(int8_t from_page, int8_t to_page);

/* ---------------------------------------- lines, rectangles, circles, fill */

void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color);
int16_t rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color, uint8_t fill);
void circle(int16_t x, int16_t y, int16_t radius, uint8_t color, uint8_t fill);
int16_t paint(int16_t x, int16_t y, uint8_t fill_color, uint8_t border_color);

/* -------------------------------------------------------------------- text */

int16_t set_current_font(int8_t font_number);
int16_t text_width(void);
int16_t text_height(void);
int16_t text_baseline(void);
int16_t text_start_char(void);
int16_t text_end_char(void);
void set_text_color(uint8_t fgcolor, uint8_t bgcolor);
void set_text_fgcolor(uint8_t fgcolor);
void set_text_bgcolor(uint8_t bgcolor);
int16_t set_text_alignment(uint8_t alignment);
int16_t set_text_justify(uint8_t justify);
int16_t set_text_direction(uint8_t direction);
int16_t set_text_magnify(uint8_t xmagnify, uint8_t ymagnify);
TEXT_SETTINGS get_text_settings(void);
int16_t print_text(int16_t x, int16_t y, const char* text);
int16_t text_char(int16_t x, int16_t y, uint8_t ch);
int16_t shadow_text(int16_t x, int16_t y, const char* text, int16_t xoffset, int16_t yoffset,
                    uint8_t shadow_color);
int16_t load_font(int8_t font_number, const char* filename);
int16_t free_font(int8_t font_number);
int16_t is_font_loaded(int8_t font_number);

/* ------------------------------------------------------ blocks and images */

int16_t get_block(int8_t page, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer);
int16_t put_block(int8_t page, int16_t x, int16_t y, const uint8_t* buffer);
int16_t copy_block(int8_t source_page, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                   int8_t dest_page, int16_t dest_x, int16_t dest_y);
int16_t move_block(int8_t page, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t dest_x,
                   int16_t dest_y);
int32_t block_size(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
int16_t save_block(int8_t page, int16_t x1, int16_t y1, int16_t x2, int16_t y2, const char* filename);
int16_t load_block(int8_t page, int16_t x, int16_t y, const char* filename);

IMAGE* get_image(int8_t page, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
int16_t put_image(IMAGE* image, int8_t page, int16_t x, int16_t y);
int16_t erase_image(IMAGE* image, int8_t background_page, int8_t page, int16_t x, int16_t y);
void free_image(IMAGE* image);
void free_image_space(void);
void free_expanded_image_space(void);
uint16_t image_space_left(void);
uint16_t image_size(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

/* ------------------------------------------------------------ screen files */

int16_t save_screen(int8_t page, const char* filename);
int16_t load_screen(int8_t page, const char* filename);
int16_t save_pcx_screen(int8_t page, const char* filename);
int16_t load_pcx_screen(int8_t page, const char* filename, int8_t use_palette);

/* ------------------------------------------------------------------- mouse */

int8_t init_mouse(void);
void reset_mouse(void);
int16_t set_mouse_pos(int16_t x, int16_t y);
int16_t is_mouse_press(void);
int16_t is_mouse_release(void);
MOUSE_BUTTON get_mouse_press(void);
MOUSE_BUTTON get_mouse_release(void);
MOUSE_COORD get_left_press(void);
MOUSE_COORD get_left_release(void);
MOUSE_COORD get_right_press(void);
MOUSE_COORD get_right_release(void);
MOUSE_COORD get_middle_press(void);
MOUSE_COORD get_middle_release(void);
int16_t is_mouse_click(void);
int16_t is_mouse_dclick(void);
MOUSE_BUTTON get_mouse_click(void);
MOUSE_BUTTON get_mouse_dclick(void);
void adjust_mouse_click(uint16_t ticks);
void set_mouse_cursor(const uint8_t* cursor_colors, const uint8_t* cursor_mask);
void default_mouse_cursor(void);
void show_mouse(void);
void hide_mouse(void);
int16_t is_mouse_visible(void);
MOUSE_COORD get_mouse_coord(void);
int16_t set_mouse_page(int8_t page);

/* ---------------------------------------------------- clock, delays, tones */

uint32_t get_clock(void);
void delay_ticks(uint16_t ticks);
void delay_seconds(uint16_t seconds);
void sound_on(uint16_t frequency);
void sound_off(void);
void play_sound(uint16_t frequency, uint16_t ticks);

/* ------------------------------------------------------------- start-up */

/* Marks a moment worth keeping: with the host option --dump DIR, the start-up writes
 * the pages, the palette and the state to DIR/NN-NAME/. Without it, does nothing. */
void gw_checkpoint(const char* name);

/* Is a key waiting in the keyboard buffer? Does not wait and does not take the key:
 * it stays in the buffer. */
int16_t gw_key_waiting(void);

/* Takes the next key from the keyboard buffer, waiting for one if none is there, and
 * returns it as the BIOS keyboard service gives it: the scan code in the high byte and
 * the character in the low byte. Function and cursor keys have character 0 (F1 is
 * 3B00h, Up 4800h, Left 4B00h); Ctrl with a letter gives the control character (Ctrl+S
 * is 1F13h); Esc is 011Bh, Enter 1C0Dh. To read without waiting, ask gw_key_waiting
 * first. */
uint16_t gw_read_key(void);

/* The program's own arguments: those that are not the start-up's options, wherever
 * they stand, and whatever follows "--". gw_argument(0) is the first, and a null
 * pointer follows the last.
 * Only a program that says which arguments it takes gets any. It defines
 *     const char* gw_usage(void) { return "[FILE]"; }
 * and --help shows that text after the program's name; without gw_usage the
 * start-up refuses any argument that is not one of its options. */
const char* gw_argument(int16_t index);
const char* gw_usage(void);

/* The program's own entry point, called by the start-up. */
int gw_main(void);

#ifdef __cplusplus
}
#endif

/* The program's `main` becomes gw_main; the start-up owns the real one. */
#if !defined(GLIMWAVE_NO_MAIN) && !defined(GLIMWAVE_INTERNAL)
#define main gw_main
#endif

#endif /* GLIMWAVE_H */
