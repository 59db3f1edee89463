// paint: a boundary fill, breadth first, from a ring queue of 2,048 positions in the
// library's own data. Every pixel that is neither the border nor already the fill
// colour is painted, and the fill spreads to the four neighbours. The queue is empty
// when queue_in equals queue_out and full one slot earlier, so at most 2,047 positions
// wait; a neighbour that finds it full is dropped, and the fill still ends.
//
// It reads through getcolor and writes through point, one pixel at a time: the same
// accesses as those calls make, made through one walk of the PC's pixel accesses while
// the machine allows it (the reference runs, access by access, make the calls). Between
// two deadlines the walk knows each position's fate as it goes in, visits only those
// that paint and counts the reads of the others (quick_steps below).
#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "draw/draw.h"

namespace {

struct Slot {
    int16_t x;
    uint8_t y;
};
static_assert(sizeof(Slot) == 4);

constexpr uint16_t kSlots = 2048;
Slot paint_queue[kSlots];
uint16_t queue_in, queue_out;
int high_water;  // most positions pending at once in the latest call

// The ring's indices, in registers during the fill and stored when it ends.
struct Ring {
    uint16_t in = 1, out = 0;
    int most = 1;
};

// The fill as its steps say, a getcolor and perhaps a point for each position taken.
[[gnu::noinline]] void fill_by_calls(Ring& q, uint8_t fill_color, uint8_t border_color) {
    uint16_t in = q.in, out = q.out;
    int most = q.most;
    auto enqueue = [&](int16_t nx, int16_t ny) {
        const uint16_t next = uint16_t((in + 1) & (kSlots - 1));
        if (next == out) return;  // full: the neighbour is dropped
        in = next;
        paint_queue[next] = {nx, uint8_t(ny)};
        const int pending = (in - out) & (kSlots - 1);
        if (pending > most) most = pending;
    };
    while (in != out) {
        out = uint16_t((out + 1) & (kSlots - 1));
        const int16_t cx = paint_queue[out].x, cy = paint_queue[out].y;
        const int16_t c = gw::getcolor_inline(cx, cy);  // getcolor
        if (c == fill_color || c == border_color) continue;
        gw::point_inline(cx, cy, fill_color);  // point
        if (cx + 1 <= 319) enqueue(int16_t(cx + 1), cy);
        if (cx > 0) enqueue(int16_t(cx - 1), cy);
        if (cy + 1 <= 239) enqueue(cx, int16_t(cy + 1));
        if (cy > 0) enqueue(cx, int16_t(cy - 1));
    }
    q = {in, out, most};
}

// A slot as one word: x in the low half, y above it, the padding byte 0. A neighbour
// left or right is the word one less or more, one above or below 10000h less or more.
uint32_t slot_word(uint32_t i) {
    uint32_t w;
    std::memcpy(&w, &paint_queue[i], 4);
    return w;
}
void set_slot_word(uint32_t i, uint32_t w) { std::memcpy(&paint_queue[i], &w, 4); }
uint32_t pixel_of(uint32_t w) { return 320 * (w >> 16) + (w & 0xFFFF); }

constexpr uint32_t kMask = kSlots - 1;

// The quick fill's scratch, which no result depends on between calls. A position taken
// from the queue paints its pixel if and only if the pixel is neither colour then. Its
// pixel changes only when a position of the same pixel paints it, and the queue is
// first in, first out: so while nothing else writes the page, a position's fate is
// known when it goes in. It will paint if its pixel is neither colour and no position
// waits ahead of it that will paint the pixel: `fresh` is 1 for such a pixel, 0 for
// every other, on the rows from `Fill::top` to `Fill::bottom` (made from the page as
// they are first needed).
uint8_t fresh[320 * 240];
constexpr uint32_t kToPaint = 4 * kSlots;
uint32_t to_paint[kToPaint];  // the waiting positions that will paint, by their numbers

// The fill between calls of its steps. Positions are numbered as they go in, the first
// 1: position n is in slot n mod 2,048, and `in` and `out` are the numbers of the last
// in and the last taken out.
struct Fill {
    uint32_t in, out;
    int most;
    uint8_t fill_color, border_color;
    std::size_t page;  // the page's first pixel, in video memory's bytes
    uint32_t pin, pout;  // to_paint[pout] to to_paint[pin - 1] wait, in order
    int top, bottom;  // the rows of `fresh` made, or top > bottom
    pc::PixelWalk walk;
    Fill(const Ring& q, uint8_t fill, uint8_t border, std::size_t at)
        : in(q.in), out(q.out), most(q.most), fill_color(fill), border_color(border), page(at) {}
};

// Makes `fresh` of the rows from `from` to `to`, which lie next to those made or begin them.
void make_rows(Fill& f, int from, int to) {
    const uint8_t* __restrict px = f.walk.bytes() + f.page + 320 * from;
    uint8_t* __restrict to_make = fresh + 320 * from;
    const uint8_t fill = f.fill_color, border = f.border_color;
    for (int i = 0; i < 320 * (to + 1 - from); ++i) to_make[i] = uint8_t((px[i] != fill) & (px[i] != border));
    if (f.top > f.bottom) f.top = from, f.bottom = to;
    f.top = std::min(f.top, from);
    f.bottom = std::max(f.bottom, to);
}

// Rows from y - 1 to y + 1 (those on the page) and a few beyond in `fresh`.
void cover_rows(Fill& f, int y) {
    constexpr int kMore = 2;
    if (f.top > f.bottom) return make_rows(f, std::max(0, y - kMore), std::min(239, y + kMore));
    if (y - 1 < f.top) make_rows(f, std::max(0, y - kMore), f.top - 1);
    if (y + 1 > f.bottom) make_rows(f, f.bottom + 1, std::min(239, y + kMore));
}

// Decides the fate of every waiting position from the page as it is now.
void decide(Fill& f) {
    f.top = 0, f.bottom = -1;
    f.pin = f.pout = 0;
    for (uint32_t n = f.out; n != f.in;) {
        ++n;
        const uint32_t w = slot_word(n & kMask), p = pixel_of(w);
        cover_rows(f, int(w >> 16));
        to_paint[f.pin] = n;
        f.pin += fresh[p];
        fresh[p] = 0;
    }
}

// to_paint's waiting numbers moved to its start.
void compact(Fill& f) {
    std::memmove(to_paint, to_paint + f.pout, (f.pin - f.pout) * sizeof *to_paint);
    f.pin -= f.pout;
    f.pout = 0;
}

// The end of quick steps from position `out0` on, `writes` of them, the last painting
// `to_fill` (or none): that pixel painted, and where no position waiting will paint,
// the reads of all that wait, if they end before `limit`. The walk is told of them.
void end_quick_steps(Fill& f, uint32_t out0, uint64_t writes, uint64_t limit, uint8_t* to_fill) {
    const uint8_t* px = f.walk.bytes() + f.page;
    const uint32_t painted_p = to_fill ? uint32_t(to_fill - px) : 0;
    uint32_t read_p = painted_p;
    uint8_t read_value = to_fill ? *to_fill : 0;
    if (to_fill) *to_fill = f.fill_color;
    if (f.pout == f.pin && f.in != f.out && f.in <= limit) {  // none will paint: the last reads
        f.out = f.in;
        read_p = pixel_of(slot_word(f.out & kMask));
        read_value = px[read_p];
    }
    f.walk.made(f.out - out0, writes, f.page + read_p, read_value, f.page + painted_p);
}

// The steps while the walk's accesses end before the next deadline, without a look at
// a position that will not paint: such a position is one access, a read, and what it
// read is on the page still (a pixel of either colour stays so). The numbers of two
// that paint, one after the other, tell the reads of those between. Stops where the
// next position that paints would meet the deadline. A pixel is painted at the next
// step (or at the end), so that the last one's colour before is there to read.
// Out of line, as are the other two ways of stepping: compiled into one function with
// them, the quick steps' loop lost registers to their code and ran a fifth slower.
[[gnu::noinline]] void quick_steps(Fill& f) {
    uint8_t* const px = f.walk.bytes() + f.page;
    const uint8_t fill = f.fill_color;
    uint32_t in = f.in, out = f.out;
    const uint32_t out0 = out;
    uint32_t* pin = to_paint + f.pin;
    const uint32_t* pout = to_paint + f.pout;
    int most = f.most;
    // A step of position n ends before the deadline while n < limit; each step takes one
    // more access, a write.
    const uint64_t limit0 = out0 + std::min<uint64_t>(f.walk.left(), uint64_t(1) << 40);
    uint64_t limit = limit0;
    uint32_t first_row = uint32_t(f.top + 1), rows = uint32_t(std::max(0, f.bottom - f.top - 1));
    uint8_t* to_fill = nullptr;  // the last step's pixel, painted at the next
    auto push = [&](uint32_t w, uint32_t p) {
        ++in;
        set_slot_word(in & kMask, w);
        *pin = in;
        pin += fresh[p];
        fresh[p] = 0;
    };
    while (pout != pin) {
        const uint32_t n = *pout;
        if (n >= limit) break;  // its read and write would not end before the deadline
        --limit;
        ++pout;
        out = n;
        const uint32_t w = slot_word(n & kMask), x = w & 0xFFFF, y = w >> 16, p = 320 * y + x;
        if (to_fill) *to_fill = fill;
        to_fill = px + p;
        if (x - 1 < 318 && y - first_row < rows && in - out < kSlots - 5 && (in & kMask) < kSlots - 4 &&
            pin < to_paint + kToPaint - 4) {  // four neighbours, none dropped, the slots in a row
            Slot* const q = paint_queue + (in & kMask) + 1;
            const uint32_t words[4] = {w + 1, w - 1, w + 0x10000, w - 0x10000};
            std::memcpy(q, words, sizeof words);
            uint8_t* const fp = fresh + p;
            pin[0] = in + 1;
            pin += fp[1];
            fp[1] = 0;
            pin[0] = in + 2;
            pin += fp[-1];
            fp[-1] = 0;
            pin[0] = in + 3;
            pin += fp[320];
            fp[320] = 0;
            pin[0] = in + 4;
            pin += fp[-320];
            fp[-320] = 0;
            in += 4;
        } else {
            f.pin = uint32_t(pin - to_paint), f.pout = uint32_t(pout - to_paint);
            if (f.pin >= kToPaint - 4) compact(f);
            cover_rows(f, int(y));
            pin = to_paint + f.pin, pout = to_paint + f.pout;
            first_row = uint32_t(f.top + 1);
            rows = uint32_t(std::max(0, f.bottom - f.top - 1));
            auto enqueue = [&](uint32_t nw, uint32_t np) {
                if (in - out < kSlots - 1) push(nw, np);  // else full: the neighbour is dropped
            };
            if (x < 319) enqueue(w + 1, p + 1);
            if (x > 0) enqueue(w - 1, p - 1);
            if (y < 239) enqueue(w + 0x10000, p + 320);
            if (y > 0) enqueue(w - 0x10000, p - 320);
        }
        const int pending = int(in - out);
        most = pending > most ? pending : most;
    }
    f.in = in, f.out = out, f.pin = uint32_t(pin - to_paint), f.pout = uint32_t(pout - to_paint), f.most = most;
    end_quick_steps(f, out0, limit0 - limit, limit, to_fill);
}

// The steps one access at a time, each as the walk makes it (an access that meets a
// deadline hands the machine over first), until the deadline is past and there is
// room again for quick steps. They keep neither `fresh` nor `to_paint`: the fates are
// decided again from the page after them (and anything that ran at the deadline and
// wrote the page is seen too).
constexpr uint64_t kRoom = 2 * kSlots;  // more than the most a quick step needs
[[gnu::noinline]] void slow_steps(Fill& f) {
    uint32_t in = f.in, out = f.out;
    int most = f.most;
    auto enqueue = [&](uint32_t w) {
        if (in - out == kSlots - 1) return;  // full: the neighbour is dropped
        ++in;
        set_slot_word(in & kMask, w);
    };
    while (in != out && f.walk.left() < kRoom) {
        ++out;
        const uint32_t s = slot_word(out & kMask), cx = s & 0xFFFF, cy = s >> 16;
        const std::size_t at = f.page + 320 * cy + cx;
        const uint8_t c = f.walk.get(at);  // getcolor
        if (c == f.fill_color || c == f.border_color) continue;
        f.walk.put(at, f.fill_color);  // point
        if (cx < 319) enqueue(s + 1);
        if (cx > 0) enqueue(s - 1);
        if (cy < 239) enqueue(s + 0x10000);
        if (cy > 0) enqueue(s - 0x10000);
        const int pending = int(in - out);
        if (pending > most) most = pending;
    }
    f.in = in, f.out = out, f.most = most;
}

// The same steps with the queue's words and one walk of the pixel accesses: the queued
// positions all lie on the page, so a position's pixel is the byte 320 y + x after the
// page's first (`page`, for a page that ends within video memory).
void fill_by_walk(Ring& q, uint8_t fill_color, uint8_t border_color, std::size_t page) {
    Fill f(q, fill_color, border_color, page);
    while (f.in != f.out) {
        if (f.walk.left() >= kRoom) {
            decide(f);
            quick_steps(f);
        } else {
            slow_steps(f);
        }
    }
    q = {uint16_t(f.in & kMask), uint16_t(f.out & kMask), f.most};
}

}  // namespace

