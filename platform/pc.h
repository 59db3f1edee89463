// pc.h: everything the library may ask of the PC it runs on.
//
// The I/O ports, the 64 KiB video window at segment A000h, and the BIOS, DOS and
// mouse-driver services by name. Ports and the window are inline: they sit on every
// pixel's path. Each access costs virtual time (the machine-speed model of speed.h);
// the services cost theirs inside.
//
// The library calls nothing else of the platform. Whether a real machine or the
// software model answers is not its business; here it is the model of platform/.
//
// One question looks past that on purpose: access_by_access() (below), whether this is
// a reference run. A few calls reach the same accesses by a quicker way than one port
// or window access at a time: the circle's kept table, the fill, text, the block rows,
// the image's capture and the PCX decoder. In a reference run they take the plain way,
// so that a test can run a script both ways and compare every access, register, plane
// byte and virtual nanosecond. The price is a flag read at a call (text reads it once a
// character), never a pixel, and a second path kept in each of those calls; what it
// buys is a proof of every shortcut, which is fair. A real machine would answer false.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pc_hot.h"

namespace pc {

// ---------------------------------------------------------------- I/O ports

// The plane-select registers the pixel routines keep rewriting (Map Mask, Bit Mask,
// Read Map Select), and the Sequencer's and Graphics Controller's index registers that
// select them, take a short path. Their writes only add their time: they change
// neither memory nor the picture, so the retrace that may fall due meanwhile is
// handed over, with its own time, at the next access that could tell the difference.
inline void outp(std::uint16_t port, std::uint8_t value) {
    using namespace detail;
    if (hot.fast_io) {
        if (port == 0x3C4) {
            clock_add(cost_out());
            hot.seq_index = value & 7u;
            return;
        }
        if (port == 0x3CE) {
            clock_add(cost_out());
            hot.gc_index = value & 0x0Fu;
            return;
        }
        if (port == 0x3C5 && hot.seq_index == 2) {
            clock_add(cost_out());
            return set_map_mask(value);
        }
        if (port == 0x3CF && hot.gc_index == 8) {
            clock_add(cost_out());
            return set_bit_mask(value);
        }
    }
    spend(cost_out());
    io_write8(port, value);
}

// A 16-bit write to an index port writes the index (low byte) and then the data
// register it selects (high byte).
inline void outpw(std::uint16_t port, std::uint16_t value) {
    using namespace detail;
    if (hot.fast_io) {
        const std::uint32_t index = value & 0xFFu, data = std::uint32_t(value) >> 8;
        if (port == 0x3C4 && index == 2) {
            clock_add(cost_out());
            hot.seq_index = 2;
            return set_map_mask(data);
        }
        if (port == 0x3CE && (index == 4 || index == 8)) {
            clock_add(cost_out());
            hot.gc_index = index;
            if (index == 8) return set_bit_mask(data);
            hot.read_map = data & 3;
            return;
        }
    }
    spend(cost_out());
    io_write16(port, value);
}

inline std::uint8_t inp(std::uint16_t port) {
    detail::spend(detail::cost_in());
    return detail::io_read8(port);
}

// ------------------------------------------------ the video window, A000:0000-FFFF

// A read loads the four latches from the planes at `offset` and returns the plane
// that Read Map Select names (read mode 0).
inline std::uint8_t video_read(std::uint16_t offset) {
    using namespace detail;
    if (clock_take(hot.gate_read)) [[likely]] {
        hot.latch = hot.vram[offset];
        return static_cast<std::uint8_t>(hot.latch >> (hot.read_map * 8));
    }
    return video_read_slow(offset);
}

// A write in write mode 0: the byte, where Bit Mask has ones, else the latches, into
// every plane that Map Mask enables.
inline void video_write(std::uint16_t offset, std::uint8_t value) {
    using namespace detail;
    if (clock_take(hot.gate_write)) [[likely]] {
        before_write(offset);
        const std::uint32_t data = (value * 0x01010101u & hot.bit_mask32) | (hot.latch & ~hot.bit_mask32);
        std::uint32_t& cell = hot.vram[offset];
        cell = (cell & ~hot.map_mask32) | (data & hot.map_mask32);
        return;
    }
    return video_write_slow(offset, value);  // spends its time and meets the deadline
}

namespace detail {
// The two accesses one after the other, out of line: the fused ones' way when a
// deadline is near or the machine runs access by access.
[[gnu::noinline]] inline void video_point_write_apart(std::uint16_t offset, unsigned plane, std::uint8_t value) {
    outpw(0x3C4, std::uint16_t((1u << plane) << 8 | 2));
    video_write(offset, value);
}
[[gnu::noinline]] inline std::uint8_t video_point_read_apart(std::uint16_t offset, unsigned plane) {
    outpw(0x3CE, std::uint16_t(plane << 8 | 4));
    return video_read(offset);
}
}  // namespace detail

// The two accesses of a pixel write, fused: OUTW 3C4h with Map Mask (index 2) selecting
// plane `plane`, then a write of `value` at `offset`. Same accesses, same time and
// same results as outpw and video_write one after the other; the clock is moved once.
inline void video_point_write(std::uint16_t offset, unsigned plane, std::uint8_t value) {
    using namespace detail;
    if (clock_take(hot.gate_point_write)) [[likely]] {  // and Bit Mask FFh: the byte alone is stored
        hot.seq_index = 2;
        set_map_mask(1u << plane);
        vram_bytes()[std::size_t(offset) * 4 + plane] = value;  // nothing held (set_holding)
        return;
    }
    video_point_write_apart(offset, plane, value);
}

// The two accesses of a pixel read, fused: OUTW 3CEh with Read Map Select (index 4)
// set to `plane`, then a read at `offset`, which loads the latches.
// The plane's byte is read by itself, beside the cell's word for the latches, rather
// than shifted out of that word; it comes back widened, which spares callers that widen
// it again an instruction.
inline std::uint32_t video_point_read(std::uint16_t offset, std::size_t plane) {
    using namespace detail;
    if (clock_take(hot.gate_point_read)) [[likely]] {
        const std::uint8_t* cell = vram_bytes() + std::size_t(offset) * 4;
        std::uint32_t word;
        std::memcpy(&word, cell, sizeof word);
        const std::uint32_t value = cell[plane];
        hot.gc_index = 4;
        hot.read_map = std::uint32_t(plane);
        hot.latch = word;
        return value;
    }
    return video_point_read_apart(offset, unsigned(plane));
}

// The same pixel write with the pixel named by its byte of video memory, `at` = 4
// offset + plane (below kWindowBytes): video_point_write(at / 4, at % 4, value).
namespace detail {
// Map Mask with plane p alone, as the pair Hot keeps: the register in the low half,
// its byte lanes in the high half.
inline constexpr std::uint64_t kPlaneAlone[4] = {0xFFull << 32 | 1, 0xFF00ull << 32 | 2,
                                                 0xFF0000ull << 32 | 4, 0xFF000000ull << 32 | 8};
inline void set_map_mask_pair(std::uint64_t pair) {
    std::memcpy(reinterpret_cast<char*>(&hot) + offsetof(Hot, map_mask), &pair, sizeof pair);
}
}  // namespace detail
inline void video_pixel_write(std::size_t at, std::uint8_t value) {
    using namespace detail;
    if (clock_take(hot.gate_point_write)) [[likely]] {
        const unsigned plane = unsigned(at) & 3;
        hot.seq_index = 2;
        set_map_mask_pair(kPlaneAlone[plane]);
        vram_bytes()[at] = value;  // no frame is held while this path is open (set_holding)
        return;
    }
    video_point_write_apart(std::uint16_t(at >> 2), unsigned(at & 3), value);
}
// A walk of pixel writes, each OUTW 3C4h with Map Mask for its plane and then its
// byte, with the clock kept in a register for as long as the walk stays clear of the
// next deadline: the same accesses, time and results as video_point_write for each.
// While one is open, the walk makes no other access; closing it (or its end) puts the
// clock and Map Mask where the last write left them. A write that would meet the
// deadline goes the ordinary way, which hands the retrace over before it.
//
// A walk given the bytes its writes all fall in (first .. first + n - 1, a page, say)
// tells the frames held that show any of them as it opens, once, not at each write;
// one given none may write anywhere.
class PointWalk {
public:
    PointWalk(std::size_t first, std::size_t n) : first_(first), n_(n) { open(); }
    PointWalk() : PointWalk(0, detail::kWindowBytes) {}
    ~PointWalk() { close(); }
    PointWalk(const PointWalk&) = delete;
    PointWalk& operator=(const PointWalk&) = delete;

