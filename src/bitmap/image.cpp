// Images: sprites kept in image space, the video memory after the three pages, and
// drawn with latch copies, one read and one plane-masked write per 4-pixel group.
//
// A latch copy cannot move a pixel to another plane, so every image is stored four
// times, shifted by 0 to 3 pixels, each with one mask byte per group that names the
// planes to write. Transparency is settled at capture: a pixel of the transparent
// colour gets no mask bit. Image space is handed out forwards only and is emptied all
// at once.
//
// A shifted copy k is `width` groups wide (the captured groups and a spare one that
// takes the pixels pushed over the edge); in its column j, plane p holds the image's
// pixel 4j + p - k of the row.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bitmap/bitmap.h"
#include "display/display.h"

extern "C" {

uint16_t _image_space_next = gw::kImageSpaceBase;

}  // extern "C"

namespace {

using gw::valid_page;

// The capture rectangle: from the start of x1's group to x2 + (x2 mod 4), rows y1 up to
// but not including y2. The captured columns are x_start .. x_start + 4 (width - 1) - 1.
struct Capture {
    int x_start, width, rows;
};

Capture capture_of(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const int x_start = x1 - (x1 & 3);
    const int x_end = x2 + (x2 & 3);  // a sum, not a move to the group's end
    return {x_start, (x_end - x_start) / 4 + 1, y2 - y1};
}

// Fewer than two columns would hold no whole 4-pixel group: no image.
bool capturable(const Capture& c) { return c.rows > 0 && c.width >= 2; }

// Planes whose byte is not the transparent colour, while transparency is on.
uint8_t opaque_planes(const uint8_t b[4]) {
    if (_trans_on != 1) return 0x0F;
    uint8_t m = 0;
    for (int p = 0; p < 4; ++p)
        if (b[p] != _transparent_color) m |= uint8_t(1u << p);
    return m;
}

// One column of shifted copy k: its four plane bytes into image space, its mask beside.
void store(IMAGE* im, int k, int n, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t allowed) {
    const uint8_t b[4] = {b0, b1, b2, b3};
    _write4(uint16_t(uint16_t(im->stored_image[k]) + n), b0, b1, b2, b3);
    im->m[k][n] = allowed & opaque_planes(b);
}

// The stores of column j of a row (n is its index in each copy), with the bytes of
// group j - 1 in c and of group j in d: column 0 starts copy k k planes in; the spare
// column holds what the shift pushed over the edge, and copy 0 has nothing there.
void store_column(IMAGE* im, int n, int j, int width, const uint8_t c[4], const uint8_t d[4]) {
    if (j == 0) {
        store(im, 0, n, d[0], d[1], d[2], d[3], 0x0F);
        store(im, 1, n, 0, d[0], d[1], d[2], 0x0E);
        store(im, 2, n, 0, 0, d[0], d[1], 0x0C);
        store(im, 3, n, 0, 0, 0, d[0], 0x08);
    } else if (j < width - 1) {
        store(im, 0, n, d[0], d[1], d[2], d[3], 0x0F);
        store(im, 1, n, c[3], d[0], d[1], d[2], 0x0F);
        store(im, 2, n, c[2], c[3], d[0], d[1], 0x0F);
        store(im, 3, n, c[1], c[2], c[3], d[0], 0x0F);
    } else {
        im->m[0][n] = 0;
        store(im, 1, n, c[3], 0, 0, 0, 0x01);
        store(im, 2, n, c[2], c[3], 0, 0, 0x03);
        store(im, 3, n, c[1], c[2], c[3], 0, 0x07);
    }
}

// Column j's reads of its group (none in the spare column), then its stores.
void capture_column(IMAGE* im, uint16_t a, int n, int j, uint8_t c[4], uint8_t d[4]) {
    if (j < im->width - 1)
        for (int p = 0; p < 4; ++p) d[p] = uint8_t(_read1(uint16_t(a + j), uint8_t(p)));
    store_column(im, n + j, j, im->width, c, d);
}

// A row, one access at a time: each group's four reads, then its column's stores.
void capture_row(IMAGE* im, uint16_t a, int n) {
    uint8_t c[4] = {}, d[4] = {};
    for (int j = 0; j < im->width; ++j) {
        capture_column(im, a, n, j, c, d);
        std::memcpy(c, d, 4);
    }
}

// ---------------------------------------------------------------- capture at once
//
// The rows that capture_row makes one access at a time, made at once in video memory's
// bytes: the four copies are the row's pixels moved k bytes on, with zeros before and
// after, and each mask is the copy's opaque pixels four to a byte. Each row of `rows`
// reads its width - 1 groups (an OUTW and a read a plane) and stores 4 width - 1 group
// columns (an OUTW and a write a plane); the last store writes plane 3, the last read
// is plane 3 of the last row's last group.

struct CaptureRows {
    uint16_t first;  // plane offset of the first row's first group
    int width, rows;
};

// Bit i: pixel i of the `n` at `src` is opaque (n a multiple of 4, at most 320). Whole
// words, the bits past n cleared, and one word more of 0. The reads may go up to 15
// bytes past the row: the rows read are a page's, well inside video memory.
#if defined(__SSE2__)
// The opaque bits of the 16 pixels at p: the bytes that are not the transparent colour
// `t`, while `keep` is all ones (transparency on); with `keep` 0, all of them.
inline uint64_t opaque16(const uint8_t* p, __m128i t, __m128i keep) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(v, t), keep))) ^ 0xFFFFu;
}
inline __m128i transparent_lanes() { return _mm_set1_epi8(char(_transparent_color)); }
inline __m128i keep_lanes() { return _trans_on == 1 ? _mm_set1_epi8(-1) : _mm_setzero_si128(); }
// The opaque bits of the 64 pixels from p on, of which `left` (a multiple of 4) are the row's.
inline uint64_t opaque64(const uint8_t* p, int left, __m128i t, __m128i keep) {
    uint64_t bits = 0;
    if (left > 0) bits = opaque16(p, t, keep);
    if (left > 16) bits |= opaque16(p + 16, t, keep) << 16;
    if (left > 32) bits |= opaque16(p + 32, t, keep) << 32;
    if (left > 48) bits |= opaque16(p + 48, t, keep) << 48;
    if (left < 64) bits &= (uint64_t{1} << (left & 63)) - 1;
    return bits;
}
[[gnu::always_inline]] inline void opaque_bits(const uint8_t* src, int n, uint64_t* bits) {
    const int words = (n + 63) / 64;
    const __m128i t = transparent_lanes(), keep = keep_lanes();
    for (int w = 0; w < words; ++w) bits[w] = opaque64(src + 64 * w, n - 64 * w, t, keep);
    bits[words] = 0;
}
#else
// Eight pixels a step in a 64-bit word: a byte's top bit tells it is not the
// transparent colour, and a multiply gathers the eight top bits into one byte.
[[gnu::always_inline]] inline void opaque_bits(const uint8_t* src, int n, uint64_t* bits) {
    const bool trans = _trans_on == 1;
    const uint64_t tc = uint64_t(_transparent_color) * 0x0101010101010101ull;
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    uint64_t word = 0;
    int i = 0;
    for (; i < n; i += 8) {
        uint64_t v = 0;  // n is a multiple of 4: eight pixels, or the last four
        if (n - i >= 8) std::memcpy(&v, src + i, 8);
        else std::memcpy(&v, src + i, 4);
        uint64_t b = 0xFF;
        if (trans) {
            const uint64_t x = v ^ tc;
            const uint64_t high = (((x & kLow7) + kLow7) | x) & ~kLow7;  // a byte's top bit: not tc
            b = ((high >> 7) * 0x0102040810204080ull) >> 56;
        }
        if (n - i < 8) b &= (1u << (n - i)) - 1;
        word |= b << (i % 64);
        if (i % 64 == 56) bits[i / 64] = word, word = 0;
    }
    if (i % 64 != 0) bits[i / 64] = word;
    bits[(i + 63) / 64] = 0;
}
#endif