extern "C" int16_t paint(int16_t x, int16_t y, uint8_t fill_color, uint8_t border_color) {
    if (!is_valid_coord(x, y)) return gw::fail(GW_ERR_COORD);
    Ring q;
    set_slot_word(1, uint32_t(uint16_t(x)) | uint32_t(y) << 16);  // (x, y) in slot 1
    const std::size_t page = std::size_t(gw::pixel_offset(0, 0)) * 4;
    if (pc::access_by_access() || page + 320 * 240 > pc::detail::kWindowBytes)
        fill_by_calls(q, fill_color, border_color);
    else
        fill_by_walk(q, fill_color, border_color, page);
    queue_in = q.in;
    queue_out = q.out;
    high_water = q.most;
    return 0;
}

int gw::paint_queue_high_water() { return high_water; }

void gw::reset_draw_state() {
    // Every byte as the program starts with it, the padding too (an assignment may leave
    // it as it finds it), so that the state can be compared byte for byte.
    std::memset(static_cast<void*>(paint_queue), 0, sizeof paint_queue);
    queue_in = queue_out = 0;
    high_water = 0;
    forget_circle_table();
    forget_outline_shape();
    forget_filled_shape();
    std::memset(fresh, 0, sizeof fresh);
    std::memset(to_paint, 0, sizeof to_paint);
}