    void put(std::uint16_t offset, unsigned plane, std::uint8_t value) {
        if (cost_ < left_) [[likely]] {
            left_ -= cost_;
            plane_ = plane;
            bytes_[std::size_t(offset) * 4 + plane] = value;
            return;
        }
        close();
        video_point_write(offset, plane, value);
        open();
    }

    // The pixels 0 to 7 places left of byte `at` along a row whose bits are set in
    // `bits` (eight bits), bit 0 (the pixel at `at` itself) first: put for each, in that
    // order. Plane p of offset o is byte 4 o + p, so along a row one pixel left is one
    // byte down, and the window wraps at 256 KiB.
    void put_left_at(std::size_t at, unsigned bits, std::uint8_t value) {
        bits &= 0xFF;
        if (!bits) return;
        if (8 * cost_ < left_) [[likely]] {  // all eight would end in time
            if (at >= 7 && at < detail::kWindowBytes) {
                // The eight bytes ending at this pixel's at once: bit b is byte 7 - b.
                const std::uint64_t m = kLeftwards[bits];
                std::uint64_t v;
                std::memcpy(&v, bytes_ + at - 7, 8);
                v = (v & ~m) | (value * 0x0101010101010101ull & m);
                std::memcpy(bytes_ + at - 7, &v, 8);
                left_ -= kBitsSet[bits] * cost_;
            } else {
                for (unsigned m = bits; m; m &= m - 1) {
                    bytes_[(at - unsigned(__builtin_ctz(m))) & 0x3FFFF] = value;
                    left_ -= cost_;
                }
            }
            plane_ = unsigned(at - unsigned(31 - __builtin_clz(bits))) & 3;
            return;
        }
        for (unsigned m = bits; m; m &= m - 1) {
            const std::size_t pixel = (at - unsigned(__builtin_ctz(m))) & 0x3FFFF;
            put(std::uint16_t(pixel >> 2), unsigned(pixel & 3), value);
        }
    }

