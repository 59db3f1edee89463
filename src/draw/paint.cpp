// paint: a boundary fill, breadth first, from a ring queue of 2,048 positions in the
// library's own data. Every pixel that is neither the border nor already the fill
// colour is painted, and the fill spreads to the four neighbours. The queue is empty
// when queue_in equals queue_out and full one slot earlier, so at most 2,047 positions
// wait; a neighbour that finds it full is dropped, and the fill still ends.
//
// It reads through getcolor and writes through point, one pixel at a time: the same
// accesses as those calls make, made through one walk of the PC's pixel accesses while
// the machine allows it (the reference runs, access by access, make the calls).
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
void fill_by_calls(Ring& q, uint8_t fill_color, uint8_t border_color) {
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
uint32_t slot_word(uint16_t i) {
    uint32_t w;
    std::memcpy(&w, &paint_queue[i], 4);
    return w;
}
void set_slot_word(uint16_t i, uint32_t w) { std::memcpy(&paint_queue[i], &w, 4); }

// The same steps with the queue's words and one walk of the pixel accesses: the queued
// positions all lie on the page, so a position's pixel is the byte 320 y + x after the
// page's first (`page`, for a page that ends within video memory). A position's
// neighbours go in without a test of room while four more fit, and the most pending is
// taken once they are in (within one position's turn the count only grows).
void fill_by_walk(Ring& q, uint8_t fill_color, uint8_t border_color, std::size_t page) {
    uint32_t in = q.in, out = q.out;
    int most = q.most;
    pc::PixelWalk walk;
    while (in != out) {
        out = (out + 1) & (kSlots - 1);
        const uint32_t s = slot_word(uint16_t(out));
        const uint32_t cx = s & 0xFFFF, cy = s >> 16;
        const std::size_t at = page + 320 * cy + cx;
        const uint8_t c = walk.get(at);  // getcolor
        if (c == fill_color || c == border_color) continue;
        walk.put(at, fill_color);  // point
        if (((in - out) & (kSlots - 1)) < kSlots - 5) {  // room for four: none is dropped
            auto push = [&](uint32_t w) {
                in = (in + 1) & (kSlots - 1);
                set_slot_word(uint16_t(in), w);
            };
            if (cx < 319) push(s + 1);
            if (cx > 0) push(s - 1);
            if (cy < 239) push(s + 0x10000);
            if (cy > 0) push(s - 0x10000);
        } else {
            auto enqueue = [&](uint32_t w) {
                const uint32_t next = (in + 1) & (kSlots - 1);
                if (next == out) return;  // full: the neighbour is dropped
                in = next;
                set_slot_word(uint16_t(in), w);
            };
            if (cx < 319) enqueue(s + 1);
            if (cx > 0) enqueue(s - 1);
            if (cy < 239) enqueue(s + 0x10000);
            if (cy > 0) enqueue(s - 0x10000);
        }
        const int pending = int((in - out) & (kSlots - 1));
        if (pending > most) most = pending;
    }
    q = {uint16_t(in), uint16_t(out), most};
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
}
