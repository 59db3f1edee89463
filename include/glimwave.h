/**
 * @file glimwave.h
 * GLIMWAVE, graphics for the 320 x 240, 256-colour planar VGA mode.
 *
 * Three video pages with page flipping, image space for latch-copy sprites, lines,
 * rectangles, circles, flood fill, bitmapped text in the ROM fonts and in font files,
 * blocks, PCX and raw screen files, the mouse with a software cursor, speaker tones
 * and the BIOS tick clock.
 *
 * Plain functions over single-instance state. A failing call returns -1 (or a null
 * pointer) and leaves a code in ::_video_error; no successful call clears it, so a code
 * stays until video_mode() or the program sets it back to 0. Nothing is printed.
 *
 * Coordinates run x 0 to 319 from the left and y 0 to 239 from the top of a page. Every
 * call that takes a position says what it does with one off the page, in one of four
 * ways: it refuses it (-1 and error 2, nothing drawn), it moves it onto the page
 * (clamps it), it clips (draws the part on the page and drops the rest), or it leaves
 * the check to the caller.
 *
 * The widths are those of the interface: an int is 16 bits, a colour or page byte
 * 8 bits, plane offsets 16 bits unsigned (they wrap at 65,536), ticks 32 bits.
 *
 * Pointers: each call says what it does with a null one. File names, texts, images
 * and cursor shapes may be null (refused with the call's error, or taken as empty);
 * a buffer the call reads or fills (a palette, a block, a colour's components) must
 * not be null, and is not checked.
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

/** The library's version, as a string. */
#define GLIMWAVE_VERSION "1.0"

/**
 * @defgroup errors Error codes
 * The codes a failing call leaves in ::_video_error.
 * @{
 */

/** Error codes. */
enum {
    GW_ERR_PAGE = 1,         /**< page number not 0, 1 or 2 */
    GW_ERR_COORD = 2,        /**< point off the page, empty rectangle, too little image space */
    GW_ERR_RADIUS = 3,       /**< radius outside 0 to 319 */
    GW_ERR_SIGNATURE = 4,    /**< wrong file signature, unsupported PCX header, or a file cut short */
    GW_ERR_BLOCK_SIZE = 5,   /**< negative size in a block header */
    GW_ERR_NULL_IMAGE = 6,   /**< null image */
    GW_ERR_MEMORY = 7,       /**< memory not available */
    GW_ERR_MASK_MEMORY = 8,  /**< image mask buffer not available */
    GW_ERR_CREATE = 9,       /**< file cannot be created (or written) */
    GW_ERR_OPEN = 10,        /**< file cannot be opened */
    GW_ERR_MAGNIFY = 11,     /**< magnification outside 1 to 4 */
    GW_ERR_FONT = 12,        /**< font number out of range, or not a font file */
    GW_ERR_DIRECTION = 13,   /**< direction not 0 or 1 */
    GW_ERR_ALIGNMENT = 14,   /**< alignment not 0 to 2 */
    GW_ERR_JUSTIFY = 15,     /**< justify not 0 to 2 */
    GW_ERR_NOT_LOADED = 16   /**< font slot not loaded */
};

/** @} */

/**
 * @defgroup records Records
 * The small records the calls take and return.
 * @{
 */

/**
 * The text settings, as get_text_settings() reports them (the font is not among them):
 * alignment (set_text_alignment()), justify (set_text_justify()), direction
 * (set_text_direction()), the background and foreground colours, and the horizontal and
 * vertical magnification, 1 to 4.
 */
typedef struct {
    /** @name Settings
     * @{ */
    uint8_t alignment, justify, direction, bgcolor, fgcolor, xmagnify, ymagnify; /**< in the order the record's description gives */
    /** @} */
} TEXT_SETTINGS;

/**
 * An image: a sprite captured by get_image() and kept in image space as four copies,
 * shifted 0 to 3 pixels, each with a plane mask per 4-pixel group. Made by get_image(),
 * released by free_image(); its fields are for reading.
 */
typedef struct {
    int16_t width;            /**< 4-pixel groups per row of a shifted copy, spare one included */
    int16_t height;           /**< rows x 80: the span of the rows in a page's memory */
    uint16_t image_size;      /**< bytes of one shifted copy: width x rows */
    uint8_t* mask;            /**< 4 x image_size mask bytes, owned by the record */
    uint8_t* m[4];            /**< m[k] = mask + k x image_size */
    int16_t stored_image[4];  /**< plane offsets of the four shifted copies in image space */
} IMAGE;

/** A position on the screen. */
typedef struct {
    /** @name Position
     * @{ */
    int16_t x, y; /**< column 0 to 319, row 0 to 239 */
    /** @} */
} MOUSE_COORD;

/** A mouse button and a position: button 1 left, 2 right, 4 middle, 0 none. */
typedef struct {
    /** @name Button and position
     * @{ */
    int16_t button, x, y; /**< the button (1, 2, 4, or 0 for none), its column and its row */
    /** @} */
} MOUSE_BUTTON;

/** @} */

/**
 * @defgroup state Library state
 * The library's global state, one instance of each. Programs may read all of it;
 * writing ::_video_error (to clear it) and ::_palette (as a working palette) is usual,
 * the rest is changed through the calls.
 * @{
 */

extern int8_t _draw_page;            /**< the page every drawing and reading call uses */
extern int16_t _video_error;         /**< code of the latest failure, 0 when none */
extern uint8_t _trans_on;            /**< 1: transparent colour left out of row writes and text */
extern uint8_t _transparent_color;   /**< the colour transparent drawing leaves out */
extern uint8_t _palette[768];        /**< the shared palette buffer: 256 x red, green, blue, 0-63 */
extern uint16_t _image_space_next;   /**< first free plane offset of image space */
extern const uint8_t* _text_8x8;     /**< the BIOS 8 x 8 character table, null until text is first drawn */
extern const uint8_t* _text_8x16;    /**< the BIOS 8 x 16 character table, null until text is first drawn */

