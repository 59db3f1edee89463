// Whole pages in files: the library's own raw screen files and PCX pictures.
//
// A raw screen file is "GLIMWAVE PAGE DUMP", 1Ah, then the 76,800 pixels column by
// column (pixel (x, y) at offset 19 + 240 x + y); it carries no palette and no size.
// A PCX file is version 5, 8 bits per pixel, one plane, run-length encoded, with the
// 256-colour palette after a 0Ch marker at its end. Pixels move through getcolor and
// point (a PCX picture's lines as point's writes for a whole line at once), bytes
// through the stream's buffer.
//
// The readers stop at the end of the file: what the file held up to there stays drawn,
// and the call reports error 4. The savers write beside the old file and put the new
// one in its place when complete (files.h); a failed write (a full disk) leaves the old
// file whole and reports error 9 rather than success.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "display/display.h"
#include "files.h"

namespace {

constexpr char kScreenSignature[] = "GLIMWAVE PAGE DUMP\x1A";  // written without the terminator
constexpr int kScreenSignatureLength = 19;

constexpr int kPcxHeader = 128;
constexpr long kPcxPalette = 769;  // the 0Ch marker and 768 bytes, at the end of the file

using gw::fail;
using gw::put_byte;
using gw::valid_page;

uint16_t word_at(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void set_word_at(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// A run of the encoder: two bytes for a count of two or more, or for a single pixel whose
// colour would read as a count byte; a lone colour below C0h stands for itself.
bool put_run(std::FILE* f, uint8_t v, int n) {
    if (n >= 2) return put_byte(f, 0xC0 + n) && put_byte(f, v);
    if (v >= 0xC0) return put_byte(f, 0xC1) && put_byte(f, v);
    return put_byte(f, v);
}

// Reads the palette at the end of the file when its marker is there. A file too short
// to hold one after its header has none.
void load_pcx_palette(gw::ByteSource& in) {
    const long size = in.size();
    if (size < kPcxHeader + kPcxPalette || !in.seek(size - kPcxPalette)) return;
    if (in.get() != 0x0C) return;
    uint8_t pal[768];
    if (in.read(pal, sizeof pal) != sizeof pal) return;
    for (auto& b : pal) b = uint8_t(b / 4);
    std::memcpy(_palette, pal, sizeof pal);
    set_palette(_palette, 1);
}

// A run's count byte and colour, or a colour alone, from the picture's data: the run's
// length (a count of 0 still gives its colour once) and colour; false at the end of
// the data.
struct Run {
    int length = 0;
    uint8_t color = 0;
};
template <typename Source>
inline bool next_run(Source& in, Run& run) {
    int b = in.get(), n = 1;
    if (b != EOF && (b & 0xC0) == 0xC0) {
        n = b & 0x3F;
        b = in.get();
    }
    if (b == EOF) return false;
    run = {n ? n : 1, uint8_t(b)};
    return true;
}
// The same after its count byte `count`, already read.
template <typename Source>
inline bool next_run_after(Source& in, int count, Run& run) {
    const int b = in.get();
    if (b == EOF) return false;
    run = {(count & 0x3F) ? count & 0x3F : 1, uint8_t(b)};
    return true;
}

// The picture's pixels, lines ymin to ymax of `bytes_per_line` pixels from column
// xmin, drawn pixel by pixel through point: a pixel right of or below the page is
// decoded and dropped, point refuses (error 2) one left of or above it. Runs carry
// over from one line to the next. False if the data ended first.
bool decode_by_points(gw::ByteSource& in, int xmin, int ymin, int ymax, int bytes_per_line) {
    const int maxx = getmaxx(), maxy = getmaxy();
    Run run;
    for (int y = ymin; y <= ymax; ++y) {
        for (int x = xmin; x < xmin + bytes_per_line; ++x) {
            if (run.length == 0 && !next_run(in, run)) return false;
            if (x <= maxx && y <= maxy) point(int16_t(x), int16_t(y), run.color);
            --run.length;
        }
    }
    return true;
}

// The bytes of a source read ahead a piece at a time, handed out one by one. Kept in a
// function's locals (take), the place and end stay in registers: the line's stores
// could otherwise reach them, for all the compiler knows.
struct Pieces {
    gw::ByteSource& in;
    uint8_t buf[4096];
    bool refill(const uint8_t*& at, const uint8_t*& end) {
        at = buf;
        end = buf + in.read(buf, sizeof buf);
        return at != end;
    }
};

// `n` pixels of `color` from `p`: most runs of a picture are short.
inline void fill(uint8_t* p, uint8_t color, int n) {
    if (n > 16) return void(std::memset(p, color, std::size_t(n)));
    const uint64_t v = color * 0x0101010101010101ull;
    if (n >= 8) {
        std::memcpy(p, &v, 8), std::memcpy(p + n - 8, &v, 8);
    } else if (n >= 4) {
        const uint32_t w = uint32_t(v);
        std::memcpy(p, &w, 4), std::memcpy(p + n - 4, &w, 4);
    } else {
        p[0] = color, p[n / 2] = color, p[n - 1] = color;
    }
}

// The same, a line at a time: a run fills its stretch of the line at once, and the
// line's pixels on the page go out together as point's writes (gw::point_row), after
// the refusals point would have made before them (error 2 for pixels left of the page,
// or for a line above it). The machine's reference runs take decode_by_points.
bool decode_by_lines(gw::ByteSource& source, int xmin, int ymin, int ymax, int bytes_per_line) {
    const int maxx = getmaxx(), maxy = getmaxy();
    const int end = xmin + bytes_per_line;                           // one past each line's last column
    const int lo = std::max(xmin, 0), hi = std::min(end - 1, maxx);  // the columns on the page
    Pieces pieces{source, {}};
    const uint8_t *at = pieces.buf, *stop = pieces.buf;
    struct {
        Pieces& pieces;
        const uint8_t*& at;
        const uint8_t*& stop;
        int get() { return at != stop || pieces.refill(at, stop) ? *at++ : EOF; }
    } in{pieces, at, stop};
    uint8_t line[320];
    Run run;
    for (int y = ymin; y <= ymax; ++y) {
        const bool shown = y >= 0 && y <= maxy && lo <= hi;
        int x = xmin;
        bool more = true;
        if (shown && lo == xmin && hi == end - 1) {
            // The whole line on the page, as pictures mostly are. A colour byte alone
            // (a run of one) goes straight into the line.
            while (x < end) {
                if (run.length == 0) {
                    const int b = in.get();
                    if (b != EOF && (b & 0xC0) != 0xC0) {
                        line[x++ - lo] = uint8_t(b);
                        continue;
                    }
                    if (!(more = b != EOF && next_run_after(in, b, run))) break;
                }
                const int k = std::min(run.length, end - x);
                fill(line + (x - lo), run.color, k);
                x += k;
                run.length -= k;
            }
        } else {
            while (x < end) {
                if (run.length == 0 && !(more = next_run(in, run))) break;
                const int k = std::min(run.length, end - x);
                const int from = std::max(x, lo), to = std::min(x + k - 1, hi);
                if (shown && from <= to) fill(line + (from - lo), run.color, to - from + 1);
                x += k;
                run.length -= k;
            }
        }
        // Columns xmin to x - 1 were decoded; point saw those up to maxx, on lines up to maxy.
        if (y <= maxy && xmin <= std::min(x - 1, maxx) && (y < 0 || xmin < 0)) _video_error = GW_ERR_COORD;
        if (shown && x > lo) gw::point_row(int16_t(lo), int16_t(y), std::min(x - 1, hi) - lo + 1, line);
        if (!more) return false;
    }
    return true;
}

}  // namespace

extern "C" {

int16_t save_screen(int8_t page, const char* filename) {
    if (!valid_page(page)) return fail(GW_ERR_PAGE);
    gw::ReplacingFile out;
    std::FILE* f = out.open(filename);
    if (!f) return fail(GW_ERR_CREATE);
    const int8_t saved = _draw_page;
    _draw_page = page;
    bool ok = true;
    for (int i = 0; i < kScreenSignatureLength; ++i) ok = ok && put_byte(f, uint8_t(kScreenSignature[i]));
    for (int16_t x = 0; ok && x < 320; ++x)
        for (int16_t y = 0; ok && y < 240; ++y) ok = put_byte(f, getcolor(x, y));
    ok = out.finish(ok);
    _draw_page = saved;
    return ok ? 0 : fail(GW_ERR_CREATE);
}

int16_t load_screen(int8_t page, const char* filename) {
    if (!valid_page(page)) return fail(GW_ERR_PAGE);
    std::FILE* f = gw::open_for_reading(filename);
    if (!f) return fail(GW_ERR_OPEN);
    gw::ByteSource in(f);
    const int16_t result = gw::load_screen_from(in, page);
    std::fclose(f);
    return result;
}

int16_t load_pcx_screen(int8_t page, const char* filename, int8_t use_palette) {
    if (!valid_page(page)) return fail(GW_ERR_PAGE);
    std::FILE* f = gw::open_for_reading(filename);
    if (!f) return fail(GW_ERR_OPEN);
    gw::ByteSource in(f);
    const int16_t result = gw::load_pcx_screen_from(in, page, use_palette);
    std::fclose(f);
    return result;
}

int16_t save_pcx_screen(int8_t page, const char* filename) {
    if (!valid_page(page)) return fail(GW_ERR_PAGE);
    gw::ReplacingFile out;
    std::FILE* f = out.open(filename);
    if (!f) return fail(GW_ERR_CREATE);
    uint8_t h[kPcxHeader] = {};
    h[0] = 0x0A;  // manufacturer
    h[1] = 5;     // version
    h[2] = 1;     // run-length encoded
    h[3] = 8;     // bits per pixel
    set_word_at(h + 8, uint16_t(getmaxx()));
    set_word_at(h + 10, uint16_t(getmaxy()));
    set_word_at(h + 12, uint16_t(getmaxx() + 1));
    set_word_at(h + 14, uint16_t(getmaxy() + 1));
    h[65] = 1;  // one plane
    set_word_at(h + 66, uint16_t(getmaxx() + 1));
    set_word_at(h + 68, 9);  // palette type, as this library has always written it
    bool ok = true;
    for (uint8_t b : h) ok = ok && put_byte(f, b);
    const int8_t saved = _draw_page;
    _draw_page = page;
    // All 76,800 pixels as one sequence: runs go on across the ends of lines.
    uint8_t v = uint8_t(getcolor(0, 0));
    int n = 0;
    for (int16_t y = 0; ok && y < 240; ++y) {
        for (int16_t x = 0; ok && x < 320; ++x) {
            const uint8_t p = uint8_t(getcolor(x, y));
            if (p == v && n != 63) {
                ++n;
            } else {
                ok = put_run(f, v, n);
                v = p;
                n = 1;
            }
        }
    }
    ok = ok && put_run(f, v, n) && put_byte(f, 0x0C);
    get_palette(_palette);
    for (int i = 0; ok && i < 768; ++i) ok = put_byte(f, _palette[i] * 4);
    ok = out.finish(ok);
    _draw_page = saved;
    return ok ? 0 : fail(GW_ERR_CREATE);
}

}  // extern "C"

int16_t gw::load_screen_from(ByteSource& in, int8_t page) {
    if (!valid_page(page)) return fail(GW_ERR_PAGE);
    const int8_t saved = _draw_page;
    _draw_page = page;
    // The nineteenth byte, 1Ah, is not tested.
    bool ok = true;
    for (int i = 0; i < kScreenSignatureLength; ++i) {
        const int c = in.get();
        ok = ok && c != EOF && (i == kScreenSignatureLength - 1 || c == uint8_t(kScreenSignature[i]));
    }
    for (int16_t x = 0; ok && x < 320; ++x) {
        for (int16_t y = 0; ok && y < 240; ++y) {
            const int c = in.get();
            ok = c != EOF;
            if (ok) point(x, y, uint8_t(c));
        }
    }
    _draw_page = saved;
    return ok ? 0 : fail(GW_ERR_SIGNATURE);
}

int16_t gw::load_pcx_screen_from(ByteSource& in, int8_t page, int8_t use_palette) {
    if (!valid_page(page)) return fail(GW_ERR_PAGE);
    uint8_t h[kPcxHeader] = {};
    const std::size_t got = in.read(h, kPcxHeader);
    // Only 8 bits per pixel in one plane, and a header that describes some lines of
    // some pixels (its window's corners in order, bytes in a line), are read. The
    // window's right edge says no more than that: a line's length is its bytes.
    const int16_t xmin = int16_t(word_at(h + 4)), ymin = int16_t(word_at(h + 6));
    const int16_t xmax = int16_t(word_at(h + 8)), ymax = int16_t(word_at(h + 10));
    const int bytes_per_line = word_at(h + 66);
    if (got < std::size_t(kPcxHeader) || h[0] != 0x0A || h[3] != 8 || h[65] > 1 || bytes_per_line == 0 ||
        xmax < xmin || ymax < ymin)
        return fail(GW_ERR_SIGNATURE);
    const int8_t saved = _draw_page;
    _draw_page = page;
    const bool ok = pc::access_by_access() ? decode_by_points(in, xmin, ymin, ymax, bytes_per_line)
                                           : decode_by_lines(in, xmin, ymin, ymax, bytes_per_line);
    if (ok && use_palette) load_pcx_palette(in);
    _draw_page = saved;
    return ok ? 0 : fail(GW_ERR_SIGNATURE);
}
