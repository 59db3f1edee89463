// The video window's batched paths of pc.h: runs of accesses done as block operations
// where they give exactly what the accesses one at a time give (latch copies, rows of
// pixels, rectangles of rows), each falling back to single accesses where a deadline
// or a closed short path stops it.
#include "machine.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

namespace pc {

using detail::hot;
using detail::clock_add;
using detail::ends_in_time;
using detail::time_left;

// ------------------------------------------------------------ latch copies

namespace detail {

void video_movsb_slow(std::uint16_t dest, std::uint16_t src, std::uint32_t count) {
    while (count > 0) {
        if (!hot.fast_mem || hot.bit_mask != 0 || hot.access_by_access) {
            // Anything but a plain latch copy goes one byte at a time, as the string
            // instruction does.
            const std::uint8_t v = pc::video_read(src++);
            pc::video_write(dest++, v);
            --count;
            continue;
        }
        // A latch copy: the pairs whose write ends before the next deadline, up to the end
        // of the window. The pair that reaches the deadline goes the ordinary way, which
        // hands the retrace over before the access that meets it.
        const std::uint64_t pair = cost_read() + cost_write();
        const std::uint64_t room = time_left(hot.deadline);
        std::uint64_t n = room ? std::min<std::uint64_t>(count, (room - 1) / pair) : 0;
        if (n == 0) {
            const std::uint8_t v = pc::video_read(src++);
            pc::video_write(dest++, v);
            --count;
            continue;
        }
        n = std::min<std::uint64_t>(n, 0x10000u - src);
        n = std::min<std::uint64_t>(n, 0x10000u - dest);
        before_write_words(dest, std::uint32_t(n));
        std::uint32_t* d = hot.vram + dest;
        const std::uint32_t* s = hot.vram + src;
        const std::uint32_t mm = hot.map_mask32;
        const bool apart = dest + n <= src || src + n <= dest;
        if (mm == 0xFFFFFFFFu && apart) {
            std::memcpy(d, s, n * 4);
        } else {
            for (std::uint64_t i = 0; i < n; ++i) d[i] = (d[i] & ~mm) | (s[i] & mm);
        }
        hot.latch = s[n - 1];
        clock_add(n * pair);
        src = std::uint16_t(src + n);
        dest = std::uint16_t(dest + n);
        count -= std::uint32_t(n);
    }
}

}  // namespace detail

void video_copy_columns(std::uint16_t dest, std::uint16_t src, std::uint32_t cols, std::uint32_t rows,
                        std::uint16_t pitch) {
    using namespace detail;
    const std::uint64_t pair = cost_read() + cost_write();
    // The rectangle's cells, as the copies go: column j, row r.
    auto cell = [pitch](std::uint16_t base, std::uint32_t j, std::uint32_t r) {
        return std::uint16_t(base + r * pitch + j);
    };
    // Whether the copies' order cannot matter: the source and destination stretches of
    // the window (each from its first cell to its last) do not meet, or they are the same
    // and each copy leaves its cell as it was.
    auto apart = [&] {
        if (dest == src) return true;
        const std::uint32_t extent = (rows - 1) * pitch + cols, delta = std::uint16_t(dest - src);
        return extent <= delta && extent <= 0x10000u - delta;
    };
    std::uint32_t j = 0, r = 0;  // the next copy
    bool checked = false, separate = false;
    while (j < cols && rows > 0) {
        const std::uint64_t left = std::uint64_t(cols - j) * rows - r;
        if (hot.fast_io && hot.fast_mem && !hot.access_by_access && hot.bit_mask == 0 &&
            ends_in_time(left * pair, hot.deadline)) {
            if (!checked) {
                separate = std::uint64_t(rows - 1) * pitch + cols <= 0x10000 && apart();
                checked = true;
            }
            if (separate) {
                before_write_words(dest, (rows - 1) * pitch + cols);
                std::uint32_t* const v = hot.vram;
                const std::uint32_t mm = hot.map_mask32;
                const std::uint32_t extent = (rows - 1) * pitch + cols;
                if (j == 0 && r == 0 && mm == 0xFFFFFFFFu && dest + extent <= 0x10000u && src + extent <= 0x10000u) {
                    // All planes, and neither stretch wraps: the rows copied whole.
                    for (std::uint32_t cr = 0; cr < rows; ++cr)
                        std::memmove(v + dest + cr * pitch, v + src + cr * pitch, cols * sizeof *v);
                } else {
                    for (std::uint32_t cj = j; cj < cols; ++cj)
                        for (std::uint32_t cr = cj == j ? r : 0; cr < rows; ++cr) {
                            std::uint32_t& d = v[cell(dest, cj, cr)];
                            d = (d & ~mm) | (v[cell(src, cj, cr)] & mm);
                        }
                }
                hot.latch = v[cell(src, cols - 1, rows - 1)];
                clock_add(left * pair);
                return;
            }
        }
        video_read(cell(src, j, r));
        video_write(cell(dest, j, r), 0);
        if (++r == rows) r = 0, ++j;
    }
}

void video_stosb(std::uint16_t offset, std::uint8_t value, std::uint32_t count) {
    using namespace detail;
    while (count > 0) {
        // The writes that end before the next deadline go at once, nothing the machine
        // does on its own falling among them; the one that meets it goes the ordinary
        // way, which hands the retrace over before it.
        const std::uint64_t per = cost_write();
        std::uint64_t n = 0;
        if (const std::uint64_t room = time_left(hot.batch_deadline); room > 0 && per > 0)
            n = std::min<std::uint64_t>(count, (room - 1) / per);
        if (n == 0) {
            video_write(offset++, value);
            --count;
            continue;
        }
        const std::uint32_t data = (value * 0x01010101u & hot.bit_mask32) | (hot.latch & ~hot.bit_mask32);
        const std::uint32_t keep = ~hot.map_mask32, put = data & hot.map_mask32;
        before_write_words(offset, std::uint32_t(n));
        for (std::uint64_t i = 0; i < n; ++i) {
            std::uint32_t& cell = hot.vram[std::uint16_t(offset + i)];
            cell = (cell & keep) | put;
        }
        clock_add(n * per);
        offset = std::uint16_t(offset + n);
        count -= std::uint32_t(n);
    }
}

namespace detail {

void video_copy_masked_slow(std::uint16_t dest, std::uint16_t src, const std::uint8_t* masks,
                            std::uint32_t count) {
    const std::uint64_t group = cost_out() + cost_read() + cost_write();
    while (count > 0) {
        // The groups whose write ends before the next deadline can go at once: nothing
        // the machine does on its own falls among them. The group that reaches the
        // deadline goes the ordinary way, which hands the retrace over before the
        // access that meets it; and so does every group outside a plain latch copy
        // through Map Mask.
        std::uint64_t n = 0;
        if (hot.fast_io && hot.fast_mem && hot.bit_mask == 0 && hot.seq_index == 2 && time_left(hot.deadline) > 0 &&
            !hot.access_by_access)
            n = std::min<std::uint64_t>(count, (time_left(hot.deadline) - 1) / group);
        if (n == 0) {
            pc::outp(0x3C5, *masks++);
            const std::uint8_t v = pc::video_read(src++);
            pc::video_write(dest++, v);
            --count;
            continue;
        }
        std::uint32_t* const vram = hot.vram;
        before_write_words(dest, std::uint32_t(n));
        if (dest + n <= 0x10000 && src + n <= 0x10000) {  // neither end wraps round the window
            std::uint32_t* d = vram + dest;
            const std::uint32_t* s = vram + src;
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint32_t mm = expand_planes(masks[i]);
                d[i] = (d[i] & ~mm) | (s[i] & mm);
            }
        } else {
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint32_t mm = expand_planes(masks[i]);
                std::uint32_t& cell = vram[std::uint16_t(dest + i)];
                cell = (cell & ~mm) | (vram[std::uint16_t(src + i)] & mm);
            }
        }
        set_map_mask(masks[n - 1]);
        hot.latch = vram[std::uint16_t(src + n - 1)];
        clock_add(n * group);
        masks += n;
        src = std::uint16_t(src + n);
        dest = std::uint16_t(dest + n);
        count -= std::uint32_t(n);
    }
}

}  // namespace detail