/** @name Mouse state
 * Filled in by the mouse driver's event handler. Buttons are bit sets: 1 left,
 * 2 right, 4 middle. */
/** @{ */
extern uint8_t _mouse_present, _mouse_visible; /**< a driver is attached; the cursor is shown */
extern int16_t _mouse_maxx, _mouse_maxy, _mousex, _mousey; /**< the pointer's range (319, 239) and place */
extern uint16_t _mouse_event, _button_check, _last_check; /**< latest events; buttons after and before the latest button event */
extern int16_t _leftpressx, _leftpressy, _leftreleasex, _leftreleasey;         /**< where the left button last went down and up */
extern int16_t _rightpressx, _rightpressy, _rightreleasex, _rightreleasey;     /**< where the right button last went down and up */
extern int16_t _middlepressx, _middlepressy, _middlereleasex, _middlereleasey; /**< where the middle button last went down and up */
/** @} */

/** @} */

/**
 * @defgroup display Mode, pages, palette, coordinates
 * The mode, the three pages (drawn on and shown), the palette and the coordinate range.
 *
 * Page p occupies plane offsets p x 4B00h up to 4B00h further, in each of the four
 * planes; image space follows from E100h. The draw page is the one every drawing and
 * reading call uses; the display page is the one the adapter shows.
 * @{
 */

/**
 * Enters the 320 x 240, 256-colour mode and starts the library afresh. Every page and
 * image space are cleared to colour 0; page 0 is drawn and shown; ::_video_error becomes
 * 0; transparency is on with colour 0; font 0 is selected with text colour 15 on 0,
 * justify 0 and alignment 0 (direction and magnification stay); image space is emptied.
 * The palette is the BIOS start-up palette. Waits 5 ticks for the display to settle.
 * Call it before any drawing; it may be called again at any time.
 */
void video_mode(void);

/** Returns to the 80 x 25 text mode. The library's state stays as it is. */
void text_mode(void);

/**
 * Chooses the page that drawing and reading calls use.
 * @param page 0, 1 or 2
 * @return 0; -1 with error ::GW_ERR_PAGE for any other page, the draw page unchanged.
 */
int16_t set_draw_page(int8_t page);

/**
 * The draw page.
 * @return 0, 1 or 2.
 */
int16_t get_draw_page(void);

/**
 * Shows a page from the next frame on. Writes the new start address while the picture
 * is being displayed and returns once the vertical retrace has begun: the adapter has
 * taken the new page, and the page shown before may be drawn on at once. At most one
 * change a frame. Reports nothing.
 * @param page 0, 1 or 2; any other value shows page 0.
 */
void show_page(uint8_t page);

/**
 * Fills the draw page with one colour, every pixel, whatever the transparency.
 * Reports nothing.
 * @param color the colour
 */
void cls(uint8_t color);

/**
 * The largest x on a page.
 * @return 319.
 */
int16_t getmaxx(void);

/**
 * The largest y on a page.
 * @return 239.
 */
int16_t getmaxy(void);

/**
 * Tells whether a point lies on the page. Sets no error.
 * @param x,y the point
 * @return 1 when 0 <= x <= 319 and 0 <= y <= 239, else 0.
 */
int16_t is_valid_coord(int16_t x, int16_t y);

/**
 * Loads all 256 colours into the adapter's DAC, between frames. ::_palette is not
 * changed (unless it is the buffer given).
 * @param pal 768 bytes: red, green and blue of entries 0 to 255, each 0 to 63; not null
 * @param all_at_once not 0: wait for the vertical retrace, then load all 256 entries;
 *        0: four loads of 64 entries, each after its own wait, spread over up to four
 *        frames. A call made during a retrace goes ahead at once.
 */
void set_palette(const uint8_t* pal, int16_t all_at_once);

/**
 * Reads all 256 colours from the DAC, without waiting.
 * @param pal 768 bytes to fill: red, green, blue of entries 0 to 255, each 0 to 63;
 *        not null
 */
void get_palette(uint8_t* pal);

/**
 * Loads one colour into the DAC at once, without waiting for a retrace.
 * @param index entry 0 to 255
 * @param red,green,blue the components, 0 to 63
 */