    // A cell of `rows` rows, eight columns wide, one below the other (320 bytes apart):
    // row r's columns are the bits of (rows_at[r] ^ invert), put_left_at from
    // byte at + 320 r for each row in turn. Where every write of the cell ends before
    // the deadline and the cell lies inside the window, the rows go in one sweep and
    // the clock moves once by what their writes cost.
    void put_left_rows(std::size_t at, const std::uint8_t* rows_at, int rows, unsigned invert,
                       std::uint8_t value) {
        const std::size_t span = 320 * std::size_t(rows > 0 ? rows - 1 : 0);
        if (rows > 0 && rows <= 0x10000 && 8 * std::uint64_t(rows) * cost_ < left_ && at >= 7 &&
            at + span < detail::kWindowBytes) [[likely]] {
            const std::uint64_t fill = value * 0x0101010101010101ull;
            std::uint8_t* const first = bytes_ + at - 7;
            // Written out for the commonest heights, so that the rows need no loop.
            if (invert & 0xFF)
                sweep_rows<true>(first, rows_at, rows, fill);
            else
                sweep_rows<false>(first, rows_at, rows, fill);
            const unsigned written = ones(rows_at, rows, invert);
            if (!written) return;
            left_ -= written * cost_;
            // The last write is the leftmost column of the last row with any.
            int r = rows - 1;
            unsigned bits;
            while (!(bits = (rows_at[r] ^ invert) & 0xFF)) --r;
            plane_ = unsigned(at + 320 * std::size_t(r) - unsigned(31 - __builtin_clz(bits))) & 3;
            return;
        }
        for (int r = 0; r < rows; ++r, at += 320) put_left_at(at, rows_at[r] ^ invert, value);
    }

    // put_left_rows for a cell of sixteen rows whose bytes, already taken ^ invert, are
    // those of `top` (rows 0 to 7, row r in bits 8 r up) and `bottom` (rows 8 to 15).
    // Four rows with no column drawn are passed over at once.
    void put_left_16(std::size_t at, std::uint64_t top, std::uint64_t bottom, std::uint8_t value) {
        if (!(top | bottom)) return;
        if (!(8 * 16 * cost_ < left_ && at >= 7 && at + 320 * 15 < detail::kWindowBytes)) [[unlikely]] {
            std::uint8_t rows[16];
            std::memcpy(rows, &top, 8);
            std::memcpy(rows + 8, &bottom, 8);
            return put_left_rows(at, rows, 16, 0x00, value);
        }
        const std::uint64_t fill = value * 0x0101010101010101ull;
        std::uint8_t* const first = bytes_ + at - 7;
        sweep_word(first, top, fill);
        sweep_word(first + 320 * 8, bottom, fill);
        left_ -= (ones_word(top) + ones_word(bottom)) * cost_;
        const bool low = bottom == 0;
        const std::uint64_t w = low ? top : bottom;
        const int r = (63 - __builtin_clzll(w)) >> 3;  // the last row with any, in its word
        const unsigned bits = unsigned(w >> (8 * r)) & 0xFF;
        plane_ = unsigned(at + 320 * std::size_t(r + (low ? 0 : 8)) - unsigned(31 - __builtin_clz(bits))) & 3;
    }

    void close() {
        using namespace detail;
        if (plane_ > 3) return;  // nothing written since it opened
        hot.left = std::int64_t(left_);  // it was the clock's whole count when the walk opened
        hot.seq_index = 2;
        set_map_mask(1u << plane_);
        plane_ = 4;
    }

private:
    // For eight bits: the bytes 7 - b that bit b names, all ones; and how many are set.
    static constexpr auto kLeftwards = [] {
        struct Table {
            std::uint64_t v[256];
            constexpr std::uint64_t operator[](unsigned i) const { return v[i]; }
        } t{};
        for (unsigned i = 0; i < 256; ++i)
            for (unsigned b = 0; b < 8; ++b)
                if (i >> b & 1) t.v[i] |= std::uint64_t(0xFF) << (8 * (7 - b));
        return t;
    }();
    static constexpr auto kBitsSet = [] {
        struct Table {
            std::uint8_t v[256];
            constexpr std::uint8_t operator[](unsigned i) const { return v[i]; }
        } t{};
        for (unsigned i = 0; i < 256; ++i)
            for (unsigned b = 0; b < 8; ++b) t.v[i] = std::uint8_t(t.v[i] + (i >> b & 1));
        return t;
    }();

