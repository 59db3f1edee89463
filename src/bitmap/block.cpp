// Blocks: rectangles of a page held in the caller's memory, and block files on disk.
//
// A block buffer is height and width as little-endian 16-bit words, then the pixels
// row by row, then one spare byte that block_size counts and nobody reads. A block
// file is "VGA BLOCK", 1Ah, and then the same header and pixels without the spare
// byte. Every transfer to and from a page is whole rows through _get_row and _put_row,
// so a block is drawn with the transparency in force when it is drawn; get_block and
// put_block hand all of a block's rows to the PC in one call, with the same accesses.
//
// The file readers stop at the end of the file: what the file held up to there is
// drawn, and the call reports error 4; a header of a negative size draws nothing and
// reports error 5, as put_block does. A file row wider than the work buffer is read
// and drawn in pieces of 1,024 pixels (save_block never writes one above 320, but a
// wider one is still a block, and its part on the page is shown). The savers check
// every byte written and the closing flush, and report a failed write (a full disk)
// as error 9 rather than success; the old file stays whole, as the new one is written
// beside it and renamed when complete (files.h).
#include <algorithm>
#include <cstdio>

#include "display/display.h"
#include "files.h"

namespace {

using gw::valid_page;

constexpr char kSignature[10] = {'V', 'G', 'A', ' ', 'B', 'L', 'O', 'C', 'K', 0x1A};
constexpr int kPiece = int(sizeof _work_buf);

int16_t get_word(const uint8_t* p) { return int16_t(p[0] | p[1] << 8); }

void set_word(uint8_t* p, int16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(uint16_t(v) >> 8);
}

// A row number for the row primitives. Past 32,767 every row is below the page; held
// there rather than wrapped to a negative number, which would be just as far off it.
int16_t row_of(int y) { return int16_t(std::min(y, 32767)); }

}  // namespace