// ------------------------------------------------------------ rows of pixels

namespace {

using detail::cost_out;
using detail::cost_read;
using detail::cost_write;
using detail::vram_bytes;

using detail::kWindowBytes;
using detail::plane_of;

// How many of the next `count` pixels, each costing `per`, end before `deadline` (0
// when the batched runs are closed): all of them, mostly, found without a division.
std::uint64_t pixels_in_time(std::uint64_t count, std::uint64_t per, std::uint64_t deadline) {
    const std::uint64_t ahead = time_left(deadline);
    if (ahead == 0) return 0;
    const std::uint64_t room = ahead - 1;
    if (count <= 0x10000 && per <= 0xFFFFFFFFu && count * per <= room) [[likely]] return count;
    return std::min(count, room / per);
}

// The byte address of a pixel in the window, which wraps at 65,536 offsets (256 KiB
// of bytes); and a pixel's plane mask in the style of `like` (doubled or single).
std::size_t byte_at(std::uint16_t offset, unsigned plane) { return std::size_t(offset) * 4 + plane; }
std::uint8_t mask_like(std::uint8_t like, unsigned plane) {
    return std::uint8_t(((like & 0xF0) ? 0x11u : 0x01u) << (plane & 3));
}

// `n` bytes from `at` onwards, the window's wrap included: f(first, count) per piece.
template <typename F>
void each_piece(std::size_t at, std::uint64_t n, F f) {
    if (at + n <= kWindowBytes) [[likely]] return f(at, std::size_t(n));
    const std::size_t head = kWindowBytes - at;
    f(at, head);
    f(0, std::size_t(n - head));
}

}  // namespace