void set_palette_element(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

/**
 * Reads one colour from the DAC. The entry passes through bytes 0 to 2 of ::_palette,
 * which keep it afterwards.
 * @param index entry 0 to 255; of another value the DAC takes the low 8 bits
 * @param red,green,blue receive the components, 0 to 63; none of them null
 */
void get_palette_element(int16_t index, uint8_t* red, uint8_t* green, uint8_t* blue);

/** @} */

/**
 * @defgroup pixels Pixels and transparency
 * Single pixels of the draw page, and the transparency that row writes, image capture
 * and text honour. Pixels, lines, rectangles, circles, fills, cls(), page copies and
 * the screen-file loaders always write every pixel.
 * @{
 */

/**
 * Writes one pixel of the draw page, whatever the transparency.
 *
 * Off the page: refused.
 * @param x,y the pixel
 * @param color its colour
 * @return 0; -1 with error ::GW_ERR_COORD for a point off the page, nothing written.
 */
int16_t point(int16_t x, int16_t y, uint8_t color);

/**
 * Reads one pixel of the draw page. Sets no error.
 *
 * Off the page: left to the caller; such a point reads a pixel of another row, another
 * page or image space (the address wraps at 65,536).
 * @param x,y the pixel
 * @return its colour, 0 to 255.
 */
int16_t getcolor(int16_t x, int16_t y);

/**
 * Chooses the colour that transparent drawing leaves out (0 after video_mode()).
 * @param color the colour
 */
void set_transparent_color(uint8_t color);

/**
 * The colour transparent drawing leaves out.
 * @return 0 to 255.
 */
int16_t get_transparent_color(void);

/**
 * Turns transparency on (as video_mode() leaves it): block writes, image capture and
 * text leave out pixels of the transparent colour.
 */
void transparent_on(void);

/** Turns transparency off: block writes, image capture and text write every pixel. */
void transparent_off(void);

/** @} */

/**
 * @defgroup copies Page copies
 * Whole pages copied inside video memory by the adapter's latches, four pixels at a
 * time.
 * @{
 */

/**
 * Copies every pixel of one page onto another, whatever the transparency.
 * @param from_page,to_page 0, 1 or 2 each
 * @return 0; -1 with error ::GW_ERR_PAGE when either is another value, nothing copied.
 */
int16_t copy_page(int8_t from_page, int8_t to_page);

/** @} */

/**
 * @defgroup drawing Lines, rectangles, circles, fill
 * Drawing on the draw page in one colour. None of them honours transparency.
 * @{
 */

/**
 * Draws a straight line, both endpoints included; swapping them draws the same pixels.
 *
 * Off the page: an endpoint off the page is moved onto it (clamped, so the line's slope
 * changes) and error ::GW_ERR_COORD is set; the line is still drawn.
 * @param x1,y1 one endpoint
 * @param x2,y2 the other
 * @param color its colour
 */
void line(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color);

/**
 * Draws a rectangle. The outline covers x1 to x2 and y1 to y2 inclusive, whichever
 * corner is which. The filled form covers columns x1 to x2 - 1 of rows y1 to y2 - 1:
 * the far column and row stay unfilled, and corners given right to left or bottom to
 * top fill nothing.
 *
 * Off the page: a corner off the page is moved onto it (clamped) and the rectangle is
 * still drawn; so the filled form never reaches column 319 or row 239.
 * @param x1,y1 one corner
 * @param x2,y2 the other
 * @param color its colour
 * @param fill 1 fills; any other value draws the outline
 * @return 0; -1 with error ::GW_ERR_COORD when a corner was off the page (and moved).
 */
int16_t rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color, uint8_t fill);

/**
 * Draws a circle, as an outline or filled. The pixels are square, so it is round.
 *
 * Off the page: clipped pixel by pixel, silently; the centre may lie off the page.
 * Radius 0 draws the centre alone through point(), which refuses it off the page
 * (error ::GW_ERR_COORD).
 * @param x,y the centre
 * @param radius 0 to 319; any other radius draws nothing and sets error ::GW_ERR_RADIUS
 * @param color its colour
 * @param fill not 0 fills (unlike rectangle(), any non-zero value); 0 draws the outline
 */
void circle(int16_t x, int16_t y, int16_t radius, uint8_t color, uint8_t fill);

/**
 * Fills the region around a point up to a border colour. Every pixel reached that is
 * neither the border colour nor already the fill colour is painted, whatever its
 * colour; the fill spreads left, right, up and down, not diagonally. It works from a
 * queue of 2,047 pending pixels: when that is full (a region of long, branching edges)
 * the pixels beyond are dropped without report and part of the region may stay
 * unpainted. Starting on a border or fill colour pixel paints nothing.
 *
 * Off the page: refused.
 * @param x,y the starting point
 * @param fill_color the colour to paint with
 * @param border_color the colour that bounds the region
 * @return 0; -1 with error ::GW_ERR_COORD when the starting point is off the page.
 */
int16_t paint(int16_t x, int16_t y, uint8_t fill_color, uint8_t border_color);

/** @} */

/**
 * @defgroup text Text
 * Bitmapped text on the draw page in the current font: font 0 (8 x 16) and font 1
 * (8 x 8) from the BIOS character tables, characters 0 to 127, and fonts loaded from
 * files into slots 2 to 6. Every glyph pixel, foreground and background, is written
 * through point(); with transparency on, pixels of the transparent colour are left out,
 * so at the defaults (background 0, transparent colour 0) text has no background.
 * @{
 */

/**
 * Selects the font the text calls draw with. The current font is a copy: freeing or
 * reloading its slot afterwards does not change it until the next call.
 * @param font_number 0 (8 x 16, baseline 3), 1 (8 x 8, baseline 1), or a loaded slot
 *        2 to 6
 * @return 0; -1 with error ::GW_ERR_FONT for a number outside 0 to 6, or
 *         ::GW_ERR_NOT_LOADED for an empty slot; the current font stays.
 */
int16_t set_current_font(int8_t font_number);

/**
 * Width of the current font's cell, without magnification.
 * @return pixels.
 */
int16_t text_width(void);

/**
 * Height of the current font's cell, without magnification.
 * @return pixels.
 */
int16_t text_height(void);

/**
 * Baseline of the current font: the glyph rows from the baseline row down to the
 * bottom of the cell, inclusive.
 * @return rows.
 */
int16_t text_baseline(void);

/**
 * First character of the current font.
 * @return 0 to 255.
 */
int16_t text_start_char(void);

/**
 * Last character of the current font.
 * @return 0 to 255.
 */
int16_t text_end_char(void);

/**
 * Chooses both text colours (15 on 0 after video_mode()).
 * @param fgcolor the glyphs' colour
 * @param bgcolor the colour of the rest of each cell
 */
void set_text_color(uint8_t fgcolor, uint8_t bgcolor);

