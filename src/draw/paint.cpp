// paint: a boundary fill, breadth first, from a ring queue of 2,048 positions in the
// library's own data. Every pixel that is neither the border nor already the fill
// colour is painted, and the fill spreads to the four neighbours. The queue is empty
// when queue_in equals queue_out and full one slot earlier, so at most 2,047 positions
// wait; a neighbour that finds it full is dropped, and the fill still ends.
//
// It reads through getcolor and writes through point, one pixel at a time.
#include "display/display.h"
#include "draw/draw.h"

namespace {

struct Slot {
    int16_t x;
    uint8_t y;
};

constexpr uint16_t kSlots = 2048;
Slot paint_queue[kSlots];
uint16_t queue_in, queue_out;
int high_water;  // most positions pending at once in the latest call

}  // namespace

extern "C" int16_t paint(int16_t x, int16_t y, uint8_t fill_color, uint8_t border_color) {
    if (!is_valid_coord(x, y)) return gw::fail(GW_ERR_COORD);
    // The indices live in registers during the fill and are stored when it ends.
    uint16_t in = 1, out = 0;
    int most = 1;
    paint_queue[1] = {x, uint8_t(y)};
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
    queue_in = in;
    queue_out = out;
    high_water = most;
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