namespace {

std::size_t copy_but_bytes(std::uint8_t* d, const std::uint8_t* src, std::size_t n, std::uint8_t skip) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const bool keep = src[i] == skip;
        d[i] = keep ? d[i] : src[i];
        kept += keep;
    }
    return kept;
}

#if defined(__SSE2__)
// The sixteen bytes `s` where they are not `want`, else those of `old`, stored at `d`;
// the bytes left alone are FFh in the result.
inline __m128i blend_block(std::uint8_t* d, __m128i s, __m128i old, __m128i want) {
    const __m128i keep = _mm_cmpeq_epi8(s, want);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_xor_si128(s, _mm_and_si128(keep, _mm_xor_si128(s, old))));
    return keep;
}
inline __m128i load_block(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// copy_but sixteen bytes at a time, for n of 16 or more; the number of kept bytes in
// the two 64-bit halves of the result. A block that is not whole is done as the last
// sixteen bytes, over bytes the blocks before did too: with their old values, read
// before any is stored (a read of bytes just stored in part waits for the store), it
// gives them the same. Only its new bytes count.
inline __m128i copy_but_blocks(std::uint8_t* d, const std::uint8_t* src, std::size_t n, __m128i want) {
    alignas(16) static constexpr std::uint8_t kNew[32] = {0,    0,    0,    0,    0,    0,    0,    0,
                                                          0,    0,    0,    0,    0,    0,    0,    0,
                                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const __m128i zero = _mm_setzero_si128();
    const __m128i last_src = load_block(src + n - 16), last_old = load_block(d + n - 16);
    __m128i sums = zero;
    std::size_t i = 0;
    const std::size_t full = n & ~std::size_t(15);
    do {
        // Up to 255 blocks, each kept byte adding FFh (minus one) to its lane.
        const std::size_t end = full - i > 255 * 16 ? i + 255 * 16 : full;
        __m128i counts = zero;
        for (; i < end; i += 16) counts = _mm_add_epi8(counts, blend_block(d + i, load_block(src + i), load_block(d + i), want));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_sub_epi8(zero, counts), zero));
    } while (i < full);
    if (full < n) {
        const __m128i keep = blend_block(d + n - 16, last_src, last_old, want);
        const __m128i fresh = load_block(kNew + (n - full));  // its last n - full bytes
        sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_sub_epi8(zero, _mm_and_si128(keep, fresh)), zero));
    }
    return sums;
}