// The four copies' masks of one row: copy 0's are the nibbles of the opaque bits, one
// a column (the spare column's is 0, the bits past the pixels being clear); copy k's
// column j is copy 0's column j moved k places up, with the top k bits of column j - 1
// below. A step's stores may run past the row, into the next rows' masks (written
// after), but not past `room` bytes from the row's start.
#if defined(__SSE2__)
// The first `count` (below 16) bytes of v at d.
inline void store_part(uint8_t* d, __m128i v, int count) {
    if (count & 8) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v);
        v = _mm_srli_si128(v, 8), d += 8;
    }
    uint32_t rest = uint32_t(_mm_cvtsi128_si32(v));
    if (count & 4) std::memcpy(d, &rest, 4), rest = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 4))), d += 4;
    if (count & 2) std::memcpy(d, &rest, 2), rest >>= 16, d += 2;
    if (count & 1) *d = uint8_t(rest);
}
// Sixteen columns a step: the 64 opaque bits of the columns as nibbles in bytes, and
// the copies' masks from them with shifts of 16-bit lanes, which carry no bit from
// one byte into the next that the mask of the low four bits would keep.
[[gnu::always_inline]] inline void row_masks(const uint64_t* bits, int width, uint8_t* const m[4], int room) {
    const __m128i low4 = _mm_set1_epi8(0x0F);
    __m128i before = _mm_setzero_si128();  // copy 0's previous sixteen columns
    for (int j = 0; j < width; j += 16) {
        const __m128i v = _mm_cvtsi64_si128(int64_t(bits[j / 16]));
        const __m128i m0 = _mm_unpacklo_epi8(_mm_and_si128(v, low4), _mm_and_si128(_mm_srli_epi16(v, 4), low4));
        const __m128i back = _mm_or_si128(_mm_slli_si128(m0, 1), _mm_srli_si128(before, 15));  // column j - 1
        before = m0;
        const __m128i mk[4] = {
            m0, _mm_and_si128(_mm_or_si128(_mm_slli_epi16(m0, 1), _mm_srli_epi16(back, 3)), low4),
            _mm_and_si128(_mm_or_si128(_mm_slli_epi16(m0, 2), _mm_srli_epi16(back, 2)), low4),
            _mm_and_si128(_mm_or_si128(_mm_slli_epi16(m0, 3), _mm_srli_epi16(back, 1)), low4)};
        if (room - j >= 16) [[likely]]
            for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(m[k] + j), mk[k]);
        else
            for (int k = 0; k < 4; ++k) store_part(m[k] + j, mk[k], width - j);
    }
}
#else
// Four bits to a byte: nibble j of `n` into the low half of byte j.
uint64_t nibbles_to_bytes(uint32_t n) {
    uint64_t t = n;
    t = (t | t << 16) & 0x0000FFFF0000FFFFull;
    t = (t | t << 8) & 0x00FF00FF00FF00FFull;
    return (t | t << 4) & 0x0F0F0F0F0F0F0F0Full;
}
// Eight columns a word.
[[gnu::always_inline]] inline void row_masks(const uint64_t* bits, int width, uint8_t* const m[4], int room) {
    constexpr uint64_t kLow4 = 0x0F0F0F0F0F0F0F0Full;
    uint64_t before = 0;  // copy 0's column j - 1, in the top byte
    for (int j = 0; j < width; j += 8) {
        const int bit = 4 * j;
        uint64_t w = bits[bit / 64] >> (bit % 64);
        if (bit % 64 > 32) w |= bits[bit / 64 + 1] << (64 - bit % 64);
        const uint64_t m0 = nibbles_to_bytes(uint32_t(w));
        const uint64_t back = m0 << 8 | before >> 56;  // byte j: copy 0's column j - 1
        before = m0;
        const uint64_t mk[4] = {m0, ((m0 << 1) | (back >> 3)) & kLow4, ((m0 << 2) | (back >> 2)) & kLow4,
                                ((m0 << 3) | (back >> 1)) & kLow4};
        if (room - j >= 8) [[likely]]
            for (int k = 0; k < 4; ++k) std::memcpy(m[k] + j, &mk[k], 8);
        else
            for (int k = 0; k < 4; ++k) std::memcpy(m[k] + j, &mk[k], size_t(width - j));
    }
}
#endif