    // N rows of put_left_rows' sweep from the eight bytes at `row`.
    template <int N, bool Invert>
    static void sweep(std::uint8_t* row, const std::uint8_t* rows_at, std::uint64_t fill) {
        for (int r = 0; r < N; ++r) {
            const unsigned bits = Invert ? ~unsigned(rows_at[r]) & 0xFF : rows_at[r];
            const std::uint64_t m = kLeftwards[bits];
            std::uint64_t v;
            std::memcpy(&v, row + 320 * r, 8);
            v ^= (v ^ fill) & m;
            std::memcpy(row + 320 * r, &v, 8);
        }
    }
    // Eight rows of the sweep, their bytes those of `w`, four at a time where any is drawn.
    static void sweep_word(std::uint8_t* row, std::uint64_t w, std::uint64_t fill) {
        for (int half = 0; half < 2; ++half, w >>= 32, row += 320 * 4) {
            if (!std::uint32_t(w)) continue;
            for (int r = 0; r < 4; ++r) {
                const std::uint64_t m = kLeftwards[unsigned(w >> (8 * r)) & 0xFF];
                std::uint64_t v;
                std::memcpy(&v, row + 320 * r, 8);
                v ^= (v ^ fill) & m;
                std::memcpy(row + 320 * r, &v, 8);
            }
        }
    }
    static unsigned ones_word(std::uint64_t x) {
        x -= (x >> 1) & 0x5555555555555555ull;
        x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
        x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
        return unsigned((x * 0x0101010101010101ull) >> 56);
    }
    template <bool Invert>
    static void sweep_rows(std::uint8_t* row, const std::uint8_t* rows_at, int rows, std::uint64_t fill) {
        switch (rows) {
            case 8: return sweep<8, Invert>(row, rows_at, fill);
            case 14: return sweep<14, Invert>(row, rows_at, fill);
            case 16: return sweep<16, Invert>(row, rows_at, fill);
            default:
                for (int r = 0; r < rows; ++r) sweep<1, Invert>(row + 320 * r, rows_at + r, fill);
        }
    }
    // How many bits are set in the `n` bytes at p, each taken ^ invert.
    static unsigned ones(const std::uint8_t* p, int n, unsigned invert) {
        const std::uint64_t flip = (invert & 0xFF) * 0x0101010101010101ull;
        unsigned total = 0;
        int i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t x;
            std::memcpy(&x, p + i, 8);
            x ^= flip;
            x -= (x >> 1) & 0x5555555555555555ull;
            x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
            x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
            total += unsigned((x * 0x0101010101010101ull) >> 56);
        }
        for (; i < n; ++i) total += kBitsSet[(p[i] ^ invert) & 0xFF];
        return total;
    }

    void open() {
        using namespace detail;
        before_write_bytes(first_, n_);  // what a frame held since the last opening shows
        left_ = time_left(hot.store_deadline);
        cost_ = hot.cost_out_write;
        bytes_ = vram_bytes();
        plane_ = 4;
    }
    std::size_t first_, n_;
    std::uint64_t left_ = 0, cost_ = 0;  // the time left before the deadline; a write's
    std::uint8_t* bytes_ = nullptr;
    unsigned plane_ = 4;
};

// A walk of single-pixel reads and writes, each as video_point_read or
// video_point_write makes it (OUTW 3CEh with Read Map Select, then the read; OUTW 3C4h
// with Map Mask, then the write): the same accesses, time and results as those calls
// one by one. A pixel is named by its byte in video memory, 4 offset + plane, below
// kWindowBytes. A write after a read and before the next is to the pixel read or to
// another 4-pixel group (the latches are the read group's bytes with the pixel read
// as it was). While one is open, the walk makes no other access; closing it (or its
// end) puts the clock, the index registers, Read Map Select, Map Mask and the latches
// where the last read and the last write left them.
//
// The walk counts its accesses down from as many as surely end before the next
// deadline, each costing at most the dearer pair; the clock moves by what they cost
// when it closes. An access beyond that count goes the ordinary way, which hands the
// retrace over before the access that meets it; so does every access while the
// adapter does not store plain bytes (Bit Mask other than FFh, another write mode) or
// the machine runs access by access.
class PixelWalk {
public:
    PixelWalk() { open(); }
    ~PixelWalk() { close(); }
    PixelWalk(const PixelWalk&) = delete;
    PixelWalk& operator=(const PixelWalk&) = delete;

    std::uint8_t get(std::size_t at) {
        if (left_ != 0) [[likely]] {
            --left_;
            read_ = at;
            return last_ = bytes_[at];
        }
        close();
        const std::uint8_t v = video_point_read(std::uint16_t(at >> 2), unsigned(at & 3));
        open();
        return v;
    }

    void put(std::size_t at, std::uint8_t value) {
        if (left_ != 0) [[likely]] {
            --left_;
            ++writes_;
            written_ = at;
            bytes_[at] = value;
            return;
        }
        close();
        video_point_write(std::uint16_t(at >> 2), unsigned(at & 3), value);
        open();
    }

    // How many more gets and puts end before the next deadline, and the bytes they reach:
    // a caller may make up to that many itself in `bytes()` and then say so with made().
    std::uint64_t left() const { return left_; }
    std::uint8_t* bytes() const { return bytes_; }
    // `reads` gets and `writes` puts made in bytes() as the walk would have made them,
    // at most left() in all, the contract above kept: the last get of `read_at`, which
    // gave `value`, and the last put to `written_at`.
    void made(std::uint64_t reads, std::uint64_t writes, std::size_t read_at, std::uint8_t value,
              std::size_t written_at) {
        left_ -= reads + writes;
        writes_ += writes;
        if (reads != 0) read_ = read_at, last_ = value;
        if (writes != 0) written_ = written_at;
    }