extern "C" {

int16_t get_block(int8_t page, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t* buffer) {
    if (!is_valid_coord(x1, y1) || !is_valid_coord(x2, y2)) return gw::fail(GW_ERR_COORD);
    if (!valid_page(page)) return gw::fail(GW_ERR_PAGE);
    const int16_t height = int16_t(y2 - y1 + 1);
    if (height < 0) return gw::fail(GW_ERR_COORD);
    const int16_t width = int16_t(x2 - x1 + 1);
    if (width < 0) return gw::fail(GW_ERR_COORD);
    const int8_t saved = _draw_page;
    _draw_page = page;
    set_word(buffer, height);
    set_word(buffer + 2, width);
    if (pc::access_by_access())  // the machine's reference runs take the rows one call each
        for (int r = 0; r < height; ++r) _get_row(x1, int16_t(y1 + r), width, buffer + 4 + r * width);
    else
        gw::get_rows(x1, y1, width, height, buffer + 4, width);
    _draw_page = saved;
    return 0;
}

int16_t put_block(int8_t page, int16_t x, int16_t y, const uint8_t* buffer) {
    if (!valid_page(page)) return gw::fail(GW_ERR_PAGE);
    const int16_t height = get_word(buffer);
    if (height < 0) return gw::fail(GW_ERR_BLOCK_SIZE);
    const int16_t width = get_word(buffer + 2);
    if (width < 0) return gw::fail(GW_ERR_BLOCK_SIZE);
    const int8_t saved = _draw_page;
    _draw_page = page;
    if (pc::access_by_access())
        for (int r = 0; r < height; ++r) _put_row(x, row_of(y + r), width, buffer + 4 + long(r) * width);
    else
        gw::put_rows(x, y, width, height, buffer + 4, width);
    _draw_page = saved;
    return 0;
}

int16_t copy_block(int8_t source_page, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                   int8_t dest_page, int16_t dest_x, int16_t dest_y) {
    if (!is_valid_coord(x1, y1) || !is_valid_coord(x2, y2)) return gw::fail(GW_ERR_COORD);
    if (!valid_page(source_page) || !valid_page(dest_page)) return gw::fail(GW_ERR_PAGE);
    // Rows top to bottom, each carried whole through the work buffer. With the same page
    // and an overlapping destination further down, later rows read what earlier ones
    // wrote; move_block is the one for that.
    const int8_t saved = _draw_page;
    const int16_t width = int16_t(x2 - x1 + 1);
    for (int y = y1; y <= y2; ++y) {
        _draw_page = source_page;
        _get_row(x1, int16_t(y), width, _work_buf);
        _draw_page = dest_page;
        _put_row(dest_x, row_of(dest_y + (y - y1)), width, _work_buf);
    }
    _draw_page = saved;
    return 0;
}

int16_t move_block(int8_t page, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t dest_x,
                   int16_t dest_y) {
    if (!is_valid_coord(x1, y1) || !is_valid_coord(x2, y2)) return gw::fail(GW_ERR_COORD);
    if (!valid_page(page)) return gw::fail(GW_ERR_PAGE);
    if (x1 > x2 || y1 > y2) return gw::fail(GW_ERR_COORD);
    const int8_t saved = _draw_page;
    _draw_page = page;
    const int16_t width = int16_t(x2 - x1 + 1);
    const int height = y2 - y1 + 1;
    // Each row is read whole before any of it is written, so sideways overlap is harmless;
    // the row order keeps rows still to be read from being overwritten first.
    auto move_row = [&](int r) {
        _get_row(x1, int16_t(y1 + r), width, _work_buf);
        _put_row(dest_x, row_of(dest_y + r), width, _work_buf);
    };
    if (y1 > dest_y) {
        for (int r = 0; r < height; ++r) move_row(r);
    } else {
        for (int r = height - 1; r >= 0; --r) move_row(r);
    }
    _draw_page = saved;
    return 0;
}

int32_t block_size(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const int16_t height = int16_t(y2 - y1 + 1), width = int16_t(x2 - x1 + 1);
    return int32_t(height) * int32_t(width) + 5;  // the two header words and the spare byte
}

int16_t save_block(int8_t page, int16_t x1, int16_t y1, int16_t x2, int16_t y2, const char* filename) {
    if (!is_valid_coord(x1, y1) || !is_valid_coord(x2, y2)) return gw::fail(GW_ERR_COORD);
    if (!valid_page(page)) return gw::fail(GW_ERR_PAGE);
    gw::ReplacingFile out;
    std::FILE* f = out.open(filename);
    if (!f) return gw::fail(GW_ERR_CREATE);
    const int8_t saved = _draw_page;
    _draw_page = page;
    bool ok = true;
    for (char c : kSignature) ok = ok && gw::put_byte(f, uint8_t(c));
    uint8_t header[4];
    set_word(header, int16_t(y2 - y1 + 1));
    set_word(header + 2, int16_t(x2 - x1 + 1));
    for (uint8_t b : header) ok = ok && gw::put_byte(f, b);
    // A reversed rectangle writes its header and no pixels. After a failed write the
    // rest is not attempted.
    for (int y = y1; ok && y <= y2; ++y)
        for (int x = x1; ok && x <= x2; ++x) ok = gw::put_byte(f, getcolor(int16_t(x), int16_t(y)));
    ok = out.finish(ok);
    _draw_page = saved;
    if (!ok) return gw::fail(GW_ERR_CREATE);
    return 0;
}

int16_t load_block(int8_t page, int16_t x, int16_t y, const char* filename) {
    if (!valid_page(page)) return gw::fail(GW_ERR_PAGE);
    std::FILE* f = gw::open_for_reading(filename);
    if (!f) return gw::fail(GW_ERR_OPEN);
    gw::ByteSource in(f);
    const int16_t result = gw::load_block_from(in, page, x, y);
    std::fclose(f);
    return result;
}

}  // extern "C"

int16_t gw::load_block_from(ByteSource& in, int8_t page, int16_t x, int16_t y) {
    if (!valid_page(page)) return fail(GW_ERR_PAGE);
    // The signature's ninth character is followed by 1Ah, which is not tested.
    uint8_t header[14] = {};
    const std::size_t got = in.read(header, 14);
    bool ok = got >= 10 && std::equal(kSignature, kSignature + 9, header);
    ok = ok && got == 14;
    const int height = get_word(header + 10), width = get_word(header + 12);
    // A negative size is refused as put_block refuses it, with nothing drawn.
    if (ok && (height < 0 || width < 0)) return fail(GW_ERR_BLOCK_SIZE);
    const int8_t saved = _draw_page;
    _draw_page = page;
    // One _put_row per row; a row wider than the work buffer goes in pieces. A piece that
    // starts right of column 32,767 cannot reach the page and is only read.
    for (int r = 0; ok && r < height; ++r) {
        for (int done = 0; ok && done < width; done += kPiece) {
            const int piece = std::min(width - done, kPiece);
            const int n = int(in.read(_work_buf, std::size_t(piece)));
            if (x + done <= 32767) _put_row(int16_t(x + done), row_of(y + r), int16_t(n), _work_buf);
            ok = n == piece;
        }
    }
    _draw_page = saved;
    if (!ok) return fail(GW_ERR_SIGNATURE);
    return 0;
}