// Copy k's bytes of one row: k zeros, the n pixels, zeros to the end of 4 width bytes
// (copy 0 has no spare column: it ends with the pixels).
void row_copy(uint8_t* d, const uint8_t* src, int n, int k) {
    const uint32_t zero = 0;
    if (k > 0) {  // the first four bytes and the last four (the spare column), then the pixels
        std::memcpy(d, &zero, 4);
        std::memcpy(d + n, &zero, 4);
    }
    d += k;
    if (n < 16) {
        std::memmove(d, src, size_t(n));
        return;
    }
    for (int i = 0; i + 16 <= n; i += 16) std::memcpy(d + i, src + i, 16);
    std::memcpy(d + n - 16, src + n - 16, 16);
}

// The four copies' bytes of one row, as row_copy(d[k], src, n, k) for k = 0 to 3 one
// after the other: each 16 bytes of the row read once and stored in all four.
[[gnu::always_inline]] inline void row_copies(uint8_t* const d[4], const uint8_t* src, int n) {
    if (n < 16) {
        for (int k = 0; k < 4; ++k) row_copy(d[k], src, n, k);
        return;
    }
    const uint32_t zero = 0;
    for (int k = 1; k < 4; ++k) {
        std::memcpy(d[k], &zero, 4);
        std::memcpy(d[k] + n, &zero, 4);
    }
    uint8_t v[16];
    for (int i = 0; i + 16 <= n; i += 16) {
        std::memcpy(v, src + i, 16);
        for (int k = 0; k < 4; ++k) std::memcpy(d[k] + k + i, v, 16);
    }
    std::memcpy(v, src + n - 16, 16);
    for (int k = 0; k < 4; ++k) std::memcpy(d[k] + k + n - 16, v, 16);
}