    void close() {
        using namespace detail;
        const std::uint64_t made = room_ - left_;
        if (made == 0) return;
        if (read_ != kNone) {  // the read loaded all four: the group now, the pixel read as it was
            hot.gc_index = 4;
            hot.read_map = unsigned(read_ & 3);
            std::uint8_t group[4];
            std::memcpy(group, bytes_ + (read_ & ~std::size_t{3}), 4);
            group[read_ & 3] = last_;
            std::memcpy(&hot.latch, group, 4);
        }
        if (written_ != kNone) {
            hot.seq_index = 2;
            set_map_mask(1u << (written_ & 3));
        }
        clock_add((made - writes_) * hot.cost_out_read + writes_ * hot.cost_out_write);
        open();
    }

private:
    static constexpr std::size_t kNone = ~std::size_t{0};

    void open() {
        using namespace detail;
        const std::uint64_t pair = std::max(hot.cost_out_read, hot.cost_out_write);
        const std::uint64_t deadline = hot.store_deadline;
        const std::uint64_t ahead = time_left(deadline);
        room_ = ahead > 0 && pair > 0 ? (ahead - 1) / pair : 0;
        if (room_) before_write_anywhere();  // its writes may go anywhere
        left_ = room_;
        writes_ = 0;
        read_ = written_ = kNone;
        bytes_ = vram_bytes();
    }
    std::uint64_t room_ = 0, left_ = 0, writes_ = 0;
    std::uint8_t* bytes_ = nullptr;
    std::size_t read_ = kNone, written_ = kNone;  // the last pixel read and written
    std::uint8_t last_ = 0;                        // what the last read gave
};

// A walk of Map Mask writes through the Sequencer's data port (OUT 3C5h, its index
// being 2) and memory writes, each into the one plane Map Mask names, whose number is
// bounded in advance: a line's, an outline's. When at most `most_outs` and
// `most_writes` of them would all end before the next deadline and the adapter takes
// plain writes (write mode 0, Bit Mask FFh), begin_plane_walk gives video memory's
// bytes (plane p of offset o is byte 4 o + p) for the walk to store its bytes into,
// and end_plane_walk then moves the clock past the `outs` and `writes` it made and
// leaves Map Mask at `last_mask`, the last OUT's: the same time and results as the
// accesses made one by one. Otherwise begin_plane_walk gives nullptr, and the walk
// makes its accesses one by one. In between, the walk makes no other access.
inline std::uint8_t* begin_plane_walk(std::uint64_t most_outs, std::uint64_t most_writes) {
    using namespace detail;
    if (hot.seq_index != 2 || !ends_in_time(most_outs * cost_out() + most_writes * cost_write(), hot.store_deadline))
        return nullptr;
    if (most_writes) before_write_anywhere();
    return vram_bytes();
}
inline void end_plane_walk(std::uint64_t outs, std::uint64_t writes, std::uint8_t last_mask) {
    using namespace detail;
    clock_add(outs * cost_out() + writes * cost_write());
    if (outs) set_map_mask(last_mask);
}

// A run of accesses made straight in video memory's bytes, whose numbers are known
// before it starts: OUTWs selecting Map Mask (3C4h, index 2) and Read Map Select
// (3CEh, index 4), reads (read mode 0, which load the latches) and writes of one byte
// into the planes Map Mask enables. When all of them would end before the next
// deadline and the adapter stores plain bytes (write mode 0, Bit Mask FFh, not access
// by access), begin_select_run gives video memory's bytes (plane p of offset o is byte
// 4 o + p); end_select_run then moves the clock past the `outs`, `reads` and `writes`
// made and leaves the registers as the last OUTWs did, Map Mask `map_mask` and Read
// Map Select `read_plane`, and the latches as the last read loaded them, from
// `read_offset` (the run writes there no more after that read). Otherwise
// begin_select_run gives nullptr, and the run makes its accesses one by one.
inline std::uint64_t select_run_cost(std::uint64_t outs, std::uint64_t reads, std::uint64_t writes) {
    using namespace detail;
    return outs * cost_out() + reads * cost_read() + writes * cost_write();
}
inline std::uint8_t* begin_select_run(std::uint64_t outs, std::uint64_t reads, std::uint64_t writes) {
    using namespace detail;
    if (!ends_in_time(select_run_cost(outs, reads, writes), hot.store_deadline)) return nullptr;
    if (writes) before_write_anywhere();
    return vram_bytes();
}
inline void end_select_run(std::uint64_t outs, std::uint64_t reads, std::uint64_t writes, std::uint8_t map_mask,
                           unsigned read_plane, std::uint16_t read_offset) {
    using namespace detail;
    clock_add(select_run_cost(outs, reads, writes));
    hot.seq_index = 2;
    set_map_mask(map_mask);
    hot.gc_index = 4;
    hot.read_map = read_plane & 3;
    hot.latch = hot.vram[read_offset];
}

// ------------------------------------------------------------ rows of pixels
//
// A run of pixels along a row of a page is a run of consecutive bytes of video memory
// (plane p of offset o is byte 4 o + p), so the loops that write or read a row one
// pixel at a time, selecting each pixel's plane, can be done as one block operation
// and the sum of their accesses' costs. Each does so for the pixels whose accesses end
// before the next deadline, and takes the pixel that meets it the ordinary way, which
// hands the retrace over before that access. Each gives exactly the accesses, the time
// and the results of the loop it names, done one access at a time (as it is while the
// machine runs access by access, is traced, or the adapter is in another mode).
//
// The plane masks step as the library's loops step them: a mask with its plane bit in
// both halves (11h, 22h, 44h, 88h) rotates left; a single bit (1, 2, 4, 8) shifts left
// and starts again at 1. Either way the next pixel to the right is in the next plane,
// and after plane 3 comes plane 0 at the next offset.

