// The library's internal routines and state, shared between its modules. Nothing here
// is part of the public interface; tests may use it to reach below that interface.
#pragma once

#define GLIMWAVE_INTERNAL 1
#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "glimwave.h"
#include "pc.h"

extern "C" {

// --------------------------------------------------------------- display core
extern uint8_t _work_buf[1024];  // scratch: one row of pixels, or the circle step table

void _set_mode(void);
int16_t _valid_coord(int16_t x, int16_t y);
int16_t _valid_radius(int16_t radius);
void _fix_coord(int16_t* x, int16_t* y);
void _write4(uint16_t offset, uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3);
int16_t _read1(uint16_t offset, uint8_t plane);
void _get_row(int16_t x, int16_t y, int16_t count, uint8_t* buf);
void _put_row(int16_t x, int16_t y, int16_t count, const uint8_t* buf);
void _copypage(uint16_t dest, uint16_t src);
void _enable_copy4(void);
void _copy4(uint16_t dest, uint16_t src);
void _copy4masked(uint16_t dest, uint16_t src, uint8_t mask);
void _disable_copy4(void);

// --------------------------------------------------------------- drawing
void _rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t color);
void _ecircle(int16_t x, int16_t y, int16_t radius, uint8_t color);
void _scircle(int16_t x, int16_t y, int16_t radius, uint8_t color);
void _calc_circle(int16_t radius);

// --------------------------------------------------------------- text
void _get_fonts(void);

// --------------------------------------------------------------- mouse
void _init_mouse(void);
void _set_mouse_pos(int16_t x, int16_t y);
void _mouse_handler(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx);
void _mmachine(void);
void _mcursor(void);

// --------------------------------------------------------------- sound
void _sound_on(uint16_t divisor);

// Puts every state variable of the library back to its value at program start, as a
// freshly loaded program has it. For tests, which start many programs in one process.
void _gw_reset_state(void);

}  // extern "C"

namespace gw {

// Plane offsets where the three pages begin.
inline constexpr uint16_t kPageBase[3] = {0x0000, 0x4B00, 0x9600};
inline constexpr uint16_t kPageBytes = 0x4B00;
inline constexpr uint16_t kImageSpaceBase = 0xE100;
inline constexpr uint16_t kExpandedImageSpaceBase = 0x9600;
inline constexpr uint16_t kImageSpaceEnd = 0xFFFC;

// Adapter ports and register indices the library programs.
inline constexpr uint16_t kSeqIndex = 0x3C4, kSeqData = 0x3C5;
inline constexpr uint16_t kGcIndex = 0x3CE, kGcData = 0x3CF;
inline constexpr uint16_t kCrtcIndex = 0x3D4, kCrtcData = 0x3D5;
inline constexpr uint16_t kInputStatus1 = 0x3DA;
inline constexpr uint16_t kMiscOutput = 0x3C2;
inline constexpr uint8_t kMapMask = 0x02, kReadMapSelect = 0x04, kBitMask = 0x08;

// Offset of pixel (x, y) of the draw page, in 16-bit arithmetic, and its plane; x is
// divided by 4 rounding towards minus infinity so a negative x lands correctly.
// (The page is widened to 32 bits as it is read, which gives the same low 16 bits:
// read into a 16-bit register it would wait for whatever that register held before,
// such as the previous call's result.)
inline uint16_t pixel_offset(int16_t x, int16_t y) {
    return uint16_t(unsigned(int(_draw_page)) * kPageBytes + unsigned(80 * y) + unsigned(x >> 2));
}
inline uint8_t pixel_plane(int16_t x) { return uint8_t(x & 3); }

// A call fails: the code goes into _video_error and the result is -1.
inline int16_t fail(int16_t code) {
    _video_error = code;
    return -1;
}

// The check of _valid_coord, for the pixel paths that call it on every pixel.
inline int16_t valid_coord(int16_t x, int16_t y) {
    if (x >= 0 && x <= 319 && y >= 0 && y <= 239) return 0;
    _video_error = GW_ERR_COORD;
    return -1;
}

// getcolor and point themselves, inline: the fill and text go through them for every
// pixel, and the call would be a good part of the cost.
// Each is an OUTW of the plane (Read Map Select, or Map Mask) and then the byte.
inline int16_t getcolor_inline(int16_t x, int16_t y) {
    return pc::video_point_read(pixel_offset(x, y), pixel_plane(x));
}
// point's write for a pixel known to be on the page.
inline void put_pixel(int16_t x, int16_t y, uint8_t color) {
    pc::video_point_write(pixel_offset(x, y), pixel_plane(x), color);
}
inline int16_t point_inline(int16_t x, int16_t y, uint8_t color) {
    if (valid_coord(x, y)) return -1;  // _valid_coord
    put_pixel(x, y, color);
    return 0;
}

// ------------------------------------------------------------ rows at once
//
// The loops that call the row primitives (or point) row after row, as one call each:
// every access the loop makes, in its order, with its time, done by one call into the
// PC. The machine's reference runs (pc::access_by_access) take the loops themselves,
// so that a run both ways proves these.

// _put_row(x, y + r, count, buf + r * stride) for each r from 0 to rows - 1.
void put_rows(int16_t x, int y, int16_t count, int rows, const uint8_t* buf, long stride);
// _get_row(x, y + r, count, buf + r * stride) for each r from 0 to rows - 1.
void get_rows(int16_t x, int y, int16_t count, int rows, uint8_t* buf, long stride);
// point(x + i, y, buf[i]) for each of `count` pixels of a row wholly on the page.
void point_row(int16_t x, int16_t y, int count, const uint8_t* buf);

// ------------------------------------------------------------ drawing

// The rotating plane mask of the pixel walks: the plane bit in both halves of the
// byte (11h, 22h, 44h, 88h). Rotated left it selects the next plane to the right and
// is back at 11h when the walk enters the next 4-pixel group; rotated right it selects
// the plane to the left and reaches 88h when the walk enters the group before.
inline uint8_t plane_mask(int x) { return uint8_t(0x11 << (x & 3)); }
inline uint8_t rotate_left(uint8_t m) { return uint8_t(m << 1 | m >> 7); }
inline uint8_t rotate_right(uint8_t m) { return uint8_t(m >> 1 | m << 7); }

// Writes one colour into video memory for the drawing primitives. Sequencer index 2 is
// selected once; after that Map Mask is written through the data port only when the
// planes to be written change, so a walk makes one register write per change of plane
// and a run of pixels along a row one per 4-pixel group at most.
class PlaneWriter {
public:
    explicit PlaneWriter(uint8_t color) : color_(color) { pc::outp(kSeqIndex, kMapMask); }