inline std::uint64_t sum_of(__m128i sums) {
    return std::uint64_t(_mm_cvtsi128_si64(sums)) + std::uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}

// copy_but_blocks for rows of n bytes with `Blocks` whole blocks before the last
// sixteen (n from 16 Blocks + 1 to 16 Blocks + 16), the blocks of a row written out
// without a loop.
template <int Blocks>
__m128i copy_but_rows_of(std::uint8_t* d, std::size_t step, const std::uint8_t* src, std::size_t stride,
                         std::size_t n, std::uint64_t rows, __m128i want) {
    alignas(16) static constexpr std::uint8_t kNew[32] = {0,    0,    0,    0,    0,    0,    0,    0,
                                                          0,    0,    0,    0,    0,    0,    0,    0,
                                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const __m128i zero = _mm_setzero_si128();
    const __m128i fresh = load_block(kNew + (n - 16 * Blocks));  // the last block's bytes no block before has
    __m128i sums = zero;
    for (std::uint64_t r = 0; r < rows; ++r, d += step, src += stride) {
        const __m128i last_src = load_block(src + n - 16), last_old = load_block(d + n - 16);
        __m128i counts = zero;  // at most nine a lane
        for (int b = 0; b < Blocks; ++b)
            counts = _mm_add_epi8(counts, blend_block(d + 16 * b, load_block(src + 16 * b), load_block(d + 16 * b), want));
        counts = _mm_add_epi8(counts, _mm_and_si128(blend_block(d + n - 16, last_src, last_old, want), fresh));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_sub_epi8(zero, counts), zero));
    }
    return sums;
}
#endif

// copy_but for `rows` rows: row r of `src` (`stride` bytes apart) over the `n` bytes
// from d + r * step; how many were left alone in all.
std::uint64_t copy_but_rows(std::uint8_t* d, std::size_t step, const std::uint8_t* src, std::size_t stride,
                            std::size_t n, std::uint64_t rows, std::uint8_t skip) {
    std::uint64_t kept = 0;
#if defined(__SSE2__)
    if (n >= 16) {
        const __m128i want = _mm_set1_epi8(char(skip));
        switch ((n - 1) / 16) {  // the whole blocks before the last sixteen bytes
            case 0: return sum_of(copy_but_rows_of<0>(d, step, src, stride, n, rows, want));
            case 1: return sum_of(copy_but_rows_of<1>(d, step, src, stride, n, rows, want));
            case 2: return sum_of(copy_but_rows_of<2>(d, step, src, stride, n, rows, want));
            case 3: return sum_of(copy_but_rows_of<3>(d, step, src, stride, n, rows, want));
            case 4: return sum_of(copy_but_rows_of<4>(d, step, src, stride, n, rows, want));
            case 5: return sum_of(copy_but_rows_of<5>(d, step, src, stride, n, rows, want));
            case 6: return sum_of(copy_but_rows_of<6>(d, step, src, stride, n, rows, want));
            case 7: return sum_of(copy_but_rows_of<7>(d, step, src, stride, n, rows, want));
            case 8: return sum_of(copy_but_rows_of<8>(d, step, src, stride, n, rows, want));
            default: break;
        }
        __m128i sums = _mm_setzero_si128();
        for (std::uint64_t r = 0; r < rows; ++r)
            sums = _mm_add_epi64(sums, copy_but_blocks(d + r * step, src + r * stride, n, want));
        return sum_of(sums);
    }
#endif
    for (std::uint64_t r = 0; r < rows; ++r) kept += copy_but_bytes(d + r * step, src + r * stride, n, skip);
    return kept;
}

}  // namespace