namespace detail {
inline unsigned plane_of(std::uint8_t mask) { return unsigned(__builtin_ctz((mask & 0x0Fu) | 0x10u)) & 3; }
// The bytes of `src` that are not `skip` over those of `d`; how many were left alone.
std::size_t copy_but(std::uint8_t* __restrict d, const std::uint8_t* __restrict src, std::size_t n, std::uint8_t skip);
void video_fill_row_slow(std::uint16_t offset, std::uint8_t mask, std::uint32_t count, std::uint8_t value);
void video_put_row_slow(std::uint16_t offset, std::uint8_t mask, std::uint32_t count, const std::uint8_t* src,
                        bool transparent, std::uint8_t skip, bool select);
void video_get_row_slow(std::uint16_t offset, unsigned plane, std::uint32_t count, std::uint8_t* dst);
}  // namespace detail

// For each of `count` pixels from (offset, the plane of `mask`) rightwards: OUT 3C5h
// with the pixel's mask (Map Mask, while the Sequencer index is 2), then a write of
// `value` at its offset.
inline void video_fill_row(std::uint16_t offset, std::uint8_t mask, std::uint32_t count, std::uint8_t value) {
    using namespace detail;
    const std::size_t at = std::size_t(offset) * 4 + plane_of(mask);
    if (hot.seq_index == 2 && ends_in_time(count * hot.cost_out_write, hot.store_deadline) && at + count <= kWindowBytes &&
        count > 0) [[likely]] {
        before_write_bytes(at, count);
        std::memset(vram_bytes() + at, value, count);
        set_map_mask(1u << ((at + count - 1) & 3));  // the last pixel's
        clock_add(count * hot.cost_out_write);
        return;
    }
    video_fill_row_slow(offset, mask, count, value);
}

// For each of `count` pixels from (offset, the plane of `mask`) rightwards, with its
// byte `src[i]`: OUT 3C5h with the pixel's mask, then, unless `transparent` is set and
// the byte is `skip`, a write of it at its offset. With `select`, the first pixel's
// mask goes out with its index instead, OUTW 3C4h (index 2), which costs the same.
inline void video_put_row(std::uint16_t offset, std::uint8_t mask, std::uint32_t count, const std::uint8_t* src,
                          bool transparent, std::uint8_t skip, bool select = false) {
    using namespace detail;
    const std::size_t at = std::size_t(offset) * 4 + plane_of(mask);
    if ((select || hot.seq_index == 2) && ends_in_time(count * hot.cost_out_write, hot.store_deadline) &&
        at + count <= kWindowBytes && count > 0) [[likely]] {
        hot.seq_index = 2;
        before_write_bytes(at, count);
        std::uint8_t* d = vram_bytes() + at;
        std::uint64_t written = count;
        if (transparent)
            written -= copy_but(d, src, count, skip);
        else
            std::memmove(d, src, count);  // the source may be video memory's own bytes
        set_map_mask(1u << ((at + count - 1) & 3));
        clock_add(count * cost_out() + written * cost_write());
        return;
    }
    video_put_row_slow(offset, mask, count, src, transparent, skip, select);
}

// For each of `count` pixels from (offset, plane) rightwards: OUTW 3CEh with Read Map
// Select (index 4) set to its plane, then a read at its offset into `dst[i]`.
inline void video_get_row(std::uint16_t offset, unsigned plane, std::uint32_t count, std::uint8_t* dst) {
    using namespace detail;
    const std::size_t at = std::size_t(offset) * 4 + plane;
    if (ends_in_time(count * hot.cost_out_read, hot.batch_deadline) && at + count <= kWindowBytes && count > 0) [[likely]] {
        std::memcpy(dst, vram_bytes() + at, count);
        const std::size_t last = at + count - 1;
        hot.gc_index = 4;
        hot.read_map = unsigned(last & 3);
        hot.latch = hot.vram[last >> 2];
        clock_add(count * hot.cost_out_read);
        return;
    }
    video_get_row_slow(offset, plane, count, dst);
}

// Rectangles of rows, and a row of single pixel writes: the loops the library runs
// row after row (a block's rows, a picture's line), done by one call. Each gives the
// accesses, time and results of its loop done one access at a time; the rows whose
// accesses all end before the next deadline go at once, and the row that meets it
// goes access by access, which hands the retrace over before the access that meets it.

// For each of `rows` rows r from the top, the `count` positions of one row from
// (offset + r * pitch, the plane of `mask`) rightwards, each with its byte
// src[r * stride + i]: OUTW 3C4h with the first position's mask (Map Mask, index 2),
// OUT 3C5h with each later one's; after its mask, each position from `first` to
// `first + visible - 1` (those a row writes; none when `visible` is 0) has its byte
// written at its offset, unless `transparent` is set and the byte is `skip`. The masks
// step as video_put_row's do, so each position's plane is the one after the last.
void video_put_rows(std::uint16_t offset, std::uint8_t mask, std::uint32_t count, std::uint32_t first,
                    std::uint32_t visible, std::uint32_t rows, std::uint16_t pitch, const std::uint8_t* src,
                    std::size_t stride, bool transparent, std::uint8_t skip);