// The accesses of a run of a capture, each an OUTW and an access: reads of the groups
// and stores of the copies' columns.
struct RunCount {
    uint64_t reads, writes;
    bool clear() const { return pc::begin_select_run(reads + writes, reads, writes) != nullptr; }
    void end(uint16_t read_offset) const { pc::end_select_run(reads + writes, reads, writes, 0x08, 3, read_offset); }
};

// Columns j up to j + count of a row `width` columns wide: a column reads its group and
// stores four columns, the spare column (the last) reads nothing and stores three.
RunCount columns_count(int j, int count, int width) {
    const uint64_t whole = uint64_t(std::min(j + count, width - 1) - j);
    return {4 * whole, 16 * whole + (j + count == width ? 12 : 0)};
}

// The most of `most` runs (rows, or columns from one on) that end before the next
// deadline at once; `clear(k)` tells whether k of them do, and is true for fewer if
// for k. The first question is whether all do.
template <class Clear>
int most_clear(int most, Clear clear) {
    if (clear(most)) return most;
    int lo = 0, hi = most - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (clear(mid)) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

// The row that meets the next deadline: the columns before the one that meets it at
// once, that one by capture_column, which hands the retrace over, and the columns after
// it the same way. `vb` is video memory's bytes; the groups' bytes, the page's, are what
// the reads give, since the capture does not write there.
void capture_row_by_columns(IMAGE* im, uint8_t* vb, uint16_t a, int r) {
    const int w = im->width, n = 4 * (w - 1);
    const uint8_t* src = vb + 4 * size_t(a);
    uint8_t copies[4][4 * 81], masks[4][96];
    uint64_t bits[6];
    opaque_bits(src, n, bits);
    for (int k = 0; k < 4; ++k) row_copy(copies[k], src, n, k);
    uint8_t* const to[4] = {masks[0], masks[1], masks[2], masks[3]};
    row_masks(bits, w, to, 96);
    for (int j = 0; j < w;) {
        const int count = most_clear(w - j, [&](int c) { return columns_count(j, c, w).clear(); });
        if (count == 0) {
            uint8_t c[4] = {}, d[4] = {};
            if (j > 0) std::memcpy(c, src + 4 * (j - 1), 4);
            capture_column(im, a, r * w, j, c, d);
            ++j;
            continue;
        }
        const RunCount run = columns_count(j, count, w);
        for (int k = 0; k < 4; ++k) {
            const int stored = k == 0 ? std::min(count, w - 1 - j) : count;  // copy 0 stores no spare column
            std::memcpy(vb + 4 * (size_t(uint16_t(im->stored_image[k])) + size_t(r * w + j)), copies[k] + 4 * j,
                        4 * size_t(stored));
            std::memcpy(im->m[k] + r * w + j, masks[k] + j, size_t(count));
        }
        j += count;
        run.end(uint16_t(a + std::min(j - 1, w - 2)));  // the last read: column j - 1's, or the last group's
    }
}

#if defined(__SSE2__)
// The rows of capture_at_once for rows of 16 pixels or more, in one pass over each row:
// sixteen pixels a load for the copies, and copy 0's masks sixteen columns a step, from
// four compares; later_masks makes the other copies' masks from them. A step's
// store may run up to 15 bytes past the row: into the rows after, or past the last
// into the other copies' masks (3 w bytes or more, w at least 5), which later_masks
// makes after.
void wide_rows_at_once(uint8_t* d[4], uint8_t* m0, const uint8_t* src, int count, int w) {
    const int n = 4 * (w - 1);
    const __m128i t = transparent_lanes(), keep = keep_lanes();
    const __m128i low4 = _mm_set1_epi8(0x0F);
    for (int r = 0; r < count; ++r, src += 320, m0 += w) {
        row_copies(d, src, n);
        for (int k = 0; k < 4; ++k) d[k] += 4 * w;
        for (int j = 0; j < w; j += 16) {  // the spare column alone in a step has no pixels
            const uint64_t bits = opaque64(src + 4 * j, n - 4 * j, t, keep);
            const __m128i v = _mm_cvtsi64_si128(int64_t(bits));
            const __m128i nibbles = _mm_unpacklo_epi8(_mm_and_si128(v, low4), _mm_and_si128(_mm_srli_epi16(v, 4), low4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(m0 + j), nibbles);
        }
    }
}

// Copies 1 to 3's masks from copy 0's, all rows as one string: column j of copy k is
// copy 0's column j moved k places up, with the top k bits of the column before it
// below; before a row's first column comes the row above's spare column, whose copy 0
// mask is 0. Sixteen columns a step, with shifts of 16-bit lanes, which carry no bit
// from one byte into the next that the mask of the low four bits would keep.
inline void masks_from(uint8_t* const m[4], int i, __m128i m0, __m128i back) {
    const __m128i low4 = _mm_set1_epi8(0x0F);
    const __m128i mk[3] = {_mm_and_si128(_mm_or_si128(_mm_slli_epi16(m0, 1), _mm_srli_epi16(back, 3)), low4),
                           _mm_and_si128(_mm_or_si128(_mm_slli_epi16(m0, 2), _mm_srli_epi16(back, 2)), low4),
                           _mm_and_si128(_mm_or_si128(_mm_slli_epi16(m0, 3), _mm_srli_epi16(back, 1)), low4)};
    for (int k = 1; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(m[k] + i), mk[k - 1]);
}
void later_masks(IMAGE* im) {
    const int size = im->image_size;
    const uint8_t* m0 = im->m[0];
    if (size < 16) {
        for (int i = 0; i < size; ++i) {
            const unsigned back = i > 0 ? m0[i - 1] : 0;
            for (int k = 1; k < 4; ++k) im->m[k][i] = uint8_t(((m0[i] << k) | (back >> (4 - k))) & 0x0F);
        }
        return;
    }
    const auto at = [m0](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m0 + i)); };
    masks_from(im->m, 0, at(0), _mm_slli_si128(at(0), 1));
    for (int i = 16; i + 16 <= size; i += 16) masks_from(im->m, i, at(i), at(i - 1));
    if (size % 16) masks_from(im->m, size - 16, at(size - 16), at(size - 17));
}
#endif