std::size_t detail::copy_but(std::uint8_t* __restrict d, const std::uint8_t* __restrict src, std::size_t n,
                             std::uint8_t skip) {
#if defined(__SSE2__)
    if (n < 16) return copy_but_bytes(d, src, n, skip);
    return std::size_t(sum_of(copy_but_blocks(d, src, n, _mm_set1_epi8(char(skip)))));
#else
    return copy_but_bytes(d, src, n, skip);
#endif
}

// Each of the three: a block for the pixels that end in time, then one pixel the
// ordinary way when a deadline (or a closed short path) stops the block, and on.

void detail::video_fill_row_slow(std::uint16_t offset, std::uint8_t mask, std::uint32_t count, std::uint8_t value) {
    const std::uint64_t per = cost_out() + cost_write();
    std::size_t at = byte_at(offset, plane_of(mask));
    while (count > 0) {
        const std::uint64_t n = hot.seq_index == 2 ? pixels_in_time(count, per, hot.store_deadline) : 0;
        if (n == 0) {
            outp(0x3C5, mask_like(mask, unsigned(at)));
            video_write(std::uint16_t(at >> 2), value);
            at = (at + 1) % kWindowBytes;
            --count;
            continue;
        }
        detail::before_write_bytes(at, n);
        each_piece(at, n, [value](std::size_t from, std::size_t k) { std::memset(vram_bytes() + from, value, k); });
        at = (at + n) % kWindowBytes;
        detail::set_map_mask(1u << ((at - 1) & 3));  // the last pixel's plane
        clock_add(n * per);
        count -= std::uint32_t(n);
    }
}

void detail::video_put_row_slow(std::uint16_t offset, std::uint8_t mask, std::uint32_t count, const std::uint8_t* src,
                   bool transparent, std::uint8_t skip, bool select) {
    const std::uint64_t worst = cost_out() + cost_write();
    std::size_t at = byte_at(offset, plane_of(mask));
    if (select && count > 0) {
        outpw(0x3C4, std::uint16_t(mask << 8 | 2));
        if (!(transparent && *src == skip)) video_write(offset, *src);
        ++src;
        at = (at + 1) % kWindowBytes;
        --count;
    }
    while (count > 0) {
        const std::uint64_t n = hot.seq_index == 2 ? pixels_in_time(count, worst, hot.store_deadline) : 0;
        if (n == 0) {
            outp(0x3C5, mask_like(mask, unsigned(at)));
            if (!(transparent && *src == skip)) video_write(std::uint16_t(at >> 2), *src);
            ++src;
            at = (at + 1) % kWindowBytes;
            --count;
            continue;
        }
        std::uint64_t written = n;
        detail::before_write_bytes(at, n);
        each_piece(at, n, [&](std::size_t from, std::size_t k) {
            std::uint8_t* d = vram_bytes() + from;
            if (transparent)
                written -= detail::copy_but(d, src, k, skip);
            else
                std::memmove(d, src, k);  // the source may be video memory's own bytes
            src += k;
        });
        at = (at + n) % kWindowBytes;
        detail::set_map_mask(1u << ((at - 1) & 3));
        clock_add(n * cost_out() + written * cost_write());
        count -= std::uint32_t(n);
    }
}

void detail::video_get_row_slow(std::uint16_t offset, unsigned plane, std::uint32_t count, std::uint8_t* dst) {
    const std::uint64_t per = cost_out() + cost_read();
    std::size_t at = byte_at(offset, plane);
    while (count > 0) {
        const std::uint64_t n = pixels_in_time(count, per, hot.batch_deadline);
        if (n == 0) {
            outpw(0x3CE, std::uint16_t((at & 3) << 8 | 4));
            *dst++ = video_read(std::uint16_t(at >> 2));
            at = (at + 1) % kWindowBytes;
            --count;
            continue;
        }
        each_piece(at, n, [&](std::size_t from, std::size_t k) {
            std::memcpy(dst, vram_bytes() + from, k);
            dst += k;
        });
        const std::size_t last = (at + n - 1) % kWindowBytes;
        hot.gc_index = 4;
        hot.read_map = unsigned(last & 3);
        hot.latch = hot.vram[last >> 2];
        clock_add(n * per);
        at = (last + 1) % kWindowBytes;
        count -= std::uint32_t(n);
    }
}