// For each of `rows` rows r from the top: video_get_row(offset + r * pitch, plane,
// count, dst + r * stride).
void video_get_rows(std::uint16_t offset, unsigned plane, std::uint32_t count, std::uint32_t rows,
                    std::uint16_t pitch, std::uint8_t* dst, std::size_t stride);

// For each of `count` pixels from (offset, plane) rightwards, as video_point_write
// writes one: OUTW 3C4h with Map Mask (index 2) selecting the pixel's plane alone,
// then a write of src[i] at its offset.
void video_point_row(std::uint16_t offset, unsigned plane, std::uint32_t count, const std::uint8_t* src);

// REP STOSB into the video window: for each of `count` bytes from `offset` upwards
// (wrapping at 65,536), video_write(offset + i, value). Same accesses, time and
// results as that loop.
void video_stosb(std::uint16_t offset, std::uint8_t value, std::uint32_t count);

// REP MOVSB with source and destination both in the video window: for each of
// `count` bytes from the start upwards, a read at src + i (which loads the latches)
// and a write at dest + i of the byte read. With Bit Mask 00h this is the adapter's
// latch copy: four planes' bytes move per byte of the string.
inline void video_movsb(std::uint16_t dest, std::uint16_t src, std::uint32_t count) {
    detail::video_movsb_slow(dest, src, count);
}

// The loop of a run of masked latch copies: for each of `count` groups from the start
// upwards, OUT 3C5h with masks[i] (the Sequencer data port, Map Mask when index 2 is
// selected), a read at src + i, which loads the latches, and a write at dest + i of the
// byte read. With Bit Mask 00h each group is one latch copy into the planes masks[i]
// names. Same accesses, same virtual time and same results as the loop done one access
// at a time through outp, video_read and video_write.
inline void video_copy_masked(std::uint16_t dest, std::uint16_t src, const std::uint8_t* masks,
                              std::uint32_t count) {
    detail::video_copy_masked_slow(dest, src, masks, count);
}

// True when the PC runs every access one at a time (a test's reference run): the
// library's own shortcuts, which give the same accesses by a quicker way, then take
// their plain way too, so that a run both ways proves them. The one place the library
// asks what answers it; the head of this file says where and why.
inline bool access_by_access() { return detail::hot.access_by_access; }

// The loop `while ((inp(0x3DA) & mask) != want) {}`: reads of Input Status 1 until its
// bits `mask` read `want`. The same reads, answers and time as that loop; where the
// reads would only go round the display's lines, the machine moves over them at once.
void wait_input_status(std::uint8_t mask, std::uint8_t want);

// A rectangle of single latch copies, column by column: for each of `cols` columns j
// from the left, for each of `rows` rows r from the top, a read at src + r * pitch + j
// (which loads the latches) and a write of 0 at dest + r * pitch + j (with Bit Mask
// 00h, the latches go into the planes Map Mask enables). The same accesses, time and
// results as those reads and writes one by one; done at once while they all end
// before the next deadline.
void video_copy_columns(std::uint16_t dest, std::uint16_t src, std::uint32_t cols, std::uint32_t rows,
                        std::uint16_t pitch);

// ------------------------------------------------------------- BIOS services