/**
 * Chooses the glyphs' colour.
 * @param fgcolor the colour
 */
void set_text_fgcolor(uint8_t fgcolor);

/**
 * Chooses the colour of the rest of each cell.
 * @param bgcolor the colour
 */
void set_text_bgcolor(uint8_t bgcolor);

/**
 * Places text vertically against the y it is given. At vertical magnification m, glyph
 * row r (0 at the top) covers the m rows that end on row y + m (r - a), where a is 0
 * for alignment 0, the font's height for 1 and its height less its baseline for 2.
 * With alignment 0 the text so begins m - 1 rows above y: a 16-row font magnified
 * 1 x 2 at (100, 50) covers rows 49 to 80.
 * @param alignment 0: the first glyph row ends on y, the text's top row at m = 1
 *        (rows y - m + 1 to y + (height - 1) m); 1: the last glyph row ends on y - m,
 *        the row above y at m = 1; 2: the baseline row ends on y
 * @return 0; -1 with error ::GW_ERR_ALIGNMENT for another value, the setting unchanged.
 */
int16_t set_text_alignment(uint8_t alignment);

/**
 * Places text along its direction against the point it is given.
 * @param justify 0: the text begins at the point; 1: it ends there; 2: it is centred on it
 * @return 0; -1 with error ::GW_ERR_JUSTIFY for another value, the setting unchanged.
 */
int16_t set_text_justify(uint8_t justify);

/**
 * Chooses the direction of writing.
 * @param direction 0: left to right; 1: top to bottom, each glyph upright
 * @return 0; -1 with error ::GW_ERR_DIRECTION for another value, the setting unchanged.
 */
int16_t set_text_direction(uint8_t direction);

/**
 * Magnifies text: each glyph pixel becomes a block of xmagnify x ymagnify pixels.
 * @param xmagnify,ymagnify 1 to 4 each
 * @return 0; -1 with error ::GW_ERR_MAGNIFY when either is outside 1 to 4, neither stored.
 */
int16_t set_text_magnify(uint8_t xmagnify, uint8_t ymagnify);

/**
 * The text settings.
 * @return alignment, justify, direction, colours and magnification (not the font).
 */
TEXT_SETTINGS get_text_settings(void);

/**
 * Draws a string in the current font and settings. The reference point is first moved
 * by the justification, back along the direction of writing: by the string's n cells
 * (n x width x xmagnify columns, or top to bottom n x height x ymagnify rows) for
 * justify 1, by n half cells (the half rounded down before magnifying) for 2. The
 * first cell then begins one column right of it, each further cell beside or below the
 * one before, and the rows are placed as set_text_alignment() says.
 * A character outside the font's range leaves its cell untouched and the next one
 * further on. There is no line breaking.
 *
 * Off the page: the moved reference point is refused; once it is on the page the text
 * is clipped pixel by pixel, each dropped pixel setting error ::GW_ERR_COORD while the
 * call still returns 0.
 * @param x,y the reference point
 * @param text the characters, a NUL-terminated string of codes 1 to 255; null is taken
 *        as the empty string
 * @return 0; -1 with error ::GW_ERR_COORD, nothing drawn, when the reference point after
 *         justification is off the page (for the empty string too).
 */
int16_t print_text(int16_t x, int16_t y, const char* text);

/**
 * Draws one character: exactly what print_text() draws for the one-character string.
 *
 * Off the page: as print_text().
 * @param x,y the reference point
 * @param ch the character code, 0 to 255
 * @return 0 (also for a character outside the font); -1 with error ::GW_ERR_COORD,
 *         nothing drawn, when the reference point after justification is off the page.
 */
int16_t text_char(int16_t x, int16_t y, uint8_t ch);

/**
 * Draws a string over a drop shadow: first the string in the shadow colour at the
 * displaced point (its background drawn unless it is the transparent colour), then the
 * string itself at the point with its background left out. Transparency, the
 * transparent colour and the foreground colour are as before when it returns.
 *
 * Off the page: as print_text(), for each of the two points.
 * @param x,y the reference point of the text
 * @param text the characters, a NUL-terminated string; null is taken as the empty string
 * @param xoffset,yoffset where the shadow lies from the text
 * @param shadow_color the shadow's colour
 * @return 0; -1 with error ::GW_ERR_COORD when the shadow's point is off the page
 *         (nothing drawn) or the text's is (the shadow alone drawn).
 */
int16_t shadow_text(int16_t x, int16_t y, const char* text, int16_t xoffset, int16_t yoffset,
                    uint8_t shadow_color);

/**
 * Loads a font file into a slot; set_current_font() then selects it. A slot already
 * loaded is emptied first, and after any failure from the opening of the file on the
 * slot stays empty.
 *
 * A font file is a 32-byte little-endian header ("KF", the format byte 12, one byte
 * unused, then height, width and baseline as 16-bit numbers, first and last character,
 * 20 bytes unused) followed by the glyphs of the characters first to last, each height
 * rows of (width + 7) / 8 bytes. A row is one little-endian number (16 bits for widths
 * 9 to 16, 24 bits for 17 to 24, ...) whose lowest bit is the rightmost pixel: the
 * pixels are right-aligned, bit k the pixel k columns left of the right edge, and the
 * bits above the width are not drawn.
 * @param font_number the slot, 2 to 6
 * @param filename the file's path; null cannot be opened
 * @return 0; -1 with error ::GW_ERR_FONT for a slot outside 2 to 6 (no file touched),
 *         ::GW_ERR_OPEN when the file cannot be opened, ::GW_ERR_FONT when it is not a
 *         font file (a short or wrong header, a height or width of 0 or less, a last
 *         character below the first, more than 65,535 bytes of glyphs, or fewer glyph
 *         bytes than the header promises), ::GW_ERR_MEMORY when memory runs out.
 */