    // The pixels of the planes in `planes` at `offset`.
    void put(uint16_t offset, uint8_t planes) {
        if (planes != planes_) {
            pc::outp(kSeqData, planes);
            planes_ = planes;
        }
        pc::video_write(offset, color_);
    }

    // `count` pixels of one row from `offset`, the first in plane `plane`: the mask,
    // its plane bit doubled (11h, 22h, 44h, 88h), rotates left a pixel and brings the
    // next offset when it comes back to 11h. A pixel a write, as the rows go; every
    // pixel but perhaps the first changes the plane, so all but it are a row run.
    void run(uint16_t offset, unsigned plane, int count) {
        if (count <= 0) return;
        if (uint8_t(0x11u << plane) == planes_) {  // the first pixel's plane is selected already
            put(offset, planes_);
            if (++plane == 4) plane = 0, ++offset;
            if (--count == 0) return;
        }
        pc::video_fill_row(offset, uint8_t(0x11u << plane), uint32_t(count), color_);
        planes_ = uint8_t(0x11u << ((plane + unsigned(count) - 1) & 3));  // the last pixel's
    }

private:
    uint8_t color_;
    uint8_t planes_ = 0xFF;  // not a value the walks write: the first put writes Map Mask
};

// Offset of (x, y) of the draw page for coordinates that may lie far off it; the same
// formula as pixel_offset, taken modulo 65,536, with x divided by 4 rounding down.
inline uint16_t wide_offset(int x, int y) {
    return uint16_t(unsigned(int(_draw_page)) * kPageBytes + unsigned(80 * y) + unsigned(x >> 2));
}

// What both circle walkers do before they walk: nothing for a radius outside 0 to 319,
// the centre alone for radius 0 (point refuses it off the page), otherwise the step
// table for the radius in _work_buf. `count` is 0 when there is nothing to walk.
struct StepTable {
    int count = 0;
    const uint8_t* steps = nullptr;
};
inline StepTable circle_steps(int16_t x, int16_t y, int16_t radius, uint8_t color) {
    if (radius < 0 || radius > 319) return {};
    if (radius == 0) {
        point(x, y, color);
        return {};
    }
    _calc_circle(radius);
    return {_work_buf[0] | _work_buf[1] << 8, _work_buf + 2};
}

// Most positions the fill's ring queue held pending at once during the latest paint.
int paint_queue_high_water();

// ------------------------------------------------------------ text

// A font as the drawing calls see it: the current font, a built-in one or a slot's.
struct FontInfo {
    int16_t height = 16;
    int16_t width = 8;
    int16_t baseline = 3;
    uint8_t first = 0;
    uint8_t last = 127;
    const uint8_t* glyphs = nullptr;
};

// The text settings, one set for the whole program, and the current font.
struct TextSettings {
    int8_t font_number = 0;
    uint8_t alignment = 0, justify = 0, direction = 0;
    uint8_t bgcolor = 0, fgcolor = 15;
    uint8_t xmagnify = 1, ymagnify = 1;
    FontInfo font;
};
extern TextSettings text_state;

// Fetches the BIOS table pointers the first time any text is drawn.
void fetch_fonts_once();

// Module state resets, called by _gw_reset_state.
void reset_display_state();
void reset_image_state();
void reset_draw_state();
// What the circles keep for the latest radius (their step table, an outline's and a
// filled circle's shape), forgotten by reset_draw_state.
void forget_circle_table();
void forget_outline_shape();
void forget_filled_shape();
void reset_text_state();
void reset_sound_state();
void reset_mouse_state();
void reset_cursor_state();

// The mouse cursor and the latch-copy state. _enable_copy4 calls hold_cursor and
// _disable_copy4 release_cursor: in between, the event handler does not paint the
// cursor (every write would store latches); a redraw that fell due meanwhile is done
// by release_cursor.
void hold_cursor();
void release_cursor();
// The event handler's redraw when the pointer moved and the cursor is shown.
void cursor_moved();

// ------------------------------------------------------------ pages, clock, files

inline bool valid_page(int8_t page) { return page >= 0 && page <= 2; }

// The BIOS tick count restarts from 0 at midnight, after this many ticks.
using pc::kTicksPerDay;

// Opens a file to read, in binary mode; null when it cannot be opened, and for a
// folder, which opens on some systems but holds no bytes to read.
inline std::FILE* open_for_reading(const char* name) {
    std::FILE* f = name ? std::fopen(name, "rb") : nullptr;
    struct stat st;
    if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

// The bytes a reader reads: an open file, one byte at a time through its buffer, or a
// piece of memory (what the fuzz targets feed the readers).
class ByteSource {
public:
    explicit ByteSource(std::FILE* file) : file_(file) {}
    ByteSource(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // The next byte, or EOF at the end.
    int get() {
        if (file_) return getc_unlocked(file_);
        return at_ < size_ ? data_[at_++] : EOF;
    }
    // Up to `count` bytes into `buf`; how many there were before the end.
    std::size_t read(uint8_t* buf, std::size_t count) {
        if (file_) return std::fread(buf, 1, count, file_);
        const std::size_t n = count < size_ - at_ ? count : size_ - at_;
        if (n) std::memcpy(buf, data_ + at_, n);
        at_ += n;
        return n;
    }
    // The whole length, or -1 when it cannot be told.
    long size() {
        if (!file_) return long(size_);
        const long here = std::ftell(file_);
        if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0) return -1;
        const long end = std::ftell(file_);
        return std::fseek(file_, here, SEEK_SET) == 0 ? end : -1;
    }
    // Moves to byte `pos` from the start; false if it cannot.
    bool seek(long pos) {
        if (file_) return std::fseek(file_, pos, SEEK_SET) == 0;
        if (pos < 0 || std::size_t(pos) > size_) return false;
        at_ = std::size_t(pos);
        return true;
    }

private:
    std::FILE* file_ = nullptr;
    const uint8_t* data_ = nullptr;
    std::size_t size_ = 0, at_ = 0;
};

// One byte written through the stream's buffer; false if it failed.
inline bool put_byte(std::FILE* f, int c) { return putc_unlocked(c, f) != EOF; }

// Closes a file that was written to; false if any write, the flush or the close failed.
inline bool close_written(std::FILE* f, bool ok) {
    ok = std::fflush(f) == 0 && ok && !std::ferror(f);
    return std::fclose(f) == 0 && ok;
}

// The readers behind the file functions, on any source of bytes. Each does what its
// public function does once the file is open (the page or slot already checked), and
// leaves the source to its caller.
int16_t load_block_from(ByteSource& in, int8_t page, int16_t x, int16_t y);
int16_t load_screen_from(ByteSource& in, int8_t page);
int16_t load_pcx_screen_from(ByteSource& in, int8_t page, int8_t use_palette);
int16_t load_font_from(ByteSource& in, int8_t font_number);

}  // namespace gw