// ------------------------------------------------ rectangles of rows, rows of points

namespace {

// How many of the next `rows` rows, whose bytes start `step` apart from byte `at` and
// run `n` bytes each, stay clear of the window's end: the rows done at once are plain
// runs of bytes.
std::uint64_t rows_before_the_end(std::size_t at, std::size_t step, std::size_t n, std::uint64_t rows) {
    if (n == 0 || rows == 0) return rows;
    if (at + n > kWindowBytes) return 0;
    if (rows <= 0x10000 && at + (rows - 1) * step + n <= kWindowBytes) [[likely]] return rows;  // all of them
    return step ? std::min<std::uint64_t>(rows, (kWindowBytes - at - n) / step + 1) : rows;
}

// `rows` rows of `n` bytes, `step` apart from `src` and `stride` apart into `d`, the
// two never meeting; inline, since the rows of a block are short and a call of memcpy
// for each would cost as much as the copy. A row of more than sixteen bytes is copied
// sixteen at a time, the last sixteen perhaps over some copied already; for rows of up
// to 144 bytes the copies of a row are written out, without a loop.
#if defined(__SSE2__)
template <int Blocks>
void copy_rows_of(std::uint8_t* __restrict d, std::size_t stride, const std::uint8_t* __restrict src, std::size_t step,
                  std::size_t n, std::uint64_t rows) {
    auto copy16 = [](std::uint8_t* to, const std::uint8_t* from) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    };
    for (std::uint64_t r = 0; r < rows; ++r, d += stride, src += step) {
        if constexpr (Blocks > 0) {
            for (int b = 0; b < Blocks; ++b) copy16(d + 16 * b, src + 16 * b);
        } else {
            for (std::size_t i = 0; i + 16 < n; i += 16) copy16(d + i, src + i);
        }
        copy16(d + n - 16, src + n - 16);
    }
}
#endif

void copy_rows(std::uint8_t* __restrict d, std::size_t stride, const std::uint8_t* __restrict src, std::size_t step,
               std::size_t n, std::uint64_t rows) {
#if defined(__SSE2__)
    if (n >= 16) {
        // The sixteen-byte blocks before the last.
        switch ((n - 1) / 16) {
            case 0: return copy_rows_of<0>(d, stride, src, step, n, rows);  // n = 16: the last alone
            case 1: return copy_rows_of<1>(d, stride, src, step, n, rows);
            case 2: return copy_rows_of<2>(d, stride, src, step, n, rows);
            case 3: return copy_rows_of<3>(d, stride, src, step, n, rows);
            case 4: return copy_rows_of<4>(d, stride, src, step, n, rows);
            case 5: return copy_rows_of<5>(d, stride, src, step, n, rows);
            case 6: return copy_rows_of<6>(d, stride, src, step, n, rows);
            case 7: return copy_rows_of<7>(d, stride, src, step, n, rows);
            case 8: return copy_rows_of<8>(d, stride, src, step, n, rows);
            default: return copy_rows_of<-1>(d, stride, src, step, n, rows);
        }
    }
#endif
    for (std::uint64_t r = 0; r < rows; ++r) std::memcpy(d + r * stride, src + r * step, n);
}

// One row of video_put_rows, one access at a time.
void put_row_by_accesses(std::size_t at, std::uint8_t mask, std::uint32_t count, std::uint32_t first,
                         std::uint32_t visible, const std::uint8_t* src, bool transparent, std::uint8_t skip) {
    outpw(0x3C4, std::uint16_t(mask_like(mask, unsigned(at)) << 8 | 2));
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i) outp(0x3C5, mask_like(mask, unsigned(at + i)));
        if (i - first < visible && !(transparent && src[i] == skip))
            video_write(std::uint16_t(((at + i) % kWindowBytes) >> 2), src[i]);
    }
}

}  // namespace