// Interrupt 10h, AH = 00h: set video mode (13h: 320 x 200 x 256, 03h: 80 x 25 text,
// 12h: 640 x 480 x 16 in four planes).
void bios_set_mode(std::uint8_t mode);
// Interrupt 10h, AH = 0Eh: write `ch` as a teletype at the cursor (page 0) and move the
// cursor on: CR, LF, backspace and bell are obeyed, the line wraps and the screen
// scrolls up at its foot. On the text screen the cell keeps its attribute; in mode 13h
// the 8 x 8 character is drawn in `colour` (BL) on 0 in the 40 x 25 cells, byte by byte
// through the adapter at A000h as it is set, and a scroll moves the bytes up through it
// too. In mode 12h it does nothing.
void bios_teletype(std::uint8_t ch, std::uint8_t colour = 0x0F);
// Interrupt 10h, AX = 1112h (`rows` 8) or 1114h (16): load the ROM's 8 x 8 or 8 x 16
// font into font block 0 and set the character height to it, the 8 x 8 font giving
// the 50-line text screen. Only in text modes.
void bios_load_text_font(std::uint8_t rows);
// Interrupt 10h, AH = 02h: cursor of page 0 to (`column`, `row`).
void bios_set_cursor(std::uint8_t row, std::uint8_t column);
// Interrupt 10h, AH = 01h: the cursor's first and last scan lines (`start` bit 5 hides
// it), into CRTC 0Ah-0Bh and the BIOS data area.
void bios_set_cursor_shape(std::uint8_t start, std::uint8_t end);
// Interrupt 10h, AX = 1010h: set one DAC register (6-bit components).
void bios_set_dac(std::uint16_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
// Interrupt 10h, AX = 1012h: set `count` DAC registers from `first`, 3 bytes each.
void bios_set_dac_block(std::uint16_t first, std::uint16_t count, const std::uint8_t* rgb);
// Interrupt 10h, AX = 1017h: read `count` DAC registers from `first`, 3 bytes each.
void bios_get_dac_block(std::uint16_t first, std::uint16_t count, std::uint8_t* rgb);

// A real-mode far address, segment:offset.
struct FarPtr {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    bool is_null() const { return segment == 0 && offset == 0; }
};

// Interrupt 10h, AX = 1130h: font information; BH = 01h the current graphics
// character table (8 x 8), 06h the ROM 8 x 16 table. The address comes in ES:BP.
FarPtr bios_font_info(std::uint8_t bh);

// What a far address points to in conventional memory (the first megabyte).
const std::uint8_t* far_pointer(FarPtr p);

// Interrupt 1Ah, AH = 00h: the BIOS tick count since midnight, CX:DX as one value.
// It restarts from 0 at midnight, after kTicksPerDay ticks.
std::uint32_t bios_get_ticks();
inline constexpr std::uint32_t kTicksPerDay = 0x1800B0;  // 1,573,040

// Interrupt 16h, AH = 01h: is a key waiting? Does not wait and does not take it.
// When one is, `*key` (if given) receives its scan code and character (AH:AL).
// Like AH = 00h, it first takes out unseen the words only the enhanced service
// returns (scan codes above 84h: F11, F12 and their shifts).
bool bios_key_waiting(std::uint16_t* key = nullptr);
// Interrupt 16h, AH = 00h: wait for a key and take it from the buffer.
std::uint16_t bios_read_key();

// Interrupt 21h, AH = 35h: the address interrupt vector `n` leads to (ES:BX).
FarPtr dos_get_vector(std::uint8_t n);

// CLI / STI. While interrupts are off, no interrupt-time work (keys entering the
// keyboard buffer, the mouse driver calling the program) is delivered; what fell due
// meanwhile is delivered as soon as they are on again. interrupts_enabled is the
// interrupt flag as PUSHF shows it, for code that must put it back as it found it.
void disable_interrupts();
void enable_interrupts();
bool interrupts_enabled();

// ------------------------------------------------------------- mouse driver

// What the mouse driver calls on an event, with AX = event flags, BX = buttons,
// CX = x, DX = y (platform/mouse.h). On the PC it is a far routine at ES:DX; here a
// host function stands for that address.
using MouseHandler = void (*)(std::uint16_t ax, std::uint16_t bx, std::uint16_t cx, std::uint16_t dx);

// The registers of a driver call, in and out.
struct Regs {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    MouseHandler handler = nullptr;  // ES:DX of function 000Ch
};

// Interrupt 33h: the call goes where the vector leads. With the mouse driver there,
// it answers (functions 0000h, 0004h, 0007h, 0008h, 000Ch; see mouse.h); otherwise the
// registers come back unchanged, as from an IRET (a null vector, on which a real PC
// would crash, is treated the same).
void mouse_int33(Regs& r);

// ------------------------------------------------- for programs of their own
//
// What a program that drives the PC itself may ask of it (glimwave_pc.h stands on
// these). The library's calls do not use them.

// Conventional memory and the adapter's window by linear address (segment * 16 +
// offset, wrapped at 1 MiB as on a PC whose address line 20 is off), one byte each,
// at the cost of a memory access (Costs::memory; video memory's at cost_read() and
// cost_write()). A0000h-BFFFFh is the adapter's, as its Memory Map Select (Graphics
// Controller 06h bits 2-3) maps it: through the planes and latches as video_read and
// video_write, and outside the mapped range FFh to read and nothing to write. The BIOS
// data area reads as the BIOS keeps it: the tick count at 0040:006Ch is the count of
// now (writes to it are dropped), the keyboard buffer and its head and tail are
// memory the program may change. C0000h-FFFFFh is ROM: the adapter's BIOS with its
// character tables; writes are dropped. The rest is memory.
std::uint8_t memory_read(std::uint32_t linear);
void memory_write(std::uint32_t linear, std::uint8_t value);

// The registers of an interrupt call, in and out (flags: carry bit 0, zero bit 6).
struct Regs86 {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, ds = 0, es = 0, flags = 0;
};
inline constexpr std::uint16_t kCarryFlag = 0x0001;
inline constexpr std::uint16_t kZeroFlag = 0x0040;

// INT n with the registers `r`: the BIOS's video (10h), keyboard (16h) and time (1Ah)
// services, the mouse driver (33h) and DOS's interrupt vectors (21h AH = 25h, 35h), as
// far as the model has them. A function it lacks comes back with the registers as they
// went in, as from a handler that only returns; so does any other interrupt. Gives
// whether the call was answered.
bool interrupt(std::uint8_t n, Regs86& r);

// A function of the program called at each timer interrupt (IRQ 0: 18.2 Hz, or the
// rate the program set on channel 0 through ports 43h and 40h), in virtual time, as
// a handler hooked on interrupt 08h or 1Ch. Interrupt-time work: it runs at the first
// safe point from its moment on (every access of the calls in this group is one), with
// further interrupt-time work held off until it returns, and never inside the library.
using TimerHook = void (*)();
TimerHook set_timer_hook(TimerHook hook);

// A safe point: the interrupt-time work due by now (keys, the mouse driver, the timer
// hook) is delivered, as between two instructions of a program with interrupts on.
void interrupt_point();

// Whether the key whose make code is `scan` (1-127) is held down now.
bool key_held(std::uint8_t scan);

// Let `ns` of virtual time pass, as a wait whose rounds no program counts: the
// interrupt-time work on the way is delivered at its moment.
void wait_for(std::uint64_t ns);

}  // namespace pc