// Rows r0 up to r1 of a capture of `rows` rows made at once in video memory's bytes
// `vb`, row r's groups at first + 80 r. True when the masks of copies 1 to 3 are left
// for later_masks.
bool capture_at_once(IMAGE* im, uint8_t* vb, uint16_t first, int r0, int r1, int rows) {
    const int w = im->width, n = 4 * (w - 1);
    uint8_t* dest[4];
    uint8_t* to[4];
    for (int k = 0; k < 4; ++k) {
        dest[k] = vb + 4 * (size_t(uint16_t(im->stored_image[k])) + size_t(r0 * w));
        to[k] = im->m[k] + r0 * w;
    }
#if defined(__SSE2__)
    if (n >= 16) {  // the rows of a capture lie in one page: first + 80 r does not wrap
        wide_rows_at_once(dest, to[0], vb + 4 * size_t(uint16_t(first + 80 * r0)), r1 - r0, w);
        return true;
    }
#endif
    for (int r = r0; r < r1; ++r) {
        const uint8_t* src = vb + 4 * size_t(uint16_t(first + 80 * r));
        uint64_t bits[6];
        opaque_bits(src, n, bits);
        row_copies(dest, src, n);
        row_masks(bits, w, to, (rows - r) * w);
        for (int k = 0; k < 4; ++k) dest[k] += 4 * w, to[k] += w;
    }
    return false;
}

