// paint: a boundary fill, breadth first, from a ring queue of 2,048 positions in the
// library's own data. Every pixel that is neither the border nor already the fill
// colour is painted, and the fill spreads to the four neighbours. The queue is empty
// when queue_in equals queue_out and full one slot earlier, so at most 2,047 positions
// wait; a neighbour that finds it full is dropped, and the fill still ends.
//
// It reads through getcolor and writes through point, one pixel at a time.
#include "internal.h"

namespace {

struct Slot {
    int16_t x;
    uint8_t y;
};

constexpr uint16_t kSlots = 2048;
Slot paint_queue[kSlots];
uint16_t queue_in, queue_out;
int high_water;  // most positions pending at once in the latest call

inline void enqueue(int16_t x, int16_t y) {
    const uint16_t next = uint16_t((queue_in + 1) & (kSlots - 1));
    if (next == queue_out) return;  // full: the neighbour is dropped
    queue_in = next;
    paint_queue[next] = {x, uint8_t(y)};
    const int pending = (queue_in - queue_out) & (kSlots - 1);
    if (pending > high_water) high_water = pending;
}

}  // namespace

extern "C" int16_t paint(int16_t x, int16_t y, uint8_t fill_color, uint8_t border_color) {
    if (!is_valid_coord(x, y)) {
        _video_error = GW_ERR_COORD;
        return -1;
    }
    paint_queue[1] = {x, uint8_t(y)};
    queue_in = 1;
    queue_out = 0;
    high_water = 1;
    while (queue_in != queue_out) {
        queue_out = uint16_t((queue_out + 1) & (kSlots - 1));
        const int16_t cx = paint_queue[queue_out].x, cy = paint_queue[queue_out].y;
        const int16_t c = gw::getcolor_inline(cx, cy);  // getcolor
        if (c == fill_color || c == border_color) continue;
        gw::point_inline(cx, cy, fill_color);  // point
        if (cx + 1 <= 319) enqueue(int16_t(cx + 1), cy);
        if (cx > 0) enqueue(int16_t(cx - 1), cy);
        if (cy + 1 <= 239) enqueue(cx, int16_t(cy + 1));
        if (cy > 0) enqueue(cx, int16_t(cy - 1));
    }
    return 0;
}

int gw::paint_queue_high_water() { return high_water; }

void gw::reset_draw_state() {
    for (auto& s : paint_queue) s = {0, 0};
    queue_in = queue_out = 0;
    high_water = 0;
}