int16_t load_font(int8_t font_number, const char* filename);

/**
 * Empties a font slot and releases its glyphs (kept while they are the current font's,
 * until the next set_current_font()).
 * @param font_number the slot, 2 to 6
 * @return 0; -1 with error ::GW_ERR_FONT for another number, or ::GW_ERR_NOT_LOADED when
 *         the slot is empty.
 */
int16_t free_font(int8_t font_number);

/**
 * Tells whether a font slot holds a font.
 * @param font_number the slot, 2 to 6
 * @return 1 if loaded, 0 if not; 0 with error ::GW_ERR_FONT for a number outside 2 to 6.
 */
int16_t is_font_loaded(int8_t font_number);

/** @} */

/**
 * @defgroup bitmaps Blocks and images
 * Blocks are rectangles of pixels in the caller's memory, one byte a pixel, at any
 * column and of any width; they are written through the rows, with the transparency in
 * force when they are drawn. A block buffer is the height and the width as
 * little-endian 16-bit words, the pixels row by row, and one spare byte; block_size()
 * gives its size. Block files are "VGA BLOCK", 1Ah and the same header and pixels.
 *
 * Images are sprites kept in image space, the video memory after the pages, and drawn
 * by latch copies: fast, at any pixel position, with their transparent pixels (decided
 * when they were captured) left out. Image space is handed out forwards only and is
 * emptied all at once.
 *
 * Each call that takes a page works on that page and leaves the draw page as it was.
 * @{
 */

/**
 * Copies a rectangle of a page into a block buffer, header included. The corners are
 * inclusive; a height or width of 0 (a corner one row or column before the other)
 * gives an empty block.
 *
 * Off the page: a corner off the page is refused.
 * @param page 0, 1 or 2
 * @param x1,y1 the top left corner
 * @param x2,y2 the bottom right corner
 * @param buffer at least block_size(x1, y1, x2, y2) bytes; not null
 * @return 0; -1 with error ::GW_ERR_COORD for a corner off the page or a rectangle
 *         reversed by more than one, ::GW_ERR_PAGE for another page.
 */
int16_t get_block(int8_t page, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer);

/**
 * Draws a block with its top left pixel at (x, y), with the transparency in force now.
 *
 * Off the page: clipped; the block may lie anywhere.
 * @param page 0, 1 or 2
 * @param x,y where its top left pixel goes
 * @param buffer a block buffer, as get_block() fills it; not null
 * @return 0; -1 with error ::GW_ERR_PAGE for another page, ::GW_ERR_BLOCK_SIZE when the
 *         header's height or width is negative (nothing drawn).
 */
int16_t put_block(int8_t page, int16_t x, int16_t y, const uint8_t* buffer);

/**
 * Copies a rectangle from one page to a place on another (or the same), row by row
 * from the top, with the transparency in force. On one page with the destination
 * overlapping further down, later rows read what earlier ones wrote: move_block() is
 * the call for that. Corners given in reverse copy nothing and succeed.
 *
 * Off the page: a source corner off the page is refused; the destination is clipped.
 * @param source_page 0, 1 or 2
 * @param x1,y1 the top left corner of the source
 * @param x2,y2 its bottom right corner, inclusive
 * @param dest_page 0, 1 or 2
 * @param dest_x,dest_y where the top left pixel goes
 * @return 0; -1 with error ::GW_ERR_COORD for a corner off the page, ::GW_ERR_PAGE for
 *         another page.
 */
int16_t copy_block(int8_t source_page, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                   int8_t dest_page, int16_t dest_x, int16_t dest_y);

/**
 * Moves a rectangle to another place on the same page, correct also where the two
 * overlap; the source keeps what the copy does not cover. Transparency applies.
 *
 * Off the page: a corner off the page is refused; the destination is clipped.
 * @param page 0, 1 or 2
 * @param x1,y1 the top left corner
 * @param x2,y2 the bottom right corner, inclusive
 * @param dest_x,dest_y where the top left pixel goes
 * @return 0; -1 with error ::GW_ERR_COORD for a corner off the page or reversed corners,
 *         ::GW_ERR_PAGE for another page.
 */
int16_t move_block(int8_t page, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t dest_x,
                   int16_t dest_y);

/**
 * The size of a block buffer for a rectangle: height x width + 5 (the header and the
 * spare byte). Nothing is checked. A whole page needs 76,805 bytes.
 * @param x1,y1 the top left corner
 * @param x2,y2 the bottom right corner, inclusive
 * @return bytes.
 */