// The rows of a capture: as many as end before the next deadline at once, the one that
// meets it (handing the retrace over) by capture_row_by_columns, then the rest the same
// way; all by capture_row while the machine runs access by access, or where image space
// overlaps the rows.
void capture_rows(IMAGE* im, const CaptureRows& c) {
    const int w = c.width, n = 4 * (w - 1);
    const uint32_t read_end = uint32_t(c.first) + 80u * uint32_t(c.rows - 1) + uint32_t(w - 1);
    const uint32_t space = uint16_t(im->stored_image[0]), space_end = space + 4u * im->image_size;
    const bool apart = pc::access_by_access() || space_end > 0x10000 || n > 320 ||
                       (space < read_end && c.first < space_end);
    const RunCount row = columns_count(0, w, w);
    [[maybe_unused]] bool later = false;  // masks left for later_masks
    for (int r = 0; r < c.rows;) {
        const uint16_t a = uint16_t(c.first + 80 * r);
        uint8_t* vb = apart ? nullptr : pc::begin_select_run(0, 0, 0);
        if (!vb) {
            capture_row(im, a, r * w);
            ++r;
            continue;
        }
        const auto rows_of = [&](int k) { return RunCount{row.reads * uint64_t(k), row.writes * uint64_t(k)}; };
        const int count = most_clear(c.rows - r, [&](int k) { return rows_of(k).clear(); });
        if (count == 0) {
            capture_row_by_columns(im, vb, a, r);
            ++r;
            continue;
        }
        later |= capture_at_once(im, vb, c.first, r, r + count, c.rows);
        r += count;
        rows_of(count).end(uint16_t(c.first + 80 * (r - 1) + w - 2));  // the last row's last read
    }
#if defined(__SSE2__)
    if (later) later_masks(im);  // all rows': made by another way, they are the same
#endif
}

// One row of an image: _copy4masked(t + j, s + j, q[j]) for j = 0 .. width - 1, done as
// one string of Map Mask writes and latch copies: the same accesses in the same order.
// (The string writes back the byte it read where _copy4masked writes 0; under the Bit
// Mask 00h of _enable_copy4 both store the latches.)
inline void copy4masked_row(uint16_t t, uint16_t s, const uint8_t* q, int width) {
    if (width > 0) pc::video_copy_masked(t, s, q, uint32_t(width));
}

// Drawing and erasing are clipped to the page named. An image whose pixels all lie on
// the page is drawn as it always was, every column of every row; otherwise only the
// rows 0 to 239 and the 4-pixel groups 0 to 79 of a row are copied, so that nothing
// beyond the page (the next row's groups, the other pages, image space) is written.
// Clipping by whole groups is exact: a group is on the page or off it entirely.
struct Span {
    int row0 = 0, row1 = 0;  // image rows drawn: row0 <= r < row1
    int col0 = 0, col1 = 0;  // image columns drawn: col0 <= j < col1
};

// `width` columns of `rows` rows at (x, y), of which the first `filled` hold pixels.
Span span_on_page(int x, int y, int width, int rows, int filled) {
    const int g = x >> 2;  // the group of column 0, rounding down
    if (y >= 0 && y + rows <= 240 && g >= 0 && g + filled <= 80) return {0, rows, 0, width};
    Span s;
    s.row0 = std::max(0, -y);
    s.row1 = std::max(s.row0, std::min(rows, 240 - y));
    s.col0 = std::max(0, -g);
    s.col1 = std::max(s.col0, std::min(width, 80 - g));
    return s;
}

// The image's rows: height is the span of its rows in a page's memory, 80 bytes each.
int rows_of(const IMAGE* im) { return im->height > 0 ? (im->height + 79) / 80 : 0; }

// Plane offset of image column j of image row r drawn at (x, y) on `page`, in the
// 16-bit arithmetic of the adapter's addresses.
uint16_t group_offset(int8_t page, int x, int y, int r, int j) {
    return uint16_t(gw::kPageBase[page] + 80 * (y + r) + (x >> 2) + j);
}

}  // namespace