void video_put_rows(std::uint16_t offset, std::uint8_t mask, std::uint32_t count, std::uint32_t first,
                    std::uint32_t visible, std::uint32_t rows, std::uint16_t pitch, const std::uint8_t* src,
                    std::size_t stride, bool transparent, std::uint8_t skip) {
    if (count == 0) return;
    const unsigned plane = plane_of(mask);
    const std::size_t step = std::size_t(pitch) * 4;
    // A row's time when every byte it may write is written; the rows that end in time
    // so go at once, whatever their bytes.
    const std::uint64_t row_time = count * cost_out() + std::uint64_t(visible) * cost_write();
    const std::uint32_t last_mask = 1u << ((plane + count - 1) & 3);  // the last position's
    while (rows > 0) {
        const std::size_t at = byte_at(offset, plane), from = (at + first) % kWindowBytes;
        // Rows of plane selects alone take the short port path one by one, which adds
        // their time and leaves a retrace that falls due to the next memory access.
        const std::uint64_t n = visible == 0 && hot.fast_io && !hot.access_by_access
                                    ? rows
                                    : rows_before_the_end(from, step, visible,
                                                          pixels_in_time(rows, row_time, hot.store_deadline));
        if (n == 0) {
            put_row_by_accesses(at, mask, count, first, visible, src, transparent, skip);
            offset = std::uint16_t(offset + pitch);
            src += stride;
            --rows;
            continue;
        }
        std::uint64_t written = n * visible;
        if (visible) {
            detail::before_write_bytes(from, (n - 1) * step + visible);
            std::uint8_t* d = vram_bytes() + from;
            if (transparent)
                written -= copy_but_rows(d, step, src + first, stride, visible, n, skip);
            else
                for (std::uint64_t r = 0; r < n; ++r) std::memmove(d + r * step, src + first + r * stride, visible);
        }
        hot.seq_index = 2;
        detail::set_map_mask(last_mask);
        clock_add(n * count * cost_out() + written * cost_write());
        offset = std::uint16_t(offset + n * pitch);
        src += n * stride;
        rows -= std::uint32_t(n);
    }
}

void video_get_rows(std::uint16_t offset, unsigned plane, std::uint32_t count, std::uint32_t rows,
                    std::uint16_t pitch, std::uint8_t* dst, std::size_t stride) {
    if (count == 0) return;
    const std::size_t step = std::size_t(pitch) * 4;
    const std::uint64_t row_time = count * (cost_out() + cost_read());
    while (rows > 0) {
        const std::size_t at = byte_at(offset, plane);
        const std::uint64_t n = rows_before_the_end(at, step, count, pixels_in_time(rows, row_time, hot.batch_deadline));
        if (n == 0) {
            video_get_row(offset, plane, count, dst);  // meets the deadline within the row, or wraps
            offset = std::uint16_t(offset + pitch);
            dst += stride;
            --rows;
            continue;
        }
        copy_rows(dst, stride, vram_bytes() + at, step, count, n);
        const std::size_t last = at + (n - 1) * step + count - 1;
        hot.gc_index = 4;
        hot.read_map = unsigned(last & 3);
        hot.latch = hot.vram[last >> 2];
        clock_add(n * row_time);
        offset = std::uint16_t(offset + n * pitch);
        dst += n * stride;
        rows -= std::uint32_t(n);
    }
}

void video_point_row(std::uint16_t offset, unsigned plane, std::uint32_t count, const std::uint8_t* src) {
    const std::size_t at = byte_at(offset, plane);
    if (count > 0 && pixels_in_time(count, hot.cost_out_write, hot.store_deadline) == count &&
        at + count <= kWindowBytes) [[likely]] {
        detail::before_write_bytes(at, count);
        std::memmove(vram_bytes() + at, src, count);
        hot.seq_index = 2;
        detail::set_map_mask(1u << ((at + count - 1) & 3));
        clock_add(count * hot.cost_out_write);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t p = (at + i) % kWindowBytes;
        video_point_write(std::uint16_t(p >> 2), unsigned(p & 3), src[i]);
    }
}

}  // namespace pc