int32_t block_size(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

/**
 * Writes a rectangle of a page to a block file, which is created or emptied first.
 * Corners given in reverse write the header alone.
 *
 * Off the page: a corner off the page is refused.
 * @param page 0, 1 or 2
 * @param x1,y1 the top left corner
 * @param x2,y2 the bottom right corner, inclusive
 * @param filename the file's path; null cannot be created
 * @return 0; -1 with error ::GW_ERR_COORD for a corner off the page, ::GW_ERR_PAGE for
 *         another page, ::GW_ERR_CREATE when the file cannot be created or written.
 */
int16_t save_block(int8_t page, int16_t x1, int16_t y1, int16_t x2, int16_t y2, const char* filename);

/**
 * Draws a block file with its top left pixel at (x, y), with the transparency in force.
 *
 * Off the page: clipped; the block may lie anywhere.
 * @param page 0, 1 or 2
 * @param x,y where its top left pixel goes
 * @param filename the file's path; null cannot be opened
 * @return 0; -1 with error ::GW_ERR_PAGE for another page, ::GW_ERR_OPEN when the file
 *         cannot be opened, ::GW_ERR_SIGNATURE when it is not a block file or ends early
 *         (what it held up to there stays drawn), ::GW_ERR_BLOCK_SIZE when its header's
 *         height or width is negative (nothing drawn), as put_block() gives.
 */
int16_t load_block(int8_t page, int16_t x, int16_t y, const char* filename);

/**
 * Captures a rectangle of a page as an image, into image space. Columns are taken in
 * whole 4-pixel groups, from x1 rounded down to a multiple of 4 up to, not including,
 * x2 rounded to the nearest multiple of 4, halves up (x2 = 2 to 5 ends the capture at
 * column 4, 6 to 9 at column 8), and rows y1 to y2 - 1. With transparency on, the
 * pixels of the transparent colour are left out of the image for good.
 * It takes image_size() bytes of image_space_left().
 *
 * Off the page: a corner off the page is refused.
 * @param page 0, 1 or 2
 * @param x1,y1 the top left corner
 * @param x2,y2 the far corner, as above
 * @return the new image, which free_image() releases; null with error ::GW_ERR_COORD
 *         for a corner off the page, no rows, no 4-pixel group of columns (x2 rounded
 *         not beyond x1 rounded) or too little image space, ::GW_ERR_PAGE for another page, ::GW_ERR_MEMORY or
 *         ::GW_ERR_MASK_MEMORY when memory runs out. A failure takes no image space.
 */
IMAGE* get_image(int8_t page, int16_t x1, int16_t y1, int16_t x2, int16_t y2);

/**
 * Draws an image with its left edge at column x and its top row at y, at any pixel
 * position, leaving out the pixels that were transparent when it was captured; the
 * transparency setting now plays no part.
 *
 * Off the page: clipped to the page named; nothing outside it changes.
 * @param image an image from get_image()
 * @param page 0, 1 or 2
 * @param x,y where its top left pixel goes
 * @return 0; -1 with error ::GW_ERR_PAGE for another page, ::GW_ERR_NULL_IMAGE for a
 *         null image.
 */
int16_t put_image(IMAGE* image, int8_t page, int16_t x, int16_t y);

/**
 * Erases an image drawn at (x, y) by copying back, from a clean background page, the
 * whole 4-pixel groups that put_image() at the same place can cover.
 *
 * Off the page: clipped to the page named; nothing outside it changes.
 * @param image the image drawn
 * @param background_page 0, 1 or 2: the page holding the background
 * @param page 0, 1 or 2: the page to erase on
 * @param x,y where the image was drawn
 * @return 0; -1 with error ::GW_ERR_PAGE when either page is another value,
 *         ::GW_ERR_NULL_IMAGE for a null image.
 */
int16_t erase_image(IMAGE* image, int8_t background_page, int8_t page, int16_t x, int16_t y);

/**
 * Releases an image's record and mask; null does nothing. Its image space is not given
 * back: only free_image_space() and free_expanded_image_space() do that, all at once.
 * @param image an image from get_image(), or null
 */
void free_image(IMAGE* image);

/**
 * Empties image space (7,932 bytes). Images captured before must not be drawn or
 * erased with again; release them with free_image().
 */
void free_image_space(void);

/**
 * Empties image space and extends it over page 2 (27,132 bytes). While images are kept
 * there, page 2 must not be drawn on or shown; free_image_space() gives it back.
 */
void free_expanded_image_space(void);

/**
 * The image space still free.
 * @return bytes.
 */
uint16_t image_space_left(void);

/**
 * The image space that get_image() would take for a rectangle: four shifted copies.
 * Nothing is checked.
 * @param x1,y1 the top left corner
 * @param x2,y2 the far corner, as for get_image()
 * @return bytes; 0 for no rows or no 4-pixel group of columns (which get_image() refuses).
 */
uint16_t image_size(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

/** @} */

/**
 * @defgroup screens Screen files
 * Whole pages in files: raw screen files of the library's own ("GLIMWAVE PAGE DUMP",
 * 1Ah, then the 76,800 pixels column by column, no palette) and PCX pictures (version
 * 5, 8 bits a pixel, one plane, run-length encoded, the 256-colour palette at the end).
 * Each works on the page named and leaves the draw page as it was; the loaders write
 * every pixel whatever the transparency.
 * @{
 */

/**
 * Writes a whole page to a raw screen file, which is created or emptied first.
 * @param page 0, 1 or 2
 * @param filename the file's path; null cannot be created
 * @return 0; -1 with error ::GW_ERR_PAGE for another page, ::GW_ERR_CREATE when the file
 *         cannot be created or written.
 */
int16_t save_screen(int8_t page, const char* filename);

/**
 * Draws a raw screen file over a whole page. The palette is not changed.
 * @param page 0, 1 or 2
 * @param filename the file's path; null cannot be opened
 * @return 0; -1 with error ::GW_ERR_PAGE for another page, ::GW_ERR_OPEN when the file
 *         cannot be opened, ::GW_ERR_SIGNATURE when it is not a raw screen file (the
 *         page untouched) or ends early (what it held up to there stays drawn).
 */
int16_t load_screen(int8_t page, const char* filename);

/**
 * Writes a whole page as a 320 x 240 PCX picture with the DAC's palette, which is also
 * left in ::_palette. The file is created or emptied first.
 * @param page 0, 1 or 2
 * @param filename the file's path; null cannot be created
 * @return 0; -1 with error ::GW_ERR_PAGE for another page, ::GW_ERR_CREATE when the file
 *         cannot be created or written.
 */
int16_t save_pcx_screen(int8_t page, const char* filename);

/**
 * Draws a PCX picture of 8 bits a pixel on a page, at the position its header gives
 * (0, 0 for most pictures), and with use_palette also takes its colours.
 *
 * Off the page: the part right of or below the page is dropped; pixels left of or
 * above it are refused one by one (error ::GW_ERR_COORD) while the call goes on.
 * @param page 0, 1 or 2
 * @param filename the file's path; null cannot be opened
 * @param use_palette not 0: when the file ends with a palette, it goes into ::_palette
 *        and, at the next vertical retrace, into the DAC; a file without one keeps the
 *        colours and reports nothing
 * @return 0; -1 with error ::GW_ERR_PAGE for another page, ::GW_ERR_OPEN when the file
 *         cannot be opened, ::GW_ERR_SIGNATURE for a file that is not a PCX picture of
 *         8 bits a pixel in one plane, or describes no pixels (0 bytes a line, or its
 *         window's xmin above its xmax or ymin above its ymax; nothing drawn), or ends
 *         early (what it held up to there stays drawn).
 */
int16_t load_pcx_screen(int8_t page, const char* filename, int8_t use_palette);

/** @} */

/**
 * @defgroup mouse Mouse
 * The mouse driver, the button and click queries, and the software cursor.
 *
 * The driver reports to the library at interrupt time, which in this PC comes when the
 * program reads the clock, tests the keyboard or waits for the display (get_clock(),
 * the delays, gw_key_waiting(), show_page(), set_palette()): a loop that waits for the
 * mouse must do one of those. Clicks are timed in ticks; a click stays reported until
 * its click window has passed, however often it is read.
 *
 * The cursor is a 12 x 12 shape painted on the mouse page with the pixels beneath it
 * saved. Drawing calls do not hide it: hide it with hide_mouse() before drawing where
 * it lies (or loading a whole page under it), and show it again afterwards.
 * @{
 */

/**
 * Finds the mouse driver and attaches to it: the pointer is confined to 0 to
 * ::_mouse_maxx and 0 to ::_mouse_maxy, the driver reports every event, and the click
 * trackers start idle. The cursor stays hidden, and ::_mousex and ::_mousey keep their
 * values (160, 120 at start) until the pointer moves or set_mouse_pos() is called.
 * A program that attached calls reset_mouse() before it ends. Sets no error.
 * @return 0; -1 when there is no mouse driver.
 */
int8_t init_mouse(void);

/**
 * Detaches from the driver: no more events come in. Hide the cursor first; after this
 * show_mouse() and hide_mouse() do nothing.
 */
void reset_mouse(void);

/**
 * Moves the pointer, and the cursor with it when it is shown. Without a driver the
 * position is still kept.
 *
 * Off the page: refused.
 * @param x,y the new position
 * @return 0; -1 with error ::GW_ERR_COORD for a point off the page, nothing moved.
 */
int16_t set_mouse_pos(int16_t x, int16_t y);

/**
 * Tells whether a button is down.
 * @return 1 when the latest button event left a button down, else 0.
 */
int16_t is_mouse_press(void);

/**
 * Tells whether a button was released lately; steps the click trackers first.
 * @return 1 when a button was down before the latest button event (as after a release),
 *         until its tracker clears it once the click window has passed; else 0.
 */
int16_t is_mouse_release(void);

/**
 * The button held down and where it was pressed.
 * @return button 1, 2 or 4 and its press position; button 0 at the pointer when no
 *         single button is down.
 */
MOUSE_BUTTON get_mouse_press(void);

/**
 * The button the latest button event released, and where.
 * @return button 1, 2 or 4 and its release position; button 0 at the pointer when
 *         is_mouse_release() would say 0 or several buttons qualify.
 */
MOUSE_BUTTON get_mouse_release(void);

/**
 * Where the left button last went down.
 * @return the position; 0, 0 before any press.
 */
MOUSE_COORD get_left_press(void);

/**
 * Where the left button last came up.
 * @return the position; 0, 0 before any release.
 */
MOUSE_COORD get_left_release(void);

/**
 * Where the right button last went down.
 * @return the position; 0, 0 before any press.
 */
MOUSE_COORD get_right_press(void);

/**
 * Where the right button last came up.
 * @return the position; 0, 0 before any release.
 */
MOUSE_COORD get_right_release(void);

/**
 * Where the middle button last went down.
 * @return the position; 0, 0 before any press.
 */
MOUSE_COORD get_middle_press(void);

/**
 * Where the middle button last came up.
 * @return the position; 0, 0 before any release.
 */
MOUSE_COORD get_middle_release(void);

/**
 * Tells whether a button has been clicked (pressed and released) within the click
 * window. Reads the trackers without stepping them: without mouse events or a stepping
 * call the answer stays as it is.
 * @return 1 for a click or a double click, else 0.
 */
int16_t is_mouse_click(void);

/**
 * Tells whether a button has been double-clicked (two clicks, the second press within
 * the click window of the first click). Reads the trackers without stepping them.
 * @return 1 or 0.
 */
int16_t is_mouse_dclick(void);

/**
 * The clicked button; steps the click trackers first. Reading it does not consume the
 * click.
 * @return the first of left, right, middle clicked or double-clicked, with the position
 *         of its press; button 0 at the pointer when none is.
 */
MOUSE_BUTTON get_mouse_click(void);

/**
 * The double-clicked button; steps the click trackers first.
 * @return the first of left, right, middle double-clicked, with the position of its
 *         second press; button 0 at the pointer when none is.
 */
MOUSE_BUTTON get_mouse_dclick(void);

/**
 * Sets the click window: how long a click (and each step of a double click) stays
 * valid. 18 ticks, about a second, until changed.
 * @param ticks the window, 0 to 65,535 ticks
 */
void adjust_mouse_click(uint16_t ticks);

/**
 * Gives the cursor a shape of its own, 12 x 12 pixels row by row, its hot spot the top
 * left pixel. A cursor on show takes the new look at its next redraw. Null pointers
 * change nothing.
 * @param cursor_colors 144 colour bytes
 * @param cursor_mask 144 bytes: not 0 where the cursor is painted, 0 where the page
 *        shows through
 */
void set_mouse_cursor(const uint8_t* cursor_colors, const uint8_t* cursor_mask);

/** Gives the cursor back its own shape: an arrow, black outline, white body. */
void default_mouse_cursor(void);

/**
 * Shows the cursor at the pointer, on the mouse page; from now on it follows the
 * pointer. Does nothing without a mouse driver or when it is already shown.
 *
 * Off the page: the cursor is clipped at the right and bottom edges, each pixel dropped
 * setting error ::GW_ERR_COORD.
 */
void show_mouse(void);

/**
 * Hides the cursor, putting back the pixels it covered. Does nothing without a mouse
 * driver or when it is hidden.
 */
void hide_mouse(void);

/**
 * Tells whether the cursor is shown.
 * @return 1 or 0.
 */
int16_t is_mouse_visible(void);

/**
 * The pointer's position.
 * @return ::_mousex and ::_mousey.
 */
MOUSE_COORD get_mouse_coord(void);

/**
 * Chooses the page the cursor is drawn on (0 at start), whatever page is drawn or shown.
 * Neither hides nor redraws it: hide it first.
 * @param page 0, 1 or 2
 * @return 0; -1 with error ::GW_ERR_PAGE for another page, the mouse page unchanged.
 */
int16_t set_mouse_page(int8_t page);

/** @} */

/**
 * @defgroup timing Clock, delays, tones
 * Time in ticks of the BIOS clock, about 18.2 a second (54.9 ms each), and tones from
 * the PC speaker. Reports nothing.
 * @{
 */

/**
 * The BIOS tick count.
 * @return ticks since midnight; the count restarts from 0 after 1,573,040 ticks.
 */
uint32_t get_clock(void);

/**
 * Waits until the tick count has advanced by a number of ticks: between ticks - 1 and
 * ticks tick periods, since the first tick may come at once. A wait across midnight
 * lasts its length.
 * @param ticks 0 (no wait) to 65,535
 */
void delay_ticks(uint16_t ticks);

/**
 * Waits a number of the library's seconds of 18 ticks (about 0.989 s) each.
 * @param seconds 0 (no wait) to 65,535
 */
void delay_seconds(uint16_t seconds);

/**
 * Starts a tone, or changes the one sounding, and returns: it sounds until sound_off().
 * The timer divides 1,193,280 Hz by the frequency.
 * @param frequency in hertz; 0 silences the speaker, and 1 to 18 play the lowest tone
 *        the timer makes (about 18.2 Hz)
 */
void sound_on(uint16_t frequency);

/** Silences the speaker. */
void sound_off(void);

/**
 * Plays a tone for a number of ticks and silences the speaker, then returns.
 * @param frequency in hertz, as for sound_on()
 * @param ticks its length, as for delay_ticks()
 */
void play_sound(uint16_t frequency, uint16_t ticks);

/** @} */

/**
 * @defgroup startup Start-up
 * What the start-up offers the program beside the library: checkpoints for the host's
 * recorders, the keyboard, and the program's entry point.
 * @{
 */

/**
 * Marks a moment worth keeping: with the host option --dump DIR, the start-up writes
 * the pages, the palette and the state to DIR/NN-NAME/; with --contact-sheet the
 * picture shown goes into the sheet. Without them, does nothing.
 * @param name the checkpoint's name; null is an empty name
 */
void gw_checkpoint(const char* name);

/**
 * Is a key waiting in the keyboard buffer? Does not wait and does not take the key:
 * it stays in the buffer.
 * @return 1 or 0.
 */
int16_t gw_key_waiting(void);

/**
 * Takes the next key from the keyboard buffer, waiting for one if none is there, and
 * returns it as the BIOS keyboard service gives it: the scan code in the high byte and
 * the character in the low byte. Function and cursor keys have character 0 (F1 is
 * 3B00h, Up 4800h, Left 4B00h); Ctrl with a letter gives the control character (Ctrl+S
 * is 1F13h); Esc is 011Bh, Enter 1C0Dh. To read without waiting, ask gw_key_waiting()
 * first.
 * @return the key: scan code << 8 | character.
 */
uint16_t gw_read_key(void);

/**
 * One of the program's own arguments: those that are not the start-up's options,
 * wherever they stand, and whatever follows "--". Only a program that says which
 * arguments it takes gets any: it defines gw_usage(); without it the start-up refuses
 * any argument that is not one of its options.
 * @param index 0 for the first argument.
 * @return the argument, or a null pointer past the last one.
 */
const char* gw_argument(int16_t index);

/**
 * Defined by a program that takes arguments of its own, for instance
 * `const char* gw_usage(void) { return "[FILE]"; }`; `--help` shows the text after the
 * program's name. The start-up does not define it.
 * @return the arguments' synopsis.
 */
const char* gw_usage(void);

/**
 * The program's own entry point, called by the start-up.
 * @return the program's exit status.
 */
int gw_main(void);

/** @} */

#ifdef __cplusplus
}
#endif

/** The program's `main` becomes gw_main; the start-up owns the real one. */
#if !defined(GLIMWAVE_NO_MAIN) && !defined(GLIMWAVE_INTERNAL)
#define main gw_main
#endif

#endif /* GLIMWAVE_H */