extern "C" {

IMAGE* get_image(int8_t page, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (!is_valid_coord(x1, y1) || !is_valid_coord(x2, y2)) {
        _video_error = GW_ERR_COORD;
        return nullptr;
    }
    if (!valid_page(page)) {
        _video_error = GW_ERR_PAGE;
        return nullptr;
    }
    const Capture cap = capture_of(x1, y1, x2, y2);
    const uint32_t copy_bytes = capturable(cap) ? uint32_t(cap.width * cap.rows) : 0;
    if (copy_bytes == 0 || 4 * copy_bytes > image_space_left()) {
        _video_error = GW_ERR_COORD;
        return nullptr;
    }
    // The record and its masks in one block, the masks right after the record: one
    // allocation to make and one to release (free_image).
    void* block = std::malloc(sizeof(IMAGE) + 4 * size_t(copy_bytes));
    if (!block) {
        _video_error = GW_ERR_MEMORY;
        return nullptr;
    }
    auto* im = new (block) IMAGE{};
    im->mask = reinterpret_cast<uint8_t*>(im + 1);
    im->width = int16_t(cap.width);
    im->image_size = uint16_t(copy_bytes);
    for (int k = 0; k < 4; ++k) {
        im->stored_image[k] = int16_t(uint16_t(_image_space_next + k * copy_bytes));
        im->m[k] = im->mask + k * copy_bytes;
    }
    const uint16_t page_start = gw::kPageBase[page];
    const uint16_t first = uint16_t(page_start + 80 * y1 + cap.x_start / 4);
    capture_rows(im, {first, cap.width, cap.rows});
    _image_space_next = uint16_t(_image_space_next + 4 * copy_bytes);
    im->height = int16_t(80 * cap.rows);
    return im;
}

int16_t put_image(IMAGE* image, int8_t page, int16_t x, int16_t y) {
    if (!valid_page(page)) return gw::fail(GW_ERR_PAGE);
    if (!image) return gw::fail(GW_ERR_NULL_IMAGE);
    const int k = x & 3;
    const int width = image->width;
    // Copy k holds pixels in all its columns but copy 0's spare one, whose mask is 0.
    const Span span = span_on_page(x, y, width, rows_of(image), k == 0 ? width - 1 : width);
    uint16_t s = uint16_t(image->stored_image[k]);
    const uint8_t* q = image->m[k];
    _enable_copy4();
    for (int r = span.row0; r < span.row1; ++r) {
        const int at = r * width + span.col0;
        copy4masked_row(group_offset(page, x, y, r, span.col0), uint16_t(s + at), q + at, span.col1 - span.col0);
    }
    _disable_copy4();
    return 0;
}

int16_t erase_image(IMAGE* image, int8_t background_page, int8_t page, int16_t x, int16_t y) {
    if (!valid_page(background_page) || !valid_page(page)) return gw::fail(GW_ERR_PAGE);
    if (!image) return gw::fail(GW_ERR_NULL_IMAGE);
    // Every group put_image can touch at (x, y), whatever x mod 4: all width columns,
    // the spare one included, all four planes, column by column.
    const int width = image->width;
    const Span span = span_on_page(x, y, width, rows_of(image), width);
    // _copy4(group_offset(page, x, y, r, j), group_offset(background_page, x, y, r, j))
    // for each column j and, within it, each row r: one rectangle of latch copies.
    _enable_copy4();
    if (span.col0 < span.col1 && span.row0 < span.row1)
        pc::video_copy_columns(group_offset(page, x, y, span.row0, span.col0),
                               group_offset(background_page, x, y, span.row0, span.col0),
                               uint32_t(span.col1 - span.col0), uint32_t(span.row1 - span.row0), 80);
    _disable_copy4();
    return 0;
}

void free_image(IMAGE* image) {
    if (!image) return;
    std::free(image);  // its masks with it: they share its block
}

void free_image_space(void) { _image_space_next = gw::kImageSpaceBase; }

void free_expanded_image_space(void) { _image_space_next = gw::kExpandedImageSpaceBase; }

uint16_t image_space_left(void) { return uint16_t(gw::kImageSpaceEnd - _image_space_next); }

uint16_t image_size(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const Capture cap = capture_of(x1, y1, x2, y2);
    if (!capturable(cap)) return 0;
    return uint16_t(4u * uint32_t(cap.width) * uint32_t(cap.rows));
}

}  // extern "C"

void gw::reset_image_state() { _image_space_next = kImageSpaceBase; }
